// What a Shapefile's main header and its index (.shx) tell without decoding
// a record: the shape type and box of the header, and from the index the
// records, those of the null shape among them (an entry whose content is
// 2 words, the shape type alone) and whether every record the index lists
// lies inside the main file. Plain C++, no VTK.
#ifndef ShapefileIndexSummary_h
#define ShapefileIndexSummary_h

#include "ShapefileCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kartovex::shapefile
{
struct IndexSummary
{
  shapefile::Header Main;            // the main file's header
  std::int64_t Records = 0;    // entries of the index
  std::int64_t NullRecords = 0; // entries of content length 2, the skipped ones left out
  std::int64_t ShapedRecords = 0; // the other entries, the skipped ones left out
};

/**
 * Fills summary from the main file shpPath and the index shxPath. `skipped`
 * lists record indices (ascending) counted neither as null nor as shaped
 * records (the records a table marks deleted). False when either file cannot
 * be opened, a header is not a Shapefile header of version 1000, the index
 * is not 100 + 8 n bytes long, or the header lengths, the index entries and
 * the main file's size disagree: then only decoding the records can tell.
 */
bool SummarizeFromIndex(const std::string& shpPath, const std::string& shxPath,
  const std::vector<std::int64_t>& skipped, IndexSummary& summary);
}

#endif
