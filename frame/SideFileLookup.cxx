/*
 * Finds the side file of a main file on disk, or names the one to write. FindSideFile tries the
 * two single-case spellings with a stat each and lists the folder only when both are absent.
 */
#include "SideFileLookup.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace kartovex::frame
{
namespace
{
bool Exists(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}
}

std::string SideFileToWrite(
  const std::string& mainPath, const std::string& extension, frame::SideFileBase rule)
{
  return frame::SideFileName(mainPath, extension, rule);
}

std::string FindSideFile(
  const std::string& mainPath, const std::string& extension, frame::SideFileBase rule)
{
  const std::string base = frame::SideFileBaseName(mainPath, rule);
  const std::string own = frame::ExtensionInCaseOf(mainPath, extension, rule);
  const std::string preferred = base + own;
  if (Exists(preferred))
  {
    return preferred;
  }
  // Tells which case was just tried, so that the other one follows: for NC.SHP that is .DBF first,
  // then .dbf.
  const bool upper = own == frame::InLetterCase(extension, true);
  const std::string other = base + frame::InLetterCase(extension, !upper);
  if (Exists(other))
  {
    return other;
  }
  // Any other mix of cases (roads.Dbf), as the folder spells it.
  const std::vector<std::string> found = SideFileSpellings(base, extension);
  // The list is sorted, so the choice does not depend on the order readdir gives; with no match
  // the caller gets a name that does not exist.
  return found.empty() ? preferred : found.front();
}

std::vector<std::string> SideFileSpellings(const std::string& base, const std::string& extension)
{
  const std::size_t slash = base.find_last_of('/');
  // The folder keeps its slash, so a base of /roads opens the root and not an empty name.
  const std::string folder = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  const std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
  const std::string wanted = frame::InLetterCase(extension, false);
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str()))
  {
    while (const dirent* entry = ::readdir(dir))
    {
      const std::string name = entry->d_name;
      // Only the extension is compared without case; the stem must match exactly. For roads and
      // .dbf a name needs 5 + 4 = 9 characters, which also keeps substr within the name.
      if (name.size() == stem.size() + wanted.size() && name.compare(0, stem.size(), stem) == 0 &&
        frame::InLetterCase(name.substr(stem.size()), false) == wanted)
      {
        found.push_back(slash == std::string::npos ? name : folder + name);
      }
    }
    ::closedir(dir);
  }
  std::sort(found.begin(), found.end());
  return found;
}
}
