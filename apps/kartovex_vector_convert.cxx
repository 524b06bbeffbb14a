#include "kartovex_vector_convert.h"

#include "kartovex_command.h"
#include "kartovex_esri_name.h"
#include "kartovex_file_names.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_vector_io.h"

#include "vtkCoordinateSystem.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkTransformFilter.h"

#include <cmath>
#include <iostream>

namespace kartovex
{
namespace
{
// The coordinate system to reproject to, or null (with a message).
vtkSmartPointer<vtkCoordinateSystem> MakeTarget(
  const VectorConvertRequest& request, std::string& description, Messages& messages)
{
  if (request.ToCode)
  {
    auto esri = vtkSmartPointer<vtkESRICoordinateSystem>::New();
    messages.Watch(esri);
    esri->SetESRICoordinateSystemId(request.Code);
    const bool built = esri->Build() != 0;
    const std::string name = EsriName(esri->GetESRICoordinateSystemString());
    const std::string code = std::to_string(request.Code);
    if (!built)
    {
      messages.Error((name.empty() ? "unknown coordinate system code " + code
                                   : "coordinate system code " + code + " (" + name +
                         ") has no PROJ definition in the catalogue") +
        " (" + esri->GetErrorStatus() + ")");
      return nullptr;
    }
    description = name.empty() ? "code " + code : name + " (code " + code + ")";
    return esri;
  }
  auto proj = vtkSmartPointer<vtkCoordinateSystem>::New();
  messages.Watch(proj);
  proj->SetPropertyString(request.Proj.c_str());
  if (!proj->Build())
  {
    messages.Error("cannot use the PROJ text '" + request.Proj + "' (" + proj->GetErrorStatus() + ")");
    return nullptr;
  }
  description = "'" + request.Proj + "'";
  return proj;
}

// The name in a system's ESRI text, else "unnamed".
std::string SystemName(vtkCoordinateSystem* system)
{
  const std::string name = EsriName(system->GetESRIString());
  return name.empty() ? "unnamed" : name;
}

vtkSmartPointer<vtkPolyData> Reproject(vtkPolyData* data, vtkCoordinateSystem* from,
  vtkCoordinateSystem* to, const std::string& description, const std::string& input,
  Messages& messages, Progress& progress)
{
  vtkNew<vtkCoordinateSystemTransform> transform;
  transform->SetReferenceCoordinateSystem(from);
  transform->SetTargetCoordinateSystem(to);
  vtkNew<vtkTransformFilter> filter;
  filter->SetTransform(transform);
  filter->SetInputData(data);
  messages.Watch(transform);
  messages.Watch(filter);
  progress.Watch(filter, "Reprojecting");
  const int errorsBefore = messages.GetNumberOfErrors();
  const bool done = filter->GetExecutive()->Update(0) != 0 && filter->GetErrorCode() == 0;
  vtkPolyData* out = filter->GetPolyDataOutput();
  if (!done || !out || out->GetNumberOfPoints() != data->GetNumberOfPoints())
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("the reprojection of " + input + " failed");
    }
    return nullptr;
  }
  vtkIdType outside = 0;
  for (vtkIdType i = 0; i < out->GetNumberOfPoints(); ++i)
  {
    double p[3];
    out->GetPoint(i, p);
    outside += (!std::isfinite(p[0]) || !std::isfinite(p[1])) ? 1 : 0;
  }
  if (outside)
  {
    messages.Error(std::to_string(outside) + " of the " + std::to_string(out->GetNumberOfPoints()) +
      " points of " + input + " lie outside what " + description + " can represent");
    return nullptr;
  }
  auto result = vtkSmartPointer<vtkPolyData>::New();
  result->ShallowCopy(out);
  return result;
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
  vtkSmartPointer<vtkCoordinateSystem> target;
  std::string description;
  if (request.ToCode || request.ToProj)
  {
    target = MakeTarget(request, description, messages);
    if (!target)
    {
      return ExitFailure;
    }
  }
  Progress progress(request.Quiet, messages);
  VectorInput input = ReadVector(request.Input, messages, progress);
  if (!input.Data)
  {
    return ExitFailure;
  }
  vtkSmartPointer<vtkPolyData> data = input.Data;
  vtkCoordinateSystem* system = input.System;
  if (target)
  {
    if (!input.System)
    {
      messages.Error(request.Input + " names no coordinate system it is in, so its coordinates "
                                     "cannot be reprojected");
      return ExitFailure;
    }
    data = Reproject(data, input.System, target, description, request.Input, messages, progress);
    if (!data)
    {
      return ExitFailure;
    }
    system = target;
  }
  if (HasExtension(request.Output, ".dgn") && system)
  {
    messages.Warning(request.Output + " keeps no coordinate system; the coordinates are written "
                                      "as they are");
  }
  if (!WriteVector(data, system, request.Output, messages, progress))
  {
    return ExitFailure;
  }
  if (!request.Quiet)
  {
    std::cout << "Wrote " << request.Output << ": " << CountRecords(data) << " records, "
              << data->GetNumberOfCells() << " parts, " << data->GetNumberOfPoints()
              << " points, "
              << (target ? "reprojected to " + description
                         : std::string("coordinate system ") +
                    (system ? SystemName(system) : std::string("none")))
              << "\n";
  }
  return 0;
}
}
