// The feature commands that keep, drop or turn the cells of their input one
// by one (where, filter, join, vertices, dedup): the input read whole, or,
// for a Shapefile written as a Shapefile, read, run through the command's
// filter and written piece by piece, as convert streams, with the files the
// whole read gives. What a filter needs whole (a mask, a table, the cells
// seen so far) stays whole beside the pieces.
#ifndef kartovex_feature_stream_h
#define kartovex_feature_stream_h

#include "kartovex_feature_step.h"
#include "kartovex_shapefile_input.h"
#include "kartovex_vector_io.h"

#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <functional>
#include <string>

class vtkAlgorithm;

namespace kartovex::apps
{
// A command's input: read whole, or streamed (its first piece read).
struct FeatureInput
{
  VectorInput Vector;    // Data: the whole input, or the first piece of a streamed one
  ShapefileInput Pieces; // the reader of a streamed input (Reader null when read whole)
  int NumberOfPieces = 1;
  bool Streamed() const { return this->Pieces.Reader != nullptr; }
};

// Reads options.Input for a command writing options.Output: a Shapefile to
// a Shapefile streams in options.Pieces pieces (by default one per
// pieceBytes of input, no more than its records), whose first piece is read
// here so that a file that cannot be read fails before anything is written;
// other inputs and outputs are read whole. Vector.Data is null when the read
// failed (having said why).
FeatureInput ReadFeatureInput(const FeatureOptions& options, Messages& messages,
  Progress& progress, std::uintmax_t pieceBytes = std::uintmax_t(512) << 10);

// What a command does with the cells of its input.
struct FeatureRun
{
  std::string Command;           // the report's command name
  std::string Label;             // the filter's step, as progress and messages name it
  vtkAlgorithm* Filter = nullptr; // run on the input (port 0), or on each piece of it
  // Turns the filter's output for input (whole, or one piece) into what is
  // written; null (having said why) to stop.
  std::function<vtkSmartPointer<vtkPolyData>(vtkPolyData* output, vtkPolyData* input)> Finish;
  // Called before the filter runs on the whole input (with false) or on the
  // first piece of a pass over the pieces (with true; the writer may go over
  // them again): a filter that remembers earlier pieces forgets them here.
  std::function<void(bool pieces)> Restart;
  // Called once the whole input went through the filter, with the records
  // without geometry it held.
  std::function<void(long long nullRecords)> Filtered;
  // Whether the filter runs on a piece without cells (a piece of records
  // without geometry only); else such a piece is finished as if the filter
  // had kept nothing of it.
  bool RunsOnEmptyPieces = true;
  int EmptyShapeType = 0;    // of a Shapefile written from a result without cells
  bool KeepsMeasures = true; // the output's points carry the input's point data
};

// Runs run.Filter over input (whole or piece by piece), writes the result
// to options.Output in input's coordinate system and prints the report;
// returns the exit status.
int RunFeatureFilter(const FeatureOptions& options, const FeatureInput& input,
  const FeatureRun& run, Messages& messages, Progress& progress);

// A command of one input from start to end: OUT checked (it must spare IN),
// IN read and run through run.Filter, the result written and reported. With
// keptCells the output holds cells of the input, and a result without cells
// is written as an empty file of the input's shape type (else of
// run.EmptyShapeType). A streamed input goes in pieces of about pieceBytes.
// Returns the exit status.
int RunOneInputCommand(const FeatureOptions& options, FeatureRun run, bool keptCells,
  std::uintmax_t pieceBytes = std::uintmax_t(512) << 10);
}

#endif
