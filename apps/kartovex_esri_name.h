// The name of a coordinate system in ESRI's well-known text: the first quoted
// text after "PROJCS" (projected systems), else after "GEOGCS", else empty.
#ifndef kartovex_esri_name_h
#define kartovex_esri_name_h

#include <string>

namespace kartovex
{
std::string EsriName(const char* text);
}

#endif
