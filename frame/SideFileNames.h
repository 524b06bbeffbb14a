// How the side files of a file are named: a part of the main file's path
// followed by the side file's extension. The two rules of the library's
// formats differ in where the path is cut:
// - a Shapefile's side files (.shx, .dbf, .prj, .cpg) take the .shp path up
//   to its last "." wherever it stands (data.old/roads gives data.dbf);
// - the side file of a single file (a table's .cpg, an image's .tfw) takes
//   the path up to the last "." of the file name, or the whole path when the
//   name has none (data.old/roads gives data.old/roads.cpg).
// Plain C++.
#ifndef SideFileNames_h
#define SideFileNames_h

#include <string>

namespace kartovex::frame
{
enum class SideFileBase
{
  LastDotInPath, // a Shapefile's side files
  LastDotInName  // the side file of a single file
};

/** The part of mainPath its side files share, cut by rule. */
std::string SideFileBaseName(const std::string& mainPath, SideFileBase rule);

/**
 * extension (lower case, with its dot) in the letter case of mainPath's own
 * extension (the text after the cut of rule): upper case when that is all
 * upper case (NC.SHP gives .DBF), else lower case.
 */
std::string ExtensionInCaseOf(
  const std::string& mainPath, const std::string& extension, SideFileBase rule);

/** The side file a writer names: the base name with the extension in mainPath's case. */
std::string SideFileName(
  const std::string& mainPath, const std::string& extension, SideFileBase rule);

/** extension in upper or in lower case. */
std::string InLetterCase(const std::string& extension, bool upper);
}

#endif
