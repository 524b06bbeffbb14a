/*
 * Computes the convex hull of a point set from x and y alone and writes it as a single polygon.
 * RequestData gathers the finite points together with their input ids, ConvexHullIds returns the
 * ids on the hull in order, and the full coordinates are then read back from the input by id. The
 * output is touched only after the input checks have passed, so a failed request leaves its
 * content alone.
 */
#include "vtkHull2D.h"
#include "PolyDataCellSizeCheck.h"

#include "PolyDataOutputPort.h"

#include "PlanarConvexHull.h"

#include "vtkCellArray.h"
#include "vtkDataObject.h"
#include "vtkDoubleArray.h"
#include "vtkFloatArray.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkKartovexErrorCode.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointSet.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <cmath>
#include <vector>

vtkStandardNewMacro(vtkHull2D);

namespace
{
// x and y of every finite point, read once from the point array.
template <class ValueT>
void CopyFinite(const ValueT* xyz, vtkIdType count, std::vector<kartovex::filters::HullPoint>& out)
{
  // The array is read as packed x, y, z triples, so point i starts at 3 * i.
  for (vtkIdType i = 0; i < count; ++i)
  {
    const double x = static_cast<double>(xyz[3 * i]);
    const double y = static_cast<double>(xyz[3 * i + 1]);
    if (std::isfinite(x) && std::isfinite(y))
    {
      // The input id travels with the point because skipped points shift positions: if point 1 of
      // 0 to 3 has a NaN, the entries carry the ids 0, 2 and 3.
      out.push_back({ x, y, static_cast<std::int64_t>(i), 0.0 });
    }
  }
}
}

vtkPolyData* vtkHull2D::GetOutput()
{
  return this->GetOutput(0);
}

vtkPolyData* vtkHull2D::GetOutput(int port)
{
  return vtkPolyData::SafeDownCast(this->GetOutputDataObject(port));
}

int vtkHull2D::FillOutputPortInformation(int, vtkInformation* info)
{
  return kartovex::filters::DeclarePolyDataOutput(info);
}

int vtkHull2D::RequestDataObject(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  // The hull is poly data whatever kind of point set comes in.
  return kartovex::filters::MakePolyDataOutput(outputVector);
}

int vtkHull2D::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPointSet* input = vtkPointSet::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  // The cast yields null for a point set that is not poly data.
  const std::string undersized = kartovex::frame::DescribeUndersizedCell(vtkPolyData::SafeDownCast(input));
  if (!undersized.empty())
  {
    vtkErrorMacro("Invalid input: " << undersized);
    return 0;
  }
  const vtkIdType count = input ? input->GetNumberOfPoints() : 0;
  vtkPoints* inPoints = count > 0 ? input->GetPoints() : nullptr;

  std::vector<kartovex::filters::HullPoint> points;
  if (inPoints)
  {
    points.reserve(static_cast<std::size_t>(count));
    vtkDataArray* data = inPoints->GetData();
    // The two common precisions are read straight from memory; the last branch reads other storage
    // through GetPoint, with the same filter on x and y.
    if (auto* doubles = vtkDoubleArray::FastDownCast(data))
    {
      CopyFinite(doubles->GetPointer(0), count, points);
    }
    else if (auto* floats = vtkFloatArray::FastDownCast(data))
    {
      CopyFinite(floats->GetPointer(0), count, points);
    }
    else
    {
      for (vtkIdType i = 0; i < count; ++i)
      {
        double p[3];
        inPoints->GetPoint(i, p);
        if (std::isfinite(p[0]) && std::isfinite(p[1]))
        {
          points.push_back({ p[0], p[1], static_cast<std::int64_t>(i), 0.0 });
        }
      }
    }
  }
  // The count is of finite points, so five input points of which three have a NaN x also end here.
  // Past this test inPoints is known to be set, since nothing else adds to points.
  if (points.size() < 3)
  {
    vtkErrorMacro("Input must have more than 2 vertices");
    this->SetErrorCode(vtkKartovexErrorCode::EmptyInputDatasetError);
    return 0;
  }

  const std::vector<std::int64_t> hull = kartovex::filters::ConvexHullIds(points);

  vtkNew<vtkPoints> outPoints;
  // The precision must be chosen before the points are allocated, or double coordinates would be
  // rounded to float.
  outPoints->SetDataType(inPoints->GetDataType());
  outPoints->SetNumberOfPoints(static_cast<vtkIdType>(hull.size()));
  std::vector<vtkIdType> ids(hull.size());
  for (std::size_t i = 0; i < hull.size(); ++i)
  {
    // z is fetched here too, although it played no part in the hull.
    double p[3];
    inPoints->GetPoint(static_cast<vtkIdType>(hull[i]), p);
    outPoints->SetPoint(static_cast<vtkIdType>(i), p);
    // The output points are already in hull order, so the polygon just counts 0, 1, 2 and so on.
    ids[i] = static_cast<vtkIdType>(i);
  }
  vtkNew<vtkCellArray> polys;
  polys->InsertNextCell(static_cast<vtkIdType>(ids.size()), ids.data());
  output->Initialize();
  output->SetPoints(outPoints);
  output->SetPolys(polys);
  return 1;
}

void vtkHull2D::CollectRevisions(ostream& os)
{
  os << "vtkHull2D $Revision: 2483 $\n";
}
