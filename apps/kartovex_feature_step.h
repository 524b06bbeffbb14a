// What the feature commands (filter, where, join, hull, vertices, dedup,
// polygonize) share: running one library filter watched for messages and
// progress, and the closing report of a command (one line, or a JSON object
// with --json).
#ifndef kartovex_feature_step_h
#define kartovex_feature_step_h

#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

class vtkAlgorithm;

namespace kartovex::apps
{
class Messages;
class Progress;

// Updates filter (shown as label); false when its request fails or leaves
// an error code, with "LABEL failed" when the library said nothing.
bool RunStep(vtkAlgorithm* filter, const std::string& label, Messages& messages, Progress& progress);

// The same for a filter watched already (run again on each piece of an input).
bool UpdateStep(vtkAlgorithm* filter, const std::string& label, Messages& messages);

// The counts a feature command reports.
struct FeatureReport
{
  std::string Command;
  std::string Input;
  std::string Output;
  long long CellsIn = 0;
  long long RecordsIn = 0;
  long long CellsOut = 0;
  long long RecordsOut = 0;
  long long PointsOut = 0;
};

// Prints report on standard output: as JSON (keys command, input, output,
// records_in, cells_in, records_out, cells_out, points_out) when json is on,
// else as "Wrote OUT: N records (N cells, N points) from N records of IN"
// unless quiet.
void PrintReport(const FeatureReport& report, bool json, bool quiet);

// The arguments of a command with one vector input and one vector output.
struct FeatureOptions
{
  std::string Input;
  std::string Output;
  bool Json = false;
  bool Quiet = false;
  int Pieces = 0; // --pieces of the commands that stream; 0: chosen from the input's size
};

// Adds IN, OUT, --json and -q/--quiet to command.
void AddFeatureOptions(CLI::App* command, FeatureOptions& options, const std::string& inputText);

// Adds --pieces to a command that streams a Shapefile to a Shapefile in
// pieces of pieceSize by default.
void AddPiecesOption(
  CLI::App* command, FeatureOptions& options, const std::string& pieceSize = "512 KiB");

// What a one-input command's output holds.
enum class Features
{
  Kept,    // cells of the input with their records (record numbers stay)
  Created, // new features: one record per output cell
  Grouped  // new features whose cells the filter groups into records by
           // record numbers (the rings of a polygon with holes)
};

// What a filter prints on standard output during its run: passed on, or
// taken as notes ("Abnormal adjacent cells ..." of the ring rebuilding),
// shown as one warning with their count and the first of them.
enum class FilterOutput
{
  Pass,
  Notes
};

// A last look at a filter's output before it is written: returns what to
// write, or null (having said why) to stop.
using OutputCheck = std::function<vtkSmartPointer<vtkPolyData>(vtkPolyData*, Messages&)>;

// Reads IN, runs filter on it (labelled label), writes its poly data output
// to OUT in IN's coordinate system and reports; returns the exit status.
// An empty result is written as an empty file of IN's shape type (Kept) or
// of createdShapeType (Created).
struct VectorInput;

// Writes output (read from input) to options.Output in input's coordinate
// system, an empty result as an empty file of emptyShapeType, and prints the
// command's report; returns the exit status.
int WriteAndReport(const std::string& command, const FeatureOptions& options,
  const VectorInput& input, vtkPolyData* output, int emptyShapeType, Messages& messages,
  Progress& progress);

int RunFeatureCommand(const std::string& command, const FeatureOptions& options,
  vtkAlgorithm* filter, const std::string& label, Features features,
  FilterOutput printed = FilterOutput::Pass, const OutputCheck& check = nullptr,
  int createdShapeType = 0);
}

#endif
