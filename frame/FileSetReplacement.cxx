/*
 * Replaces a set of files by way of temporaries and renames, with a way back if a rename fails.
 * Add creates a temporary for each target; the caller writes them and then calls Commit, which
 * links the earlier files to second names, renames the temporaries one by one and calls RollBack
 * on failure. Discard clears up after a committed, failed or abandoned set, and from then on the
 * object takes no more targets. The flags and names in each Entry tell RollBack and Discard what
 * is still on disk.
 */
#include "FileSetReplacement.h"

#include "PendingTemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex::frame
{
namespace
{
// Tries at a fresh temporary name before giving up on names already taken.
constexpr int NameAttempts = 16;

// The process id keeps processes apart and the counter keeps calls and threads apart, as in
// ".partial-4711-0".
std::string UniqueSuffix(const char* what)
{
  static std::atomic<unsigned> counter{ 0 };
  return std::string(".") + what + "-" + std::to_string(static_cast<long>(getpid())) + "-" +
    std::to_string(counter++);
}

// The file a target names: a symbolic link is followed so that the file it
// points to is the one replaced, and the link stays.
std::string ResolvedTarget(const std::string& target)
{
  struct stat info;
  if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
  {
    return target;
  }
  char* resolved = realpath(target.c_str(), nullptr);
  if (!resolved)
  {
    return target;
  }
  std::string path(resolved);
  std::free(resolved);
  return path;
}

// Gives a new file the permission bits of the file it replaces.
void CopyPermissions(const std::string& path, mode_t mode)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0)
  {
    (void)fchmod(fd, mode & 07777);
    ::close(fd);
  }
}

// Zero means success to the callers of Commit and WriteWholeFile, so a failure that left errno at
// zero needs a fallback.
int ErrorOr(int fallback)
{
  return errno != 0 ? errno : fallback;
}
}

FileSetReplacement::~FileSetReplacement()
{
  this->Discard();
}

std::string FileSetReplacement::Add(const std::string& target)
{
  Entry entry;
  entry.Target = ResolvedTarget(target);
  struct stat info;
  if (this->Finished)
  {
    errno = EINVAL;
  }
  else if (target.empty())
  {
    errno = ENOENT;
  }
  else if (::stat(entry.Target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
    !S_ISDIR(info.st_mode))
  {
    // A device or FIFO: renaming onto it would replace the node itself.
    entry.InPlace = true;
    entry.HadTarget = true;
    // Temporary is the target itself here, so Discard has to skip such entries or it would remove
    // the device node.
    entry.Temporary = entry.Target;
    this->Entries.push_back(entry);
    return entry.Temporary;
  }
  else
  {
    for (int attempt = 0; attempt < NameAttempts; ++attempt)
    {
      // The temporary sits in the target's folder because rename cannot cross file systems.
      const std::string candidate = entry.Target + UniqueSuffix("partial");
      int noted = -1;
      const int fd = CreateNotedTemporaryFile(candidate.c_str(), &noted);
      if (fd >= 0)
      {
        ::close(fd);
        entry.Temporary = candidate;
        entry.NotedTemporary = noted;
        this->Entries.push_back(entry);
        return entry.Temporary;
      }
      // Only a name already taken is worth another try.
      if (errno != EEXIST)
      {
        break;
      }
    }
  }
  // Saved before the string copy below, which may change errno, and put back for the caller at the
  // end.
  const int error = ErrorOr(EIO);
  if (this->AddError == 0)
  {
    this->AddError = error;
    this->AddFailedTarget = entry.Target;
  }
  errno = error;
  return std::string();
}

int FileSetReplacement::Commit(std::string& failedTarget)
{
  if (this->Finished)
  {
    return EINVAL;
  }
  if (this->AddError != 0)
  {
    failedTarget = this->AddFailedTarget;
    this->Discard();
    return this->AddError;
  }
  // Keep the earlier files reachable under a second name until the new set
  // is complete.
  for (Entry& entry : this->Entries)
  {
    if (entry.InPlace)
    {
      continue;
    }
    struct stat info;
    entry.HadTarget = lstat(entry.Target.c_str(), &info) == 0;
    if (entry.HadTarget && S_ISREG(info.st_mode))
    {
      CopyPermissions(entry.Temporary, info.st_mode);
      const std::string backup = entry.Target + UniqueSuffix("previous");
      // A hard link keeps the earlier contents alive when the rename takes over the target's name;
      // Backup is set only if the link was made.
      if (link(entry.Target.c_str(), backup.c_str()) == 0)
      {
        entry.Backup = backup;
      }
    }
  }
  for (std::size_t i = 0; i < this->Entries.size(); ++i)
  {
    Entry& entry = this->Entries[i];
    if (entry.InPlace)
    {
      continue;
    }
    errno = 0;
    if (std::rename(entry.Temporary.c_str(), entry.Target.c_str()) != 0)
    {
      const int error = ErrorOr(EIO);
      failedTarget = entry.Target;
      // Entries before i are already renamed, and i itself is not. If the second of three fails, i
      // is 1: RollBack(1) deals with the first and Discard removes the temporaries of the other
      // two. failedTarget is copied earlier because Discard empties Entries.
      this->RollBack(i);
      this->Discard();
      return error;
    }
    entry.Replaced = true;
    ForgetTemporaryFile(entry.NotedTemporary);
    // Keeps Discard from giving up the same place twice.
    entry.NotedTemporary = -1;
  }
  // The earlier files' second names go.
  this->Discard();
  return 0;
}

void FileSetReplacement::RollBack(std::size_t count)
{
  for (std::size_t j = 0; j < count; ++j)
  {
    Entry& done = this->Entries[j];
    if (done.InPlace || !done.Replaced)
    {
      continue;
    }
    if (!done.Backup.empty())
    {
      // Should the earlier file not go back, it stays under its second name
      // rather than being removed.
      (void)std::rename(done.Backup.c_str(), done.Target.c_str());
      done.Backup.clear();
    }
    else if (!done.HadTarget)
    {
      std::remove(done.Target.c_str());
    }
  }
}

void FileSetReplacement::Discard()
{
  for (const Entry& entry : this->Entries)
  {
    if (entry.InPlace)
    {
      continue;
    }
    if (!entry.Replaced)
    {
      std::remove(entry.Temporary.c_str());
    }
    if (!entry.Backup.empty())
    {
      std::remove(entry.Backup.c_str());
    }
    // Forgotten only after the removal, so that a signal in between still finds the temporary
    // noted.
    ForgetTemporaryFile(entry.NotedTemporary);
  }
  this->Entries.clear();
  this->Finished = true;
}

int WriteWholeFile(const std::string& path, std::string_view contents, bool* failedAtClose)
{
  if (failedAtClose)
  {
    *failedAtClose = false;
  }
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
  {
    return ErrorOr(EIO);
  }
  int error = 0;
  const char* data = contents.data();
  std::size_t size = contents.size();
  while (size > 0)
  {
    errno = 0;
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR)
    {
      continue;
    }
    if (written <= 0)
    {
      error = written < 0 ? ErrorOr(EIO) : EIO;
      break;
    }
    // A write may take fewer bytes than asked: 4 of 10 taken leaves 6 for the next round.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  errno = 0;
  // The file is closed after a failed write too, but then the write's error is the one returned.
  if (::close(fd) != 0 && error == 0)
  {
    error = ErrorOr(EIO);
    if (failedAtClose)
    {
      *failedAtClose = true;
    }
  }
  return error;
}

bool IsDiskFull(int error)
{
  return error == ENOSPC || error == EFBIG
#ifdef EDQUOT
    || error == EDQUOT
#endif
    ;
}
}
