#include "kartovex_progress.h"

#include "kartovex_messages.h"

#include "vtkAlgorithm.h"
#include "vtkCommand.h"
#include "vtkExecutive.h"
#include "vtkMonitor.h"
#include "vtkObjectFactory.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <streambuf>

#include <unistd.h>

namespace kartovex::apps
{
// When a bar of the command was last redrawn.
struct RedrawClock
{
  bool Drawn = false;
  std::chrono::steady_clock::time_point Last;
};
}

namespace
{
// Observer priorities around the monitor's own observers (priority 0).
constexpr float Before = 1.0f;
constexpr float After = -1.0f;

// A stream buffer that drops what it is given.
class NullBuffer : public std::streambuf
{
protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
};

// Standard output, switched off while the monitor echoes a message (it
// still counts it) and switched back on right after.
struct Console
{
  NullBuffer Nowhere;
  std::streambuf* Saved = nullptr;
};

class MuteConsole : public vtkCommand
{
public:
  static MuteConsole* New() { return new MuteConsole; }
  std::shared_ptr<Console> Target;
  bool Mute = true;

  void Execute(vtkObject*, unsigned long, void*) override
  {
    if (this->Mute && !this->Target->Saved)
    {
      std::cout.flush();
      this->Target->Saved = std::cout.rdbuf(&this->Target->Nowhere);
    }
    else if (!this->Mute && this->Target->Saved)
    {
      std::cout.rdbuf(this->Target->Saved);
      this->Target->Saved = nullptr;
    }
  }
};

// The least time between two redraws of the bars of one command: a
// terminal gets at most about ten a second, whatever the number of progress
// events and of steps (a streamed conversion reads a piece after another).
constexpr std::chrono::milliseconds RedrawInterval(100);

// The tool's side of one watched algorithm: holds the messages of each run
// until the monitor's report is out, lets through at most one redraw of the
// bar per interval (and the last), and keeps a failed run from ending its
// bar with "done!" (the pipeline reports full progress whatever the result).
class StepObserver : public vtkCommand
{
public:
  static StepObserver* New() { return new StepObserver; }
  vtkAlgorithm* Algorithm = nullptr; // the observed object itself
  kartovex::apps::Messages* Sink = nullptr;
  bool Failed = false;
  bool Holding = false;
  bool Finished = false; // this run's full bar is drawn
  int Runs = 0;          // runs started (a streamed step runs once a piece)
  std::shared_ptr<kartovex::apps::RedrawClock> Clock;

  void Execute(vtkObject*, unsigned long event, void*) override
  {
    this->SetAbortFlag(0);
    switch (event)
    {
      case vtkCommand::StartEvent:
        this->Failed = false;
        this->Finished = false;
        ++this->Runs;
        if (!this->Holding)
        {
          this->Sink->Hold();
          this->Holding = true;
        }
        break;
      case vtkCommand::ErrorEvent:
        // From the executive: the algorithm's request failed.
        this->Failed = true;
        break;
      case vtkCommand::ProgressEvent:
        if (this->Algorithm->GetProgress() >= 1.0 &&
          (this->Failed || this->Algorithm->GetErrorCode() != 0))
        {
          std::cout << " failed";
          std::cout.flush();
          this->SetAbortFlag(1);
        }
        else
        {
          // The monitor's bar comes after: an aborted event is not drawn.
          // A bar is redrawn when the interval has passed; the full bar of
          // a step's first run always, once.
          const auto now = std::chrono::steady_clock::now();
          const bool full = this->Algorithm->GetProgress() >= 1.0;
          const bool due = !this->Clock->Drawn || now - this->Clock->Last >= RedrawInterval;
          if (full ? this->Finished || (this->Runs > 1 && !due) : !due)
          {
            this->SetAbortFlag(1);
          }
          else
          {
            this->Finished = full;
            this->Clock->Drawn = true;
            this->Clock->Last = now;
          }
        }
        break;
      case vtkCommand::EndEvent:
        if (this->Holding)
        {
          this->Holding = false;
          this->Sink->Release();
        }
        break;
      default:
        break;
    }
  }
};

// What the monitor watches in place of a writer: an algorithm without
// outputs that repeats the writer's events, so that the end of a write
// reports its time and messages but not the points and cells of the
// writer's empty output.
class WriteStandIn : public vtkAlgorithm
{
public:
  static WriteStandIn* New();
  vtkTypeMacro(WriteStandIn, vtkAlgorithm);

protected:
  WriteStandIn()
  {
    this->SetNumberOfInputPorts(0);
    this->SetNumberOfOutputPorts(0);
  }
};
vtkStandardNewMacro(WriteStandIn);

// Repeats the events of a writer on its stand-in.
class Relay : public vtkCommand
{
public:
  static Relay* New() { return new Relay; }
  vtkSmartPointer<WriteStandIn> StandIn;

