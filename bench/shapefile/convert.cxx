// `kartovex convert` against `ogr2ogr` on the 1,000,000-point file and on a
// 100,000-polygon file (outer ring and hole), both with their 5-column .dbf:
// wall time and peak resident memory of each program, run as a child
// process of its own (the peak is the child's ru_maxrss).
#include "BenchTiming.h"
#include "ShpBenchData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct RunResult
{
  double Seconds = 0;
  double PeakMiB = 0;
  bool Ok = false;
};

// Runs argv with its output discarded; time and peak memory of the child.
RunResult Run(const std::vector<std::string>& argv)
{
  RunResult result;
  std::vector<char*> args;
  for (const std::string& a : argv)
  {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0)
  {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
  result.Seconds = elapsed.count();
  result.PeakMiB = usage.ru_maxrss / 1024.0;
  result.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// Best time and lowest peak of three runs.
RunResult Best(const std::vector<std::string>& argv)
{
  RunResult best;
  best.Seconds = best.PeakMiB = 1e300;
  for (int i = 0; i < 3; ++i)
  {
    const RunResult r = Run(argv);
    best.Ok = r.Ok;
    best.Seconds = std::min(best.Seconds, r.Seconds);
    best.PeakMiB = std::min(best.PeakMiB, r.PeakMiB);
  }
  return best;
}

// The tool beside this program: <build>/bench/.. /bin/kartovex.
std::string Kartovex()
{
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/')) + "/bin/kartovex";
}
}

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
  const std::string tool = Kartovex();
  const std::string out = shpbench::WorkDir() + "/converted";
  for (const shpbench::Fixture& f : fixtures)
  {
    const RunResult ours = Best({ tool, "convert", "-q", f.Path, out + "_ours.shp" });
    const RunResult ogr = Best({ "ogr2ogr", "-f", "ESRI Shapefile", "-overwrite",
      out + "_ogr.shp", f.Path });
    char notes[256];
    std::snprintf(notes, sizeof notes,
      "peak ours %.1f MiB  ogr2ogr %.1f MiB = %.2f (target <= 1.5)%s", ours.PeakMiB, ogr.PeakMiB,
      ogr.PeakMiB > 0 ? ours.PeakMiB / ogr.PeakMiB : 0.0,
      ours.Ok && ogr.Ok ? "" : "  FAILED RUN");
    bench::Report("shapefile_convert_" + f.Name, ours.Seconds, { { "ogr2ogr", ogr.Seconds } }, notes);
  }
  return 0;
}
