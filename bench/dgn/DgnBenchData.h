// Data of the DGN benchmarks: many line strings of a fixed vertex count,
// inside seed_3d's working units, as poly data; where the files go.
#ifndef DgnBenchData_h
#define DgnBenchData_h

#include "vtkCellArray.h"
#include "vtkDoubleArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace dgnbench
{
inline std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  std::string path = dir && *dir ? dir : "/tmp";
  mkdir(path.c_str(), 0755);
  path += "/dgn";
  mkdir(path.c_str(), 0755);
  return path;
}

inline std::string Seed3D()
{
  return "/usr/share/gdal/seed_3d.dgn";
}

// lines line strings of vertices points each, wandering over 1000 km.
inline vtkSmartPointer<vtkPolyData> LineStrings(vtkIdType lines, vtkIdType vertices)
{
  vtkNew<vtkDoubleArray> coords;
  coords->SetNumberOfComponents(3);
  coords->SetNumberOfTuples(lines * vertices);
  unsigned state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) & 0xffff) / 65536.0;
  };
  vtkIdType id = 0;
  for (vtkIdType l = 0; l < lines; ++l)
  {
    double x = 1000000.0 * next();
    double y = 1000000.0 * next();
    for (vtkIdType v = 0; v < vertices; ++v, ++id)
    {
      x += 50.0 * (next() - 0.5);
      y += 50.0 * (next() - 0.5);
      coords->SetTuple3(id, x, y, 100.0 * next());
    }
  }
  vtkNew<vtkPoints> points;
  points->SetData(coords);
  vtkNew<vtkCellArray> cells;
  cells->AllocateExact(lines, lines * vertices);
  for (vtkIdType l = 0, p = 0; l < lines; ++l)
  {
    cells->InsertNextCell(vertices);
    for (vtkIdType v = 0; v < vertices; ++v)
    {
      cells->InsertCellPoint(p++);
    }
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetLines(cells);
  return data;
}
}

#endif
