// Polygons from boundary lines: vtkTopologyReconstruction against
// GEOSPolygonize_r on the same lines as GEOS line strings (built before
// timing; the peer's time is the polygonize call alone). Two layouts:
// - the boundary lines of a grid of 300 x 300 unit faces (180,600 two-point
//   lines);
// - a grid of 100 x 100 faces with a square island inside each face (a
//   closed line of its own), so that 10,000 holes are assigned to their faces.
#include "BenchTiming.h"

#include "vtkCellArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkTopologyReconstruction.h"

#include <geos_c.h>

#include <string>
#include <vector>

namespace
{
// The lines of a grid of n x n faces of side 10, and with islands a square
// of side 4 inside each face, as point id lists over points.
std::vector<std::vector<vtkIdType>> GridLines(int n, bool islands, vtkPoints* points)
{
  const int side = n + 1;
  points->SetDataTypeToDouble();
  for (int j = 0; j < side; ++j)
  {
    for (int i = 0; i < side; ++i)
    {
      points->InsertNextPoint(300000.0 + 10.0 * i, 4000000.0 + 10.0 * j, 0.0);
    }
  }
  std::vector<std::vector<vtkIdType>> lines;
  for (int j = 0; j < side; ++j)
  {
    for (int i = 0; i < side; ++i)
    {
      if (i < n)
      {
        lines.push_back({ j * side + i, j * side + i + 1 });
      }
      if (j < n)
      {
        lines.push_back({ j * side + i, (j + 1) * side + i });
      }
    }
  }
  for (int j = 0; islands && j < n; ++j)
  {
    for (int i = 0; i < n; ++i)
    {
      const double x = 300003.0 + 10.0 * i;
      const double y = 4000003.0 + 10.0 * j;
      const vtkIdType a = points->InsertNextPoint(x, y, 0.0);
      const vtkIdType b = points->InsertNextPoint(x + 4.0, y, 0.0);
      const vtkIdType c = points->InsertNextPoint(x + 4.0, y + 4.0, 0.0);
      const vtkIdType d = points->InsertNextPoint(x, y + 4.0, 0.0);
      lines.push_back({ a, b, c, d, a });
    }
  }
  return lines;
}

void Run(const char* name, int n, bool islands)
{
  vtkNew<vtkPoints> points;
  const std::vector<std::vector<vtkIdType>> lines = GridLines(n, islands, points);
  vtkNew<vtkCellArray> cells;
  for (const auto& line : lines)
  {
    cells->InsertNextCell(static_cast<vtkIdType>(line.size()), line.data());
  }
  vtkNew<vtkPolyData> input;
  input->SetPoints(points);
  input->SetLines(cells);

  vtkNew<vtkTopologyReconstruction> topology;
  topology->SetInputData(input);
  vtkIdType ourPolygons = 0;
  const double ours = bench::BestSeconds([&] {
    topology->Modified();
    topology->Update();
    ourPolygons = topology->GetOutput()->GetNumberOfPolys();
  });

  GEOSContextHandle_t geos = GEOS_init_r();
  std::vector<GEOSGeometry*> strings;
  for (const auto& line : lines)
  {
    GEOSCoordSequence* sequence =
      GEOSCoordSeq_create_r(geos, static_cast<unsigned>(line.size()), 2);
    for (std::size_t k = 0; k < line.size(); ++k)
    {
      double p[3];
      points->GetPoint(line[k], p);
      GEOSCoordSeq_setXY_r(geos, sequence, static_cast<unsigned>(k), p[0], p[1]);
    }
    strings.push_back(GEOSGeom_createLineString_r(geos, sequence));
  }
  int geosPolygons = 0;
  int geosRings = 0;
  const double peer = bench::BestSeconds([&] {
    GEOSGeometry* result =
      GEOSPolygonize_r(geos, strings.data(), static_cast<unsigned>(strings.size()));
    geosPolygons = GEOSGetNumGeometries_r(geos, result);
    geosRings = geosPolygons;
    for (int g = 0; g < geosPolygons; ++g)
    {
      geosRings += GEOSGetNumInteriorRings_r(geos, GEOSGetGeometryN_r(geos, result, g));
    }
    GEOSGeom_destroy_r(geos, result);
  });
  for (GEOSGeometry* s : strings)
  {
    GEOSGeom_destroy_r(geos, s);
  }
  GEOS_finish_r(geos);

  bench::Report(name, ours, { { "GEOSPolygonize_r", peer } },
    "rings " + std::to_string(ourPolygons) + " / " + std::to_string(geosRings) + " in " +
      std::to_string(geosPolygons) + " polygons, target ratio <= 1.0");
}
}

int main()
{
  Run("filters_topology_300x300_faces", 300, false);
  Run("filters_topology_100x100_faces_with_islands", 100, true);
  return 0;
}
