// Poly data built from plain coordinate lists for the spatial tests, and a
// GEOS context for the peer checks.
#ifndef test_spatial_support_h
#define test_spatial_support_h

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <geos_c.h>

#include <random>
#include <vector>

namespace spatial_test
{
enum CellArray
{
  Verts,
  Lines,
  Polys
};

struct Cell
{
  CellArray Array;
  std::vector<double> XY; // x0,y0,x1,y1,...
};

// One cell per entry, each with points of its own (z = 0), cell data "id"
// holding the entry's index. VTK numbers verts first, then lines, then polys:
// keep the entries in that order when cell ids matter.
inline vtkSmartPointer<vtkPolyData> MakePolyData(const std::vector<Cell>& cells)
{
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  vtkNew<vtkCellArray> arrays[3];
  vtkNew<vtkIntArray> ids;
  ids->SetName("id");
  for (std::size_t c = 0; c < cells.size(); ++c)
  {
    const Cell& cell = cells[c];
    vtkCellArray* target = arrays[cell.Array];
    target->InsertNextCell(static_cast<int>(cell.XY.size() / 2));
    for (std::size_t k = 0; k + 1 < cell.XY.size(); k += 2)
    {
      target->InsertCellPoint(points->InsertNextPoint(cell.XY[k], cell.XY[k + 1], 0.0));
    }
    ids->InsertNextValue(static_cast<int>(c));
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetVerts(arrays[0]);
  data->SetLines(arrays[1]);
  data->SetPolys(arrays[2]);
  data->GetCellData()->AddArray(ids);
  return data;
}

// The "id" values of the output's cells, in output order.
inline std::vector<int> CellIds(vtkPolyData* data)
{
  std::vector<int> out;
  auto* ids = vtkIntArray::SafeDownCast(data->GetCellData()->GetArray("id"));
  for (vtkIdType i = 0; ids && i < ids->GetNumberOfTuples(); ++i)
  {
    out.push_back(ids->GetValue(i));
  }
  return out;
}

// A GEOS context for one test.
class Geos
{
public:
  Geos()
    : Handle(GEOS_init_r())
  {
  }
  ~Geos() { GEOS_finish_r(this->Handle); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSContextHandle_t operator*() const { return this->Handle; }

  GEOSCoordSequence* Sequence(const std::vector<double>& xy, bool close) const
  {
    const unsigned n = static_cast<unsigned>(xy.size() / 2);
    const bool addClosing = close && (xy[0] != xy[2 * n - 2] || xy[1] != xy[2 * n - 1]);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(this->Handle, n + (addClosing ? 1 : 0), 2);
    for (unsigned k = 0; k < n; ++k)
    {
      GEOSCoordSeq_setXY_r(this->Handle, seq, k, xy[2 * k], xy[2 * k + 1]);
    }
    if (addClosing)
    {
      GEOSCoordSeq_setXY_r(this->Handle, seq, n, xy[0], xy[1]);
    }
    return seq;
  }

  // The GEOS geometry of a cell: a multipoint, a line string (a point for
  // one point) or a polygon (closed when the ring is not).
  GEOSGeometry* Geometry(const Cell& cell) const
  {
    const std::size_t n = cell.XY.size() / 2;
    if (cell.Array == Verts || n == 1)
    {
      std::vector<GEOSGeometry*> parts;
      for (std::size_t k = 0; k < n; ++k)
      {
        parts.push_back(GEOSGeom_createPointFromXY_r(this->Handle, cell.XY[2 * k], cell.XY[2 * k + 1]));
      }
      return GEOSGeom_createCollection_r(
        this->Handle, GEOS_MULTIPOINT, parts.data(), static_cast<unsigned>(parts.size()));
    }
    if (cell.Array == Lines || n == 2)
    {
      return GEOSGeom_createLineString_r(this->Handle, this->Sequence(cell.XY, false));
    }
    GEOSGeometry* ring = GEOSGeom_createLinearRing_r(this->Handle, this->Sequence(cell.XY, true));
    return GEOSGeom_createPolygon_r(this->Handle, ring, nullptr, 0);
  }

private:
  GEOSContextHandle_t Handle;
};

// A simple polygon: a jittered star around (cx, cy) with the given number of
// vertices and radius (vertices in angle order, so never self-crossing).
inline std::vector<double> StarPolygon(
  std::mt19937& rng, double cx, double cy, double radius, int vertices)
{
  std::uniform_real_distribution<double> jitter(0.3, 1.0);
  std::vector<double> xy;
  for (int k = 0; k < vertices; ++k)
  {
    const double angle = 2 * 3.141592653589793 * k / vertices;
    const double r = radius * jitter(rng);
    xy.push_back(cx + r * std::cos(angle));
    xy.push_back(cy + r * std::sin(angle));
  }
  return xy;
}
}

#endif
