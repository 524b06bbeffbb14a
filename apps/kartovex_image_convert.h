// kartovex convert for images: a GeoTIFF or VTK XML image data file to
// either form, with its placement and coordinate system.
#ifndef kartovex_image_convert_h
#define kartovex_image_convert_h

#include <string>

namespace kartovex
{
// Runs the conversion; vectorOptions names a vector-only option that was
// given (--to, --to-proj, --holes, --2d), "" when none. Returns the exit
// status.
int ConvertImage(const std::string& input, const std::string& output,
  const std::string& vectorOptions, bool quiet);
}

#endif
