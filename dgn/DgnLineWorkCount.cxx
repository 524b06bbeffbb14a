#include "DgnLineWorkCount.h"

#include "DgnFileStructure.h"

namespace kartovex
{
namespace dgn
{
std::int64_t CountLineWorkElements(std::FILE* file, std::int64_t fileSize, int level)
{
  std::int64_t count = 0;
  std::int64_t offset = 0;
  unsigned char header[ElementHeaderBytes];
  while (offset + ElementHeaderBytes <= fileSize &&
    fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
    std::fread(header, 1, sizeof header, file) == sizeof header)
  {
    if (header[0] == 0xff && header[1] == 0xff)
    {
      break;
    }
    // Level in the low six bits of the first byte; type in the low seven
    // bits of the second, whose high bit marks a deleted element.
    const std::int64_t words = header[2] | (header[3] << 8);
    const std::int64_t size = ElementHeaderBytes + 2 * words;
    if (offset + size > fileSize)
    {
      break;
    }
    const int type = header[1] & 0x7f;
    const bool deleted = (header[1] & 0x80) != 0;
    if ((type == 3 || type == 4 || type == 6) && !deleted &&
      (level == -1 || (header[0] & 0x3f) == level))
    {
      ++count;
    }
    offset += size;
  }
  return count;
}
}
}
