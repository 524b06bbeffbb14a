/*
 * Runs one filter over a whole input and writes what it gives. RunFeatureCommand checks the names,
 * reads IN, updates the filter through RunStep, passes the result by the optional check, settles
 * its record numbers and hands it to WriteAndReport. A failing stage returns ExitFailure before
 * the next begins, so a printed report means that WriteVector succeeded. One Messages object goes
 * through all stages, and its error count tells UpdateStep whether a failure has been explained
 * already.
 */
#include "kartovex_feature_step.h"

#include "kartovex_command.h"

#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_vector_io.h"

#include "vtkAlgorithm.h"
#include "vtkCoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkPolyData.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <sstream>

namespace kartovex::apps
{
namespace
{
// Lines of a filter's notes become one warning; other text (a progress
// bar) goes on to standard output.
void ShowNotes(const std::string& text, Messages& messages)
{
  // A note runs from its opening words to the ")" closing its point.
  const std::string note = "Abnormal adjacent cells";
  std::string first;
  long long count = 0;
  std::string::size_type at = 0;
  while (at < text.size())
  {
    const std::string::size_type begin = text.find(note, at);
    // Text before the note is passed on; when no further note follows, this prints all that is
    // left and the loop ends.
    std::cout << text.substr(at, begin == std::string::npos ? std::string::npos : begin - at);
    if (begin == std::string::npos)
    {
      break;
    }
    std::string::size_type close = text.find(')', begin);
    // A note that is never closed takes the rest of the text, so close stays within the text and
    // the loop still ends.
    close = close == std::string::npos ? text.size() : close + 1;
    if (count++ == 0)
    {
      first = text.substr(begin, close - begin);
    }
    at = close;
    // The line break after a note goes with it, otherwise each note removed would leave an empty
    // line in the output.
    if (at < text.size() && text[at] == '\n')
    {
      ++at;
    }
  }
  std::cout.flush();
  if (count == 1)
  {
    messages.Warning(first);
  }
  else if (count > 1)
  {
    messages.Warning(std::to_string(count) + " points are not shared by exactly two line ends; the "
                                             "first: " +
      first);
  }
}
}

bool RunStep(vtkAlgorithm* filter, const std::string& label, Messages& messages, Progress& progress)
{
  // Both watches are set before the update so that its messages and progress are seen. A filter
  // that runs many times is watched once and then goes through UpdateStep directly.
  messages.Watch(filter);
  progress.Watch(filter, label);
  return UpdateStep(filter, label, messages);
}

bool UpdateStep(vtkAlgorithm* filter, const std::string& label, Messages& messages)
{
  const int errorsBefore = messages.GetNumberOfErrors();
  // The executive is called directly because its Update returns the status of the request, which
  // vtkAlgorithm::Update() does not. The error code is tested too, as a filter can set one and
  // still report success.
  const bool done = filter->GetExecutive()->Update(0) != 0 && filter->GetErrorCode() == 0;
  // The count is compared with the one before the update, not with zero, since messages may hold
  // errors of earlier steps. With 2 before and 2 after, nothing explained this failure and the
  // general line is added.
  if (!done && messages.GetNumberOfErrors() == errorsBefore)
  {
    messages.Error(label + " failed");
  }
  return done;
}

void PrintReport(const FeatureReport& report, bool json, bool quiet)
{
  // JSON is tested first, so --json prints its document even together with --quiet.
  if (json)
  {
    nlohmann::ordered_json document;
    document["command"] = report.Command;
    document["input"] = report.Input;
    document["output"] = report.Output;
    document["records_in"] = report.RecordsIn;
    document["cells_in"] = report.CellsIn;
    document["records_out"] = report.RecordsOut;
    document["cells_out"] = report.CellsOut;
    document["points_out"] = report.PointsOut;
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    return;
  }
  if (!quiet)
  {
    std::cout << "Wrote " << report.Output << ": " << report.RecordsOut << " records ("
              << report.CellsOut << " cells, " << report.PointsOut << " points) from "
              << report.RecordsIn << " records of " << report.Input << "\n";
  }
}

void AddFeatureOptions(CLI::App* command, FeatureOptions& options, const std::string& inputText)
{
  command->add_option("IN", options.Input, inputText + " (.shp, .dgn or .vtp)")->required();
  command->add_option("OUT", options.Output, "The file to write (.shp, .dgn or .vtp)")->required();
  command->add_flag("--json", options.Json, "Report the counts as JSON");
  command->add_flag("-q,--quiet", options.Quiet, "Show no progress and no summary");
}

void AddPiecesOption(CLI::App* command, FeatureOptions& options, const std::string& pieceSize)
{
  // The parser refuses values outside 1 to 1048576, so a Pieces of 0 can only mean that the option
  // was not given.
  command->add_option("--pieces", options.Pieces,
    "Read, process and write a Shapefile written as a Shapefile in this many pieces, one\n"
    "after another (the output is the same with any number); by default one piece per\n" +
      pieceSize + " of input")
    ->check(CLI::Range(1, 1 << 20));
}

int RunFeatureCommand(const std::string& command, const FeatureOptions& options,
  vtkAlgorithm* filter, const std::string& label, Features features, FilterOutput printed,
  const OutputCheck& check, int createdShapeType)
{
  Messages messages;
  // Both checks come before the read, so a bad OUT costs no reading time.
  if (!CheckVectorName("OUT", options.Output, messages) ||
    !OutputSparesInputs(options.Output, { { "IN", options.Input } }, messages))
  {
    return ExitFailure;
  }
  Progress progress(options.Quiet || options.Json, messages);
  VectorInput input = ReadVector(options.Input, messages, progress);
  if (!input.Data)
  {
    return ExitFailure;
  }
  filter->SetInputDataObject(0, input.Data);
  bool done = false;
  if (printed == FilterOutput::Notes)
  {
    std::ostringstream captured;
    // Text already waiting goes out first, so that it stays ahead of whatever the filter prints.
    std::cout.flush();
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    done = RunStep(filter, label, messages, progress);
    // The old buffer must be back before captured goes out of scope, and before ShowNotes, which
    // itself writes to std::cout. The notes are shown even when the step failed, as done is tested
    // afterwards.
    std::cout.rdbuf(saved);
    ShowNotes(captured.str(), messages);
  }
  else
  {
    done = RunStep(filter, label, messages, progress);
  }
  if (!done)
  {
    return ExitFailure;
  }
  vtkPolyData* result = vtkPolyData::SafeDownCast(filter->GetOutputDataObject(0));
  if (!result)
  {
    messages.Error(label + " gave no poly data");
    return ExitFailure;
  }
  vtkSmartPointer<vtkPolyData> checked = result;
  if (check)
  {
    checked = check(result, messages);
    if (!checked)
    {
      return ExitFailure;
    }
  }
  // Kept and Grouped both rely on the record numbers of the cells, so only Created drops them.
  // Dropping them for Grouped would split a polygon's rings into separate records.
  vtkSmartPointer<vtkPolyData> output = features == Features::Created
    ? WithoutRecordNumbers(checked)
    : WithPlainRecordNumbers(checked);
  // Grouped takes createdShapeType as Created does; only Kept follows the input.
  const int emptyType = features == Features::Kept ? ShapeTypeOf(input) : createdShapeType;
  return WriteAndReport(command, options, input, output, emptyType, messages, progress);
}

int WriteAndReport(const std::string& command, const FeatureOptions& options,
  const VectorInput& input, vtkPolyData* output, int emptyShapeType, Messages& messages,
  Progress& progress)
{
  if (!WriteVector(output, input.System, options.Output, messages, progress, emptyShapeType))
  {
    return ExitFailure;
  }
  FeatureReport report;
  report.Command = command;
  report.Input = options.Input;
  report.Output = options.Output;
  report.CellsIn = input.Data->GetNumberOfCells();
  report.RecordsIn = CountRecords(input.Data);
  // The output is counted in memory as it was handed to the writer; the file is not read back.
  report.CellsOut = output->GetNumberOfCells();
  report.RecordsOut = CountRecords(output);
  report.PointsOut = CountCellPoints(output);
  PrintReport(report, options.Json, options.Quiet);
  return 0;
}
}
