// kartovex join IN TABLE OUT --on FIELD[=FIELD2] [--outer]: the features of
// IN with the columns of the table rows whose key equals theirs.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"
#include "kartovex_feature_stream.h"
#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_table_input.h"
#include "kartovex_vector_io.h"

#include "JoinedRecordGrouping.h"

#include "vtkAbstractArray.h"
#include "vtkAttributeJoin.h"
#include "vtkShapefileReader.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDBaseReader.h"
#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace kartovex::apps
{
namespace
{
// Joins table rows to vector features on a key column and writes the result to a new vector file.
// AddCommand_join binds the command line to a shared JoinOptions, and the action it returns passes
// them to RunJoin. RunJoin checks the names, reads the features, loads the table through TableFile
// and LoadRows, and checks both key columns before it sets up the join filter. The features stream
// through the filter in pieces, while the table stays whole in memory as its second input. A
// failed check ends the run with ExitFailure before the filter is built.
struct JoinOptions
{
  FeatureOptions Files;
  std::string Table;
  std::string On;
  bool Outer = false;
};

// The .dbf of TABLE: itself, or the one beside a Shapefile.
std::string TableFile(const std::string& table)
{
  if (HasExtension(table, ".shp"))
  {
    // The name returned here is not checked until LoadRows tests it for a regular file.
    return vtkShapefileReader::FindSideFile(table, ".dbf");
  }
  return table;
}

// The table as poly data of one empty-place vertex cell per row, its
// columns as cell data: the join's second input.
vtkSmartPointer<vtkPolyData> LoadRows(const std::string& path, Messages& messages, long long& rows)
{
  std::error_code error;
  // The overload with an error code returns false for a path that cannot be examined, where the
  // other would throw, so such a path gets the same message as a missing file.
  if (!std::filesystem::is_regular_file(path, error))
  {
    messages.Error(path + ": no such dBASE table");
    return nullptr;
  }
  vtkNew<vtkFieldData> layout;
  vtkSmartPointer<vtkDBaseReader> reader = OpenTable(path, layout, messages);
  if (!reader)
  {
    return nullptr;
  }
  vtkNew<vtkFieldData> table;
  // Comparing the error counts adds the general message only when LoadTable reported nothing, so a
  // failure is neither silent nor told twice.
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!vtkDBaseReader::LoadTable(table, path.c_str()))
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not read the dBASE table " + path);
    }
    return nullptr;
  }
  // The opened reader supplies the row count, while the values come from LoadTable. On the failure
  // paths above, rows is left untouched.
  rows = reader->GetNumberOfTuples();
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  // The vertex cells share this one point, as they exist only to give each row a tuple of cell
  // data. A table of 3 rows gives 3 cells that each name point 0, and cell i carries the values of
  // row i.
  points->InsertNextPoint(0, 0, 0);
  data->SetPoints(points);
  vtkNew<vtkCellArray> verts;
  for (long long i = 0; i < rows; ++i)
  {
    const vtkIdType point = 0;
    verts->InsertNextCell(1, &point);
  }
  data->SetVerts(verts);
  for (int i = 0; i < table->GetNumberOfArrays(); ++i)
  {
    // The cell data takes a counted reference to the array, so the columns outlive the local
    // table.
    data->GetCellData()->AddArray(table->GetAbstractArray(i));
  }
  // Numbered rows, so that the parts of a record joined to several rows can
  // be told apart.
  return filters::NumberJoinRows(data);
}

