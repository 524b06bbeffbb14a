#include "kartovex_vector_convert.h"

#include "kartovex_command.h"
#include "kartovex_esri_name.h"
#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"
#include "kartovex_image_io.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reprojection.h"
#include "kartovex_vector_io.h"
#include "kartovex_write_report.h"

#include "vtkCoordinateSystem.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <iostream>
#include <vector>

namespace kartovex
{
namespace
{
// The name in a system's ESRI text, else "unnamed".
std::string SystemName(vtkCoordinateSystem* system)
{
  const std::string name = EsriName(system->GetESRIString());
  return name.empty() ? "unnamed" : name;
}

}

bool NeedsVectorConvert(const std::string& input, const std::string& output)
{
  return HasExtension(input, ".dgn") || HasExtension(output, ".dgn") ||
    HasExtension(input, ".vtp");
}

std::string ConvertOutputError(const std::string& input, const std::string& output)
{
  const std::string vector =
    ".shp (Shapefile), .dgn (MicroStation design file) or .vtp (VTK XML poly data)";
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
  std::vector<NamedInput> inputs{ { "IN", input } };
  if (!seed.empty())
  {
    inputs.push_back({ "SEED", seed });
  }
  return OutputSparesInputs(output, inputs, messages) &&
    (!hasFrom || MakeSystemFromText("--from", from, given, messages));
}

int ConvertVector(const VectorConvertRequest& request)
{
  Messages messages;
  if (request.Holes || request.Flat)
  {
    messages.Error(std::string(request.Holes ? "--holes" : "--2d") +
      " applies to Shapefile input and output only");
    return ExitFailure;
  }
  NamedSystem given;
  if (!StartConversion(request.Input, request.Output, IsVectorFile(request.Output),
        request.HasFrom, request.From, given, messages, request.Seed))
  {
    return ExitFailure;
  }
  ReprojectionTarget target;
  if ((request.ToCode || request.ToProj) &&
    !MakeSystem(request.ToCode, request.Code, request.Proj, target, messages))
  {
    return ExitFailure;
  }
  Progress progress(request.Quiet || request.Json, messages);
  VectorInput input = ReadVector(request.Input, messages, progress);
  if (!input.Data)
  {
    return ExitFailure;
  }
  if (given.System)
  {
    input.System = given.System;
  }
  vtkSmartPointer<vtkPolyData> data = input.Data;
  vtkCoordinateSystem* system = input.System;
  if (target.System)
  {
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
    report.Format = HasExtension(request.Output, ".dgn") ? "dgn"
      : HasExtension(request.Output, ".vtp")             ? "vtp"
                                                         : "shapefile";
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
