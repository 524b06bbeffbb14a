/*
 * Converts vector data between formats in one pass: check the request, build the systems it names,
 * read, reproject if asked, write, report. StartConversion and the target system come before the
 * read, so a bad option costs no reading time. The system given with --from replaces the input's
 * own and is then the start of a reprojection or the system written out. A DesignFileOutput
 * carries settings to the writer and brings the resolution back for the report.
 */
#include "kartovex_vector_convert.h"

#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_layer_files.h"
#include "kartovex_file_sets.h"
#include "kartovex_image_io.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reprojection.h"
#include "kartovex_vector_io.h"
#include "kartovex_write_report.h"

#include "CatalogueTables.h"
#include "ProjDatabase.h"
#include "vtkCoordinateSystem.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <filesystem>
#include <iostream>
#include <vector>

namespace kartovex
{
namespace
{
// The name in a system's ESRI text (the one PROJ writes for a system
// without its own, such as a GDAL layer's), else "unnamed".
std::string SystemName(vtkCoordinateSystem* system)
{
  std::string name = kartovex_catalogue::NameOfText(system->GetESRIString());
  if (name.empty())
  {
    // GetInternalCS() hands out an untyped pointer to the PROJ object; when it is null the name
    // stays empty and the result is "unnamed".
    if (auto* crs = static_cast<const PJ*>(system->GetInternalCS()))
    {
      name = kartovex_catalogue::NameOfText(kartovex_proj::EsriText(nullptr, crs).c_str());
    }
  }
  return name.empty() ? "unnamed" : name;
}

}

// A .vtp output alone does not count: .shp to .vtp gives false, while .vtp to .shp gives true.
bool NeedsVectorConvert(const std::string& input, const std::string& output)
{
  return HasExtension(input, ".dgn") || HasExtension(output, ".dgn") ||
    HasExtension(input, ".vtp") || apps::IsLayerFile(input) || apps::IsLayerFile(output, true);
}

// Only the input's kind decides the order of the two lists; the output is quoted at the end as
// given.
std::string ConvertOutputError(const std::string& input, const std::string& output)
{
  const std::string vector =
    ".shp (Shapefile), .dgn (MicroStation design file), .vtp (VTK XML poly data) or " +
    apps::LayerFileExtensions();
  const std::string image = ".tif, .tiff (GeoTIFF) or .vti (VTK XML image data)";
  if (IsImageFile(input))
  {
    return "OUT must end in " + image + " for the image " + input +
      " (vector data converts to " + vector + "): " + output;
  }
  return "OUT must end in " + vector + " for the vector data " + input +
    " (images convert to " + image + "): " + output;
}

bool StartConversion(const std::string& input, const std::string& output, bool outputFits,
  bool hasFrom, const std::string& from, NamedSystem& given, Messages& messages,
  const std::string& seed)
{
  if (!outputFits)
  {
    messages.Error(ConvertOutputError(input, output));
    return false;
  }
  // The seed is an input too, so OUT is checked against it as well when one is named.
  std::vector<NamedInput> inputs{ { "IN", input } };
  if (!seed.empty())
  {
    inputs.push_back({ "SEED", seed });
  }
  // The checks stop at the first failure, so the --from text is not built for a refused output.
  // Without --from, given stays empty and the result is still true.
  return OutputSparesInputs(output, inputs, messages) &&
    (!hasFrom || MakeSystemFromText("--from", from, given, messages));
}

int ConvertVector(const VectorConvertRequest& request)
{
  Messages messages;
  // With both options set, the message names --holes only.
  if (request.Holes || request.Flat)
  {
    messages.Error(std::string(request.Holes ? "--holes" : "--2d") +
      " applies to Shapefile input and output only");
    return ExitFailure;
  }
  NamedSystem given;
  if (!StartConversion(request.Input, request.Output,
        IsVectorFile(request.Output) || apps::IsLayerFile(request.Output, true),
        request.HasFrom, request.From, given, messages, request.Seed))
  {
    return ExitFailure;
  }
  ReprojectionTarget target;
  // When both targets are set the code wins, since MakeSystem looks at its first argument before
  // the PROJ text.
  if ((request.ToCode || request.ToProj) &&
    !MakeSystem(request.ToCode, request.Code, request.Proj, target, messages))
  {
    return ExitFailure;
  }
  Progress progress(request.Quiet || request.Json, messages);
  VectorInput input = ReadVector(request.Input, messages, progress, request.Layer);
  if (!input.Data)
  {
    return ExitFailure;
  }
  // This only changes which system the coordinates are said to be in; the coordinates stay as
  // read.
  if (given.System)
  {
    input.System = given.System;
  }
  vtkSmartPointer<vtkPolyData> data = input.Data;
  // A borrowed pointer; input and target own the systems and live until the function returns.
  vtkCoordinateSystem* system = input.System;
  if (target.System)
  {
    // A reprojection needs a system to start from. Without a target, data with no system converts
    // as it is.
    if (!input.System)
    {
      messages.Error(request.Input + " names no coordinate system it is in, so its coordinates "
                                     "cannot be reprojected (name it with --from)");
      return ExitFailure;
    }
    data = ReprojectPolyData(data, input.System, target, request.Input, messages, progress);
    if (!data)
    {
      return ExitFailure;
    }
    system = target.System;
  }
  if (HasExtension(request.Output, ".dgn") && system)
  {
    messages.Warning(request.Output + " keeps no coordinate system; the coordinates are written "
                                      "as they are");
  }
  DesignFileOutput design;
  design.Seed = request.Seed;
  design.SeedUnits = request.SeedUnits;
  // Always 1 or 0, so WriteDgn follows the input's own answer and does not look at the z values: a
  // 3D file whose z are all 0 still counts as 3D.
  design.HasZ = input.HasZ ? 1 : 0;
  if (!WriteVector(data, system, request.Output, messages, progress, 0, &design))
  {
    return ExitFailure;
  }
  if (request.Json)
  {
    WriteReport report;
    report.Command = "convert";
    report.Input = request.Input;
    report.Output = request.Output;
    // For a layer file the format is the extension without its dot, so out.gpkg reports gpkg.
    report.Format = HasExtension(request.Output, ".dgn") ? "dgn"
      : HasExtension(request.Output, ".vtp")             ? "vtp"
      : apps::IsLayerFile(request.Output, true)
      ? std::filesystem::path(request.Output).extension().string().substr(1)
      : "shapefile";
    // Only the design file writer fills this in, so other formats report no resolution.
    if (!design.Resolution.empty())
    {
      report.Details["resolution"] = design.Resolution;
    }
    report.Records = CountRecords(data);
    report.Parts = data->GetNumberOfCells();
    report.Points = data->GetNumberOfPoints();
    report.CoordinateSystem = EsriSystemJson(WrittenEsriText(request.Output, system));
    report.HasBounds = data->GetNumberOfPoints() > 0;
    data->GetBounds(report.Bounds.data());
    PrintWriteReport(report);
  }
  else if (!request.Quiet)
  {
    // The first that applies is named: the target system, the one from --from, the input's own, or
    // none.
    std::cout << "Wrote " << request.Output << ": " << CountRecords(data) << " records, "
              << data->GetNumberOfCells() << " parts, " << data->GetNumberOfPoints()
              << " points, "
              << (target.System ? "reprojected to " + target.Description
                         : std::string("coordinate system ") +
                    (given.System ? given.Description
                       : system   ? SystemName(system)
                                  : std::string("none")))
              << (design.Resolution.empty() ? std::string()
                                            : ", resolution " + design.Resolution)
              << "\n";
  }
  return 0;
}
}
