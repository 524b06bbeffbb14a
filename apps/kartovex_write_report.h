// What convert and svg report having written: with --json one object that
// gives, with the keys info --json uses (records, parts, points,
// coordinate_system, bounds), the command, its input and output and every
// file it wrote.
#ifndef kartovex_write_report_h
#define kartovex_write_report_h

#include <nlohmann/json.hpp>

#include <array>
#include <string>

class vtkCoordinateSystem;

namespace kartovex::apps
{
struct WriteReport
{
  std::string Command;
  std::string Input;
  std::string Output;
  std::string Format; // "shapefile", "dgn", "vtp", "svg", "geotiff", "vti"
  // Extra keys of the format (an image's size and bands, a map's size),
  // placed after the format.
  nlohmann::ordered_json Details = nlohmann::ordered_json::object();
  long long Records = -1; // -1: not a count the format has (images)
  long long Parts = -1;
  long long Points = -1;
  nlohmann::ordered_json CoordinateSystem; // null: none
  bool HasBounds = false;
  std::array<double, 6> Bounds{ 0, 0, 0, 0, 0, 0 };
};

// A coordinate system as info --json gives it ({name, code, esri_text}),
// null for an empty text.
nlohmann::ordered_json EsriSystemJson(const std::string& esriText);

// The ESRI text a vector output at path holds for system: a Shapefile's
// .prj as written, a .vtp's text of system, "" for a design file.
std::string WrittenEsriText(const std::string& path, vtkCoordinateSystem* system);

// Prints report as a JSON document on standard output.
void PrintWriteReport(const WriteReport& report);
}

#endif
