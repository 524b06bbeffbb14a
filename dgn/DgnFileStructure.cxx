#include "DgnFileStructure.h"

#include "RegularFileOpen.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace kartovex::dgn
{
namespace
{
constexpr int TCBType = 9;
// The byte of the TCB whose 0x40 bit marks a 3D design file.
constexpr std::size_t TCBDimensionByte = 1214;
// Every element starts with 18 words: header, range, graphic group,
// attribute index, properties and symbology.
constexpr std::size_t CoreBytes = 36;

bool ReadAt(std::FILE* file, std::int64_t offset, unsigned char* bytes, std::size_t count)
{
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
    std::fread(bytes, 1, count, file) == count;
}

std::size_t Word(const unsigned char* bytes, std::size_t at)
{
  return static_cast<std::size_t>(bytes[at]) | (static_cast<std::size_t>(bytes[at + 1]) << 8);
}

// Where the NUL ending the text at `at` lies inside the element, or size.
std::size_t TextEnd(const unsigned char* e, std::size_t size, std::size_t at)
{
  if (at >= size)
  {
    return size;
  }
  const void* nul = std::memchr(e + at, 0, size - at);
  return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - e) : size;
}

// A tag set definition (application element on level 24) as dgnlib walks it:
// a count at byte 44, the set's name from byte 48, then per tag a name, an
// id, a prompt, a type, five spare bytes and a default value.
bool TagSetFits(const unsigned char* e, std::size_t size)
{
  if (size < 48)
  {
    return false;
  }
  const std::size_t count = Word(e, 44);
  std::size_t at = TextEnd(e, size, 48);
  if (at == size)
  {
    return false;
  }
  at += 2;
  for (std::size_t tag = 0; tag < count; ++tag)
  {
    at = TextEnd(e, size, at); // name
    if (at + 3 > size)
    {
      return false;
    }
    at = TextEnd(e, size, at + 3); // id, then the prompt
    if (at + 3 > size)
    {
      return false;
    }
    const std::size_t type = Word(e, at + 1);
    at += 3 + 5;
    if (type == 1)
    {
      at = TextEnd(e, size, at);
      if (at == size)
      {
        return false;
      }
      at += 1;
    }
    else
    {
      at += type == 4 ? 8 : 4;
    }
    if (at > size)
    {
      return false;
    }
  }
  return true;
}

// Whether one complete element holds what dgnlib reads and sizes from it:
// the counts it takes from the element (vertices, tags) must agree with the
// element's length, or dgnlib reads past it, under-allocates its record of
// it, and copies garbage when it clones it.
bool ElementFits(const unsigned char* e, std::size_t size, int dimension)
{
  if (size < CoreBytes)
  {
    return false;
  }
  const int type = e[1] & 0x7f;
  const int level = e[0] & 0x3f;
  const std::size_t point = 4 * static_cast<std::size_t>(dimension);
  switch (type)
  {
    case 3: // line: two vertices, no count
      return size >= CoreBytes + 2 * point;
    case 4:  // line string
    case 6:  // shape
    case 11: // curve
    case 21: // B-spline pole
      return size >= CoreBytes + 2 && size >= CoreBytes + 2 + Word(e, 36) * point;
    case 5: // colour table on level 1: 256 RGB triples after a screen flag
      return level != 1 || size >= CoreBytes + 2 + 256 * 3;
    case 12: // complex chain and shape headers: total length and member count
    case 14:
      return size >= CoreBytes + 4;
    case 25: // B-spline surface boundaries, knots and weight factors: dgnlib
    case 26: // sizes its record of them from other counts than it copies them
    case 28: // by, and a seed has no use for them
      return false;
    case 66: // application elements; level 24 holds tag set definitions
      return level != 24 || TagSetFits(e, size);
    default:
      return true;
  }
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

SeedStatus CheckSeedFile(std::FILE* file, SeedElement* where)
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
  std::vector<unsigned char> element(ElementHeaderBytes + 2 * Word(header, 2));
  if (!ReadAt(file, 0, element.data(), element.size()))
  {
    return SeedStatus::TCBTruncated;
  }
  if (static_cast<std::int64_t>(element.size()) < MinimumTCBBytes)
  {
    return SeedStatus::TCBTooShort;
  }
  const int dimension = (element[TCBDimensionByte] & 0x40) ? 3 : 2;

  // dgnlib reads element after element until the end word, a short read of
  // a header or a body (an incomplete last element is never parsed), or an
  // element too long for its buffer (which 16 bits of words cannot give).
  std::int64_t offset = static_cast<std::int64_t>(element.size());
  for (std::int64_t number = 1;; ++number)
  {
    if (!ReadAt(file, offset, header, sizeof header) || (header[0] == 0xff && header[1] == 0xff))
    {
      return SeedStatus::Ok;
    }
    element.resize(ElementHeaderBytes + 2 * Word(header, 2));
    if (!ReadAt(file, offset, element.data(), element.size()))
    {
      return SeedStatus::Ok;
    }
    if (!ElementFits(element.data(), element.size(), dimension))
    {
      if (where)
      {
        where->Number = number;
        where->Offset = offset;
      }
      return SeedStatus::BadElement;
    }
    offset += static_cast<std::int64_t>(element.size());
  }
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
std::string DescribeDamage(std::FILE* file, std::int64_t offset, std::int64_t fileSize, int dimension)
{
  const std::int64_t left = fileSize - offset;
  unsigned char header[ElementHeaderBytes];
  if (left < ElementHeaderBytes || !ReadAt(file, offset, header, sizeof header))
  {
    return "the file ends " + std::to_string(left < 0 ? 0 : left) +
      " bytes into its 4-byte element header";
  }
  const std::int64_t size = ElementHeaderBytes + 2 * static_cast<std::int64_t>(Word(header, 2));
  if (size > left)
  {
    return "it is cut short: its header gives " + std::to_string(size) +
      " bytes, the file holds " + std::to_string(left) + " from there";
  }
  std::vector<unsigned char> element(static_cast<std::size_t>(size));
  if (ReadAt(file, offset, element.data(), element.size()) &&
    !ElementFits(element.data(), element.size(), dimension))
  {
    return "its " + std::to_string(size) + " bytes are too few for an element of type " +
      std::to_string(header[1] & 0x7f);
  }
  return "GDAL's DGN library could not decode it";
}
FileCheck OpenSeedFile(const std::string& seedName, SeedFile& seed, std::string& message)
{
  seed = SeedFile();
  struct stat info;
  if (seedName.empty() || stat(seedName.c_str(), &info) != 0)
  {
    message = "Seed file " + seedName + " not found ";
    return FileCheck::CannotOpen;
  }
  std::FILE* file = kartovex::frame::OpenRegularFileForReading(seedName);
  if (!file || fstat(fileno(file), &info) != 0)
  {
    const int error = errno;
    if (file)
    {
      std::fclose(file);
    }
    message = "Seed file " + seedName +
      (error == EINVAL || error == EISDIR ? " is not a regular file" : " cannot be read");
    return FileCheck::CannotOpen;
  }
  // dgnlib trusts its first element to be a complete TCB, and every
  // element after it to be as long as the counts it holds.
  std::string problem;
  SeedElement bad;
  switch (CheckSeedFile(file, &bad))
  {
    case SeedStatus::Ok:
      break;
    case SeedStatus::Empty:
      problem = "it is shorter than an element header";
      break;
    case SeedStatus::NotTCB:
      problem = "its first element is not a TCB";
      break;
    case SeedStatus::TCBTruncated:
      problem = "its TCB is cut short";
      break;
    case SeedStatus::TCBTooShort:
      problem = "its TCB is too short to hold the units and origin";
      break;
    case SeedStatus::BadElement:
      problem = "element " + std::to_string(bad.Number) + " (byte offset " +
        std::to_string(bad.Offset) + ") is too short for its type or of a kind dgnlib cannot copy";
      break;
  }
  if (!problem.empty())
  {
    std::fclose(file);
    message = "Seed file " + seedName + " is not a DGN seed file: " + problem;
    return FileCheck::NotSeedFile;
  }
  seed.File = file;
  seed.Device = static_cast<std::uint64_t>(info.st_dev);
  seed.Inode = static_cast<std::uint64_t>(info.st_ino);
  return FileCheck::Ok;
}

FileCheck CheckTargetFile(const std::string& fileName, const SeedFile& seed, std::string& message)
{
  if (fileName.empty())
  {
    message = "Could not create DGN file " + fileName + ": no file name";
    return FileCheck::CannotOpen;
  }
  struct stat info;
  if (stat(fileName.c_str(), &info) == 0)
  {
    if (!S_ISREG(info.st_mode))
    {
      message = "Could not create DGN file " + fileName + ": not a regular file";
      return FileCheck::CannotOpen;
    }
    if (static_cast<std::uint64_t>(info.st_dev) == seed.Device &&
      static_cast<std::uint64_t>(info.st_ino) == seed.Inode)
    {
      message = "Could not create DGN file " + fileName + ": it is the seed file";
      return FileCheck::CannotOpen;
    }
  }
  return FileCheck::Ok;
}
}
