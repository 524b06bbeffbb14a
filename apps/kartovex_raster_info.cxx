#include "kartovex_raster_info.h"

#include "kartovex_command.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reader_run.h"

#include "vtkCoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkGeoTIFFReader.h"
#include "vtkImageData.h"
#include "vtkMatrix3x3.h"
#include "vtkNew.h"

#include <nlohmann/json.hpp>
#include <proj.h>
#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kartovex
{
namespace
{
// The layout tags of the file's first image, as libtiff reads them.
struct TiffLayout
{
  bool Read = false;
  int Samples = 1;
  int Bits = 8;
  int SampleFormat = SAMPLEFORMAT_UINT;
  int Compression = COMPRESSION_NONE;
  int Photometric = -1;
  int Planar = PLANARCONFIG_CONTIG;
  bool Tiled = false;
  std::vector<int> Extra;  // ExtraSamples codes
  int PaletteEntries = 0;  // colour map entries of a palette image
};

// GDAL's names of the TIFF compressions (gdalinfo's COMPRESSION item).
std::string CompressionName(int code)
{
  switch (code)
  {
    case COMPRESSION_NONE: return "NONE";
    case COMPRESSION_CCITTRLE: return "CCITTRLE";
    case COMPRESSION_CCITTFAX3: return "CCITTFAX3";
    case COMPRESSION_CCITTFAX4: return "CCITTFAX4";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_OJPEG: return "OJPEG";
    case COMPRESSION_JPEG: return "JPEG";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return "DEFLATE";
    case COMPRESSION_PACKBITS: return "PACKBITS";
    case COMPRESSION_LZMA: return "LZMA";
    case COMPRESSION_ZSTD: return "ZSTD";
    case COMPRESSION_WEBP: return "WEBP";
    case COMPRESSION_LERC: return "LERC";
    default: return "code " + std::to_string(code);
  }
}

// GDAL's name of the band type.
std::string TypeName(const TiffLayout& layout)
{
  const int bits = layout.Bits;
  switch (layout.SampleFormat)
  {
    case SAMPLEFORMAT_IEEEFP:
      return bits == 32 ? "Float32" : bits == 64 ? "Float64" : "Float" + std::to_string(bits);
    case SAMPLEFORMAT_INT:
      return bits == 8 ? "Int8" : "Int" + std::to_string(bits);
    case SAMPLEFORMAT_COMPLEXINT: return "CInt" + std::to_string(bits);
    case SAMPLEFORMAT_COMPLEXIEEEFP: return "CFloat" + std::to_string(bits);
    default:
      return bits <= 8 ? "Byte" : "UInt" + std::to_string(bits);
  }
}

struct TiffCloser
{
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff's messages stay quiet: the library's reader has reported the file.
TiffLayout ReadLayout(const std::string& path)
{
  TiffLayout layout;
  std::error_code error;
  std::FILE* file =
    std::filesystem::is_regular_file(path, error) ? std::fopen(path.c_str(), "rb") : nullptr;
  if (!file)
  {
    return layout;
  }
  const std::string descriptor = "/dev/fd/" + std::to_string(fileno(file));
  TIFFErrorHandler errors = TIFFSetErrorHandler(nullptr);
  TIFFErrorHandler warnings = TIFFSetWarningHandler(nullptr);
  {
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(descriptor.c_str(), "r"));
    if (tiff)
    {
      uint16_t value = 0;
      layout.Read = true;
      if (TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &value))
        layout.Samples = value;
      if (TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &value))
        layout.Bits = value;
      if (TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &value))
        layout.SampleFormat = value;
      if (TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &value))
        layout.Compression = value;
      if (TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &value))
        layout.Photometric = value;
      if (TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &value))
        layout.Planar = value;
      layout.Tiled = TIFFIsTiled(tiff.get()) != 0;
      uint16_t count = 0;
      uint16_t* extra = nullptr;
      if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &count, &extra) && extra)
      {
        layout.Extra.assign(extra, extra + count);
      }
      uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (layout.Photometric == PHOTOMETRIC_PALETTE && layout.Bits <= 16 &&
        TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &red, &green, &blue))
      {
        layout.PaletteEntries = 1 << layout.Bits;
      }
    }
  }
  TIFFSetErrorHandler(errors);
  TIFFSetWarningHandler(warnings);
  std::fclose(file);
  return layout;
}

