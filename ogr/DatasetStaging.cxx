/*
 * Collects the files of a dataset in a temporary folder next to the target and moves them into
 * place together. Begin must succeed before anything is written to Path(), and Commit follows once
 * the writer has closed its files. Destroying the object deletes the folder, so without a Commit
 * the staged files are discarded.
 */
#include "DatasetStaging.h"

#include "FileSetReplacement.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace kartovex::ogr
{
namespace
{
// The side files of the multi-file formats (Shapefile, MapInfo), which a
// new layer of such a dataset leaves beside the main file.
bool IsSideFile(std::string extension)
{
  for (char& c : extension)
  {
    // The cast matters because tolower is undefined for negative char values.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const char* side : { ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx", ".dat", ".id",
         ".map", ".ind" })
  {
    if (extension == side)
    {
      return true;
    }
  }
  return false;
}
}

DatasetStaging::~DatasetStaging()
{
  // Folder is empty until mkdtemp has succeeded, so a failed Begin removes nothing. The error code
  // overload keeps the destructor from throwing on a failed removal.
  if (!this->Folder.empty())
  {
    std::error_code ignored;
    fs::remove_all(this->Folder, ignored);
  }
}

int DatasetStaging::Begin(const std::string& target, bool copyTarget)
{
  const fs::path path(target);
  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  this->TargetFolder = parent.string();
  std::string pattern = (parent / ("." + path.filename().string() + ".partial-XXXXXX")).string();
  // mkdtemp overwrites the six X in place, so it needs a writable buffer ending in a null;
  // data/roads.shp gives data/.roads.shp.partial- plus six characters.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
  {
    // EIO stands in when errno is 0, since returning 0 would report success.
    return errno != 0 ? errno : EIO;
  }
  this->Folder = name.data();
  this->Staged = (fs::path(this->Folder) / path.filename()).string();
  if (copyTarget)
  {
    std::error_code error;
    const std::string stem = path.stem().string();
    for (const auto& entry : fs::directory_iterator(parent, error))
    {
      if (entry.is_regular_file() && entry.path().stem().string() == stem &&
        (entry.path() == path || IsSideFile(entry.path().extension().string())))
      {
        fs::copy_file(entry.path(), fs::path(this->Folder) / entry.path().filename(), error);
        if (error)
        {
          return error.value();
        }
      }
    }
    if (error)
    {
      return error.value();
    }
  }
  return 0;
}

int DatasetStaging::Commit(std::string& failedTarget)
{
  kartovex::frame::FileSetReplacement files;
  std::error_code error;
  // The names are listed before any rename, because moving files out of a folder while iterating
  // over it may upset the iteration.
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(this->Folder, error))
  {
    if (entry.is_regular_file())
    {
      made.push_back(entry.path());
    }
  }
  if (error)
  {
    failedTarget = this->Folder;
    return error.value();
  }
  for (const fs::path& file : made)
  {
    const std::string target = (fs::path(this->TargetFolder) / file.filename()).string();
    const std::string temporary = files.Add(target);
    if (temporary.empty() || std::rename(file.string().c_str(), temporary.c_str()) != 0)
    {
      failedTarget = target;
      return errno != 0 ? errno : EIO;
    }
  }
  // Reached only after every listed file has been renamed to its temporary name.
  return files.Commit(failedTarget);
}
}
