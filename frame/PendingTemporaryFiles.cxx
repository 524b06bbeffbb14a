#include "PendingTemporaryFiles.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace kartovex
{
namespace
{
constexpr int Places = 64;
constexpr std::size_t PathBytes = 4096;

// A place is free (0), being filled or emptied (1), or holds a path (2).
struct Place
{
  std::atomic<int> State{ 0 };
  char Path[PathBytes];
};
Place ThePlaces[Places];

void RemoveAndEnd(int signalNumber)
{
  RemoveTemporaryFiles();
  // End as the signal would have ended the program without this handler.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}
}

int NoteTemporaryFile(const char* path)
{
  const std::size_t length = path ? std::strlen(path) : PathBytes;
  if (length >= PathBytes)
  {
    return -1;
  }
  for (int i = 0; i < Places; ++i)
  {
    int expected = 0;
    if (ThePlaces[i].State.compare_exchange_strong(expected, 1))
    {
      std::memcpy(ThePlaces[i].Path, path, length + 1);
      ThePlaces[i].State.store(2);
      return i;
    }
  }
  return -1;
}

void ForgetTemporaryFile(int handle)
{
  if (handle >= 0 && handle < Places)
  {
    ThePlaces[handle].State.store(0);
  }
}

void RemoveTemporaryFiles()
{
  for (Place& place : ThePlaces)
  {
    int expected = 2;
    if (place.State.compare_exchange_strong(expected, 1))
    {
      ::unlink(place.Path);
      place.State.store(0);
    }
  }
}

void RemoveTemporaryFilesOnSignals()
{
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
}
