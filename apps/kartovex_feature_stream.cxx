/*
 * Runs a command's filter either on the whole input or, from Shapefile to Shapefile, piece by
 * piece. ReadFeatureInput makes that choice and RunFeatureFilter follows it. In a streamed run the
 * writer drives: each piece it asks for is pulled through PieceStepRun, which calls the step set
 * up in RunPieces, and that step runs the filter and then run.Finish. The command's callbacks keep
 * one order in both ways: Restart before the filter first runs, Finish on each result, Filtered
 * once at the end with the number of null records.
 */
#include "kartovex_feature_stream.h"

#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reader_run.h"

#include "vtkAlgorithm.h"
#include "vtkDBaseReader.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPolyDataAlgorithm.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkStreamingDemandDrivenPipeline.h"

namespace kartovex::apps
{
namespace
{
// The counts of a streamed run, summed over the pieces of one pass.
struct PieceCounts
{
  long long CellsIn = 0;
  long long RecordsIn = 0;
  long long NullRecordsIn = 0;
  long long CellsOut = 0;
  long long RecordsOut = 0;
  long long PointsOut = 0;
};

// Runs the command's step on each piece the writer asks for, passing on
// what the step gives as the writer takes it; fails the piece (so that the
// writer puts no files in place) when the step fails.
class PieceStepRun : public vtkPolyDataAlgorithm
{
public:
  static PieceStepRun* New();
  vtkTypeMacro(PieceStepRun, vtkPolyDataAlgorithm);

  // Gives the output for one piece, or null, having reported why, to fail the whole write. It must
  // be set before the pipeline updates.
  std::function<vtkSmartPointer<vtkPolyData>(vtkPolyData* piece, int number)> Step;
  // Complete only after the writer's last piece; RunPieces reads it once Write has succeeded.
  PieceCounts Counts;

protected:
  vtkNew<vtkPolyData> Piece;

  PieceStepRun() = default;

  int RequestData(vtkInformation*, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override
  {
    vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
    vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    const int number = outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
      ? outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
      : 0;
    // Should the writer go through the pieces more than once, the counts start again with each
    // pass: two passes over 100 cells report 100, not 200.
    if (number == 0)
    {
      this->Counts = PieceCounts(); // a new pass over the pieces
    }
    // One data object holds each piece in turn: the step's filter keeps its
    // input connection and runs again because the data changed.
    vtkPolyData* piece = this->Piece;
    piece->ShallowCopy(input);
    piece->Modified();
    vtkSmartPointer<vtkPolyData> result = this->Step(piece, number);
    // Returning 0 fails the request, which makes the writer's Write fail in turn.
    if (!result)
    {
      return 0;
    }
    this->Counts.CellsIn += piece->GetNumberOfCells();
    this->Counts.RecordsIn += CountRecords(piece);
    this->Counts.NullRecordsIn += CountNullRecords(piece);
    this->Counts.CellsOut += result->GetNumberOfCells();
    this->Counts.RecordsOut += CountRecords(result);
    this->Counts.PointsOut += CountCellPoints(result);
    // The counts above are taken from the step's own result, before ReadyForShapefile prepares it
    // for the writer.
    output->ShallowCopy(ReadyForShapefile(result));
    return 1;
  }
};
vtkStandardNewMacro(PieceStepRun);

int RunWhole(const FeatureOptions& options, const FeatureInput& input, const FeatureRun& run,
  Messages& messages, Progress& progress)
{
  vtkPolyData* data = input.Vector.Data;
  run.Filter->SetInputDataObject(0, data);
  if (run.Restart)
  {
    // False tells the command that the filter sees all cells in one run, so nothing has to be
    // carried from one run to the next.
    run.Restart(false);
  }
  if (!RunStep(run.Filter, run.Label, messages, progress))
  {
    return ExitFailure;
  }
  vtkPolyData* result = vtkPolyData::SafeDownCast(run.Filter->GetOutputDataObject(0));
  if (!result)
  {
    messages.Error(run.Label + " gave no poly data");
    return ExitFailure;
  }
  // Finish also gets the input, as a command may need it beside the filter's result. A null return
  // stops the run before anything is written.
  vtkSmartPointer<vtkPolyData> output = run.Finish(result, data);
  if (!output)
  {
    return ExitFailure;
  }
  if (run.Filtered)
  {
    run.Filtered(CountNullRecords(data));
  }
  return WriteAndReport(
    run.Command, options, input.Vector, output, run.EmptyShapeType, messages, progress);
}

int RunPieces(const FeatureOptions& options, const FeatureInput& input, const FeatureRun& run,
  Messages& messages, Progress& progress)
{
  vtkShapefileReader* reader = input.Pieces.Reader;
  // Each piece goes as soon as the next step has taken it.
  reader->ReleaseDataFlagOn();
  // The filter is watched once here, and the step below uses UpdateStep; RunStep would set the
  // watches again for every piece.
  messages.Watch(run.Filter);
  progress.Watch(run.Filter, run.Label);
  vtkNew<PieceStepRun> step;
  // The captures by reference hold because the step runs only inside writer->Write() below, while
  // run and messages are still alive.
  step->Step = [&run, &messages](vtkPolyData* piece, int number) -> vtkSmartPointer<vtkPolyData> {
    // Piece 0 opens a pass, so what the filter remembers must go. In dedup, a second pass would
    // otherwise find every cell already seen and drop it.
    if (number == 0 && run.Restart)
    {
      run.Restart(true);
    }
    // The filter is skipped for a piece without cells, unless the command asks for it, but Finish
    // still runs, so the writer gets a result for this piece as for the others.
    if (!run.RunsOnEmptyPieces && piece->GetNumberOfCells() == 0)
    {
      vtkNew<vtkPolyData> nothing;
      return run.Finish(nothing, piece);
    }
    run.Filter->SetInputDataObject(0, piece);
    if (!UpdateStep(run.Filter, run.Label, messages))
    {
      return nullptr;
    }
    vtkPolyData* result = vtkPolyData::SafeDownCast(run.Filter->GetOutputDataObject(0));
    if (!result)
    {
      messages.Error(run.Label + " gave no poly data");
      return nullptr;
    }
    return run.Finish(result, piece);
  };
  step->SetInputConnection(reader->GetOutputPort());
  step->ReleaseDataFlagOn();
  // A failed step said why; the pipeline's own report of it adds nothing.
  messages.Ignore("Algorithm PieceStepRun");

  vtkNew<vtkShapefileWriter> writer;
  writer->SetFileName(options.Output.c_str());
  writer->SetInputConnection(step->GetOutputPort());
  // The same number that the first piece was read with, so the writer's requests divide the file
  // in the same way.
  writer->SetNumberOfPieces(input.NumberOfPieces);
  writer->SetEmptyShapeType(run.EmptyShapeType);
  writer->SetCoordinateSystem(input.Vector.System);
  // The piece read up front stands for the file here, as the writer must know the array before the
  // other pieces are read.
  if (run.KeepsMeasures && HasMeasures(input.Vector.Data))
  {
    writer->SetMArrayName(MeasureArray);
  }
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + options.Output);
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!writer->Write() || writer->GetErrorCode() != 0)
  {
    // The most telling reason is sought first: a fault in the table's rows, then whatever was
    // reported during the write, and only if both are lacking the general line.
    const std::string rows = TableRowsError(
      options.Input, input.Pieces.Table, reader, input.NumberOfPieces, messages);
    if (!rows.empty())
    {
      messages.Error(rows);
    }
    else if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + options.Output);
    }
    return ExitFailure;
  }
  DropEmptyProjectionFile(options.Output);
  const PieceCounts& counts = step->Counts;
  // The number of null records is known only now, after the last piece; RunWhole can tell it
  // before writing.
  if (run.Filtered)
  {
    run.Filtered(counts.NullRecordsIn);
  }
  FeatureReport report;
  report.Command = run.Command;
  report.Input = options.Input;
  report.Output = options.Output;
  report.CellsIn = counts.CellsIn;
  report.RecordsIn = counts.RecordsIn;
  report.CellsOut = counts.CellsOut;
  report.RecordsOut = counts.RecordsOut;
  report.PointsOut = counts.PointsOut;
  PrintReport(report, options.Json, options.Quiet);
  return 0;
}
}

