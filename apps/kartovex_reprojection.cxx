/*
 * Builds a target coordinate system, then moves the points of poly data into it.
 * MakeReprojectionTarget fills a ReprojectionTarget, which ReprojectPolyData uses both for the
 * transform and for wording its errors. Each reports its failure through Messages, so callers need
 * only test the result.
 */
#include "kartovex_reprojection.h"

#include "kartovex_esri_name.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"

#include "vtkCoordinateSystemTransform.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkNew.h"
#include "vtkTransformFilter.h"

#include <cmath>

namespace kartovex
{
bool MakeReprojectionTarget(
  bool byCode, int code, const std::string& proj, ReprojectionTarget& target, Messages& messages)
{
  if (byCode)
  {
    auto esri = vtkSmartPointer<vtkESRICoordinateSystem>::New();
    messages.Watch(esri);
    esri->SetESRICoordinateSystemId(code);
    const bool built = esri->Build() != 0;
    // Fetched before the result of Build is tested, because the error text depends on it: an empty
    // name means an unknown code, a filled one a known code that could not be built. target is
    // written only on success.
    const std::string name = EsriName(esri->GetESRICoordinateSystemString());
    const std::string number = std::to_string(code);
    if (!built)
    {
      messages.Error((name.empty() ? "unknown coordinate system code " + number
                                   : "coordinate system code " + number + " (" + name +
                         ") has no PROJ definition in the catalogue") +
        " (" + esri->GetErrorStatus() + ")");
      return false;
    }
    target.System = esri;
    target.Description = name.empty() ? "code " + number : name + " (code " + number + ")";
    return true;
  }
  auto system = vtkSmartPointer<vtkCoordinateSystem>::New();
  messages.Watch(system);
  system->SetPropertyString(proj.c_str());
  if (!system->Build())
  {
    messages.Error("cannot use the PROJ text '" + proj + "' (" + system->GetErrorStatus() + ")");
    return false;
  }
  target.System = system;
  target.Description = "'" + proj + "'";
  return true;
}

vtkSmartPointer<vtkPolyData> ReprojectPolyData(vtkPolyData* data, vtkCoordinateSystem* from,
  const ReprojectionTarget& target, const std::string& input, Messages& messages,
  Progress& progress)
{
  vtkNew<vtkCoordinateSystemTransform> transform;
  transform->SetReferenceCoordinateSystem(from);
  transform->SetTargetCoordinateSystem(target.System);
  vtkNew<vtkTransformFilter> filter;
  filter->SetTransform(transform);
  filter->SetInputData(data);
  messages.Watch(transform);
  messages.Watch(filter);
  progress.Watch(filter, "Reprojecting");
  // Compared after the update, so the general failure message appears only when the transform and
  // filter reported nothing.
  const int errorsBefore = messages.GetNumberOfErrors();
  const bool done = filter->GetExecutive()->Update(0) != 0 && filter->GetErrorCode() == 0;
  vtkPolyData* out = filter->GetPolyDataOutput();
  // A transform that fails leaves the points out (and says why).
  if (!done || !out || out->GetNumberOfPoints() != data->GetNumberOfPoints())
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("the reprojection of " + input + " failed");
    }
    return nullptr;
  }
  // Counts points whose x or y came out infinite or NaN; z is not tested. The loop runs to the end
  // so that the message can give the full count, such as "3 of the 120 points".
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
      " points of " + input + " lie outside what " + target.Description + " can represent");
    return nullptr;
  }
  // The filter is destroyed on return. The shallow copy shares its arrays by reference count, so
  // the result stays valid without copying the points.
  auto result = vtkSmartPointer<vtkPolyData>::New();
  result->ShallowCopy(out);
  return result;
}
}
