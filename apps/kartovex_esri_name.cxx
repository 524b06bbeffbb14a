/*
 * Cuts the system's name out of well-known text by plain string search; null, unnamed or unclosed
 * text gives "".
 */
#include "kartovex_esri_name.h"

namespace kartovex
{
std::string EsriName(const char* text)
{
  const std::string wkt = text ? text : "";
  std::string::size_type keyword = wkt.find("PROJCS");
  if (keyword == std::string::npos)
  {
    keyword = wkt.find("GEOGCS");
  }
  if (keyword == std::string::npos)
  {
    return std::string();
  }
  std::string::size_type open = wkt.find('"', keyword);
  // Without an opening quote, close becomes npos too, so one test covers both.
  std::string::size_type close = open == std::string::npos ? open : wkt.find('"', open + 1);
  if (close == std::string::npos)
  {
    return std::string();
  }
  return wkt.substr(open + 1, close - open - 1);
}
}
