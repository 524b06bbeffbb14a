// Timing a whole program as a child process: wall time and the child's peak
// resident memory (ru_maxrss), best of a few runs, output discarded. For
// benchmarks that compare the kartovex tool with another command-line peer.
// A run may be given environment settings (VTK_SMP_MAX_THREADS=1, say) and a
// time limit, after which the child is stopped and the run counts as timed
// out, with its time and peak so far.
#ifndef ChildRunTiming_h
#define ChildRunTiming_h

#include "BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
  bool TimedOut = false;
};

// The lowest time and the lowest peak of runs runs of argv; Ok when every run
// exited 0. environment holds NAME=VALUE settings for the child; with
// limitSeconds > 0 a run still going after that long is stopped (TimedOut).
inline ChildRun BestChildRun(const std::vector<std::string>& argv, int runs = 3,
  const std::vector<std::string>& environment = {}, unsigned limitSeconds = 0)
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
      for (const std::string& setting : environment)
      {
        putenv(const_cast<char*>(setting.c_str()));
      }
      if (limitSeconds > 0)
      {
        alarm(limitSeconds); // survives exec: SIGALRM ends the program
      }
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
    best.TimedOut = best.TimedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM);
  }
  return best;
}

// The report line of a tool run against a peer program's: time and peak
// memory of each with their ratios, the thread count and the tool's
// one-thread run (VTK_SMP_MAX_THREADS=1) with its ratios, then notes.
inline void ReportChildRuns(const std::string& name, const ChildRun& ours, int threads,
  const ChildRun& oursOneThread, const std::string& peerName, const ChildRun& peer,
  const std::string& notes = "")
{
  char text[512];
  std::snprintf(text, sizeof text,
    "peak ours %.1f MiB  %s %.1f MiB = %.2f; %d threads; 1 thread %.4fs ratio/%s %.3f, peak "
    "%.1f MiB = %.2f%s%s%s",
    ours.PeakMiB, peerName.c_str(), peer.PeakMiB, ours.PeakMiB / peer.PeakMiB, threads,
    oursOneThread.Seconds, peerName.c_str(), oursOneThread.Seconds / peer.Seconds,
    oursOneThread.PeakMiB, oursOneThread.PeakMiB / peer.PeakMiB, notes.empty() ? "" : "; ",
    notes.c_str(),
    ours.Ok && oursOneThread.Ok && (peer.Ok || peer.TimedOut) ? "" : "  FAILED RUN");
  Report(name, ours.Seconds, { { peerName, peer.Seconds } }, text);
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
