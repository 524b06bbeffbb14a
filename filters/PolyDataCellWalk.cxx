/*
 * Turns a poly data cell id into its array, point ids, type and x-y shape. The constructor decides
 * once how ids are resolved: by the data's cell map if that is built, otherwise by running offsets
 * over the four arrays. GetCell follows that choice and GetShape builds on GetCell. Iterators,
 * offsets and coordinate pointers are taken at construction, so cells and points must stay
 * unchanged while a walk is in use.
 */
#include "PolyDataCellWalk.h"

#include "vtkCellArray.h"
#include "vtkCellType.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkFloatArray.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

namespace kartovex::filters
{
namespace
{
// The order must match the values of PolyCellArray, which are cast to int to index Iterators;
// callers allow for a null entry.
std::array<vtkCellArray*, 4> CellArraysOf(vtkPolyData* data)
{
  return { data->GetVerts(), data->GetLines(), data->GetPolys(), data->GetStrips() };
}
}

geometry::ShapeKind ShapeKindOf(PolyCellArray array, vtkIdType npts)
{
  if (npts <= 0)
  {
    return geometry::ShapeKind::Empty;
  }
  switch (array)
  {
    case PolyCellArray::Verts:
      return geometry::ShapeKind::Points;
    case PolyCellArray::Polys:
      // Fewer than three points enclose nothing: a point or a segment.
      return npts == 1 ? geometry::ShapeKind::Points : (npts == 2 ? geometry::ShapeKind::Line : geometry::ShapeKind::Polygon);
    default:
      // Lines; strips are read through their points and the segments between
      // consecutive points (the edges of their triangles along the strip).
      return npts == 1 ? geometry::ShapeKind::Points : geometry::ShapeKind::Line;
  }
}

// A line of one point is VTK_EMPTY_CELL here although ShapeKindOf reads it as a point; GetShape
// picks the kind by array and size, not by this type.
int ImpliedCellType(PolyCellArray array, vtkIdType npts)
{
  switch (array)
  {
    case PolyCellArray::Verts:
      return npts == 1 ? VTK_VERTEX : (npts > 1 ? VTK_POLY_VERTEX : VTK_EMPTY_CELL);
    case PolyCellArray::Lines:
      return npts == 2 ? VTK_LINE : (npts > 2 ? VTK_POLY_LINE : VTK_EMPTY_CELL);
    case PolyCellArray::Polys:
      return npts == 3 ? VTK_TRIANGLE
                       : (npts == 4 ? VTK_QUAD : (npts > 4 ? VTK_POLYGON : VTK_EMPTY_CELL));
    default:
      return npts >= 3 ? VTK_TRIANGLE_STRIP : VTK_EMPTY_CELL;
  }
}

namespace
{
// The array vtkPolyData keeps a cell of type in.
PolyCellArray ArrayOfType(int type)
{
  switch (type)
  {
    case VTK_VERTEX:
    case VTK_POLY_VERTEX:
      return PolyCellArray::Verts;
    case VTK_LINE:
    case VTK_POLY_LINE:
      return PolyCellArray::Lines;
    case VTK_TRIANGLE_STRIP:
      return PolyCellArray::Strips;
    default:
      return PolyCellArray::Polys;
  }
}
}

bool PolyCellsReferToExistingPoints(vtkPolyData* data)
{
  const vtkIdType points = data->GetNumberOfPoints();
  for (vtkCellArray* cells : CellArraysOf(data))
  {
    if (!cells || cells->GetNumberOfConnectivityIds() == 0)
    {
      continue;
    }
    double range[2];
    // The smallest and largest id stand for the whole array: with 10 points, a largest id of 9
    // passes and 10 fails.
    cells->GetConnectivityArray()->GetRange(range, 0);
    if (range[0] < 0 || range[1] >= static_cast<double>(points))
    {
      return false;
    }
  }
  return true;
}

PolyDataCellWalk::PolyDataCellWalk(vtkPolyData* data)
  : Points(data->GetPoints())
{
  if (!data->NeedToBuildCells())
  {
    this->Data = data;
  }
  const std::array<vtkCellArray*, 4> arrays = CellArraysOf(data);
  this->Starts[0] = 0;
  for (int a = 0; a < 4; ++a)
  {
    const vtkIdType count = arrays[a] ? arrays[a]->GetNumberOfCells() : 0;
    // Two vertices, no lines, three polygons and one strip give Starts 0 2 2 5 6; an empty array
    // starts where the next one does.
    this->Starts[a + 1] = this->Starts[a] + count;
    if (count > 0)
    {
      // NewIterator hands over a reference, which the smart pointer adopts; an array without cells
      // keeps a null iterator.
      this->Iterators[a] = vtk::TakeSmartPointer(arrays[a]->NewIterator());
    }
  }
  if (this->Points)
  {
    vtkDataArray* coords = this->Points->GetData();
    if (auto* d = vtkDoubleArray::FastDownCast(coords))
    {
      this->DoubleXYZ = d->GetPointer(0);
    }
    else if (auto* f = vtkFloatArray::FastDownCast(coords))
    {
      this->FloatXYZ = f->GetPointer(0);
    }
  }
}

void PolyDataCellWalk::GetCell(
  vtkIdType cellId, vtkIdType& npts, const vtkIdType*& pts, PolyCellArray& array, int& type)
{
  if (this->Data)
  {
    // The map is only read (it exists), so walks on several threads may share it.
    type = this->Data->GetCellType(cellId);
    array = ArrayOfType(type);
    if (type == VTK_EMPTY_CELL || !this->Iterators[static_cast<int>(array)])
    {
      npts = 0; // a deleted cell (or a map that names an empty array)
      pts = nullptr;
      return;
    }
    this->Iterators[static_cast<int>(array)]->GetCellAtId(
      this->Data->GetCellIdRelativeToCellArray(cellId), npts, pts);
    return;
  }
  int a = 0;
  // With Starts 0 2 2 5 6, id 4 passes the vertices and the empty lines and stops at the polygons,
  // as cell 2 there. cellId must be below Starts[4]: the search ends at the strips without
  // checking.
  while (a < 3 && cellId >= this->Starts[a + 1])
  {
    ++a;
  }
  array = static_cast<PolyCellArray>(a);
  this->Iterators[a]->GetCellAtId(cellId - this->Starts[a], npts, pts);
  type = ImpliedCellType(array, npts);
}

geometry::ShapeView PolyDataCellWalk::GetShape(vtkIdType cellId, std::vector<double>& xy)
{
  vtkIdType npts = 0;
  const vtkIdType* pts = nullptr;
  PolyCellArray array;
  this->GetCell(cellId, npts, pts, array);
  xy.resize(2 * static_cast<std::size_t>(npts));
  for (vtkIdType k = 0; k < npts; ++k)
  {
    if (this->DoubleXYZ)
    {
      xy[2 * k] = this->DoubleXYZ[3 * pts[k]];
      xy[2 * k + 1] = this->DoubleXYZ[3 * pts[k] + 1];
    }
    else if (this->FloatXYZ)
    {
      xy[2 * k] = this->FloatXYZ[3 * pts[k]];
      xy[2 * k + 1] = this->FloatXYZ[3 * pts[k] + 1];
    }
    else
    {
      double p[3];
      // This form fills the local p; the one-argument GetPoint returns a buffer shared by everyone
      // reading the points.
      this->Points->GetPoint(pts[k], p);
      xy[2 * k] = p[0];
      xy[2 * k + 1] = p[1];
    }
  }
  geometry::ShapeView shape;
  shape.Kind = ShapeKindOf(array, npts);
  // The view borrows xy, so it holds only until that vector is next resized or destroyed.
  shape.XY = xy.data();
  shape.N = static_cast<std::size_t>(npts);
  return shape;
}
}
