/*
 * Describes a GeoTIFF on standard output, either as text in gdalinfo's terms or as one JSON
 * document. DescribeRaster runs the reader's information step first, because the layout it then
 * asks for comes from that step, and gathers size, placement, coordinate system and band facts
 * into locals that both forms print. Coordinates in the text pass through FormatNumber, while the
 * JSON gets the doubles themselves. NameSystem names a coordinate system for DescribeRaster and
 * for ImageSystemJson, which gives other callers the same name, epsg and proj object.
 */
#include "kartovex_raster_info.h"

#include "kartovex_command.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reader_run.h"

#include "ProjDatabase.h"
#include "vtkCoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkGeoTIFFReader.h"
#include "vtkImageData.h"
#include "vtkMatrix3x3.h"
#include "vtkNew.h"

#include <nlohmann/json.hpp>
#include <proj.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace kartovex::apps
{
namespace
{
// The name and EPSG code of the system: the code it carries (the reader
// gives it the code of the file's keys, or of the one EPSG system PROJ
// identifies fully), as gdalinfo shows it; 0 when it carries none. A system
// that only means the same as an EPSG system is not named by it.
struct SystemName
{
  // The fields keep their empty and 0 defaults for a system that has no PROJ object.
  std::string Name;
  int Epsg = 0;
  std::string Proj;
};

SystemName NameSystem(vtkCoordinateSystem* system)
{
  SystemName result;
  // Borrowed from system, so it is not destroyed here.
  PJ* projection = static_cast<PJ*>(system->GetInternalCS());
  if (!projection)
  {
    return result;
  }
  const std::string carried = kartovex::coords::CarriedAuthority(projection);
  // For "EPSG:4326" the first five characters match and atoi reads 4326 after them. A code of
  // another authority leaves Epsg at 0, which is shown as no EPSG code.
  if (carried.compare(0, 5, "EPSG:") == 0)
  {
    result.Epsg = std::atoi(carried.c_str() + 5);
  }
  // PROJ may return null for the name, and a std::string must not be assigned from a null pointer.
  if (const char* ownName = proj_get_name(projection))
  {
    result.Name = ownName;
  }
  result.Proj = kartovex::coords::ProjText(nullptr, projection);
  return result;
}

// Fifteen significant digits keep binary rounding out of the text: 0.1 stays 0.1, where seventeen
// digits would give 0.10000000000000001.
std::string FormatNumber(double value)
{
  std::ostringstream text;
  text << std::setprecision(15) << value;
  return text.str();
}

// A no-data value as gdalinfo shows it ("nan", "-inf" for those).
std::string NoDataNumber(double value)
{
  // A NaN never equals itself, so the search for a text that reads back the same could not accept
  // it.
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
    // For -9999, one to three digits give -1e+04, which reads back as -10000; four digits give
    // -9999, which is returned.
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
  // Must come before the information step: UpdateReaderInformation compares error counts to tell
  // whether the reader has already reported its failure.
  messages.Watch(reader);
  // The layout is enough: the pixels are not decoded.
  if (!UpdateReaderInformation(reader, path, messages))
  {
    return ExitFailure;
  }
  const int bandCount = reader->GetNumberOfBands();
  int extent[6];
  reader->GetDataExtent(extent);
  // The extent includes both ends, so 0 to 99 is 100 pixels.
  const int width = extent[1] - extent[0] + 1;
  const int height = extent[3] - extent[2] + 1;
  double origin[3];
  double spacing[3];
  reader->GetDataOrigin(origin);
  reader->GetDataSpacing(spacing);
  const double* direction = reader->GetDataDirection();
  // The direction is a 3x3 matrix stored row by row, so elements 0, 1, 3 and 4 are its x, y part.
  // The comparison is exact: the slightest rotation, or a mirrored axis, makes the image not
  // north-up.
  const bool northUp = direction[0] == 1 && direction[1] == 0 && direction[3] == 0 &&
    direction[4] == 1;
  const double* bounds = reader->GetBounds();
  // An image counts as unplaced only when all these defaults hold together. An origin of 0, 0 with
  // a spacing of 30 is still a placement.
  const bool placed = !(origin[0] == 0 && origin[1] == 0 && spacing[0] == 1 && spacing[1] == 1 &&
    northUp && bounds[0] == 0 && bounds[1] == 0 && bounds[2] == 0 && bounds[3] == 0);
  // gdalinfo's geotransform (the top-left corner of the top-left pixel, a
  // column step and a row step down) from the image's origin (the centre of
  // the bottom-left pixel), spacing and direction.
  const double column[2] = { direction[0] * spacing[0], direction[3] * spacing[0] };
  // The step from one row to the row above it, since the image counts its rows from the bottom
  // while the file counts them from the top.
  const double up[2] = { direction[1] * spacing[1], direction[4] * spacing[1] };
  // Whole numbers are pixel centres and halves are pixel edges. With origin (10, 20), spacing 2
  // and 4 by 3 north-up pixels, at(-0.5, -0.5) has jv = 2.5 and gives (9, 25).
  auto at = [&](double i, double row) {
    // Continuous file position (column i, row from the top) to map x, y.
    const double jv = height - 1 - row;
    return std::array<double, 2>{ origin[0] + column[0] * i + up[0] * jv,
      origin[1] + column[1] * i + up[1] * jv };
  };
  const std::array<double, 2> topLeft = at(-0.5, -0.5);
  // Subtracting from 0.0 instead of negating keeps a zero step from being printed as -0. The
  // example above gives 9, 2, 0, 25, 0, -2.
  const double geo[6] = { topLeft[0], column[0], 0.0 - up[0], topLeft[1], column[1], 0.0 - up[1] };
  // The corners are the outer edges of the corner pixels, not their centres. In the same example
  // the lower right is at(3.5, 2.5) = (17, 19) and the center is at(1.5, 1) = (13, 22).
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
  // Build comes before GetInternalCS, and a system that fails either is described as none.
  const bool hasSystem = system && system->Build() && system->GetInternalCS();
  const SystemName name = hasSystem ? NameSystem(system) : SystemName();
  const std::string type = reader->GetBandTypeName();
  const std::string compression = reader->GetCompressionName();
  const std::string interleave = reader->GetInterleaveName();
  const bool tiled = reader->GetTiled() != 0;
  const int paletteEntries = reader->GetNumberOfColorTableEntries();
  const bool hasNoData = reader->GetHasNoDataValue() != 0;
  const double noData = reader->GetNoDataValue();

  if (json)
  {
    nlohmann::ordered_json document;
    document["file"] = path;
    document["format"] = "geotiff";
    document["size"] = { width, height };
    nlohmann::ordered_json bands = nlohmann::ordered_json::array();
    for (int b = 0; b < bandCount; ++b)
    {
      // Bands are numbered from 1 in the output but indexed from 0 in the reader. Type, no-data
      // value and palette size are read once and repeated for each band.
      nlohmann::ordered_json band = { { "band", b + 1 }, { "type", type },
        { "color_interpretation", reader->GetColorInterpretation(b) } };
      // JSON has no NaN or infinity: those are given as GDAL's text.
      band["no_data"] = !hasNoData ? nlohmann::ordered_json(nullptr)
        : std::isfinite(noData)    ? nlohmann::ordered_json(noData)
                                   : nlohmann::ordered_json(NoDataNumber(noData));
      if (paletteEntries > 0)
      {
        band["color_table_entries"] = paletteEntries;
      }
      bands.push_back(band);
    }
    document["bands"] = bands;
    document["compression"] = compression;
    document["interleave"] = interleave;
    document["tiled"] = tiled;
    if (placed)
    {
      document["geo_transform"] = { geo[0], geo[1], geo[2], geo[3], geo[4], geo[5] };
    }
    else
    {
      // The key stays, with null, when there is no placement; bounds, corner_coordinates and
      // coordinate_system follow the same rule.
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
    // A path or name may hold bytes that are not UTF-8. The replace handler substitutes them,
    // where the default one would throw.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    return 0;
  }
  std::cout << "File:              " << path << "\n"
            << "Format:            GeoTIFF\n"
            << "Size is " << width << ", " << height << "\n"
            << "Bands:             " << bandCount << " of " << type << " ("
            << (tiled ? "tiled" : "strips") << ", interleave "
            << interleave << ")\n"
            << "Compression:       " << compression << "\n";
  // A north-up image has zero row and column rotation terms, so origin and pixel size say
  // everything; the second pixel size is negative for a positive spacing, as rows run down. Other
  // placements need all six numbers.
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
  for (int b = 0; b < bandCount; ++b)
  {
    std::cout << "Band " << b + 1 << " Type=" << type
              << ", ColorInterp=" << reader->GetColorInterpretation(b) << "\n";
    if (hasNoData)
    {
      std::cout << "  NoData Value=" << NoDataNumber(noData) << "\n";
    }
    if (paletteEntries > 0)
    {
      std::cout << "  Color Table (RGB with " << paletteEntries << " entries)\n";
    }
  }
  return 0;
}

// Does not build the system itself: one without a PROJ object gives empty name and proj and a null
// epsg, not a null result.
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
