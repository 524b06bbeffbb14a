/*
 * Reads a byte range with pread, which leaves the descriptor's offset alone, and repeats until the
 * range is filled.
 */
#include "PositionedFileRead.h"

#include <cerrno>
#include <unistd.h>

namespace kartovex::frame
{
std::size_t ReadFileAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t bytes)
{
  if (!file || offset < 0)
  {
    return 0;
  }
  const int descriptor = fileno(file);
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < bytes)
  {
    const ssize_t got =
      pread(descriptor, out + done, bytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR)
    {
      continue;
    }
    // Zero is the end of the file; either way the bytes already read still count.
    if (got <= 0)
    {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}
}
