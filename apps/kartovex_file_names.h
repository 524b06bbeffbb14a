// File name tests of the tool.
#ifndef kartovex_file_names_h
#define kartovex_file_names_h

#include <algorithm>
#include <cctype>
#include <string>

namespace kartovex::apps
{
// Whether path ends in extension (given in lower case, with its dot),
// whatever the case of the path's letters.
inline bool HasExtension(const std::string& path, const std::string& extension)
{
  if (path.size() < extension.size())
  {
    return false;
  }
  return std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
    [](char e, char p) { return e == std::tolower(static_cast<unsigned char>(p)); });
}
}

#endif
