// The library finds the side files of a Shapefile by its base name and a
// lower-case extension (roads.shp: roads.dbf, roads.prj). Where the file
// system tells case apart, a ROADS.DBF beside ROADS.SHP goes unread; other
// tools read it, so the user is told.
#ifndef kartovex_side_files_h
#define kartovex_side_files_h

#include <string>

namespace kartovex
{
class Messages;

// When base + extension (extension in lower case, with its dot) is missing
// but base with the same extension in other letter case is there, warns
// that the library does not read it.
void WarnAboutSideFileCase(const std::string& base, const std::string& extension, Messages& messages);
}

#endif