// GDAL's INTERLEAVE: PIXEL for samples stored together, BAND for bands
// stored apart and for a single band.
const char* Interleave(const TiffLayout& layout)
{
  return layout.Samples > 1 && layout.Planar != PLANARCONFIG_SEPARATE ? "PIXEL" : "BAND";
}

// gdalinfo's band colour interpretation: the colour model's names for its
// bands, then Alpha or Undefined by the ExtraSamples codes.
std::string ColorInterpretation(const TiffLayout& layout, int band)
{
  static const char* const rgb[] = { "Red", "Green", "Blue" };
  static const char* const cmyk[] = { "Cyan", "Magenta", "Yellow", "Black" };
  int colour = 1;
  std::string name = "Undefined";
  switch (layout.Photometric)
  {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case -1:
      name = "Gray";
      break;
    case PHOTOMETRIC_PALETTE:
      name = "Palette";
      break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
      colour = layout.Samples >= 3 ? 3 : 1;
      name = colour == 3 && band < 3 ? rgb[band] : "Undefined";
      break;
    case PHOTOMETRIC_SEPARATED:
      colour = layout.Samples >= 4 ? 4 : 1;
      name = colour == 4 && band < 4 ? cmyk[band] : "Undefined";
      break;
    default:
      break;
  }
  if (band < colour)
  {
    return band == 0 || colour > 1 ? name : "Undefined";
  }
  const std::size_t extra = static_cast<std::size_t>(band - colour);
  const int code = extra < layout.Extra.size() ? layout.Extra[extra] : EXTRASAMPLE_UNSPECIFIED;
  return code == EXTRASAMPLE_ASSOCALPHA || code == EXTRASAMPLE_UNASSALPHA ? "Alpha" : "Undefined";
}

// The name and EPSG code of the system: the code it carries (the reader
// gives it the code of the file's keys, or of the one EPSG system PROJ
// identifies fully), as gdalinfo shows it; 0 when it carries none. A system
// that only means the same as an EPSG system is not named by it.
struct SystemName
{
  std::string Name;
  int Epsg = 0;
  std::string Proj;
};

SystemName NameSystem(vtkCoordinateSystem* system)
{
  SystemName result;
  PJ* projection = static_cast<PJ*>(system->GetInternalCS());
  if (!projection)
  {
    return result;
  }
  PJ_CONTEXT* context = proj_context_create();
  if (!context)
  {
    return result;
  }
  proj_log_level(context, PJ_LOG_NONE);
  const char* authority = proj_get_id_auth_name(projection, 0);
  const char* id = proj_get_id_code(projection, 0);
  if (authority && id && std::strcmp(authority, "EPSG") == 0)
  {
    result.Epsg = std::atoi(id);
  }
  if (const char* ownName = proj_get_name(projection))
  {
    result.Name = ownName;
  }
  if (const char* text = proj_as_proj_string(context, projection, PJ_PROJ_4, nullptr))
  {
    result.Proj = text;
  }
  proj_context_destroy(context);
  const std::string suffix = " +type=crs";
  if (result.Proj.size() > suffix.size() &&
    result.Proj.compare(result.Proj.size() - suffix.size(), suffix.size(), suffix) == 0)
  {
    result.Proj.erase(result.Proj.size() - suffix.size());
  }
  return result;
}

std::string FormatNumber(double value)
{
  std::ostringstream text;
  text << std::setprecision(15) << value;
  return text.str();
}

// A no-data value as gdalinfo shows it ("nan", "-inf" for those).
std::string NoDataNumber(double value)
{
  if (std::isnan(value))
  {
    return "nan";
  }
  if (std::isinf(value))
  {
    return value > 0 ? "inf" : "-inf";
  }
  std::ostringstream text;
  text << std::setprecision(17) << value;
  // The shortest text that reads back the same value.
  for (int digits = 1; digits <= 17; ++digits)
  {
    std::ostringstream shorter;
    shorter << std::setprecision(digits) << value;
    if (std::stod(shorter.str()) == value)
    {
      return shorter.str();
    }
  }
  return text.str();
}
}

