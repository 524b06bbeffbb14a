// `kartovex convert` against `ogr2ogr` on the 1,000,000-point file and on a
// 100,000-polygon file (outer ring and hole), both with their 5-column .dbf:
// wall time and peak resident memory of each program, run as a child
// process of its own (the peak is the child's ru_maxrss).
#include "BenchTiming.h"
#include "ChildRunTiming.h"
#include "ShpBenchData.h"

#include <cstdio>
#include <string>
#include <vector>

int main()
{
  const std::vector<shpbench::Fixture> standard = shpbench::Fixtures();
  shpbench::Fixture polygons{ "polygons_100k", shpbench::WorkDir() + "/polygons100k.shp",
    SHPT_POLYGON };
  if (!shpbench::Exists(polygons.Path) ||
    !shpbench::Exists(polygons.Path.substr(0, polygons.Path.size() - 4) + ".dbf"))
  {
    shpbench::Create(polygons, 100000);
  }
  const std::vector<shpbench::Fixture> fixtures = { standard[0], polygons };
  const std::string tool = bench::KartovexTool();
  const std::string out = shpbench::WorkDir() + "/converted";
  for (const shpbench::Fixture& f : fixtures)
  {
    const bench::ChildRun ours =
      bench::BestChildRun({ tool, "convert", "-q", f.Path, out + "_ours.shp" });
    const bench::ChildRun ogr = bench::BestChildRun(
      { "ogr2ogr", "-f", "ESRI Shapefile", "-overwrite", out + "_ogr.shp", f.Path });
    char notes[256];
    std::snprintf(notes, sizeof notes,
      "peak ours %.1f MiB  ogr2ogr %.1f MiB = %.2f (target <= 1.5)%s", ours.PeakMiB, ogr.PeakMiB,
      ogr.PeakMiB > 0 ? ours.PeakMiB / ogr.PeakMiB : 0.0,
      ours.Ok && ogr.Ok ? "" : "  FAILED RUN");
    bench::Report("shapefile_convert_" + f.Name, ours.Seconds, { { "ogr2ogr", ogr.Seconds } }, notes);
  }
  return 0;
}
