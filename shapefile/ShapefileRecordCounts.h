// Whether a main file's records agree in number with what the rest of its
// file set says: the length its header gives, the index (.shx) and the
// attribute table (.dbf). A main file cut short at a record boundary reads
// as a shorter file of sound records; only these counts tell. Plain C++.
#ifndef ShapefileRecordCounts_h
#define ShapefileRecordCounts_h

#include <cstdint>
#include <string>

namespace kartovex::shapefile
{
/**
 * Records listed by the index file at path: (its size - 100) / 8, or -1 when
 * it cannot be opened or is shorter than a header.
 */
std::int64_t IndexRecordCount(const std::string& path);

/**
 * Empty when `records`, the records read from the main file shpPath
 * (fileBytes long, its header's length headerWords), agree with the index
 * at shxPath (when there is one) and with the tableRecords of the table
 * dbfPath (-1 for no table); else an error naming the counts.
 */
std::string CountsDisagree(const std::string& shpPath, std::int64_t fileBytes,
  std::int32_t headerWords, std::int64_t records, const std::string& shxPath,
  std::int64_t tableRecords, const std::string& dbfPath);
}

#endif
