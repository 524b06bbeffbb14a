#include "SideFileLookup.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace kartovex
{
namespace
{
// The text before the last "." of path, and the text after it.
void SplitExtension(const std::string& path, std::string& base, std::string& own)
{
  const std::size_t dot = path.rfind('.');
  base = dot == std::string::npos ? path : path.substr(0, dot);
  own = dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool AllUpperCase(const std::string& text)
{
  bool letters = false;
  for (const char c : text)
  {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::islower(u) || !(std::isalnum(u)))
    {
      return false;
    }
    letters = letters || std::isupper(u);
  }
  return letters;
}

std::string InCase(const std::string& extension, bool upper)
{
  std::string out = extension;
  for (char& c : out)
  {
    const unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return out;
}

bool Exists(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}
}

std::string SideFileToWrite(const std::string& mainPath, const std::string& extension)
{
  std::string base;
  std::string own;
  SplitExtension(mainPath, base, own);
  return base + InCase(extension, AllUpperCase(own));
}

std::string FindSideFile(const std::string& mainPath, const std::string& extension)
{
  std::string base;
  std::string own;
  SplitExtension(mainPath, base, own);
  const bool upper = AllUpperCase(own);
  const std::string preferred = base + InCase(extension, upper);
  if (Exists(preferred))
  {
    return preferred;
  }
  const std::string other = base + InCase(extension, !upper);
  if (Exists(other))
  {
    return other;
  }
  // Any other mix of cases (roads.Dbf), as the folder spells it.
  const std::vector<std::string> found = SideFileSpellings(base, extension);
  return found.empty() ? preferred : found.front();
}

std::vector<std::string> SideFileSpellings(const std::string& base, const std::string& extension)
{
  const std::size_t slash = base.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : base.substr(0, slash + 1);
  const std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
  const std::string wanted = InCase(extension, false);
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str()))
  {
    while (const dirent* entry = ::readdir(dir))
    {
      const std::string name = entry->d_name;
      if (name.size() == stem.size() + wanted.size() && name.compare(0, stem.size(), stem) == 0 &&
        InCase(name.substr(stem.size()), false) == wanted)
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
