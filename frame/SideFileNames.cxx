/*
 * Builds side file names from text alone, without touching the disk. CutAt finds the dot where the
 * base name ends, and both the base name and the extension's letter case are derived from that
 * same cut.
 */
#include "SideFileNames.h"

#include <cctype>

namespace kartovex::frame
{
namespace
{
// Where the base name ends: the dot of rule, or npos when there is none.
std::size_t CutAt(const std::string& path, SideFileBase rule)
{
  const std::size_t dot = path.rfind('.');
  if (rule == SideFileBase::LastDotInName && dot != std::string::npos)
  {
    const std::size_t slash = path.find_last_of('/');
    // In data.old/roads the dot is at 4 and the slash at 8, so the dot belongs to a folder and the
    // name has no extension.
    if (slash != std::string::npos && dot < slash)
    {
      return std::string::npos;
    }
  }
  return dot;
}

// Digits are allowed but at least one letter is needed, so an empty or purely numeric extension
// gives false and thus lower case.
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
}

std::string SideFileBaseName(const std::string& mainPath, SideFileBase rule)
{
  const std::size_t cut = CutAt(mainPath, rule);
  return cut == std::string::npos ? mainPath : mainPath.substr(0, cut);
}

std::string ExtensionInCaseOf(
  const std::string& mainPath, const std::string& extension, SideFileBase rule)
{
  const std::size_t cut = CutAt(mainPath, rule);
  const std::string own = cut == std::string::npos ? std::string() : mainPath.substr(cut + 1);
  return InLetterCase(extension, AllUpperCase(own));
}

std::string SideFileName(
  const std::string& mainPath, const std::string& extension, SideFileBase rule)
{
  return SideFileBaseName(mainPath, rule) + ExtensionInCaseOf(mainPath, extension, rule);
}

std::string InLetterCase(const std::string& extension, bool upper)
{
  std::string out = extension;
  for (char& c : out)
  {
    // toupper and tolower are undefined for negative values, which a plain char can hold for bytes
    // above 127.
    const unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return out;
}
}
