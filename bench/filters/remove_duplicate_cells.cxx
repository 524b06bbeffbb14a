// vtkRemoveDuplicateCells on 1M 4-point lines of which 10% repeat an earlier
// line, against a plain std::unordered_map keyed by each cell's coordinate
// sequence (read from the same poly data) finding the same duplicates.
// Target: at most 2x.
#include "BenchTiming.h"
#include "spatial_bench_data.h"

#include "vtkCellArray.h"
#include "vtkRemoveDuplicateCells.h"

#include <boost/functional/hash.hpp>

#include <string>
#include <unordered_map>

// Random lines, some repeating the one before, are built once and then given to
// vtkRemoveDuplicateCells and to a hash map that counts distinct coordinate sequences. The filter
// is timed on one thread and on all cores, the map once; the one-thread time is the main figure
// reported. The exit code is 0 only when both keep the same number of lines.
int main()
{
  const vtkIdType n = 1000000;
  std::uniform_real_distribution<double> where(0, 10000);
  std::uniform_int_distribution<int> chance(0, 9);
  std::vector<double> previous;
  auto lines = spatial_bench::MakeCells(n, 4, false, 1, [&](std::mt19937& rng, std::vector<double>& xy) {
    // The first line has nothing to repeat. A repeat leaves previous unchanged, so several in a
    // row all equal the same earlier line.
    if (!previous.empty() && chance(rng) == 0)
    {
      xy = previous; // a repeat of the line before (with points of its own)
      return;
    }
    for (double& v : xy)
    {
      v = where(rng);
    }
    previous = xy;
  });

  vtkIdType ourCount = 0;
  auto ours = [&] {
    vtkNew<vtkRemoveDuplicateCells> remove;
    remove->SetInputData(lines);
    remove->Update();
    ourCount = remove->GetOutput()->GetNumberOfCells();
  };
  vtkIdType peerCount = 0;
  auto peer = [&] {
    struct Hash
    {
      std::size_t operator()(const std::vector<double>& v) const
      {
        return boost::hash_range(v.begin(), v.end());
      }
    };
    // Repeats have point ids of their own, so the key holds coordinates: 12 doubles for a 4-point
    // line. The map compares whole keys, so equal hashes alone never merge two lines.
    std::unordered_map<std::vector<double>, vtkIdType, Hash> first;
    first.reserve(static_cast<std::size_t>(n));
    auto iter = vtk::TakeSmartPointer(lines->GetLines()->NewIterator());
    vtkIdType cell = 0;
    // The lambda may run more than once per timing, so the count starts again from zero.
    peerCount = 0;
    std::vector<double> key;
    for (iter->GoToFirstCell(); !iter->IsDoneWithTraversal(); iter->GoToNextCell(), ++cell)
    {
      vtkIdType npts;
      const vtkIdType* pts;
      iter->GetCurrentCell(npts, pts);
      key.clear();
      for (vtkIdType k = 0; k < npts; ++k)
      {
        double p[3];
        lines->GetPoints()->GetPoint(pts[k], p);
        key.insert(key.end(), p, p + 3);
      }
      // emplace reports true only when the key was not there yet, so the first of several equal
      // lines is counted and later ones are not.
      peerCount += first.emplace(key, cell).second ? 1 : 0;
    }
  };
  double oneThread = 0;
  spatial_bench::OneThread([&] { oneThread = bench::BestSeconds(ours, 2); });
  const double allCores = bench::BestSeconds(ours, 2);
  const double peerTime = bench::BestSeconds(peer, 2);
  bench::Report("filters_remove_duplicate_cells_1M", oneThread, { { "unordered_map", peerTime } },
    "1 thread, output included; all cores " + std::to_string(allCores) + "s (ratio " +
      std::to_string(allCores / peerTime) + "); target <= 2; kept " + std::to_string(ourCount) +
      (ourCount == peerCount ? " (same)" : " (peer " + std::to_string(peerCount) + ")"));
  return ourCount == peerCount ? 0 : 1;
}