  void Execute(vtkObject* caller, unsigned long event, void* callData) override
  {
    if (event == vtkCommand::ProgressEvent)
    {
      this->StandIn->UpdateProgress(static_cast<vtkAlgorithm*>(caller)->GetProgress());
    }
    else
    {
      this->StandIn->InvokeEvent(event, callData);
    }
  }
};
}

namespace kartovex::apps
{
Progress::Progress(bool quiet, Messages& messages)
  : Sink(messages)
  , Clock(std::make_shared<RedrawClock>())
{
  if (!quiet && isatty(STDOUT_FILENO))
  {
    this->Monitor = vtkSmartPointer<vtkMonitor>::New();
  }
}

Progress::~Progress() = default;

void Progress::Watch(vtkAlgorithm* algorithm, const std::string& label)
{
  this->Watch(algorithm, label, false);
}

void Progress::WatchWriter(vtkAlgorithm* writer, const std::string& label)
{
  this->Watch(writer, label, true);
}

void Progress::Watch(vtkAlgorithm* algorithm, const std::string& label, bool writer)
{
  if (!this->Monitor || !algorithm)
  {
    return;
  }
  if (writer)
  {
    vtkSmartPointer<Relay> relay = vtkSmartPointer<Relay>::Take(Relay::New());
    relay->StandIn = vtkSmartPointer<WriteStandIn>::New();
    for (unsigned long event : { vtkCommand::StartEvent, vtkCommand::ProgressEvent,
           vtkCommand::EndEvent, vtkCommand::ErrorEvent, vtkCommand::WarningEvent })
    {
      algorithm->AddObserver(event, relay);
    }
    this->Monitor->AddInstance(relay->StandIn, label.c_str());
  }
  else
  {
    this->Monitor->AddInstance(algorithm, label.c_str());
  }

  auto console = std::make_shared<Console>();
  vtkSmartPointer<MuteConsole> mute = vtkSmartPointer<MuteConsole>::Take(MuteConsole::New());
  mute->Target = console;
  vtkSmartPointer<MuteConsole> unmute = vtkSmartPointer<MuteConsole>::Take(MuteConsole::New());
  unmute->Target = console;
  unmute->Mute = false;
  for (unsigned long event : { vtkCommand::ErrorEvent, vtkCommand::WarningEvent })
  {
    algorithm->AddObserver(event, mute, Before);
    algorithm->AddObserver(event, unmute, After);
  }

  vtkSmartPointer<StepObserver> step = vtkSmartPointer<StepObserver>::Take(StepObserver::New());
  step->Algorithm = algorithm;
  step->Sink = &this->Sink;
  step->Clock = this->Clock;
  algorithm->AddObserver(vtkCommand::StartEvent, step, Before);
  algorithm->AddObserver(vtkCommand::ProgressEvent, step, Before);
  algorithm->AddObserver(vtkCommand::EndEvent, step, After);
  algorithm->GetExecutive()->AddObserver(vtkCommand::ErrorEvent, step);
}
}
