/*
 * Counts a Shapefile's null and shaped records from the index entries alone, using the main file
 * only for its header and size. SummarizeFromIndex first checks both headers against the real file
 * sizes, then reads the entries in blocks and tests each one's place in the main file. A false
 * return can leave the summary partly filled, so its counts hold only after true.
 */
#include "ShapefileIndexSummary.h"

#include "FileCloser.h"
#include "RegularFileOpen.h"

#include <algorithm>
#include <cstdio>

namespace kartovex::shapefile
{
namespace
{
// The size of an open file, -1 when it cannot be told.
std::int64_t SizeOf(std::FILE* file)
{
  if (std::fseek(file, 0, SEEK_END) != 0)
  {
    return -1;
  }
  const long size = std::ftell(file);
  // Goes back to the start, because ReadHeader reads from the current position.
  return size < 0 || std::fseek(file, 0, SEEK_SET) != 0 ? -1 : static_cast<std::int64_t>(size);
}

// Reads and checks the 100-byte header at the start of file.
bool ReadHeader(std::FILE* file, shapefile::Header& header)
{
  unsigned char raw[shapefile::HeaderBytes];
  if (std::fread(raw, 1, sizeof raw, file) != sizeof raw)
  {
    return false;
  }
  header = shapefile::DecodeHeader(raw);
  return header.FileCode == shapefile::FileCode && header.Version == shapefile::Version;
}
}

bool SummarizeFromIndex(const std::string& shpPath, const std::string& shxPath,
  const std::vector<std::int64_t>& skipped, IndexSummary& summary)
{
  summary = IndexSummary();
  const frame::OwnedFile main(frame::OpenRegularFileForReading(shpPath));
  const frame::OwnedFile index(main ? frame::OpenRegularFileForReading(shxPath) : nullptr);
  if (!main || !index)
  {
    return false;
  }
  const std::int64_t mainBytes = SizeOf(main.get());
  const std::int64_t indexBytes = SizeOf(index.get());
  shapefile::Header indexHeader;
  // Lengths are in 16-bit words and are widened before doubling, so a large value cannot overflow
  // 32 bits. The order matters too: reading the index header leaves that file at byte 100, where
  // the loop's first fread takes up the entries.
  if (mainBytes < 0 || indexBytes < static_cast<std::int64_t>(shapefile::HeaderBytes) ||
    (indexBytes - static_cast<std::int64_t>(shapefile::HeaderBytes)) % 8 != 0 ||
    !ReadHeader(main.get(), summary.Main) || !ReadHeader(index.get(), indexHeader) ||
    2 * static_cast<std::int64_t>(summary.Main.FileLengthWords) != mainBytes ||
    2 * static_cast<std::int64_t>(indexHeader.FileLengthWords) != indexBytes)
  {
    return false;
  }
  summary.Records = (indexBytes - static_cast<std::int64_t>(shapefile::HeaderBytes)) / 8;

  // The entries in blocks: each record's header and content inside the
  // main file, one after another.
  std::vector<unsigned char> block(std::size_t(8) << 13);
  auto skip = skipped.begin();
  std::int64_t record = 0;
  std::int64_t end = static_cast<std::int64_t>(shapefile::HeaderBytes);
  while (record < summary.Records)
  {
    const std::size_t entries = static_cast<std::size_t>(
      std::min<std::int64_t>(summary.Records - record, static_cast<std::int64_t>(block.size() / 8)));
    if (std::fread(block.data(), 8, entries, index.get()) != entries)
    {
      return false;
    }
    for (std::size_t i = 0; i < entries; ++i, ++record)
    {
      const std::int64_t offset = 2 * static_cast<std::int64_t>(shapefile::LoadBigInt32(&block[8 * i]));
      const std::int64_t content =
        2 * static_cast<std::int64_t>(shapefile::LoadBigInt32(&block[8 * i + 4]));
      // Records must follow one another without overlap, though gaps pass. Word offset 50 with 2
      // content words gives offset 100, content 4 and end 112, so the next record may start at 112
      // or later. Negative offsets fail here as well.
      if (offset < end || content < 4 || offset + 8 + content > mainBytes)
      {
        return false;
      }
      end = offset + 8 + content;
      // Both lists ascend, so one pass suffices; repeated indices are stepped over here.
      while (skip != skipped.end() && *skip < record)
      {
        ++skip;
      }
      if (skip != skipped.end() && *skip == record)
      {
        // A skipped record has still passed the bounds check and moved end forward.
        continue;
      }
      ++(content == 4 ? summary.NullRecords : summary.ShapedRecords);
    }
  }
  return true;
}
}
