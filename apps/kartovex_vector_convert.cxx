#include "kartovex_vector_convert.h"

#include "kartovex_command.h"
#include "kartovex_esri_name.h"
#include "kartovex_file_names.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reprojection.h"
#include "kartovex_vector_io.h"

#include "vtkCoordinateSystem.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <iostream>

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

int ConvertVector(const VectorConvertRequest& request)
{
  Messages messages;
  if (request.Holes || request.Flat)
  {
    messages.Error(std::string(request.Holes ? "--holes" : "--2d") +
      " applies to Shapefile input and output only");
    return ExitFailure;
  }
  if (!CheckVectorName("OUT", request.Output, messages) ||
    IsSameFile(request.Input, request.Output, messages))
  {
    return ExitFailure;
  }
  ReprojectionTarget target;
  if ((request.ToCode || request.ToProj) &&
    !MakeReprojectionTarget(request.ToCode, request.Code, request.Proj, target, messages))
  {
    return ExitFailure;
  }
  Progress progress(request.Quiet, messages);
  VectorInput input = ReadVector(request.Input, messages, progress);
  if (!input.Data)
  {
    return ExitFailure;
  }
  vtkSmartPointer<vtkPolyData> data = input.Data;
  vtkCoordinateSystem* system = input.System;
  if (target.System)
  {
    if (!input.System)
    {
      messages.Error(request.Input + " names no coordinate system it is in, so its coordinates "
                                     "cannot be reprojected");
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
  if (!request.Quiet)
  {
    std::cout << "Wrote " << request.Output << ": " << CountRecords(data) << " records, "
              << data->GetNumberOfCells() << " parts, " << data->GetNumberOfPoints()
              << " points, "
              << (target.System ? "reprojected to " + target.Description
                         : std::string("coordinate system ") +
                    (system ? SystemName(system) : std::string("none")))
              << (design.Resolution.empty() ? std::string()
                                            : ", resolution " + design.Resolution)
              << "\n";
  }
  return 0;
}
}
