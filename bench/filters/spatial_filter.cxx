// vtkSpatialFilter (Intersects) of 1M random 4-point polylines against
// (a) 10k random 64-gons and (b) one 100k-vertex star polygon (radius
// jittered by 10%; 200k of the lines), against GEOS:
// an STRtree of prepared mask polygons queried with each line (a), and the
// prepared polygon tested with each line (b). Both sides start from the same
// poly data; the peer's time includes making its geometries from it.
// Targets: (a) at most 1.0x, (b) at most 2x.
#include "BenchTiming.h"
#include "spatial_bench_data.h"

#include "vtkCellArray.h"
#include "vtkSpatialFilter.h"

#include <geos_c.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// Random lines and mask polygons are generated in a square of this side length, and Compare runs
// vtkSpatialFilter and GeosSelect on the same poly data. GeosSelect converts both inputs to GEOS
// geometries, then tests the lines either directly against a single prepared polygon or through a
// tree whose hits go to Visit. Both sides give a count of selected lines, and the report shows
// whether they agree. GEOS objects live within one GeosSelect call and share its context.
const double World = 10000;

GEOSGeometry* MakeGeometry(GEOSContextHandle_t geos, vtkPolyData* data, vtkIdType npts,
  const vtkIdType* pts, bool polygon)
{
  GEOSCoordSequence* seq =
    GEOSCoordSeq_create_r(geos, static_cast<unsigned>(npts + (polygon ? 1 : 0)), 2);
  // The loop runs one step past the last vertex because GEOS needs a closed ring. For a 64-gon the
  // sequence holds 65 points, and k = 64 wraps round to pts[0]; a line string stops before that
  // step.
  for (vtkIdType k = 0; k <= npts; ++k)
  {
    if (k == npts && !polygon)
    {
      break;
    }
    double p[3];
    data->GetPoints()->GetPoint(pts[k % npts], p);
    GEOSCoordSeq_setXY_r(geos, seq, static_cast<unsigned>(k), p[0], p[1]);
  }
  if (!polygon)
  {
    // The new geometry takes over the coordinate sequence, so the sequence is never destroyed
    // separately.
    return GEOSGeom_createLineString_r(geos, seq);
  }
  return GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, seq), nullptr, 0);
}

std::vector<GEOSGeometry*> MakeGeometries(
  GEOSContextHandle_t geos, vtkPolyData* data, vtkCellArray* cells, bool polygon)
{
  std::vector<GEOSGeometry*> out;
  auto iter = vtk::TakeSmartPointer(cells->NewIterator());
  for (iter->GoToFirstCell(); !iter->IsDoneWithTraversal(); iter->GoToNextCell())
  {
    vtkIdType npts;
    const vtkIdType* pts;
    iter->GetCurrentCell(npts, pts);
    out.push_back(MakeGeometry(geos, data, npts, pts, polygon));
  }
  return out;
}

// Carries one line's query through the tree's untyped callback pointer; Found must start false for
// each line.
struct QueryState
{
  GEOSContextHandle_t Geos;
  const GEOSGeometry* Line;
  bool Found;
};

void Visit(void* item, void* userdata)
{
  auto* state = static_cast<QueryState*>(userdata);
  // The tree calls back for every polygon whose box meets the line's box and cannot be stopped
  // early, so once one polygon matches, the exact test is skipped for the rest.
  if (!state->Found)
  {
    state->Found =
      GEOSPreparedIntersects_r(state->Geos, static_cast<const GEOSPreparedGeometry*>(item), state->Line) == 1;
  }
}

