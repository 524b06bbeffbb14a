#include "kartovex_progress.h"

#include "kartovex_messages.h"

#include "vtkAlgorithm.h"
#include "vtkCommand.h"
#include "vtkExecutive.h"
#include "vtkMonitor.h"

#include <iostream>
#include <memory>
#include <streambuf>

#include <unistd.h>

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

// The tool's side of one watched algorithm: holds the messages of each run
// until the monitor's report is out, and keeps a failed run from ending its
// bar with "done!" (the pipeline reports full progress whatever the result).
class StepObserver : public vtkCommand
{
public:
  static StepObserver* New() { return new StepObserver; }
  vtkAlgorithm* Algorithm = nullptr; // the observed object itself
  kartovex::Messages* Sink = nullptr;
  bool Failed = false;
  bool Holding = false;

  void Execute(vtkObject*, unsigned long event, void*) override
  {
    this->SetAbortFlag(0);
    switch (event)
    {
      case vtkCommand::StartEvent:
        this->Failed = false;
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
}

namespace kartovex
{
Progress::Progress(bool quiet, Messages& messages)
  : Sink(messages)
{
  if (!quiet && isatty(STDOUT_FILENO))
  {
    this->Monitor = vtkSmartPointer<vtkMonitor>::New();
  }
}

Progress::~Progress() = default;

void Progress::Watch(vtkAlgorithm* algorithm, const std::string& label)
{
  if (!this->Monitor || !algorithm)
  {
    return;
  }
  this->Monitor->AddInstance(algorithm, label.c_str());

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
  algorithm->AddObserver(vtkCommand::StartEvent, step, Before);
  algorithm->AddObserver(vtkCommand::ProgressEvent, step, Before);
  algorithm->AddObserver(vtkCommand::EndEvent, step, After);
  algorithm->GetExecutive()->AddObserver(vtkCommand::ErrorEvent, step);
}
}
