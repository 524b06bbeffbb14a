/*
 * Works out which files a path stands for when it is read and when it is written, then compares
 * the two sets on disk. OutputSparesInputs drives the rest: it expands OUT through FilesWritten
 * and each input through FilesRead, and tests the names pair by pair with SameFile. The read side
 * lists more spellings than the write side, because a reader may pick up a side file in another
 * letter case. No state is kept between calls.
 */
#include "kartovex_file_sets.h"

#include "kartovex_file_names.h"
#include "kartovex_messages.h"

#include "SideFileLookup.h"

#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include <filesystem>
#include <system_error>

#ifndef KARTOVEX_DGN_SEED_DIR
#define KARTOVEX_DGN_SEED_DIR "/usr/share/gdal"
#endif

namespace kartovex::apps
{
namespace
{
namespace fs = std::filesystem;

// path up to its last "." within the file name (the whole path without one).
std::string BaseName(const std::string& path)
{
  // A dot in a directory name does not count: maps.v2/roads has no extension to cut.
  return frame::SideFileBaseName(path, frame::SideFileBase::LastDotInName);
}

// base + extension, and the names beside it that spell extension in other
// letter case (ROADS.DBF beside ROADS.shp).
void AddSideFile(const std::string& base, const std::string& extension,
  std::vector<std::string>& files)
{
  // Listed whether it exists or not; SameFile is false for a name without a file.
  files.push_back(base + extension);
  for (const std::string& spelling : frame::SideFileSpellings(base, extension))
  {
    if (spelling != base + extension)
    {
      files.push_back(spelling);
    }
  }
}

bool IsShapefile(const std::string& path)
{
  return HasExtension(path, ".shp");
}

bool IsGeoTIFF(const std::string& path)
{
  return HasExtension(path, ".tif") || HasExtension(path, ".tiff");
}

// Whether a and b name one existing file (the same name, links included).
bool SameFile(const std::string& a, const std::string& b)
{
  std::error_code error;
  // Compares the files, not the names. With the error_code a missing file gives false instead of
  // an exception, so an OUT that does not exist yet clashes with nothing.
  return fs::equivalent(a, b, error) && !error;
}
}

std::vector<std::string> FilesRead(const std::string& path)
{
  std::vector<std::string> files{ path };
  const std::string base = BaseName(path);
  if (IsShapefile(path))
  {
    // The reader's own choice, and every other spelling beside it.
    for (const char* extension : { ".shp", ".shx", ".dbf", ".prj", ".cpg" })
    {
      // May repeat a name AddSideFile adds; a duplicate only costs another comparison.
      files.push_back(vtkShapefileReader::FindSideFile(path, extension));
      AddSideFile(base, extension, files);
    }
  }
  else if (HasExtension(path, ".dbf"))
  {
    AddSideFile(base, ".cpg", files);
  }
  else if (IsGeoTIFF(path))
  {
    AddSideFile(base, ".tfw", files);
  }
  return files;
}

std::vector<std::string> FilesWritten(const std::string& path)
{
  std::vector<std::string> files{ path };
  if (IsShapefile(path))
  {
    for (const char* extension : { ".shx", ".dbf", ".prj", ".cpg" })
    {
      files.push_back(vtkShapefileWriter::GetSideFileName(path, extension));
    }
  }
  else if (IsGeoTIFF(path))
  {
    files.push_back(BaseName(path) + ".tfw");
  }
  return files;
}

std::string DefaultDgnSeed(bool threeD)
{
  return std::string(KARTOVEX_DGN_SEED_DIR) + (threeD ? "/seed_3d.dgn" : "/seed_2d.dgn");
}

bool OutputSparesInputs(
  const std::string& output, const std::vector<NamedInput>& inputs, Messages& messages)
{
  std::vector<NamedInput> read = inputs;
  if (HasExtension(output, ".dgn"))
  {
    // Only the name of OUT is known here, not whether the design file will be 2D or 3D, so both
    // seeds are checked.
    read.push_back({ "seed file", DefaultDgnSeed(false) });
    read.push_back({ "seed file", DefaultDgnSeed(true) });
  }
  const std::vector<std::string> written = FilesWritten(output);
  for (const NamedInput& input : read)
  {
    for (const std::string& source : FilesRead(input.Path))
    {
      for (const std::string& target : written)
      {
        if (!SameFile(target, source))
        {
          continue;
        }
        // Both lists begin with the path itself, so a clash of the whole files is found before one
        // of side files. With IN roads.dbf and OUT roads.shp, a table written as roads.dbf takes
        // the other branch.
        if (target == output && source == input.Path)
        {
          messages.Error("OUT " + output + " is the input " + input.Role + " " + input.Path +
            "; write to another file");
        }
        else
        {
          messages.Error("OUT " + output + " is the input " + input.Role + " " + input.Path +
            " in part (" +
            (target == source ? "it writes " + target
                              : "writing " + target + " would replace " + source) +
            "); write to another file");
        }
        return false;
      }
    }
  }
  return true;
}
}
