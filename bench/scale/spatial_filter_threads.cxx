// Threaded spatial filter: 1,000,000 random 4-point polylines against
// 10,000 64-vertex star polygons (intersects), vtkSpatialFilter on all of
// vtkSMPTools' threads (VTK_SMP_MAX_THREADS limits them) against the same on
// one thread; both must keep the same cells.
#include "BenchTiming.h"

#include "../filters/spatial_bench_data.h"

#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkSpatialFilter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Filters random polylines against star polygons, first with one SMP thread and then with all of
// them, and reports both times. main builds the two inputs once and every run shares them. The
// last output of each setting is kept, so that SamePoints can compare them after the timing. World
// is the side of the square in which lines start and stars are centred.
const double World = 10000.0;

// The smart pointer it returns keeps the output alive after the filter is destroyed.
vtkSmartPointer<vtkPolyData> Filter(vtkPolyData* input, vtkPolyData* mask)
{
  vtkNew<vtkSpatialFilter> filter;
  filter->SetInputData(input);
  filter->SetMask(mask);
  filter->SetFilterTypeToIntersects();
  filter->Update();
  return filter->GetOutput();
}

// Compares coordinates byte for byte, so the points must also come in the same order. The counts
// are checked first, which keeps memcmp within both buffers; two empty outputs count as equal
// without touching their points.
bool SamePoints(vtkPolyData* a, vtkPolyData* b)
{
  if (a->GetNumberOfPoints() != b->GetNumberOfPoints() || a->GetNumberOfCells() != b->GetNumberOfCells())
  {
    return false;
  }
  return a->GetNumberOfPoints() == 0 ||
    std::memcmp(a->GetPoints()->GetVoidPointer(0), b->GetPoints()->GetVoidPointer(0),
      static_cast<size_t>(a->GetNumberOfPoints()) * 3 * a->GetPoints()->GetData()->GetDataTypeSize()) == 0;
}
}

int main()
{
  // Has to be read before Initialize(1) below, which would lower the estimate.
  const int cores = vtkSMPTools::GetEstimatedNumberOfThreads();
  std::uniform_real_distribution<double> where(0, World);
  std::uniform_real_distribution<double> step(-10, 10);
  auto lines = spatial_bench::MakeCells(1000000, 4, false, 1, [&](std::mt19937& rng, std::vector<double>& xy) {
    xy[0] = where(rng);
    xy[1] = where(rng);
    for (int k = 1; k < 4; ++k)
    {
      // Coordinates are stored as x, y pairs: for k = 1, xy[2] is xy[0] plus a step of at most 10
      // either way.
      xy[2 * k] = xy[2 * k - 2] + step(rng);
      xy[2 * k + 1] = xy[2 * k - 1] + step(rng);
    }
  });
  std::uniform_real_distribution<double> radius(10, 40);
  auto gons = spatial_bench::MakeCells(10000, 64, true, 2, [&](std::mt19937& rng, std::vector<double>& xy) {
    spatial_bench::Star(rng, where(rng), where(rng), radius(rng), xy);
  });

  vtkSmartPointer<vtkPolyData> one, all;
  vtkSMPTools::Initialize(1);
  const double oneThread = bench::BestSeconds([&] { one = Filter(lines, gons); }, 2);
  vtkSMPTools::Initialize(cores);
  const double allThreads = bench::BestSeconds([&] { all = Filter(lines, gons); }, 3);

  char notes[256];
  std::snprintf(notes, sizeof notes,
    "1e6 polylines x 1e4 polygons, %d threads; target ratio <= 0.35 on 4+ threads; kept %lld, %s",
    cores, static_cast<long long>(all->GetNumberOfCells()),
    SamePoints(one, all) ? "same output as one thread" : "OUTPUT DIFFERS FROM ONE THREAD");
  bench::Report("scale_spatial_filter_1M_all_threads", allThreads, { { "one_thread", oneThread } }, notes);
  return 0;
}
