/*
 * Scans a table's records block by block, looking only at the first byte of each record and
 * collecting the indices of deleted ones.
 */
#include "DBaseDeletedRecords.h"

#include "DBaseTableCodec.h"

#include <algorithm>

namespace kartovex::dbase
{
bool FindDeletedRecords(kartovex::dbase::TableReader& table, std::vector<std::int64_t>& deleted)
{
  deleted.clear();
  const std::int64_t records = table.GetNumberOfRecords();
  // At least 1, so the division below is defined.
  const std::int64_t length = std::max(1, table.GetLayout().RecordLength);
  // About 256 KiB of records a read.
  const std::int64_t perBlock = std::max<std::int64_t>(1, (std::int64_t(1) << 18) / length);
  // Sized for the first block, the largest, and reused; 100-byte records give 2621 per block.
  std::vector<char> block(static_cast<std::size_t>(std::min(records, perBlock) * length));
  for (std::int64_t first = 0; first < records; first += perBlock)
  {
    const std::int64_t count = std::min(perBlock, records - first);
    if (!table.ReadRecords(first, count, block.data()))
    {
      // Indices from earlier blocks stay in deleted.
      return false;
    }
    for (std::int64_t i = 0; i < count; ++i)
    {
      if (block[static_cast<std::size_t>(i * length)] == kartovex::dbase::DeletedFlag)
      {
        deleted.push_back(first + i);
      }
    }
  }
  return true;
}
}
