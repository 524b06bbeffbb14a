#include "ShapefilePieceRange.h"

#include "FileCloser.h"
#include "RegularFileOpen.h"
#include "ShapefileCodec.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace kartovex::shapefile
{
namespace
{
using File = kartovex::frame::OwnedFile;

// The 8 bytes at offset, false when they cannot be read.
bool ReadAt(std::FILE* file, std::int64_t offset, unsigned char out[8])
{
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, 8, file) == 8;
}

// Content words of the .shp record header at offset, -1 when unreadable.
std::int64_t ContentWordsAt(std::FILE* shp, std::int64_t offset)
{
  unsigned char head[8];
  return ReadAt(shp, offset, head) ? LoadBigInt32(head + 4) : -1;
}

// Whether a .shx entry names a record that lies inside the records.
bool EntryFits(std::int64_t offset, std::int64_t words, std::int64_t recordEnd)
{
  return offset >= static_cast<std::int64_t>(HeaderBytes) && words >= 2 &&
    offset + 8 + 2 * words <= recordEnd;
}

bool FromIndex(std::FILE* shp, const std::string& shxPath, std::int64_t recordEnd, int piece,
  int pieces, PieceRange& range)
{
  File shx(frame::OpenRegularFileForReading(shxPath));
  struct stat info;
  if (!shx || fstat(fileno(shx.get()), &info) != 0)
  {
    return false;
  }
  const std::int64_t size = static_cast<std::int64_t>(info.st_size);
  unsigned char raw[HeaderBytes];
  if (size < static_cast<std::int64_t>(HeaderBytes) || (size - 100) % 8 != 0 ||
    std::fread(raw, 1, HeaderBytes, shx.get()) != HeaderBytes ||
    DecodeHeader(raw).FileCode != shapefile::FileCode)
  {
    return false;
  }
  const std::int64_t records = (size - 100) / 8;
  range.Records = records;
  range.First = PieceStart(records, piece, pieces);
  const std::int64_t next = PieceStart(records, piece + 1, pieces);
  range.Count = next - range.First;
  if (records == 0)
  {
    range.Offset = static_cast<std::int64_t>(HeaderBytes);
    return recordEnd == static_cast<std::int64_t>(HeaderBytes);
  }
  // An entry: offset and content length in words; checked against the .shp.
  auto entry = [&](std::int64_t i, std::int64_t& offset, std::int64_t& words) {
    unsigned char e[8];
    if (!ReadAt(shx.get(), 100 + 8 * i, e))
    {
      return false;
    }
    offset = 2 * static_cast<std::int64_t>(LoadBigInt32(e));
    words = LoadBigInt32(e + 4);
    return EntryFits(offset, words, recordEnd) && ContentWordsAt(shp, offset) == words;
  };
  std::int64_t offset = 0;
  std::int64_t words = 0;
  // The first and last entries bound the records: they start right after the
  // header and end where the .shp's records end.
  if (!entry(0, offset, words) || offset != static_cast<std::int64_t>(HeaderBytes))
  {
    return false;
  }
  if (!entry(records - 1, offset, words) || offset + 8 + 2 * words != recordEnd)
  {
    return false;
  }
  const std::int64_t at = range.First < records ? range.First : records - 1;
  if (!entry(at, offset, words))
  {
    return false;
  }
  range.Offset = range.First < records ? offset : recordEnd;
  if (next < records)
  {
    std::int64_t end = 0;
    if (!entry(next, end, words) || end < range.Offset)
    {
      return false;
    }
  }
  range.FromIndex = true;
  return true;
}

// Walks the record headers of the .shp: once to count the records, once
// more up to the piece's first record (nothing kept per record).
void FromScan(std::FILE* shp, std::int64_t recordEnd, int piece, int pieces, PieceRange& range)
{
  // Calls visit(index, offset) for each record until it returns false; a
  // damaged or cut record counts as one more (reading it reports the damage).
  auto walk = [&](auto&& visit) {
    std::int64_t offset = static_cast<std::int64_t>(HeaderBytes);
    std::int64_t index = 0;
    while (offset < recordEnd)
    {
      if (!visit(index, offset))
      {
        return;
      }
      ++index;
      const std::int64_t words = offset + 8 <= recordEnd ? ContentWordsAt(shp, offset) : -1;
      if (words < 2 || offset + 8 + 2 * words > recordEnd)
      {
        return;
      }
      offset += 8 + 2 * words;
    }
  };
  std::int64_t records = 0;
  walk([&](std::int64_t index, std::int64_t) {
    records = index + 1;
    return true;
  });
  range.Records = records;
  range.First = PieceStart(records, piece, pieces);
  range.Count = PieceStart(records, piece + 1, pieces) - range.First;
  range.Offset = recordEnd;
  walk([&](std::int64_t index, std::int64_t offset) {
    if (index == range.First)
    {
      range.Offset = offset;
      return false;
    }
    return true;
  });
  range.FromIndex = false;
}
}

std::int64_t PieceStart(std::int64_t records, int piece, int pieces)
{
  if (pieces <= 0)
  {
    return 0;
  }
  // floor(p R / n) without overflow for any file size.
  const std::int64_t n = pieces;
  return (records / n) * piece + ((records % n) * piece) / n;
}

bool FindPiece(const std::string& shpPath, const std::string& shxPath, std::int64_t recordEnd,
  int piece, int pieces, bool useIndex, PieceRange& range)
{
  range = PieceRange();
  File shp(frame::OpenRegularFileForReading(shpPath));
  if (!shp)
  {
    return false;
  }
  if (useIndex && FromIndex(shp.get(), shxPath, recordEnd, piece, pieces, range))
  {
    return true;
  }
  FromScan(shp.get(), recordEnd, piece, pieces, range);
  return true;
}
}