vtkIdType GeosSelect(vtkPolyData* input, vtkPolyData* mask)
{
  GEOSContextHandle_t geos = GEOS_init_r();
  std::vector<GEOSGeometry*> lines = MakeGeometries(geos, input, input->GetLines(), false);
  std::vector<GEOSGeometry*> polygons = MakeGeometries(geos, mask, mask->GetPolys(), true);
  std::vector<const GEOSPreparedGeometry*> prepared;
  vtkIdType selected = 0;
  // With a single mask polygon a tree could not narrow the choice, so each line is tested against
  // it directly.
  if (polygons.size() == 1)
  {
    prepared.push_back(GEOSPrepare_r(geos, polygons[0]));
    for (GEOSGeometry* line : lines)
    {
      selected += GEOSPreparedIntersects_r(geos, prepared[0], line) == 1 ? 1 : 0;
    }
  }
  else
  {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos, 10);
    for (GEOSGeometry* polygon : polygons)
    {
      prepared.push_back(GEOSPrepare_r(geos, polygon));
      // The polygon only supplies the box; the item stored is its prepared form, which Visit casts
      // back. The tree does not own it, so it must live until the queries are done.
      GEOSSTRtree_insert_r(geos, tree, polygon, const_cast<GEOSPreparedGeometry*>(prepared.back()));
    }
    for (GEOSGeometry* line : lines)
    {
      QueryState state{ geos, line, false };
      GEOSSTRtree_query_r(geos, tree, line, &Visit, &state);
      selected += state.Found ? 1 : 0;
    }
    GEOSSTRtree_destroy_r(geos, tree);
  }
  // Prepared geometries refer to the polygons they were made from, so they go first, then the
  // geometries, and the context last.
  for (const GEOSPreparedGeometry* p : prepared)
  {
    GEOSPreparedGeom_destroy_r(geos, p);
  }
  for (GEOSGeometry* g : lines)
  {
    GEOSGeom_destroy_r(geos, g);
  }
  for (GEOSGeometry* g : polygons)
  {
    GEOSGeom_destroy_r(geos, g);
  }
  GEOS_finish_r(geos);
  return selected;
}

void Compare(const std::string& name, vtkPolyData* input, vtkPolyData* mask, double target)
{
  const bool oursOnly = std::getenv("SPATIAL_BENCH_OURS_ONLY") != nullptr;
  vtkIdType ourCount = 0;
  auto ours = [&] {
    vtkNew<vtkSpatialFilter> filter;
    filter->SetInputData(input);
    filter->SetMask(mask);
    filter->SetFilterTypeToIntersects();
    filter->Update();
    ourCount = filter->GetOutput()->GetNumberOfCells();
  };
  double oneThread = 0;
  spatial_bench::OneThread([&] { oneThread = bench::BestSeconds(ours, 1); });
  const double allCores = bench::BestSeconds(ours, 2);
  vtkIdType peerCount = 0;
  // Without the GEOS run the peer time is set to 1, so the printed ratio is simply our time in
  // seconds, and the peer count stays 0.
  const double peer =
    oursOnly ? 1.0 : bench::BestSeconds([&] { peerCount = GeosSelect(input, mask); }, 1);
  bench::Report(name, oneThread, { { "geos", peer } },
    "1 thread; all cores " + std::to_string(allCores) + "s (ratio " +
      std::to_string(allCores / peer) + "); target <= " + std::to_string(target).substr(0, 3) +
      "; selected " + std::to_string(ourCount) +
      (ourCount == peerCount ? " (same as geos)" : " (GEOS " + std::to_string(peerCount) + ")"));
}
}

int main()
{
  std::uniform_real_distribution<double> where(0, World);
  std::uniform_real_distribution<double> step(-10, 10);
  auto randomLine = [&](std::mt19937& rng, std::vector<double>& xy) {
    xy[0] = where(rng);
    xy[1] = where(rng);
    for (int k = 1; k < 4; ++k)
    {
      // Index 2k - 2 is the previous vertex's x, so the line is a walk with steps of at most 10
      // along each axis.
      xy[2 * k] = xy[2 * k - 2] + step(rng);
      xy[2 * k + 1] = xy[2 * k - 1] + step(rng);
    }
  };
  auto lines = spatial_bench::MakeCells(1000000, 4, false, 1, randomLine);
  std::uniform_real_distribution<double> radius(10, 40);
  auto gons = spatial_bench::MakeCells(10000, 64, true, 2, [&](std::mt19937& rng, std::vector<double>& xy) {
    spatial_bench::Star(rng, where(rng), where(rng), radius(rng), xy);
  });
  if (!std::getenv("SPATIAL_BENCH_ONLY_BIG"))
  {
    Compare("filters_spatial_filter_10k_64gons", lines, gons, 1.0);
  }
  auto big = spatial_bench::MakeCells(1, 100000, true, 3, [&](std::mt19937& rng, std::vector<double>& xy) {
    // Centre and radius are both 5000 and the jitter starts at 0.9, so vertices lie 4500 to 5000
    // from the centre and the polygon fills most of the square.
    spatial_bench::Star(rng, World / 2, World / 2, World / 2, xy, 0.9);
  });
  auto someLines = spatial_bench::MakeCells(200000, 4, false, 1, randomLine);
  Compare("filters_spatial_filter_100k_polygon", someLines, big, 2.0);
  return 0;
}
