// Names of the side files of a file set (.shp with .shx, .dbf, .prj, .cpg;
// .dbf with .cpg): the main file's name up to its last "." with the side
// file's extension, cut as SideFileNames.h says (by default a Shapefile's
// way, at the last "." of the whole path). Reading finds a side file in any letter case, preferring
// the main file's own (NC.SHP reads NC.DBF before nc.dbf), as GDAL does;
// writing names it in the case of the main file's extension. Plain C++.
#ifndef SideFileLookup_h
#define SideFileLookup_h

#include "SideFileNames.h"

#include <string>
#include <vector>

namespace kartovex::frame
{
/**
 * The side file with extension (lower case, with its dot) of mainPath that
 * exists: the extension in the case of mainPath's own, else in the other
 * case, else in any mix of cases found in the folder (the first in name
 * order). When none exists, the name SideFileToWrite gives.
 */
std::string FindSideFile(const std::string& mainPath, const std::string& extension,
  frame::SideFileBase rule = frame::SideFileBase::LastDotInPath);

/**
 * Every existing file named base + extension in any mix of letter cases
 * (roads.DBF, roads.Dbf beside base "roads" and ".dbf"), in name order.
 */
std::vector<std::string> SideFileSpellings(const std::string& base, const std::string& extension);

/**
 * The side file with extension (lower case, with its dot) of mainPath as a
 * writer names it: upper case when mainPath's extension is all upper case
 * (NC.SHP gives NC.DBF), else lower case.
 */
std::string SideFileToWrite(const std::string& mainPath, const std::string& extension,
  frame::SideFileBase rule = frame::SideFileBase::LastDotInPath);
}

#endif
