// `kartovex convert` of a 4,000,000-point Shapefile (5-column .dbf) in 16
// pieces against the same conversion in one piece: wall time and peak
// resident memory of each run (a child process of its own), and whether the
// .shp, .shx and .dbf come out the same.
#include "BenchTiming.h"
#include "ChildRunTiming.h"
#include "ShpBenchData.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string Bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}

int main()
{
  shpbench::Fixture big{ "points_4M", shpbench::WorkDir() + "/points4M.shp", SHPT_POINT };
  if (!shpbench::Exists(big.Path) || !shpbench::Exists(shpbench::WorkDir() + "/points4M.dbf"))
  {
    shpbench::Create(big, 4000000);
  }
  const std::string tool = bench::KartovexTool();
  const std::string out = shpbench::WorkDir() + "/streamed";
  const bench::ChildRun streamed =
    bench::BestChildRun({ tool, "convert", "-q", big.Path, out + "16.shp", "--pieces", "16" });
  const bench::ChildRun whole =
    bench::BestChildRun({ tool, "convert", "-q", big.Path, out + "1.shp", "--pieces", "1" });
  bool same = true;
  for (const char* ext : { ".shp", ".shx", ".dbf" })
  {
    same = same && Bytes(out + "16" + ext) == Bytes(out + "1" + ext);
  }
  char notes[256];
  std::snprintf(notes, sizeof notes,
    "peak 16 pieces %.1f MiB  1 piece %.1f MiB = %.2f (target <= 0.25); output %s%s",
    streamed.PeakMiB, whole.PeakMiB, streamed.PeakMiB / whole.PeakMiB,
    same ? "identical" : "DIFFERS", streamed.Ok && whole.Ok ? "" : "  FAILED RUN");
  bench::Report("shapefile_convert_16_pieces_4M", streamed.Seconds, { { "one_piece", whole.Seconds } },
    notes);
  return 0;
}
