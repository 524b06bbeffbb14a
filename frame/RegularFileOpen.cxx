#include "RegularFileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex::frame
{
std::FILE* OpenRegularFileForReading(const std::string& path)
{
  // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; only a
  // regular file is read, and then in ordinary blocking mode.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
  {
    return nullptr;
  }
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0)
  {
    error = errno;
  }
  else if (!S_ISREG(info.st_mode))
  {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  else
  {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
      error = errno;
    }
  }
  std::FILE* file = error == 0 ? fdopen(fd, "rb") : nullptr;
  if (!file)
  {
    error = error != 0 ? error : errno;
    ::close(fd);
    errno = error;
  }
  return file;
}
}
