/*
 * Groups the cells of a polydata into records and builds one OGR geometry for each. The
 * constructor makes all layer-wide decisions: the order of the cells, where each record starts,
 * whether z is kept and which geometry type the layer gets. Geometry then builds one record at a
 * time within those decisions, using Polygons to sort rings into shells and holes and Part to copy
 * the coordinates. Both stages call Polygons, so the type announced for the layer agrees with what
 * is built. The plan holds cell and point ids, so the polydata must not change while it is in use.
 */
#include "OgrFeatureGeometry.h"

#include "RingGeometry.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkVectorLayerReader.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kartovex::ogr
{
namespace
{
// The kind of a cell as a bit: 1 vertices, 2 lines, 4 polygons (0 others).
int KindOf(vtkPolyData* data, vtkIdType cell)
{
  // The values are bits so that kinds can be OR-ed: vertices with polygons give 5, and only
  // exactly 1, 2 or 4 means a single kind. Cells of other types, such as triangle strips, add no
  // bit and no geometry.
  switch (data->GetCellType(cell))
  {
    case VTK_VERTEX:
    case VTK_POLY_VERTEX:
      return 1;
    case VTK_LINE:
    case VTK_POLY_LINE:
      return 2;
    case VTK_TRIANGLE:
    case VTK_QUAD:
    case VTK_POLYGON:
      return 4;
    default:
      return 0;
  }
}

int SingleType(int kind)
{
  // Callers pass only 1, 2 or 4; anything else would come out as a polygon.
  return kind == 1 ? wkbPoint : kind == 2 ? wkbLineString : wkbPolygon;
}

int MultiType(int kind)
{
  return kind == 1 ? wkbMultiPoint : kind == 2 ? wkbMultiLineString : wkbMultiPolygon;
}

std::vector<double> RingXy(vtkPolyData* data, vtkIdType cell)
{
  vtkIdType count = 0;
  const vtkIdType* ids = nullptr;
  data->GetCellPoints(cell, count, ids);
  // Holds x and y only, as nesting is judged in the plane. The first point is not repeated, since
  // the ring functions close the ring themselves.
  std::vector<double> xy(2 * static_cast<std::size_t>(count));
  double p[3];
  for (vtkIdType i = 0; i < count; ++i)
  {
    data->GetPoint(ids[i], p);
    xy[2 * i] = p[0];
    xy[2 * i + 1] = p[1];
  }
  return xy;
}
}

FeaturePlan::FeaturePlan(vtkPolyData* data, const char* recordNumbers, const char* measures)
  : Data(data)
{
  // GetCellType and GetCellPoints look cells up by id, which needs this table.
  data->BuildCells();
  const vtkIdType cells = data->GetNumberOfCells();
  if (recordNumbers && *recordNumbers)
  {
    this->Numbers = vtkDataArray::SafeDownCast(data->GetCellData()->GetAbstractArray(recordNumbers));
    if (this->Numbers &&
      (this->Numbers->GetNumberOfTuples() != cells || this->Numbers->GetNumberOfComponents() != 1))
    {
      // An array that does not give one number per cell is ignored, and each cell then becomes a
      // record of its own.
      this->Numbers = nullptr;
    }
  }
  // Only a double array is accepted as measures; one of another type casts to null and the layer
  // is written without M.
  auto* m = vtkDoubleArray::SafeDownCast(
    measures && *measures ? data->GetPointData()->GetAbstractArray(measures) : nullptr);
  this->Measures = m && m->GetNumberOfTuples() == data->GetNumberOfPoints() ? m : nullptr;

  this->Cells.resize(static_cast<std::size_t>(cells));
  std::iota(this->Cells.begin(), this->Cells.end(), 0);
  if (this->Numbers)
  {
    vtkDataArray* numbers = this->Numbers;
    bool sorted = true;
    for (vtkIdType c = 1; sorted && c < cells; ++c)
    {
      sorted = numbers->GetComponent(c - 1, 0) <= numbers->GetComponent(c, 0);
    }
    if (!sorted)
    {
      // Stable, so the cells of one record keep their order. Numbers 5, 2, 5 give the cell order
      // 1, 0, 2 and, below, the starts 0, 1, 3.
      std::stable_sort(this->Cells.begin(), this->Cells.end(), [numbers](vtkIdType a, vtkIdType b) {
        return numbers->GetComponent(a, 0) < numbers->GetComponent(b, 0);
      });
    }
  }
  // Records, and what their cells need.
  for (vtkIdType i = 0; i < cells; ++i)
  {
    const vtkIdType cell = this->Cells[static_cast<std::size_t>(i)];
    if (i == 0 || !this->Numbers ||
      this->Numbers->GetComponent(cell, 0) !=
        this->Numbers->GetComponent(this->Cells[static_cast<std::size_t>(i - 1)], 0))
    {
      this->Starts.push_back(i);
    }
  }
  // End mark: record r covers the positions from Starts[r] up to but not including Starts[r + 1],
  // the last record too.
  this->Starts.push_back(cells);
  for (vtkIdType r = 0; r < this->NumberOfRecords(); ++r)
  {
    int kinds = 0;
    vtkIdType vertices = 0, lines = 0;
    std::vector<vtkIdType> rings;
    for (vtkIdType i = this->Starts[r]; i < this->Starts[r + 1]; ++i)
    {
      const vtkIdType cell = this->Cells[static_cast<std::size_t>(i)];
      const int kind = KindOf(data, cell);
      kinds |= kind;
      if (kind == 1)
      {
        vtkIdType count = 0;
        const vtkIdType* ids = nullptr;
        data->GetCellPoints(cell, count, ids);
        // Counts points rather than cells, because every point of a poly-vertex becomes an OGR
        // point of its own; a polyline counts once whatever its length.
        vertices += count;
      }
      else if (kind == 2)
      {
        ++lines;
      }
      else if (kind == 4)
      {
        rings.push_back(cell);
      }
    }
    this->Kinds |= kinds;
    // Two rings need not mean two polygons: a shell with its hole is still one. The costly nesting
    // test is skipped once another condition has already settled the answer.
    this->AnyMulti = this->AnyMulti || vertices > 1 || lines > 1 ||
      (rings.size() > 1 && this->Polygons(rings).size() > 1);
  }
  double first[3] = { 0, 0, 0 };
  if (data->GetNumberOfPoints() > 0)
  {
    data->GetPoint(0, first);
  }
  double p[3];
  for (vtkIdType i = 1; i < data->GetNumberOfPoints() && !this->HasZ; ++i)
  {
    data->GetPoint(i, p);
    // Only a z that varies counts as a third dimension; points all at z = 5 are written flat
    // unless the noted type below asks for z.
    this->HasZ = p[2] != first[2];
  }

  int noted = -1;
  if (this->Numbers && this->Numbers->GetInformation()->Has(vtkVectorLayerReader::GEOMETRY_TYPE()))
  {
    noted = this->Numbers->GetInformation()->Get(vtkVectorLayerReader::GEOMETRY_TYPE());
    // The thousands carry the dimension in the ISO WKB manner: 3006 splits into modifier 3, which
    // turns z on, and flat type 6, multipolygon. Modifier 2 leaves z alone, as M depends on the
    // measures array.
    const int modifiers = noted / 1000;
    this->HasZ = this->HasZ || modifiers == 1 || modifiers == 3;
    noted %= 1000;
  }
  const int kind = this->Kinds;
  if (kind == 1 || kind == 2 || kind == 4)
  {
    // One record with several parts makes the whole layer multi, and so does a noted multi type
    // even when every record has a single part.
    this->Flat = (this->AnyMulti || noted == MultiType(kind)) ? MultiType(kind) : SingleType(kind);
  }
  else if (kind == 0 && noted >= 0)
  {
    // Without any usable cell the noted type is all there is to go by, so an empty layer keeps it.
    this->Flat = noted;
  }
  else
  {
    this->Flat = noted == wkbGeometryCollection ? wkbGeometryCollection : wkbUnknown;
  }
}

double FeaturePlan::RecordNumber(vtkIdType r) const
{
  return this->Numbers ? this->Numbers->GetComponent(this->FirstCell(r), 0) : static_cast<double>(r);
}

OGRwkbGeometryType FeaturePlan::LayerType(const Functions& gdal) const
{
  return gdal.OGR_GT_SetModifier(
    static_cast<OGRwkbGeometryType>(this->Flat), this->HasZ, this->Measures != nullptr);
}

std::vector<std::vector<vtkIdType>> FeaturePlan::Polygons(const std::vector<vtkIdType>& rings) const
{
  std::vector<std::vector<vtkIdType>> polygons;
  if (rings.size() == 1)
  {
    polygons.push_back(rings);
    return polygons;
  }
  std::vector<std::vector<double>> xy;
  std::vector<double> area;
  for (vtkIdType ring : rings)
  {
    xy.push_back(RingXy(this->Data, ring));
    area.push_back(std::abs(kartovex::geometry::RingSignedAreaSum(xy.back().data(), xy.back().size() / 2)));
  }
  const std::size_t n = rings.size();
  // Whether ring lies inside ring `of`, judged by its first point off the
  // other's boundary (rings of one feature may touch); a ring all on the
  // other's boundary is not inside it.
  auto inside = [&xy](std::size_t ring, std::size_t of) {
    const std::size_t n = xy[of].size() / 2;
    for (std::size_t p = 0; p + 1 < xy[ring].size(); p += 2)
    {
      const auto where = kartovex::geometry::LocatePointInRing(xy[of].data(), n, xy[ring][p], xy[ring][p + 1]);
      // Boundary points say nothing about nesting, so the first point off the boundary decides.
      // Two identical rings are therefore not inside each other and end up as separate polygons.
      if (where != kartovex::geometry::RingPointLocation::Boundary)
      {
        return where == kartovex::geometry::RingPointLocation::Inside;
      }
    }
    return false;
  };
  std::vector<int> depth(n, 0);
  for (std::size_t i = 0; i < n; ++i)
  {
    for (std::size_t j = 0; j < n; ++j)
    {
      // Depth is the number of rings around ring i: even makes a shell, odd a hole. Squares
      // spanning 0 to 10, 2 to 8 and 4 to 6 get depths 0, 1 and 2, so the first two form one
      // polygon and the third starts another. Every ring is compared with every other, so the cost
      // grows with the square of their number.
      depth[i] += (i != j && inside(i, j)) ? 1 : 0;
    }
  }
  std::vector<int> owner(n, -1);
  for (std::size_t i = 0; i < n; ++i)
  {
    if (depth[i] % 2 == 0)
    {
      continue;
    }
    for (std::size_t j = 0; j < n; ++j)
    {
      // A hole belongs to a shell exactly one level further out; if overlapping rings offer
      // several, the smallest wins.
      if (i != j && depth[j] % 2 == 0 && depth[j] == depth[i] - 1 && inside(i, j) &&
        (owner[i] < 0 || area[j] < area[static_cast<std::size_t>(owner[i])]))
      {
        owner[i] = static_cast<int>(j);
      }
    }
  }
  std::vector<int> polygonOf(n, -1);
  for (std::size_t i = 0; i < n; ++i)
  {
    // Takes the shells and also any hole that found no owner, so no ring is lost. The shell goes
    // in first because OGR reads a polygon's first ring as its exterior.
    if (owner[i] < 0)
    {
      polygonOf[i] = static_cast<int>(polygons.size());
      polygons.push_back({ rings[i] });
    }
  }
  // A second pass, because a hole may come before its shell in the input. Owners have even depth
  // and so no owner themselves, which means polygonOf is set for each of them.
  for (std::size_t i = 0; i < n; ++i)
  {
    if (owner[i] >= 0)
    {
      polygons[static_cast<std::size_t>(polygonOf[static_cast<std::size_t>(owner[i])])].push_back(
        rings[i]);
    }
  }
  return polygons;
}

OGRGeometryH FeaturePlan::Part(const Functions& gdal, OGRwkbGeometryType type, const vtkIdType* ids,
  vtkIdType count, bool close) const
{
  OGRGeometryH part = gdal.OGR_G_CreateGeometry(type);
  std::vector<double> x, y, z, m;
  double p[3];
  for (vtkIdType i = 0; i < count; ++i)
  {
    this->Data->GetPoint(ids[i], p);
    x.push_back(p[0]);
    y.push_back(p[1]);
    z.push_back(p[2]);
    m.push_back(this->Measures ? this->Measures->GetValue(ids[i]) : 0.0);
  }
  // A linear ring must end on its first point, which polygon cells normally leave out. A ring
  // already closed in x, y and z gets no second copy; the measure is not compared.
  if (close && count > 0 && (x.front() != x.back() || y.front() != y.back() || z.front() != z.back()))
  {
    x.push_back(x.front());
    y.push_back(y.front());
    z.push_back(z.front());
    m.push_back(m.front());
  }
  const int stride = static_cast<int>(sizeof(double));
  // Strides are in bytes. A null z or m array leaves that dimension out, and OGR copies the
  // values, so the local vectors may go afterwards.
  gdal.OGR_G_SetPointsZM(part, static_cast<int>(x.size()), x.data(), stride, y.data(), stride,
    this->HasZ ? z.data() : nullptr, stride, this->Measures ? m.data() : nullptr, stride);
  return part;
}

OGRGeometryH FeaturePlan::Geometry(const Functions& gdal, vtkIdType r) const
{
  std::vector<OGRGeometryH> points, lines, polygons;
  std::vector<vtkIdType> rings;
  int kinds = 0;
  for (vtkIdType i = this->Starts[r]; i < this->Starts[r + 1]; ++i)
  {
    const vtkIdType cell = this->Cells[static_cast<std::size_t>(i)];
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    this->Data->GetCellPoints(cell, count, ids);
    const int kind = KindOf(this->Data, cell);
    kinds |= kind;
    if (kind == 1)
    {
      for (vtkIdType k = 0; k < count; ++k)
      {
        points.push_back(this->Part(gdal, wkbPoint, ids + k, 1, false));
      }
    }
    else if (kind == 2)
    {
      lines.push_back(this->Part(gdal, wkbLineString, ids, count, false));
    }
    else if (kind == 4)
    {
      rings.push_back(cell);
    }
  }
  if (!rings.empty())
  {
    for (const auto& polygonRings : this->Polygons(rings))
    {
      OGRGeometryH polygon = gdal.OGR_G_CreateGeometry(wkbPolygon);
      for (vtkIdType ring : polygonRings)
      {
        vtkIdType count = 0;
        const vtkIdType* ids = nullptr;
        this->Data->GetCellPoints(ring, count, ids);
        // The polygon takes ownership of the ring, which must not be destroyed separately.
        gdal.OGR_G_AddGeometryDirectly(polygon, this->Part(gdal, wkbLinearRing, ids, count, true));
      }
      polygons.push_back(polygon);
    }
  }
  auto gather = [&gdal](OGRwkbGeometryType type, std::vector<OGRGeometryH>& parts, OGRGeometryH into) {
    OGRGeometryH collection = into ? into : gdal.OGR_G_CreateGeometry(type);
    for (OGRGeometryH part : parts)
    {
      gdal.OGR_G_AddGeometryDirectly(collection, part);
    }
    // The collection now owns the parts, so the handles are dropped here.
    parts.clear();
    return collection;
  };
  OGRGeometryH geometry = nullptr;
  const bool layerMulti = this->Flat == wkbMultiPoint || this->Flat == wkbMultiLineString ||
    this->Flat == wkbMultiPolygon;
  if (kinds == 1 || kinds == 2 || kinds == 4)
  {
    std::vector<OGRGeometryH>& parts = kinds == 1 ? points : kinds == 2 ? lines : polygons;
    // In a multi layer even a lone part is wrapped, so that a single polygon becomes a
    // multipolygon of one and matches the layer type.
    if (parts.size() == 1 && !layerMulti)
    {
      geometry = parts.front();
    }
    else
    {
      geometry = gather(static_cast<OGRwkbGeometryType>(MultiType(kinds)), parts, nullptr);
    }
  }
  else
  {
    // Mixed kinds land here, in the order points, lines, polygons whatever the cell order; a
    // record with no usable cell yields an empty collection.
    geometry = gdal.OGR_G_CreateGeometry(wkbGeometryCollection);
    gather(wkbGeometryCollection, points, geometry);
    gather(wkbGeometryCollection, lines, geometry);
    gather(wkbGeometryCollection, polygons, geometry);
  }
  // Set on the finished geometry so that it carries the layer's dimensions even when it is empty.
  // The caller owns the result.
  gdal.OGR_G_Set3D(geometry, this->HasZ);
  gdal.OGR_G_SetMeasured(geometry, this->Measures != nullptr);
  return geometry;
}
}
