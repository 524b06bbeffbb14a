// Timing a whole program as a child process: wall time and the child's peak
// resident memory (ru_maxrss), best of a few runs, output discarded. For
// benchmarks that compare the kartovex tool with another command-line peer.
#ifndef ChildRunTiming_h
#define ChildRunTiming_h

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench
{
struct ChildRun
{
  double Seconds = 1e300;
  double PeakMiB = 1e300;
  bool Ok = true;
};

// The lowest time and the lowest peak of runs runs of argv; Ok when every run
// exited 0.
inline ChildRun BestChildRun(const std::vector<std::string>& argv, int runs = 3)
{
  ChildRun best;
  std::vector<char*> args;
  for (const std::string& a : argv)
  {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  for (int i = 0; i < runs; ++i)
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

// The kartovex tool of the build this benchmark belongs to:
// <build>/bench/<program> -> <build>/bin/kartovex.
inline std::string KartovexTool()
{
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/')) + "/bin/kartovex";
}
}

#endif
