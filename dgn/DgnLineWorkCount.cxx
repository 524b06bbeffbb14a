#include "DgnLineWorkCount.h"

#include "DgnFileStructure.h"

namespace kartovex::dgn
{
std::int64_t CountLineWorkElements(
  std::FILE* file, std::int64_t fileSize, int level, bool joinComplex)
{
  std::int64_t count = 0;
  std::int64_t offset = 0;
  // Members of the complex header before that are still to come.
  std::int64_t members = 0;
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
    const bool onLevel = level == -1 || (header[0] & 0x3f) == level;
    // A member has the complex bit (0x80 of the first byte).
    if (members > 0 && (header[0] & 0x80) != 0)
    {
      --members;
      offset += size;
      continue;
    }
    members = 0;
    if (joinComplex && (type == 12 || type == 14))
    {
      // The member count is the word at bytes 38-39 of the header.
      unsigned char count16[2] = { 0, 0 };
      if (size >= ComplexHeaderMinimumBytes &&
        (fseeko(file, static_cast<off_t>(offset + 38), SEEK_SET) != 0 ||
          std::fread(count16, 1, 2, file) != 2))
      {
        break;
      }
      members = count16[0] | (count16[1] << 8);
      if (!deleted && onLevel)
      {
        ++count;
      }
    }
    else if ((type == 3 || type == 4 || type == 6) && !deleted && onLevel)
    {
      ++count;
    }
    offset += size;
  }
  return count;
}
}
