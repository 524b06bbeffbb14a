#include "PendingTemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kartovex::frame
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

// Temporary files being created and noted, and whether a stopping signal is
// being handled: a handler on one thread waits for a creation on another to
// be noted before it removes the noted files.
std::atomic<int> Creating{ 0 };
std::atomic<bool> Ending{ false };

void RemoveAndEnd(int signalNumber)
{
  Ending.store(true);
  // Bounded: the creation may be on this very thread, interrupted.
  for (int wait = 0; wait < 200 && Creating.load() > 0; ++wait)
  {
    const struct timespec pause = { 0, 5000000 };
    nanosleep(&pause, nullptr);
  }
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

int CreateNotedTemporaryFile(const char* path, int* handle)
{
  *handle = -1;
  Creating.fetch_add(1);
  if (Ending.load())
  {
    // The process is being ended by a signal handled on another thread:
    // make nothing it would not remove.
    Creating.fetch_sub(1);
    for (;;)
    {
      pause();
    }
  }
  // Noted before it exists, so that a handler finding the note removes it.
  *handle = NoteTemporaryFile(path);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  const int error = errno;
  if (fd < 0)
  {
    ForgetTemporaryFile(*handle);
    *handle = -1;
  }
  Creating.fetch_sub(1);
  errno = error;
  return fd;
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
