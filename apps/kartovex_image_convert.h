// kartovex convert for images: a GeoTIFF or VTK XML image data file to
// either form, with its placement and coordinate system.
#ifndef kartovex_image_convert_h
#define kartovex_image_convert_h

#include <string>

namespace kartovex::apps
{
struct ImageConvertRequest
{
  std::string Input;
  std::string Output;
  // A vector-only option that was given (--to, --to-proj, --holes, --2d),
  // "" when none.
  std::string VectorOption;
  bool HasFrom = false; // --from: the image's coordinate system in place of its own
  std::string From;
  bool Quiet = false;
  bool Json = false;
};

// Runs the conversion; returns the exit status.
int ConvertImage(const ImageConvertRequest& request);
}

#endif