int RunJoin(const JoinOptions& options)
{
  Messages messages;
  const FeatureOptions& files = options.Files;
  // Only the first '=' splits. OWNER=ID gives field OWNER and tableField ID; OWNER alone leaves
  // equals at npos, so both names are OWNER. "=ID" and "OWNER=" leave one side empty and are
  // refused below.
  const std::string::size_type equals = options.On.find('=');
  const std::string field = options.On.substr(0, equals);
  const std::string tableField =
    equals == std::string::npos ? field : options.On.substr(equals + 1);
  if (field.empty() || tableField.empty())
  {
    messages.Error("--on needs FIELD or FIELD=TABLE_FIELD, not '" + options.On + "'");
    return ExitFailure;
  }
  if (!HasExtension(options.Table, ".dbf") && !HasExtension(options.Table, ".shp"))
  {
    messages.Error("TABLE must be a dBASE table (.dbf) or a Shapefile (.shp): " + options.Table);
    return ExitFailure;
  }
  const std::vector<NamedInput> inputs{ { "IN", files.Input }, { "TABLE", options.Table } };
  if (!CheckVectorName("OUT", files.Output, messages) ||
    !OutputSparesInputs(files.Output, inputs, messages))
  {
    return ExitFailure;
  }
  Progress progress(files.Quiet || files.Json, messages);
  // The input streams in pieces of about 2 MiB; the table is read whole,
  // every piece being joined to all of it.
  const apps::FeatureInput input =
    apps::ReadFeatureInput(files, messages, progress, std::uintmax_t(2) << 20);
  if (!input.Vector.Data)
  {
    return ExitFailure;
  }
  long long rows = 0;
  vtkSmartPointer<vtkPolyData> table = LoadRows(TableFile(options.Table), messages, rows);
  if (!table)
  {
    return ExitFailure;
  }
  vtkCellData* primary = input.Vector.Data->GetCellData(); // every piece has these columns
  vtkCellData* secondary = table->GetCellData();
  // A key named like the record number array is refused with the same message as an absent column,
  // even if the cell data holds such an array.
  if (!primary->GetAbstractArray(field.c_str()) || field == RecordNumberArray)
  {
    messages.Error(files.Input + " has no column " + field + " (columns: " +
      ColumnList(primary) + ")");
    return ExitFailure;
  }
  vtkAbstractArray* key = secondary->GetAbstractArray(tableField.c_str());
  if (!key || tableField == filters::JoinRowNumberName)
  {
    messages.Error(options.Table + " has no column " + tableField + " (columns: " +
      ColumnList(secondary) + ")");
    return ExitFailure;
  }
  // The filter is given one field name for both inputs, so the table's key takes the name of the
  // feature column. With OWNER=ID the array ID becomes OWNER, in memory only. A table that has an
  // OWNER of its own would then hold two arrays of that name, so it is refused before the
  // renaming.
  if (tableField != field)
  {
    if (secondary->GetAbstractArray(field.c_str()))
    {
      messages.Error(options.Table + " has a column " + field + " besides " + tableField +
        "; join on " + field + " itself or on another column");
      return ExitFailure;
    }
    key->SetName(field.c_str());
  }

  vtkNew<vtkAttributeJoin> join;
  join->SetSecondaryInput(table);
  join->SetJoinField(field.c_str());
  options.Outer ? join->SetJoinTypeToOuter() : join->SetJoinTypeToInner();
  apps::FeatureRun run;
  run.Command = "join";
  run.Label = "Joining " + options.Table;
  run.Filter = join;
  // A record's cells are all in one piece: each piece's pairs are grouped
  // into records on their own.
  run.Finish = [](vtkPolyData* joined, vtkPolyData*) { return filters::GroupJoinedRecords(joined); };
  run.EmptyShapeType = ShapeTypeOf(input.Vector);
  return apps::RunFeatureFilter(files, input, run, messages, progress);
}
}

Command AddCommand_join(CLI::App& app)
{
  // CLI11 stores the parsed values through references to these members after this function has
  // returned, so the options live on the heap and the lambda in the returned Command shares their
  // ownership.
  auto options = std::make_shared<JoinOptions>();
  CLI::App* command = app.add_subcommand("join", "Join table rows to features on a key column");
  command->description(
    "Write each feature of IN to OUT once per row of TABLE (a .dbf, or the table\n"
    "of a Shapefile) whose key equals the feature's, with the row's columns added\n"
    "(a name IN has already gets _2). --on FIELD=TABLE_FIELD joins on columns of\n"
    "different names; --outer also keeps features without a row, with blank\n"
    "values.");
  command->footer("Example: kartovex join parcels.shp owners.dbf parcels_owners.shp --on OWNER_ID");
  // Positional arguments are filled in the order of declaration, so moving these calls would
  // change the meaning of IN, TABLE and OUT on the command line.
  command->add_option("IN", options->Files.Input, "The vector file (.shp, .dgn or .vtp)")->required();
  command->add_option("TABLE", options->Table, "The table to join (.dbf or .shp)")->required();
  command->add_option("OUT", options->Files.Output, "The file to write (.shp, .dgn or .vtp)")
    ->required();
  command->add_option("--on", options->On, "The key column: FIELD, or FIELD=TABLE_FIELD")
    ->required();
  command->add_flag("--outer", options->Outer, "Keep features without a matching row");
  // This text has to agree with the piece size RunJoin passes to ReadFeatureInput, 2 << 20 =
  // 2097152 bytes.
  AddPiecesOption(command, options->Files, "2 MiB");
  command->add_flag("--json", options->Files.Json, "Report the counts as JSON");
  command->add_flag("-q,--quiet", options->Files.Quiet, "Show no progress and no summary");
  return Command{ command, [options]() { return RunJoin(*options); } };
}
}
