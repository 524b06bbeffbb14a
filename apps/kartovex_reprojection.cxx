/*
 * Reprojects poly data as a whole and, when that fails, works out which feature to name in the
 * error. ReprojectPolyData runs the transform and refuses the result if points are missing or not
 * finite. For missing points it has FirstUnplacedFeature search the input by bisection with
 * RangeIsPlaced, and ReprojectionFailure joins the feature found with the reason kept back in
 * messages. For points that are not finite it already knows the index and asks FeatureOfPoint
 * directly.
 */
#include "kartovex_reprojection.h"

#include "kartovex_messages.h"
#include "kartovex_progress.h"

#include "kartovex_vector_io.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkDataArray.h"
#include "vtkExecutive.h"
#include "vtkIdList.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkTransformFilter.h"

#include <cmath>
#include <vector>

namespace kartovex::apps
{
namespace
{
// Whether every point of [begin, end) of points reprojects to finite
// coordinates with transform.
bool RangeIsPlaced(
  vtkCoordinateSystemTransform* transform, vtkPoints* points, vtkIdType begin, vtkIdType end)
{
  vtkNew<vtkPoints> range;
  // Double precision on both sides, so that the trial does not round coordinates to vtkPoints'
  // default float.
  range->SetDataTypeToDouble();
  range->SetNumberOfPoints(end - begin);
  for (vtkIdType i = begin; i < end; ++i)
  {
    range->SetPoint(i - begin, points->GetPoint(i));
  }
  vtkNew<vtkPoints> placed;
  placed->SetDataTypeToDouble();
  transform->TransformPoints(range, placed);
  // A refused transform leaves points out, so the count is checked before the coordinates.
  if (placed->GetNumberOfPoints() != end - begin)
  {
    return false;
  }
  for (vtkIdType i = 0; i < placed->GetNumberOfPoints(); ++i)
  {
    double p[3];
    placed->GetPoint(i, p);
    // PROJ marks a point it cannot transform with HUGE_VAL, an infinity. Only x and y decide; z is
    // not looked at.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
    {
      return false;
    }
  }
  return true;
}
}

std::string FeatureOfPoint(vtkPolyData* data, vtkIdType point)
{
  vtkNew<vtkIdList> ids;
  // Cells are scanned in order, so a point shared by several cells is reported for the lowest cell
  // number.
  for (vtkIdType cell = 0; cell < data->GetNumberOfCells(); ++cell)
  {
    data->GetCellPoints(cell, ids);
    if (ids->IsId(point) < 0)
    {
      continue;
    }
    vtkDataArray* records = data->GetCellData()->GetArray(RecordNumberArray);
    if (records && records->GetNumberOfTuples() > cell)
    {
      // The Shapefile's own numbering starts at 1, GDAL's feature ids at 0.
      const long long record = static_cast<long long>(records->GetTuple1(cell));
      return "record " + std::to_string(record + 1) + " (GDAL's feature " +
        std::to_string(record) + ")";
    }
    return "cell " + std::to_string(cell);
  }
  return "";
}

std::string FirstUnplacedFeature(vtkPolyData* data, vtkCoordinateSystem* from,
  vtkCoordinateSystem* target, Messages& messages)
{
  vtkPoints* points = data->GetPoints();
  if (!points || points->GetNumberOfPoints() == 0)
  {
    return "";
  }
  vtkNew<vtkCoordinateSystemTransform> transform;
  transform->SetReferenceCoordinateSystem(from);
  transform->SetTargetCoordinateSystem(target);
  // Held until Discard below, so that the trial runs do not repeat errors to the user.
  messages.Hold();
  // Halving the range that holds a point PROJ cannot place: about twice the
  // work of one pass.
  vtkIdType begin = 0;
  vtkIdType end = points->GetNumberOfPoints();
  bool found = !RangeIsPlaced(transform, points, begin, end);
  // The range always holds a point that cannot be placed, and all points before begin can be. With
  // 8 points and point 5 bad, the range goes from [0, 8) to [4, 8), [4, 6) and [5, 6), so begin
  // ends on the first bad point.
  while (found && end - begin > 1)
  {
    const vtkIdType middle = begin + (end - begin) / 2;
    if (RangeIsPlaced(transform, points, begin, middle))
    {
      begin = middle;
    }
    else
    {
      end = middle;
    }
  }
  messages.Discard();
  return found ? FeatureOfPoint(data, begin) : "";
}

std::string ReprojectionFailure(const std::string& input, const std::string& feature,
  const ReprojectionTarget& target, Messages& messages)
{
  const std::vector<std::string> told = messages.TakeCaptured(ProjectionFailureMessage);
  const std::string prefix = ProjectionFailureMessage;
  // Only the first message is told, without the prefix that served to capture it.
  const std::string reason = told.empty() ? "" : told.front().substr(prefix.size());
  if (!feature.empty())
  {
    return input + ": " + feature + " has a point outside what " + target.Description +
      " can represent" + (reason.empty() ? std::string() : " (" + reason + ")") +
      "; nothing is written";
  }
  // Without a feature the reason stands alone; with neither, the empty text leaves the caller to
  // report a general failure.
  return reason.empty() ? "" : "the reprojection of " + input + " failed: " + reason;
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
  // Watching and capturing are set up before the update, so that PROJ's reason is kept for
  // ReprojectionFailure instead of being shown at once.
  messages.Capture(ProjectionFailureMessage);
  progress.Watch(filter, "Reprojecting");
  const int errorsBefore = messages.GetNumberOfErrors();
  const bool done = filter->GetExecutive()->Update(0) != 0 && filter->GetErrorCode() == 0;
  vtkPolyData* out = filter->GetPolyDataOutput();
  // A transform that fails leaves the points out (and says why).
  if (!done || !out || out->GetNumberOfPoints() != data->GetNumberOfPoints())
  {
    // The feature is searched for first, as an argument; only then does ReprojectionFailure take
    // the captured messages.
    const std::string failure = ReprojectionFailure(
      input, FirstUnplacedFeature(data, from, target.System, messages), target, messages);
    if (!failure.empty())
    {
      messages.Error(failure);
    }
    else if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("the reprojection of " + input + " failed");
    }
    return nullptr;
  }
  vtkIdType outside = 0;
  vtkIdType first = -1;
  for (vtkIdType i = 0; i < out->GetNumberOfPoints(); ++i)
  {
    double p[3];
    out->GetPoint(i, p);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
    {
      // Keeps the index of the first bad point while counting them all: bad points 4 and 9 give
      // first = 4 and outside = 2.
      first = outside++ == 0 ? i : first;
    }
  }
  if (outside)
  {
    // The index found in the output is used on the input; the filter keeps the order of the
    // points, and their numbers were compared above.
    const std::string feature = FeatureOfPoint(data, first);
    messages.Error(std::to_string(outside) + " of the " + std::to_string(out->GetNumberOfPoints()) +
      " points of " + input + " lie outside what " + target.Description + " can represent" +
      (feature.empty() ? std::string() : "; the first is in " + feature));
    return nullptr;
  }
  // The filter's output goes away with the filter, so the caller gets its own object that shares
  // the arrays.
  auto result = vtkSmartPointer<vtkPolyData>::New();
  result->ShallowCopy(out);
  return result;
}
}
