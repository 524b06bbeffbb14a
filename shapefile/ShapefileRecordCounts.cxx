/*
 * Compares the number of records read from a main file with what its header length, index size and
 * table imply, and words the differences as one message. Each source that disagrees adds a phrase;
 * with no phrase the result is empty.
 */
#include "ShapefileRecordCounts.h"

#include <sys/stat.h>

namespace kartovex::shapefile
{
std::int64_t IndexRecordCount(const std::string& path)
{
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 100)
  {
    return -1;
  }
  // Whole entries only: 129 bytes give 29 / 8 = 3.
  return (static_cast<std::int64_t>(info.st_size) - 100) / 8;
}

std::string CountsDisagree(const std::string& shpPath, std::int64_t fileBytes,
  std::int32_t headerWords, std::int64_t records, const std::string& shxPath,
  std::int64_t tableRecords, const std::string& dbfPath)
{
  std::string found;
  auto add = [&found](const std::string& text) { found += (found.empty() ? "" : ", ") + text; };
  const std::int64_t claimed = 2 * static_cast<std::int64_t>(headerWords);
  // Only a file shorter than claimed counts: 500 words claim 1000 bytes, so a 900-byte file ends
  // 100 early. Claims below the 100-byte header, negative ones included, are ignored.
  if (claimed > fileBytes && claimed >= 100)
  {
    add("the file ends " + std::to_string(claimed - fileBytes) +
      " bytes before the length its header gives (" + std::to_string(claimed) + " bytes)");
  }
  const std::int64_t indexed = IndexRecordCount(shxPath);
  // A negative count means there is no index to compare with.
  if (indexed >= 0 && indexed != records)
  {
    add("the index " + shxPath + " lists " + std::to_string(indexed));
  }
  if (tableRecords >= 0 && tableRecords != records)
  {
    add("the table " + dbfPath + " holds " + std::to_string(tableRecords));
  }
  if (found.empty())
  {
    return found;
  }
  return "Damaged file " + shpPath + ": it holds " + std::to_string(records) + " records, but " +
    found + " (the file may have been cut short; the " + std::to_string(records) +
    " records are read)";
}
}
