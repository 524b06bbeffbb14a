/*
 * Looks through the folder of a Shapefile for a side file whose extension differs only in letter
 * case, and warns about each one found.
 */
#include "kartovex_side_files.h"

#include "kartovex_file_names.h"
#include "kartovex_messages.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kartovex
{
void WarnAboutSideFileCase(const std::string& base, const std::string& extension, Messages& messages)
{
  namespace fs = std::filesystem;
  const std::string expected = base + extension;
  std::error_code error;
  // Where the file system ignores case, this already finds the other spelling.
  if (fs::exists(expected, error))
  {
    return;
  }
  const fs::path basePath(base);
  const std::string stem = basePath.filename().string();
  const fs::path folder = basePath.has_parent_path() ? basePath.parent_path() : fs::path(".");
  std::vector<std::string> others; // their extensions, as the folder spells them
  // A folder that cannot be read ends the loop without throwing.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
  {
    const std::string name = entry->path().filename().string();
    // The stem must match exactly: "roads.DBF" passes for "roads", "Roads.dbf" does not.
    if (name.size() == stem.size() + extension.size() && name.compare(0, stem.size(), stem) == 0 &&
      HasExtension(name, extension))
    {
      others.push_back(name.substr(stem.size()));
    }
  }
  // Folder order is unspecified; sorting keeps the warnings in a steady order.
  std::sort(others.begin(), others.end());
  for (const std::string& other : others)
  {
    messages.Warning(base + other + " exists but the library reads " + expected + "; rename it");
  }
}
}
