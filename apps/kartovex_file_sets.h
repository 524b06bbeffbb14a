// The files a command reads and the files it writes, and the one check every
// command that writes makes before it reads anything: no file the output
// will create or replace may be a file an input is read from, whether by the
// same name, another spelling of it, a symbolic link or a hard link.
#ifndef kartovex_file_sets_h
#define kartovex_file_sets_h

#include <string>
#include <vector>

namespace kartovex::apps
{
class Messages;

// One input of a command: how the command's help names it ("IN", "MASK",
// "TABLE", "IMAGE"...) and its path.
struct NamedInput
{
  std::string Role;
  std::string Path;
};

// The files reading path opens, existing or not: a Shapefile's .shp, .shx,
// .dbf, .prj and .cpg (each also in any letter case found beside it), a
// dBASE table with its .cpg, a GeoTIFF with its .tfw, else path itself.
std::vector<std::string> FilesRead(const std::string& path);

// The files writing path creates or replaces: a Shapefile's .shp, .shx,
// .dbf, .prj and .cpg (named as the writer names them), a GeoTIFF with its
// .tfw, else path itself.
std::vector<std::string> FilesWritten(const std::string& path);

// GDAL's seed file of 3D (threeD) or 2D design files, from which the tool
// makes design files unless it is given another.
std::string DefaultDgnSeed(bool threeD);

// False, with an error naming the output, the input and the file they
// share, when a file that writing output creates or replaces is one that
// an input (or, for a design file, a default seed file the writer may
// copy) is read from. Commands call it before they read or write anything.
bool OutputSparesInputs(
  const std::string& output, const std::vector<NamedInput>& inputs, Messages& messages);
}

#endif
