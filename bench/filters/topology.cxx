// Polygons from the boundary lines of a grid of 300 x 300 unit faces
// (180,600 two-point lines): vtkTopologyReconstruction against
// GEOSPolygonize_r on the same lines as GEOS line strings (built before
// timing; the peer's time is the polygonize call alone).
#include "BenchTiming.h"

#include "vtkCellArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkTopologyReconstruction.h"

#include <geos_c.h>

#include <string>
#include <vector>

// A square grid of points is joined into two-point lines, each edge stored once, and the lines go
// to vtkTopologyReconstruction as poly data and to GEOS as separate line strings. Both sides must
// rebuild the faces from shared end points alone. The polygon counts are printed side by side but
// do not affect the exit code.
int main()
{
  const int n = 300;
  // 300 faces in a row need 301 points, so the grid has 301 x 301 = 90,601 points.
  const int side = n + 1;
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(side * side);
  for (int j = 0; j < side; ++j)
  {
    for (int i = 0; i < side; ++i)
    {
      points->SetPoint(j * side + i, 300000.0 + 10.0 * i, 4000000.0 + 10.0 * j, 0.0);
    }
  }
  std::vector<std::pair<vtkIdType, vtkIdType>> edges;
  for (int j = 0; j < side; ++j)
  {
    for (int i = 0; i < side; ++i)
    {
      // The last column has no right neighbour and the last row none above, which leaves 2 x 301 x
      // 300 = 180,600 edges.
      if (i < n)
      {
        edges.emplace_back(j * side + i, j * side + i + 1);
      }
      if (j < n)
      {
        edges.emplace_back(j * side + i, (j + 1) * side + i);
      }
    }
  }
  vtkNew<vtkCellArray> lines;
  for (const auto& e : edges)
  {
    const vtkIdType ids[2] = { e.first, e.second };
    lines->InsertNextCell(2, ids);
  }
  vtkNew<vtkPolyData> input;
  input->SetPoints(points);
  input->SetLines(lines);

  vtkNew<vtkTopologyReconstruction> topology;
  topology->SetInputData(input);
  vtkIdType ourPolygons = 0;
  const double ours = bench::BestSeconds([&] {
    // Marks the filter as changed, since Update would otherwise skip the work after the first run.
    topology->Modified();
    topology->Update();
    ourPolygons = topology->GetOutput()->GetNumberOfPolys();
  });

  GEOSContextHandle_t geos = GEOS_init_r();
  std::vector<GEOSGeometry*> strings;
  for (const auto& e : edges)
  {
    double a[3];
    double b[3];
    // Coordinates come from the same point array, so lines that meet at a grid point have exactly
    // equal ends, which polygonizing needs.
    points->GetPoint(e.first, a);
    points->GetPoint(e.second, b);
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, 2, 2);
    GEOSCoordSeq_setXY_r(geos, sequence, 0, a[0], a[1]);
    GEOSCoordSeq_setXY_r(geos, sequence, 1, b[0], b[1]);
    strings.push_back(GEOSGeom_createLineString_r(geos, sequence));
  }
  int geosPolygons = 0;
  const double peer = bench::BestSeconds([&] {
    GEOSGeometry* result =
      GEOSPolygonize_r(geos, strings.data(), static_cast<unsigned>(strings.size()));
    // The result is a collection with one polygon per face, so 300 x 300 = 90,000 are expected.
    geosPolygons = GEOSGetNumGeometries_r(geos, result);
    GEOSGeom_destroy_r(geos, result);
  });
  for (GEOSGeometry* s : strings)
  {
    // Polygonizing leaves its input with the caller, so the strings are freed here, before their
    // context is finished.
    GEOSGeom_destroy_r(geos, s);
  }
  GEOS_finish_r(geos);

  bench::Report("filters_topology_300x300_faces", ours, { { "GEOSPolygonize_r", peer } },
    "polygons " + std::to_string(ourPolygons) + " / " + std::to_string(geosPolygons) +
      ", target ratio <= 1.0");
  return 0;
}
