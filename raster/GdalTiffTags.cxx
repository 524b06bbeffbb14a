/*
 * Teaches libtiff the two tags through its tag-extender hook, then reads and writes them as plain
 * text. RegisterGdalTags has to run before a file is opened, as libtiff calls the extender while
 * setting up a handle.
 */
#include "GdalTiffTags.h"

#include <tiffio.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kartovex::raster
{
namespace
{
// The extender installed before this one; ExtendTags calls it so that another library's tags keep
// working.
TIFFExtendProc ParentExtender = nullptr;

// The counts of -1 mean variable length, and the 0 means that no count is passed: the get and set
// calls take just the string.
const TIFFFieldInfo GdalFields[] = {
  { static_cast<ttag_t>(GdalMetadataTag), -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0,
    const_cast<char*>("GDALMetadata") },
  { static_cast<ttag_t>(GdalNoDataTag), -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0,
    const_cast<char*>("GDALNoDataValue") },
};

void ExtendTags(TIFF* tif)
{
  TIFFMergeFieldInfo(tif, GdalFields, sizeof GdalFields / sizeof GdalFields[0]);
  if (ParentExtender)
  {
    ParentExtender(tif);
  }
}
}

void RegisterGdalTags()
{
  static std::once_flag once;
  std::call_once(once, [] { ParentExtender = TIFFSetTagExtender(&ExtendTags); });
}

// value is written only on success, so a caller's default survives a false return.
bool ReadNoData(TIFF* tif, double& value)
{
  const char* text = nullptr;
  if (!tif || !TIFFGetField(tif, static_cast<ttag_t>(GdalNoDataTag), &text) || !text)
  {
    return false;
  }
  // GDAL writes "nan", "inf", "-inf" or a number; leading blanks are allowed.
  while (*text == ' ')
  {
    ++text;
  }
  if (!*text)
  {
    return false;
  }
  char* end = nullptr;
  const double parsed = std::strtod(text, &end);
  while (end && *end == ' ')
  {
    ++end;
  }
  // Rejects text with no number or with something after it: " -9999 " gives -9999, "12 m" gives
  // false.
  if (end == text || (end && *end))
  {
    return false;
  }
  value = parsed;
  return true;
}

std::string ReadMetadata(TIFF* tif)
{
  const char* text = nullptr;
  // The text belongs to libtiff, so a copy is returned.
  return tif && TIFFGetField(tif, static_cast<ttag_t>(GdalMetadataTag), &text) && text
    ? std::string(text)
    : std::string();
}

bool WriteMetadata(TIFF* tif, const std::string& xml)
{
  return tif && !xml.empty() &&
    TIFFSetField(tif, static_cast<ttag_t>(GdalMetadataTag), xml.c_str()) != 0;
}

std::string NoDataText(double value)
{
  if (std::isnan(value))
  {
    return "nan";
  }
  if (std::isinf(value))
  {
    return value > 0 ? "inf" : "-inf";
  }
  char text[64];
  // Without a precision argument to_chars gives the shortest text that reads back exactly,
  // whatever the locale; 64 characters are ample for a double.
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool WriteNoData(TIFF* tif, double value)
{
  const std::string text = NoDataText(value);
  return tif && TIFFSetField(tif, static_cast<ttag_t>(GdalNoDataTag), text.c_str()) != 0;
}
}