FeatureInput ReadFeatureInput(
  const FeatureOptions& options, Messages& messages, Progress& progress, std::uintmax_t pieceBytes)
{
  // A failed read returns this with Vector.Data still null, which is what RunOneInputCommand
  // tests.
  FeatureInput input;
  // Both ends must be Shapefiles to stream. Otherwise the input is read whole, and --pieces and
  // pieceBytes have no effect.
  if (!HasExtension(options.Input, ".shp") || !HasExtension(options.Output, ".shp"))
  {
    input.Vector = ReadVector(options.Input, messages, progress);
    return input;
  }
  if (!CheckInputFile(options.Input, messages))
  {
    return input;
  }
  // A --pieces value wins over the size: --pieces 8 wishes for 8 whatever pieceBytes says.
  // CapPiecesAtRecords then has the last word.
  const int wished = options.Pieces > 0 ? options.Pieces : ChoosePieces(options.Input, pieceBytes);
  const int pieces = CapPiecesAtRecords(options.Input, wished);
  ShapefileInput first = ReadShapefilePiece(options.Input, 0.0, 0, pieces, messages, progress);
  if (!first.Reader)
  {
    return input;
  }
  // Vector holds just the piece read here, enough for the coordinate system, shape type and
  // measures. Its cell count is not the file's when there are more pieces; those totals come from
  // PieceStepRun.
  input.Vector = FromShapefile(first);
  input.Pieces = first;
  input.NumberOfPieces = pieces;
  return input;
}

int RunFeatureFilter(const FeatureOptions& options, const FeatureInput& input,
  const FeatureRun& run, Messages& messages, Progress& progress)
{
  return input.Streamed() ? RunPieces(options, input, run, messages, progress)
                          : RunWhole(options, input, run, messages, progress);
}

int RunOneInputCommand(
  const FeatureOptions& options, FeatureRun run, bool keptCells, std::uintmax_t pieceBytes)
{
  Messages messages;
  if (!CheckVectorName("OUT", options.Output, messages) ||
    !OutputSparesInputs(options.Output, { { "IN", options.Input } }, messages))
  {
    return ExitFailure;
  }
  Progress progress(options.Quiet || options.Json, messages);
  const FeatureInput input = ReadFeatureInput(options, messages, progress, pieceBytes);
  if (!input.Vector.Data)
  {
    return ExitFailure;
  }
  // For commands that keep cells, an empty result takes the input's shape type; otherwise the
  // caller's EmptyShapeType stands. The change stays in this function's own copy of run.
  if (keptCells)
  {
    run.EmptyShapeType = ShapeTypeOf(input.Vector);
  }
  return RunFeatureFilter(options, input, run, messages, progress);
}
}
