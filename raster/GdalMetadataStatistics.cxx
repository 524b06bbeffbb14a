/*
 * Cuts the statistics items out with one regular expression, then looks for any remaining "<Item".
 */
#include "GdalMetadataStatistics.h"

#include <regex>

namespace kartovex::raster
{
std::string WithoutStatistics(const std::string& metadata)
{
  // The blanks before an item and its line end go with it, so no empty line is left behind.
  static const std::regex statistics(
    "[ \t]*<Item name=\"STATISTICS_[^\"]*\"[^>]*>[^<]*</Item>\r?\n?");
  const std::string kept = std::regex_replace(metadata, statistics, "");
  return kept.find("<Item") != std::string::npos ? kept : std::string();
}
}
