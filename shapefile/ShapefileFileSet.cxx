/*
 * Swaps a set of newly written files into place by rename, undoing the swap when part of it fails.
 * The caller passes each target to Add, writes the file at the path it returns, then calls Commit.
 * Commit first gives each earlier regular file a second name, then renames in the order of the Add
 * calls. The destructor removes leftovers, so an object dropped before Commit leaves the targets
 * as they were.
 */
#include "ShapefileFileSet.h"

#include "PendingTemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex
{
namespace shp
{
namespace
{
std::string UniqueSuffix(const char* what)
{
  // The process id keeps names of concurrent processes apart and the atomic counter those within
  // one process, as in ".partial-4711-0".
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
  // With a null buffer realpath allocates its result, which the caller has to free.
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
}

FileSetReplacement::~FileSetReplacement()
{
  for (const Entry& entry : this->Entries)
  {
    if (!entry.Replaced)
    {
      std::remove(entry.Temporary.c_str());
    }
    if (!entry.Backup.empty())
    {
      std::remove(entry.Backup.c_str());
    }
    ForgetTemporaryFile(entry.NotedTemporary);
  }
}

std::string FileSetReplacement::Add(const std::string& target)
{
  Entry entry;
  entry.Target = ResolvedTarget(target);
  // Built from the resolved path, so the temporary lies in the target's own directory, where a
  // rename replaces the target in one step.
  entry.Temporary = entry.Target + UniqueSuffix("partial");
  entry.NotedTemporary = NoteTemporaryFile(entry.Temporary.c_str());
  this->Entries.push_back(entry);
  return this->Entries.back().Temporary;
}

int FileSetReplacement::Commit(std::string& failedTarget)
{
  // Keep the earlier files reachable under a second name until the new set
  // is complete.
  for (Entry& entry : this->Entries)
  {
    struct stat info;
    entry.HadTarget = lstat(entry.Target.c_str(), &info) == 0;
    if (entry.HadTarget && S_ISREG(info.st_mode))
    {
      CopyPermissions(entry.Temporary, info.st_mode);
      const std::string backup = entry.Target + UniqueSuffix("previous");
      // A hard link keeps the earlier contents alive once the rename has taken the target's name
      // from them.
      if (link(entry.Target.c_str(), backup.c_str()) == 0)
      {
        entry.Backup = backup;
      }
    }
  }
  for (std::size_t i = 0; i < this->Entries.size(); ++i)
  {
    Entry& entry = this->Entries[i];
    if (std::rename(entry.Temporary.c_str(), entry.Target.c_str()) != 0)
    {
      // Saved before the undo steps below can change errno; zero becomes EIO because a return of 0
      // means success.
      const int error = errno != 0 ? errno : EIO;
      failedTarget = entry.Target;
      for (std::size_t j = 0; j < i; ++j)
      {
        Entry& done = this->Entries[j];
        if (!done.Backup.empty())
        {
          if (std::rename(done.Backup.c_str(), done.Target.c_str()) == 0)
          {
            // The rename used up the backup's name, so the destructor has nothing to remove.
            done.Backup.clear();
          }
        }
        else if (!done.HadTarget)
        {
          // No file stood here before, so undoing means removing the new one.
          std::remove(done.Target.c_str());
        }
        done.Replaced = true;
      }
      return error;
    }
    entry.Replaced = true;
    ForgetTemporaryFile(entry.NotedTemporary);
    entry.NotedTemporary = -1;
  }
  this->Committed = true;
  return 0;
}
}
}
