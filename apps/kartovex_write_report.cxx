/*
 * Builds the JSON that describes a finished write and prints it to standard output. A caller
 * obtains the coordinate system text of the output, turns it into a JSON object and stores that in
 * a report, which the printing function lays out in a fixed key order. The files listed are
 * checked on disk at that moment, so printing belongs after the write is complete.
 */
#include "kartovex_write_report.h"

#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"

#include "CatalogueTables.h"
#include "vtkCoordinateSystem.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkNew.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace kartovex::apps
{
namespace
{
// JSON has no NaN or infinity, so such a value becomes null.
nlohmann::ordered_json Number(double value)
{
  return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}
}

nlohmann::ordered_json EsriSystemJson(const std::string& esriText)
{
  if (esriText.empty())
  {
    return nullptr;
  }
  vtkNew<vtkESRICoordinateSystem> system;
  system->SetESRICoordinateSystemString(esriText.c_str());
  system->Build();
  // An id of zero or less is reported as a null code.
  const int code = system->GetESRICoordinateSystemId();
  return { { "name", kartovex::coords::NameOfText(esriText.c_str()) },
    { "code", code > 0 ? nlohmann::ordered_json(code) : nlohmann::ordered_json(nullptr) },
    { "esri_text", esriText } };
}

std::string WrittenEsriText(const std::string& path, vtkCoordinateSystem* system)
{
  if (HasExtension(path, ".shp"))
  {
    std::string prj;
    for (const std::string& file : FilesWritten(path))
    {
      // Keeps the last .prj in the list. With none, the path stays empty, the stream fails to open
      // and the text comes out empty.
      prj = HasExtension(file, ".prj") ? file : prj;
    }
    std::ifstream file(prj, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    {
      text.pop_back();
    }
    return text;
  }
  if (HasExtension(path, ".vtp") && system)
  {
    const char* text = system->GetESRIString();
    return text ? text : "";
  }
  return "";
}

void PrintWriteReport(const WriteReport& report)
{
  nlohmann::ordered_json document;
  document["command"] = report.Command;
  document["input"] = report.Input;
  document["output"] = report.Output;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const std::string& file : FilesWritten(report.Output))
  {
    std::error_code error;
    // The error_code overload does not throw; a listed file that is absent is left out.
    if (std::filesystem::is_regular_file(file, error))
    {
      files.push_back(file);
    }
  }
  document["files"] = files;
  document["format"] = report.Format;
  for (const auto& detail : report.Details.items())
  {
    document[detail.key()] = detail.value();
  }
  // Records decides for all three counts, so a caller that sets it must set Parts and Points too.
  if (report.Records >= 0)
  {
    document["records"] = report.Records;
    document["parts"] = report.Parts;
    document["points"] = report.Points;
  }
  document["coordinate_system"] = report.CoordinateSystem;
  if (report.HasBounds)
  {
    const std::array<double, 6>& b = report.Bounds;
    nlohmann::ordered_json bounds = { { "xmin", Number(b[0]) }, { "xmax", Number(b[1]) },
      { "ymin", Number(b[2]) }, { "ymax", Number(b[3]) } };
    // Heights are left out when both ends are zero; a flat layer at 5 still gets zmin and zmax.
    if (b[4] != 0.0 || b[5] != 0.0)
    {
      bounds["zmin"] = Number(b[4]);
      bounds["zmax"] = Number(b[5]);
    }
    document["bounds"] = bounds;
  }
  else
  {
    document["bounds"] = nullptr;
  }
  // Bytes that are not valid UTF-8, possible in file names, are replaced; the default handler
  // would throw.
  std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << "\n";
}
}
