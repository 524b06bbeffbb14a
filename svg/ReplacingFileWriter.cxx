/*
 * Streams bytes into a uniquely named temporary file in the target's directory, then renames it
 * over the target, which keeps its old content until that moment. A caller opens, writes as often
 * as needed and commits; Spoiled carries an earlier write failure to the commit. Discard is the
 * clean-up shared by the destructor, a reopening and a failed commit.
 */
#include "ReplacingFileWriter.h"

#include "PendingTemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex_svg
{
namespace
{
std::string SystemError(const char* what)
{
  return std::string(what) + ": " + std::strerror(errno);
}
}

ReplacingFileWriter::~ReplacingFileWriter()
{
  this->Discard();
}

bool ReplacingFileWriter::Open(const std::string& path)
{
  this->Discard();
  this->Path = path;
  this->Spoiled = false;
  this->Failure.clear();
  static std::atomic<unsigned> counter{ 0 };
  std::random_device entropy;
  for (int attempt = 0; attempt < 16; ++attempt)
  {
    char suffix[64];
    std::snprintf(suffix,
      sizeof suffix,
      ".%ld.%u.%08x.tmp",
      static_cast<long>(getpid()),
      counter++,
      static_cast<unsigned>(entropy()));
    const std::string candidate = path + suffix;
    // O_EXCL refuses a name already in use, and only that failure (EEXIST) is worth another name.
    const int fd =
      ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0)
    {
      this->Descriptor = fd;
      this->TemporaryPath = candidate;
      this->Noted = kartovex::NoteTemporaryFile(candidate.c_str());
      return true;
    }
    if (errno != EEXIST)
    {
      break;
    }
  }
  this->Failure = SystemError("cannot create a file beside it");
  return false;
}

bool ReplacingFileWriter::Write(const char* data, std::size_t size)
{
  // Once spoiled, later bytes are refused, so none land after a gap, and the first failure's text
  // stays.
  if (this->Descriptor < 0 || this->Spoiled)
  {
    this->Spoiled = true;
    return false;
  }
  while (size > 0)
  {
    // A write may take fewer bytes than asked: if 4096 of 10000 are taken, the loop goes on with
    // the remaining 5904.
    const ssize_t written = ::write(this->Descriptor, data, size);
    if (written < 0)
    {
      if (errno == EINTR)
      {
        continue;
      }
      this->Failure = SystemError("write failed");
      this->Spoiled = true;
      return false;
    }
    if (written == 0)
    {
      this->Failure = "write failed: no progress";
      this->Spoiled = true;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ReplacingFileWriter::Commit()
{
  if (this->Descriptor < 0)
  {
    return false;
  }
  const int fd = this->Descriptor;
  // Cleared before closing, so that Discard cannot close the same number twice; it may belong to
  // another file by then.
  this->Descriptor = -1;
  bool ok = !this->Spoiled;
  // Closing can report a delayed write error, so it comes before the rename.
  if (::close(fd) != 0 && ok)
  {
    this->Failure = SystemError("closing failed");
    ok = false;
  }
  if (ok && std::rename(this->TemporaryPath.c_str(), this->Path.c_str()) != 0)
  {
    this->Failure = SystemError("renaming into place failed");
    ok = false;
  }
  if (ok)
  {
    this->TemporaryPath.clear();
    kartovex::ForgetTemporaryFile(this->Noted);
    this->Noted = -1;
    return true;
  }
  this->Discard();
  return false;
}

void ReplacingFileWriter::Discard()
{
  if (this->Descriptor >= 0)
  {
    ::close(this->Descriptor);
    this->Descriptor = -1;
  }
  if (!this->TemporaryPath.empty())
  {
    ::unlink(this->TemporaryPath.c_str());
    this->TemporaryPath.clear();
  }
  kartovex::ForgetTemporaryFile(this->Noted);
  this->Noted = -1;
}
}
