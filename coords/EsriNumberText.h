// Numbers as ESRI's well-known texts write them: the shortest decimal text
// that reads back as the same double, in plain (not exponent) notation, with
// ".0" on whole numbers (6378137.0, 298.257222101, 0.0174532925199433).
// Plain C++, free of VTK types.
#ifndef EsriNumberText_h
#define EsriNumberText_h

#include <string>

namespace kartovex::coords
{
std::string EsriNumberText(double value);
}

#endif
