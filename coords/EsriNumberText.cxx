#include "EsriNumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kartovex::coords
{
std::string EsriNumberText(double value)
{
  if (!std::isfinite(value))
  {
    return std::string(std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
  }
  char buffer[400];
  // The fewest significant digits that read back exactly.
  int digits = 1;
  for (; digits < 17; ++digits)
  {
    std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value)
    {
      break;
    }
  }
  std::snprintf(buffer, sizeof(buffer), "%.*e", digits - 1, value);
  // The decimal exponent of the leading digit gives the digits after the point.
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
  std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
  std::string text = buffer;
  if (text.find('.') == std::string::npos)
  {
    text += ".0";
  }
  return text;
}
}
