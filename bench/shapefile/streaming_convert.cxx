// `kartovex convert` of a 4,000,000-point Shapefile (5-column .dbf) in 16
// pieces against the same conversion in one piece: wall time and peak
// resident memory of each run (a child process of its own), and whether the
// .shp, .shx and .dbf come out the same.
#include "BenchTiming.h"
#include "ShpBenchData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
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
  double Seconds = 1e300;
  double PeakMiB = 1e300;
  bool Ok = true;
};

// Best time and lowest peak of three runs of argv, output discarded.
RunResult Best(const std::vector<std::string>& argv)
{
  RunResult best;
  std::vector<char*> args;
  for (const std::string& a : argv)
  {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  for (int i = 0; i < 3; ++i)
  {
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
    best.Seconds = std::min(best.Seconds, elapsed.count());
    best.PeakMiB = std::min(best.PeakMiB, usage.ru_maxrss / 1024.0);
    best.Ok = best.Ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return best;
}

std::string Kartovex()
{
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/')) + "/bin/kartovex";
}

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
  const std::string tool = Kartovex();
  const std::string out = shpbench::WorkDir() + "/streamed";
  const RunResult streamed =
    Best({ tool, "convert", "-q", big.Path, out + "16.shp", "--pieces", "16" });
  const RunResult whole = Best({ tool, "convert", "-q", big.Path, out + "1.shp", "--pieces", "1" });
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
