#include "WorldFileText.h"

#include "RegularFileOpen.h"
#include "SideFileNames.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace kartovex::raster
{
namespace
{
// A world file is six short lines; anything far longer is not one.
constexpr std::size_t MaxWorldFileBytes = 4096;
}

std::string WorldFileName(const std::string& imageName)
{
  return kartovex::frame::SideFileBaseName(imageName, kartovex::frame::SideFileBase::LastDotInName) +
    ".tfw";
}

std::string FormatWorldFile(const double values[6])
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  for (int i = 0; i < 6; ++i)
  {
    // Ten significant digits where they give the value back; all it needs
    // where they do not (a pixel of 1e18 puts the centre of the first pixel
    // far from the corner, and ten digits would lose the corner).
    std::ostringstream value;
    value.imbue(std::locale::classic());
    value.precision(10);
    value << values[i];
    std::istringstream back(value.str());
    back.imbue(std::locale::classic());
    double parsed = 0;
    if (!(back >> parsed) || parsed != values[i])
    {
      value.str("");
      value.precision(17);
      value << values[i];
    }
    out << value.str() << "\n";
  }
  return out.str();
}

bool ParseWorldFile(const std::string& text, double values[6])
{
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  for (int i = 0; i < 6; ++i)
  {
    double value = 0;
    if (!(in >> value) || !std::isfinite(value))
    {
      return false;
    }
    // Values read before a failure stay in the array, so callers must not use it after false.
    values[i] = value;
  }
  return true;
}

bool ReadWorldFile(const std::string& path, double values[6])
{
  std::FILE* file = frame::OpenRegularFileForReading(path);
  if (!file)
  {
    return false;
  }
  std::string text(MaxWorldFileBytes, '\0');
  const std::size_t got = std::fread(&text[0], 1, text.size(), file);
  std::fclose(file);
  text.resize(got);
  return ParseWorldFile(text, values);
}
}
