// `kartovex convert` against `ogr2ogr` on the 1,000,000-point file and on a
// 100,000-polygon file (outer ring and hole), both with their 5-column .dbf:
// wall time and peak resident memory of each program, run as a child
// process of its own (the peak is the child's ru_maxrss). The tool reads on
// vtkSMPTools' threads: the line also gives its run on one thread.
#include "BenchTiming.h"
#include "ChildRunTiming.h"
#include "ShpBenchData.h"
#include "ThreadedTiming.h"

#include <cstdio>
#include <string>
#include <vector>

int main()
{
  const std::vector<shpbench::Fixture> standard = shpbench::Fixtures();
  const std::vector<shpbench::Fixture> fixtures = { standard[0], shpbench::Polygons100k() };
  const int threads = bench::Threads();
  const std::string tool = bench::KartovexTool();
  const std::string out = shpbench::WorkDir() + "/converted";
  for (const shpbench::Fixture& f : fixtures)
  {
    const std::vector<std::string> convert = { tool, "convert", "-q", f.Path, out + "_ours.shp" };
    const bench::ChildRun ours = bench::BestChildRun(convert);
    const bench::ChildRun oneThread = bench::BestChildRun(convert, 2, { "VTK_SMP_MAX_THREADS=1" });
    const bench::ChildRun ogr = bench::BestChildRun(
      { "ogr2ogr", "-f", "ESRI Shapefile", "-overwrite", out + "_ogr.shp", f.Path });
    bench::ReportChildRuns("shapefile_convert_" + f.Name, ours, threads, oneThread, "ogr2ogr", ogr,
      "target peak <= 1.5");
  }
  return 0;
}