int DescribeRaster(const std::string& path, bool json, bool quiet)
{
  Messages messages;
  Progress progress(quiet || json, messages);
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(path.c_str());
  messages.Watch(reader);
  // The layout is enough: the pixels are not decoded.
  if (!UpdateReaderInformation(reader, path, messages))
  {
    return ExitFailure;
  }
  const TiffLayout layout = ReadLayout(path);
  if (!layout.Read)
  {
    messages.Error("could not read the TIFF tags of " + path);
    return ExitFailure;
  }
  int extent[6];
  reader->GetDataExtent(extent);
  const int width = extent[1] - extent[0] + 1;
  const int height = extent[3] - extent[2] + 1;
  double origin[3];
  double spacing[3];
  reader->GetDataOrigin(origin);
  reader->GetDataSpacing(spacing);
  const double* direction = reader->GetDataDirection();
  const bool northUp = direction[0] == 1 && direction[1] == 0 && direction[3] == 0 &&
    direction[4] == 1;
  const double* bounds = reader->GetBounds();
  const bool placed = !(origin[0] == 0 && origin[1] == 0 && spacing[0] == 1 && spacing[1] == 1 &&
    northUp && bounds[0] == 0 && bounds[1] == 0 && bounds[2] == 0 && bounds[3] == 0);
  // gdalinfo's geotransform (the top-left corner of the top-left pixel, a
  // column step and a row step down) from the image's origin (the centre of
  // the bottom-left pixel), spacing and direction.
  const double column[2] = { direction[0] * spacing[0], direction[3] * spacing[0] };
  const double up[2] = { direction[1] * spacing[1], direction[4] * spacing[1] };
  auto at = [&](double i, double row) {
    // Continuous file position (column i, row from the top) to map x, y.
    const double jv = height - 1 - row;
    return std::array<double, 2>{ origin[0] + column[0] * i + up[0] * jv,
      origin[1] + column[1] * i + up[1] * jv };
  };
  const std::array<double, 2> topLeft = at(-0.5, -0.5);
  const double geo[6] = { topLeft[0], column[0], 0.0 - up[0], topLeft[1], column[1], 0.0 - up[1] };
  const struct
  {
    const char* Key;
    const char* Label;
    std::array<double, 2> Point;
  } corners[] = { { "upper_left", "Upper Left  ", topLeft },
    { "lower_left", "Lower Left  ", at(-0.5, height - 0.5) },
    { "upper_right", "Upper Right ", at(width - 0.5, -0.5) },
    { "lower_right", "Lower Right ", at(width - 0.5, height - 0.5) },
    { "center", "Center      ", at(width / 2.0 - 0.5, height / 2.0 - 0.5) } };
  vtkCoordinateSystem* system = reader->GetCoordinateSystem();
  const bool hasSystem = system && system->Build() && system->GetInternalCS();
  const SystemName name = hasSystem ? NameSystem(system) : SystemName();
  const std::string type = TypeName(layout);
  const std::string compression = CompressionName(layout.Compression);
  const bool hasNoData = reader->GetHasNoDataValue() != 0;
  const double noData = reader->GetNoDataValue();

  if (json)
  {
    nlohmann::ordered_json document;
    document["file"] = path;
    document["format"] = "geotiff";
    document["size"] = { width, height };
    nlohmann::ordered_json bands = nlohmann::ordered_json::array();
    for (int b = 0; b < layout.Samples; ++b)
    {
      nlohmann::ordered_json band = { { "band", b + 1 }, { "type", type },
        { "color_interpretation", ColorInterpretation(layout, b) } };
      // JSON has no NaN or infinity: those are given as GDAL's text.
      band["no_data"] = !hasNoData ? nlohmann::ordered_json(nullptr)
        : std::isfinite(noData)    ? nlohmann::ordered_json(noData)
                                   : nlohmann::ordered_json(NoDataNumber(noData));
      if (layout.PaletteEntries > 0)
      {
        band["color_table_entries"] = layout.PaletteEntries;
      }
      bands.push_back(band);
    }
    document["bands"] = bands;
    document["compression"] = compression;
    document["interleave"] = Interleave(layout);
    document["tiled"] = layout.Tiled;
    if (placed)
    {
      document["geo_transform"] = { geo[0], geo[1], geo[2], geo[3], geo[4], geo[5] };
    }
    else
    {
      document["geo_transform"] = nullptr;
    }
    document["rotated"] = !northUp;
    if (placed)
    {
      document["bounds"] = { { "xmin", bounds[0] }, { "xmax", bounds[1] },
        { "ymin", bounds[2] }, { "ymax", bounds[3] } };
      nlohmann::ordered_json corner;
      for (const auto& c : corners)
      {
        corner[c.Key] = { c.Point[0], c.Point[1] };
      }
      document["corner_coordinates"] = corner;
    }
    else
    {
      document["bounds"] = nullptr;
      document["corner_coordinates"] = nullptr;
    }
    if (hasSystem)
    {
      document["coordinate_system"] = { { "name", name.Name },
        { "epsg", name.Epsg ? nlohmann::ordered_json(name.Epsg) : nlohmann::ordered_json(nullptr) },
        { "proj", name.Proj } };
    }
    else
    {
      document["coordinate_system"] = nullptr;
    }
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    return 0;
  }
  std::cout << "File:              " << path << "\n"
            << "Format:            GeoTIFF\n"
            << "Size is " << width << ", " << height << "\n"
            << "Bands:             " << layout.Samples << " of " << type << " ("
            << (layout.Tiled ? "tiled" : "strips") << ", interleave "
            << Interleave(layout) << ")\n"
            << "Compression:       " << compression << "\n";
  if (placed && northUp)
  {
    std::cout << "Origin = (" << FormatNumber(geo[0]) << "," << FormatNumber(geo[3]) << ")\n"
              << "Pixel Size = (" << FormatNumber(geo[1]) << "," << FormatNumber(geo[5])
              << ")\n";
  }
  else if (placed)
  {
    std::cout << "GeoTransform =\n  " << FormatNumber(geo[0]) << ", " << FormatNumber(geo[1])
              << ", " << FormatNumber(geo[2]) << "\n  " << FormatNumber(geo[3]) << ", "
              << FormatNumber(geo[4]) << ", " << FormatNumber(geo[5]) << "\n";
  }
  else
  {
    std::cout << "Placement:         none\n";
  }
  std::cout << "Coordinate system: ";
  if (hasSystem)
  {
    std::cout << (name.Name.empty() ? std::string("unnamed") : name.Name);
    if (name.Epsg)
    {
      std::cout << " (EPSG:" << name.Epsg << ")";
    }
    std::cout << "\n  " << name.Proj << "\n";
  }
  else
  {
    std::cout << "none\n";
  }
  if (placed)
  {
    std::cout << "Corner Coordinates:\n";
    for (const auto& c : corners)
    {
      std::cout << c.Label << "(" << FormatNumber(c.Point[0]) << ", " << FormatNumber(c.Point[1])
                << ")\n";
    }
  }
  for (int b = 0; b < layout.Samples; ++b)
  {
    std::cout << "Band " << b + 1 << " Type=" << type
              << ", ColorInterp=" << ColorInterpretation(layout, b) << "\n";
    if (hasNoData)
    {
      std::cout << "  NoData Value=" << NoDataNumber(noData) << "\n";
    }
    if (layout.PaletteEntries > 0)
    {
      std::cout << "  Color Table (RGB with " << layout.PaletteEntries << " entries)\n";
    }
  }
  return 0;
}

nlohmann::ordered_json ImageSystemJson(vtkCoordinateSystem* system)
{
  if (!system)
  {
    return nullptr;
  }
  const SystemName name = NameSystem(system);
  return { { "name", name.Name },
    { "epsg", name.Epsg ? nlohmann::ordered_json(name.Epsg) : nlohmann::ordered_json(nullptr) },
    { "proj", name.Proj } };
}
}
