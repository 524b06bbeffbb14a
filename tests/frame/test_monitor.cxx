// The run monitor's console output, message counting and observer lifetime.
#include "vtkCellArray.h"
#include "vtkCommand.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkMonitor.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataAlgorithm.h"
#include "vtkSmartPointer.h"
#include "vtkTimerLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
// A source that makes a triangle, reporting progress at half way, and raises
// the messages it is told to.
class MonitoredSource : public vtkPolyDataAlgorithm
{
public:
  static MonitoredSource* New();
  // Supplies the class name that the monitor prints in parentheses when no label is given.
  vtkTypeMacro(MonitoredSource, vtkPolyDataAlgorithm);

  // Plain fields: setting them does not mark the source modified, so after a run Modified() is
  // needed for a new value to take effect.
  int Errors = 0;   // the same error, this many times
  int Warnings = 0; // this many different warnings

protected:
  // With no input ports, Update() can run the source without a connection.
  MonitoredSource() { this->SetNumberOfInputPorts(0); }

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    vtkPolyData* output = vtkPolyData::GetData(out);
    vtkNew<vtkPoints> points;
    points->InsertNextPoint(0, 0, 0);
    points->InsertNextPoint(1, 0, 0);
    points->InsertNextPoint(0, 1, 0);
    vtkNew<vtkCellArray> polys;
    const vtkIdType ids[3] = { 0, 1, 2 };
    polys->InsertNextCell(3, ids);
    output->SetPoints(points);
    output->SetPolys(polys);
    // Half way gives 10 of the 20 places in Bar50.
    this->UpdateProgress(0.5);
    for (int i = 0; i < this->Errors; ++i)
    {
      // Text, line and object are the same on each pass, so three passes count as one distinct
      // error. The warnings below differ by their number and count separately.
      vtkErrorMacro(<< "Cannot read record");
    }
    for (int i = 0; i < this->Warnings; ++i)
    {
      vtkWarningMacro(<< "Odd value " << i);
    }
    return 1;
  }
};
vtkStandardNewMacro(MonitoredSource);

// Returns what one Update() writes to standard output. An algorithm that is up to date does not
// execute again, so a second run needs Modified() first. Captures cannot be nested.
std::string RunCaptured(vtkAlgorithm* algorithm)
{
  testing::internal::CaptureStdout();
  algorithm->Update();
  return testing::internal::GetCapturedStdout();
}

const char* const Bar50 = "[##########          ] 50%";
const char* const BarDone = "[####################] done!";
}

TEST(Monitor, LabelledRunPrintsLabelBarAndReport)
{
  vtkNew<MonitoredSource> source;
  vtkNew<vtkMonitor> monitor;
  monitor->AddInstance(source, "Reading roads");
  const std::string out = RunCaptured(source);

  // With a start position of 0, rfind can match only at the beginning, which makes this a "starts
  // with" check.
  EXPECT_EQ(out.rfind("Reading roads:", 0), 0u) << out;
  // The carriage return takes the cursor back to the start of the line, so each bar overwrites the
  // one before.
  EXPECT_NE(out.find(std::string("\rReading roads:") + Bar50), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("\rReading roads:") + BarDone), std::string::npos) << out;
  // The time varies from run to run, so just its characters are matched, including an exponent as
  // in 1.2e-05. The sizes are those of the single triangle.
  const std::regex report("done!\n\\*\\*\\*\\* Process Time: [0-9.e+-]+\n"
                          "\\*\\*\\*\\* Errors: 0 Warnings: 0\n"
                          "\\*\\*\\*\\* NumberOfPoints: 3 NumberOfCells: 1\n\n$");
  EXPECT_TRUE(std::regex_search(out, report)) << out;
  ASSERT_NE(monitor->GetTimerLog(source), nullptr);
  EXPECT_GE(monitor->GetTimerLog(source)->GetElapsedTime(), 0.0);
}

