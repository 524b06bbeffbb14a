// kartovex filter IN MASK OUT --intersects|--within [--buffer D]
// [--inside-out] [--from CODE|TEXT]: the features of IN by their place against the features of
// MASK.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"
#include "kartovex_feature_stream.h"
#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_system_text.h"
#include "kartovex_system_match.h"
#include "kartovex_vector_io.h"

#include "CellCopyWithFreshPoints.h"

#include "vtkCellData.h"
#include "vtkCoordinateSystem.h"
#include "vtkDataArray.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkSpatialFilter.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kartovex::apps
{
namespace
{
struct FilterOptions
{
  FeatureOptions Files;
  std::string Mask;
  bool Intersects = false;
  bool Within = false;
  double Buffer = 0.0;
  bool InsideOut = false;
  std::string From;
  CLI::Option* BufferOption = nullptr;
  CLI::Option* FromOption = nullptr;
};

// Whether system names a coordinate system (a file without one gives none,
// or one without text).
bool DescribesSystem(vtkCoordinateSystem* system)
{
  const char* text = system ? system->GetESRIString() : nullptr;
  return text && *text;
}

// The records the relation holds for, whole: a record of several cells
// (parts, holes) meets the mask when one of its cells does and lies within
// it when all of them do, so that no record loses a hole or a part; with
// insideOut the other records. Returns input's cells of those records, with
// points of their own (so that the output's box is theirs).
vtkSmartPointer<vtkPolyData> KeepRecords(
  vtkPolyData* input, vtkPolyData* kept, bool within, bool insideOut, Messages& messages)
{
  vtkDataArray* all = input->GetCellData()->GetArray(RecordNumberArray);
  vtkDataArray* passed = kept->GetCellData()->GetArray(RecordNumberArray);
  std::map<double, std::pair<vtkIdType, vtkIdType>> cells; // record: cells kept, cells in all
  for (vtkIdType i = 0; i < all->GetNumberOfTuples(); ++i)
  {
    ++cells[all->GetTuple1(i)].second;
  }
  for (vtkIdType i = 0; passed && i < passed->GetNumberOfTuples(); ++i)
  {
    ++cells[passed->GetTuple1(i)].first;
  }
  std::vector<unsigned char> keep(static_cast<std::size_t>(input->GetNumberOfCells()), 0);
  for (vtkIdType i = 0; i < input->GetNumberOfCells(); ++i)
  {
    const auto& count = cells[all->GetTuple1(i)];
    const bool holds = within ? count.first == count.second : count.first > 0;
    keep[static_cast<std::size_t>(i)] = holds != insideOut ? 1 : 0;
  }
  auto result = vtkSmartPointer<vtkPolyData>::New();
  const std::string problem = filters::CopyKeptCellsWithRows(input, keep, result);
  if (!problem.empty())
  {
    messages.Error(problem);
    return nullptr;
  }
  return WithPlainRecordNumbers(result);
}

int RunFilter(const FilterOptions& options)
{
  Messages messages;
  const FeatureOptions& files = options.Files;
  if (options.Intersects == options.Within)
  {
    messages.Error("give one of --intersects and --within");
    return ExitFailure;
  }
  if (*options.BufferOption && !options.Within)
  {
    messages.Error("--buffer applies to --within only");
    return ExitFailure;
  }
  if (!std::isfinite(options.Buffer) || options.Buffer < 0)
  {
    messages.Error("--buffer must be a distance of 0 or more");
    return ExitFailure;
  }
  const std::vector<NamedInput> inputs{ { "IN", files.Input }, { "MASK", options.Mask } };
  if (!CheckVectorName("OUT", files.Output, messages) ||
    !OutputSparesInputs(files.Output, inputs, messages))
  {
    return ExitFailure;
  }
  NamedSystem given;
  if (*options.FromOption && !MakeSystemFromText("--from", options.From, given, messages))
  {
    return ExitFailure;
  }
  Progress progress(files.Quiet || files.Json, messages);
  // The input streams piece by piece; the mask is read whole, every piece
  // being tested against all of it.
  apps::FeatureInput input = apps::ReadFeatureInput(files, messages, progress);
  if (!input.Vector.Data)
  {
    return ExitFailure;
  }
  if (given.System)
  {
    input.Vector.System = given.System;
  }
  VectorInput mask = ReadVector(options.Mask, messages, progress);
  if (!mask.Data)
  {
    return ExitFailure;
  }
  if (DescribesSystem(input.Vector.System) && DescribesSystem(mask.System) &&
    !SameCoordinateSystem(input.Vector.System, mask.System))
  {
    messages.Warning(files.Input + " and " + options.Mask +
      " are in different coordinate systems; their coordinates are compared as they are");
  }

  vtkNew<vtkSpatialFilter> filter;
  filter->SetMask(mask.Data);
  if (options.Intersects)
  {
    filter->SetFilterTypeToIntersects();
  }
  else
  {
    filter->SetFilterTypeToWithin();
    filter->SetBuffer(options.Buffer);
  }
  // Every piece has the record numbers when the first has them.
  const bool records = input.Vector.Data->GetCellData()->GetArray(RecordNumberArray) != nullptr;
  // Cells of records are decided together, below; other inputs cell by cell.
  filter->SetInsideOut(options.InsideOut && !records ? 1 : 0);
  apps::FeatureRun run;
  run.Command = "filter";
  run.Label = "Filtering by " + options.Mask;
  run.Filter = filter;
  // A record's cells are all in one piece: records are decided piece by piece.
  run.Finish = [records, &options, &messages](vtkPolyData* kept, vtkPolyData* in) {
    // (the spatial filter hands on plain record numbers itself)
    return records ? KeepRecords(in, kept, options.Within, options.InsideOut, messages)
                   : vtkSmartPointer<vtkPolyData>(kept);
  };
  run.Filtered = [&messages, &files](long long nulls) {
    // No geometry meets a mask (nor misses one): records without it are left out.
    if (nulls > 0)
    {
      messages.Warning(files.Input + ": " + std::to_string(nulls) + " record" +
        (nulls == 1 ? " has" : "s have") + " no geometry (null shape" + (nulls == 1 ? "" : "s") +
        ") and " + (nulls == 1 ? "is" : "are") + " left out");
    }
  };
  run.RunsOnEmptyPieces = false; // the filter refuses input without cells
  run.EmptyShapeType = ShapeTypeOf(input.Vector);
  return apps::RunFeatureFilter(files, input, run, messages, progress);
}
}

Command AddCommand_filter(CLI::App& app)
{
  auto options = std::make_shared<FilterOptions>();
  CLI::App* command =
    app.add_subcommand("filter", "Keep the features that meet or lie within a mask");
  command->description(
    "Write the features of IN that meet some feature of MASK (--intersects) or lie\n"
    "within some polygon of MASK (--within, or within --buffer D of one) to OUT;\n"
    "--inside-out keeps the others. Both files are compared in the x-y plane, in\n"
    "their own coordinates; rings are filled areas. A record of several parts or\n"
    "rings stays whole: it meets the mask when one of them does and lies within\n"
    "it when all of them do.");
  command->footer("Example: kartovex filter examples/data/wells.shp examples/data/parcels.shp "
                  "wells_on_parcels.shp --within");
  command->add_option("IN", options->Files.Input, "The vector file to filter (.shp, .dgn or .vtp)")
    ->required();
  command->add_option("MASK", options->Mask, "The mask (.shp, .dgn or .vtp)")->required();
  command->add_option("OUT", options->Files.Output, "The file to write (.shp, .dgn or .vtp)")
    ->required();
  CLI::Option* intersects =
    command->add_flag("--intersects", options->Intersects, "Keep features that meet the mask");
  CLI::Option* within = command->add_flag(
    "--within", options->Within, "Keep features that lie within a mask polygon");
  intersects->excludes(within);
  options->BufferOption = command->add_option("--buffer", options->Buffer,
    "With --within: also keep points up to this distance outside a mask polygon");
  command->add_flag("--inside-out", options->InsideOut, "Keep the features the relation misses");
  options->FromOption = command->add_option("--from", options->From,
    "IN's coordinate system, in place of its .prj (written to OUT's): a catalogue code\n"
    "(26915, EPSG:26915), ESRI well-known text or a PROJ text");
  AddPiecesOption(command, options->Files);
  command->add_flag("--json", options->Files.Json, "Report the counts as JSON");
  command->add_flag("-q,--quiet", options->Files.Quiet, "Show no progress and no summary");
  return Command{ command, [options]() { return RunFilter(*options); } };
}
}
