// For benchmarks whose side runs on vtkSMPTools' threads: the thread count,
// a run held to one thread, and the note a threaded line carries (its
// one-thread time and that time's ratio to each peer), so that a line on
// many cores is read beside the one-core comparison.
#ifndef ThreadedTiming_h
#define ThreadedTiming_h

#include "vtkSMPTools.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench
{
// The threads vtkSMPTools runs on (VTK_SMP_MAX_THREADS or all cores).
inline int Threads()
{
  return vtkSMPTools::GetEstimatedNumberOfThreads();
}

// Calls f with vtkSMPTools held to one thread.
template <class F>
void OneThread(F&& f)
{
  vtkSMPTools::LocalScope(vtkSMPTools::Config{ 1 }, f);
}

// "N threads; 1 thread Ts ratio/peer R ...": oneThread / each peer's time.
inline std::string OneThreadNote(
  int threads, double oneThread, const std::vector<std::pair<std::string, double>>& peers)
{
  char text[96];
  std::snprintf(text, sizeof text, "%d threads; 1 thread %.4fs", threads, oneThread);
  std::string note = text;
  for (const auto& peer : peers)
  {
    std::snprintf(text, sizeof text, " ratio/%s %.3f", peer.first.c_str(),
      peer.second > 0 ? oneThread / peer.second : 0.0);
    note += text;
  }
  return note;
}
}

#endif
