// The checks every kartovex convert makes before it reads, vector data and
// images alike.
#ifndef kartovex_convert_checks_h
#define kartovex_convert_checks_h

#include "kartovex_system_text.h"

#include <string>

namespace kartovex::apps
{
class Messages;

// The error for an OUT that convert cannot write from input: the outputs
// of input's kind first, then those of the other kind, so that every output
// convert writes (.shp, .dgn, .vtp, .tif, .tiff, .vti) is named.
std::string ConvertOutputError(const std::string& input, const std::string& output);

// The checks of every conversion before it reads: OUT of a kind convert
// writes from input (outputFits), OUT sparing input's files and the seed
// file --seed names (when not empty), and the system --from names built
// into given (when hasFrom). False, having said why, to stop.
bool StartConversion(const std::string& input, const std::string& output, bool outputFits,
  bool hasFrom, const std::string& from, NamedSystem& given, Messages& messages,
  const std::string& seed = std::string());
}

#endif
