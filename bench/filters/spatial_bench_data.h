// Random poly data for the spatial benchmarks: boxes, polylines and star
// polygons, built straight into VTK cell arrays.
#ifndef spatial_bench_data_h
#define spatial_bench_data_h

#include "ThreadedTiming.h"

#include "vtkCellArray.h"
#include "vtkCellArrayIterator.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace spatial_bench
{
// n cells of k points each: make(i, rng, xy) fills the 2k coordinates of cell i.
inline vtkSmartPointer<vtkPolyData> MakeCells(vtkIdType n, int k, bool polygons, unsigned seed,
  const std::function<void(std::mt19937&, std::vector<double>&)>& make)
{
  std::mt19937 rng(seed);
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(n * k);
  vtkNew<vtkCellArray> cells;
  cells->AllocateExact(n, n * k);
  std::vector<double> xy(2 * k);
  vtkIdType next = 0;
  std::vector<vtkIdType> ids(k);
  for (vtkIdType i = 0; i < n; ++i)
  {
    make(rng, xy);
    for (int j = 0; j < k; ++j)
    {
      points->SetPoint(next, xy[2 * j], xy[2 * j + 1], 0.0);
      ids[j] = next++;
    }
    cells->InsertNextCell(k, ids.data());
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  if (polygons)
  {
    data->SetPolys(cells);
  }
  else
  {
    data->SetLines(cells);
  }
  return data;
}

// A star polygon: vertices in angle order at radius * [least, 1].
inline void Star(std::mt19937& rng, double cx, double cy, double radius, std::vector<double>& xy,
  double least = 0.4)
{
  std::uniform_real_distribution<double> jitter(least, 1.0);
  const std::size_t k = xy.size() / 2;
  for (std::size_t j = 0; j < k; ++j)
  {
    const double angle = 2 * 3.141592653589793 * static_cast<double>(j) / static_cast<double>(k);
    const double r = radius * jitter(rng);
    xy[2 * j] = cx + r * std::cos(angle);
    xy[2 * j + 1] = cy + r * std::sin(angle);
  }
}

// Runs f with vtkSMPTools limited to one thread.
using bench::OneThread;
}

#endif
