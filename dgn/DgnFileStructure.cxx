#include "DgnFileStructure.h"

#include <sys/stat.h>

namespace kartovex
{
namespace dgn
{
namespace
{
constexpr int TCBType = 9;

bool ReadAt(std::FILE* file, std::int64_t offset, unsigned char* bytes, std::size_t count)
{
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
    std::fread(bytes, 1, count, file) == count;
}
}

std::int64_t FileSize(std::FILE* file)
{
  struct stat info;
  if (fstat(fileno(file), &info) != 0)
  {
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

SeedStatus CheckSeedFile(std::FILE* file)
{
  unsigned char header[ElementHeaderBytes];
  if (!ReadAt(file, 0, header, sizeof header))
  {
    return SeedStatus::Empty;
  }
  if ((header[0] == 0xff && header[1] == 0xff) || (header[1] & 0x7f) != TCBType)
  {
    return SeedStatus::NotTCB;
  }
  const std::int64_t words = header[2] | (header[3] << 8);
  const std::int64_t bytes = ElementHeaderBytes + 2 * words;
  if (bytes > FileSize(file))
  {
    return SeedStatus::TCBTruncated;
  }
  if (bytes < MinimumTCBBytes)
  {
    return SeedStatus::TCBTooShort;
  }
  return SeedStatus::Ok;
}

bool IsSoundEnd(std::FILE* file, std::int64_t offset, std::int64_t fileSize)
{
  if (offset == fileSize)
  {
    return true;
  }
  unsigned char word[2];
  return offset >= 0 && offset + 2 <= fileSize && ReadAt(file, offset, word, sizeof word) &&
    word[0] == 0xff && word[1] == 0xff;
}
}
}
