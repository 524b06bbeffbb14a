// `kartovex convert` in 16 pieces against the same conversion in one piece:
// wall time and peak resident memory of each run (a child process of its
// own), and whether the .shp, .shx and .dbf come out the same. Two files of
// 4,000,000 points with a 5-column .dbf: points, and measured polylines
// whose M range every later piece widens.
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
  struct Input
  {
    shpbench::Fixture File;
    int Records;
    const char* Target;
  };
  // The measured lines' table is a tenth of the points': there the tool's
  // own footprint weighs more, and the line shows that they stream.
  const std::vector<Input> inputs = {
    { { "4M", shpbench::WorkDir() + "/points4M.shp", SHPT_POINT }, 4000000, " (target <= 0.25)" },
    { { "4M_measured_lines", shpbench::WorkDir() + "/lines4M_m.shp", SHPT_ARCM }, 400000, "" },
  };
  const std::string tool = bench::KartovexTool();
  for (const Input& input : inputs)
  {
    const std::string& path = input.File.Path;
    if (!shpbench::Exists(path) ||
      !shpbench::Exists(path.substr(0, path.size() - 4) + ".dbf"))
    {
      shpbench::Create(input.File, input.Records);
    }
    const std::string out = shpbench::WorkDir() + "/streamed";
    const bench::ChildRun streamed =
      bench::BestChildRun({ tool, "convert", "-q", path, out + "16.shp", "--pieces", "16" });
    const bench::ChildRun whole =
      bench::BestChildRun({ tool, "convert", "-q", path, out + "1.shp", "--pieces", "1" });
    bool same = true;
    for (const char* ext : { ".shp", ".shx", ".dbf" })
    {
      same = same && Bytes(out + "16" + ext) == Bytes(out + "1" + ext);
    }
    char notes[256];
    std::snprintf(notes, sizeof notes,
      "peak 16 pieces %.1f MiB  1 piece %.1f MiB = %.2f%s; output %s%s",
      streamed.PeakMiB, whole.PeakMiB, streamed.PeakMiB / whole.PeakMiB, input.Target,
      same ? "identical" : "DIFFERS", streamed.Ok && whole.Ok ? "" : "  FAILED RUN");
    bench::Report("shapefile_convert_16_pieces_" + input.File.Name, streamed.Seconds,
      { { "one_piece", whole.Seconds } }, notes);
  }
  return 0;
}