TEST(Monitor, EchoesEveryMessageAndCountsDistinctOnes)
{
  vtkNew<MonitoredSource> source;
  source->Errors = 3;
  source->Warnings = 2;
  vtkNew<vtkMonitor> monitor;
  monitor->AddInstance(source);
  const std::string out = RunCaptured(source);

  EXPECT_EQ(out.rfind("(MonitoredSource):", 0), 0u) << out;
  size_t echoes = 0;
  // Restarting one character after each hit finds the next occurrence and ends the loop at npos.
  for (size_t at = out.find("Cannot read record"); at != std::string::npos;
       at = out.find("Cannot read record", at + 1))
  {
    ++echoes;
  }
  EXPECT_EQ(echoes, 3u) << out;
  EXPECT_NE(out.find("Odd value 0"), std::string::npos);
  EXPECT_NE(out.find("Odd value 1"), std::string::npos);
  EXPECT_NE(out.find("**** Errors: 1 Warnings: 2\n"), std::string::npos) << out;

  // The lists are kept across runs: a second run adds no new distinct message.
  source->Modified();
  const std::string again = RunCaptured(source);
  EXPECT_NE(again.find("**** Errors: 1 Warnings: 2\n"), std::string::npos) << again;
}

TEST(Monitor, LabelsAreCutAndNonAlgorithmsReportNoSize)
{
  vtkNew<vtkPolyData> plain; // not an algorithm: no bar, no size line
  vtkNew<vtkMonitor> monitor;
  monitor->AddInstance(plain, std::string(100, 'L').c_str());
  testing::internal::CaptureStdout();
  // A data object has no Update() to run, so the three events of a run are raised by hand.
  plain->InvokeEvent(vtkCommand::StartEvent);
  plain->InvokeEvent(vtkCommand::ProgressEvent);
  plain->InvokeEvent(vtkCommand::EndEvent);
  const std::string out = testing::internal::GetCapturedStdout();
  // Of the 100 letters 80 remain, then the colon; the report follows directly on the next line,
  // with no bar between.
  EXPECT_EQ(out.rfind(std::string(80, 'L') + ":\n**** Process Time: ", 0), 0u) << out;
  EXPECT_EQ(out.find("["), std::string::npos);
  EXPECT_EQ(out.find("NumberOfPoints"), std::string::npos);
  EXPECT_EQ(monitor->GetTimerLog(nullptr), nullptr);
  vtkNew<vtkPolyData> stranger;
  EXPECT_EQ(monitor->GetTimerLog(stranger), nullptr);
}

TEST(Monitor, TestsRunAfterTheReportWithTheirWatch)
{
  // Static, because the test function is a lambda without captures and could not reach ordinary
  // locals.
  static int calls = 0;
  static void* seen = nullptr;
  vtkNew<MonitoredSource> source;
  vtkNew<vtkMonitor> monitor;
  monitor->AddInstance(source, "first");
  monitor->AddTest(source, [](vtkObject*, unsigned long, void* watch, void*) {
    ++calls;
    seen = watch;
  });
  RunCaptured(source);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(seen, nullptr);
}

TEST(Monitor, EitherMayBeDestroyedFirst)
{
  // Monitor first: the object runs on with no handler left behind.
  {
    vtkNew<MonitoredSource> source;
    auto monitor = vtkSmartPointer<vtkMonitor>::New();
    monitor->AddInstance(source, "gone");
    // The same object is added a second time, so the monitor's end must remove the handlers of
    // both calls. Any output below would come from one left behind.
    monitor->AddInstance(source, "twice");
    monitor = nullptr;
    const std::string out = RunCaptured(source);
    EXPECT_EQ(out, "") << out;
  }
  // Watched object first: the monitor notices and its destruction touches nothing.
  {
    vtkNew<vtkMonitor> monitor;
    auto source = vtkSmartPointer<MonitoredSource>::New();
    monitor->AddInstance(source, "short-lived");
    RunCaptured(source);
    // Drops the test's reference while the monitor lives on. An entry kept for the old address
    // could be mistaken for the new source below.
    source = nullptr;
    EXPECT_EQ(monitor->GetTimerLog(nullptr), nullptr);
    auto other = vtkSmartPointer<MonitoredSource>::New(); // may reuse the address
    EXPECT_EQ(monitor->GetTimerLog(other), nullptr);
    // This source was never given to AddInstance, so the test must not be attached; if it ran,
    // FAIL would report it.
    monitor->AddTest(other, [](vtkObject*, unsigned long, void*, void*) { FAIL(); });
    const std::string out = RunCaptured(other);
    EXPECT_EQ(out, "");
  }
}
