// vtkSpatialIndex: BuildIndex over 1M cells (random small boxes) plus 1M box
// queries, against boost::geometry's R-tree (quadratic<16>, bulk-loaded from
// the same cells' boxes) answering the same queries. Target: at most 1.5x.
#include "BenchTiming.h"
#include "spatial_bench_data.h"

#include "vtkIdList.h"
#include "vtkSpatialIndex.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstdio>
#include <string>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;

// One set of a million boxes and one list of query boxes are made up front, then each side builds
// its index and answers all queries inside its timed lambda. vtkSpatialIndex is timed on one
// thread and on all cores, the boost tree once. Both sides add up the ids found over all queries,
// and differing totals make the program return 1.
int main()
{
  const vtkIdType n = 1000000;
  std::uniform_real_distribution<double> where(0, 10000);
  std::uniform_real_distribution<double> size(0, 10);
  // Each cell is a two-point line along a box's diagonal, so the cell's bounds are the box; sizes
  // are never negative, so the second point is the upper corner.
  auto data = spatial_bench::MakeCells(n, 2, false, 1, [&](std::mt19937& rng, std::vector<double>& xy) {
    xy[0] = where(rng);
    xy[1] = where(rng);
    xy[2] = xy[0] + size(rng);
    xy[3] = xy[1] + size(rng);
  });
  std::vector<BBox> queries;
  std::mt19937 rng(2);
  for (int q = 0; q < 1000000; ++q)
  {
    const double x = where(rng);
    const double y = where(rng);
    queries.emplace_back(BPoint(x, y), BPoint(x + size(rng), y + size(rng)));
  }

  std::size_t ourHits = 0;
  auto ours = [&] {
    vtkNew<vtkSpatialIndex> index;
    index->SetDataSet(data);
    index->BuildIndex();
    vtkNew<vtkIdList> found;
    // Each run counts from zero, so the total is that of one pass, however often the lambda is
    // timed.
    ourHits = 0;
    for (const BBox& q : queries)
    {
      // Bounds are ordered xmin, xmax, ymin, ymax, while the box stores its two corners, so the
      // values are interleaved.
      const double bounds[4] = { q.min_corner().get<0>(), q.max_corner().get<0>(),
        q.min_corner().get<1>(), q.max_corner().get<1>() };
      index->Find(bounds, found);
      // Sides average 5, so two boxes overlap on one axis with a chance near 10 in 10,000. Over
      // both axes and a million cells that is about one hit per query, or a million in all.
      ourHits += static_cast<std::size_t>(found->GetNumberOfIds());
    }
  };
  std::size_t peerHits = 0;
  auto boost = [&] {
    // The same cells' boxes, read from the poly data.
    std::vector<std::pair<BBox, vtkIdType>> entries;
    entries.reserve(static_cast<std::size_t>(n));
    vtkPoints* points = data->GetPoints();
    for (vtkIdType i = 0; i < n; ++i)
    {
      double a[3];
      double b[3];
      // MakeCells numbers points in cell order, so cell 7 owns points 14 and 15. This holds only
      // while every cell has exactly 2 points.
      points->GetPoint(2 * i, a);
      points->GetPoint(2 * i + 1, b);
      entries.emplace_back(BBox(BPoint(std::min(a[0], b[0]), std::min(a[1], b[1])),
                             BPoint(std::max(a[0], b[0]), std::max(a[1], b[1]))),
        i);
    }
    bgi::rtree<std::pair<BBox, vtkIdType>, bgi::quadratic<16>> tree(entries.begin(), entries.end());
    std::vector<std::pair<BBox, vtkIdType>> hits;
    peerHits = 0;
    for (const BBox& q : queries)
    {
      // The inserter appends, so without clearing, earlier queries' hits would be counted again.
      hits.clear();
      tree.query(bgi::intersects(q), std::back_inserter(hits));
      peerHits += hits.size();
    }
  };
  double oneThread = 0;
  spatial_bench::OneThread([&] { oneThread = bench::BestSeconds(ours, 2); });
  const double allCores = bench::BestSeconds(ours, 2);
  const double peer = bench::BestSeconds(boost, 2);
  // Only the totals are compared, not which cells each query found.
  const std::string check = ourHits == peerHits ? "same hits" : "HITS DIFFER";
  bench::Report("filters_spatial_index_1M", oneThread, { { "boost", peer } },
    "1 thread; all cores " + std::to_string(allCores) + "s (ratio " +
      std::to_string(allCores / peer) + "); target <= 1.5; " + check + " (" +
      std::to_string(ourHits) + ")");
  return ourHits == peerHits ? 0 : 1;
}
