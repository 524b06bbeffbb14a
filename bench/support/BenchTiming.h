// Timing helpers shared by the benchmark programs: wall time of a callable
// (best of several runs), the process's peak memory, and the one-line report
// format that bench/run collects.
#ifndef BenchTiming_h
#define BenchTiming_h

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace bench
{
// Best wall time in seconds of `runs` calls of f.
template <class F>
double BestSeconds(F&& f, int runs = 3)
{
  double best = 1e300;
  for (int i = 0; i < runs; ++i)
  {
    auto start = std::chrono::steady_clock::now();
    f();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best;
}

// Peak resident memory of this process so far, in MiB.
inline double PeakMiB()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// One report line: name, our time, each peer's time, our time / peer's time.
// Extra notes (peak memory, targets) follow after "|".
inline void Report(const std::string& name, double ours,
  const std::vector<std::pair<std::string, double>>& peers, const std::string& notes = "")
{
  std::printf("%-34s ours %.4fs", name.c_str(), ours);
  for (const auto& peer : peers)
  {
    std::printf("  %s %.4fs", peer.first.c_str(), peer.second);
  }
  for (const auto& peer : peers)
  {
    std::printf("  ratio/%s %.3f", peer.first.c_str(), peer.second > 0 ? ours / peer.second : 0.0);
  }
  if (!notes.empty())
  {
    std::printf("  | %s", notes.c_str());
  }
  std::printf("\n");
  std::fflush(stdout);
}
}

#endif
