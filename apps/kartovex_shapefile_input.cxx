/*
 * Opens a Shapefile with its .dbf table, whole or one piece at a time, and describes its
 * coordinate system. ChoosePieces derives a number of pieces from the file sizes and
 * CapPiecesAtRecords limits it to the records in the index. ReadShapefilePiece opens the table
 * first, then runs the reader, and sets Reader in its result only after a successful read. If that
 * read fails, TableRowsError turns a captured mismatch between rows and cells into counts the user
 * can act on. DescribeCoordinateSystem and CoordinateSystemLabel work on what the reader found.
 */
#include "kartovex_shapefile_input.h"

#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_table_input.h"

#include "CatalogueTables.h"
#include "ShapefileRecordCounts.h"
#include "vtkDBaseReader.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkShapefileReader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kartovex::apps
{
namespace
{
// The reader's error for a table whose rows and the file's cells differ in
// number.
const char* const RowCountMessage = "Number of cells don't match number of rows in cell data";
}

long long RecordsByIndex(const std::string& path)
{
  return shapefile::IndexRecordCount(vtkShapefileReader::FindSideFile(path, ".shx"));
}

int ChoosePieces(const std::string& input, std::uintmax_t pieceBytes)
{
  std::error_code error;
  std::uintmax_t bytes = std::filesystem::file_size(input, error);
  // Without a readable size or an .shx index the file is read in one piece.
  if (error || !std::filesystem::exists(vtkShapefileReader::FindSideFile(input, ".shx"), error))
  {
    return 1;
  }
  const std::uintmax_t table =
    std::filesystem::file_size(vtkShapefileReader::FindSideFile(input, ".dbf"), error);
  // A missing .dbf is no failure here; the .shp size alone then decides.
  if (!error)
  {
    bytes += table;
  }
  // Keeps the division below from dividing by zero.
  pieceBytes = std::max<std::uintmax_t>(pieceBytes, 1);
  // Rounds up and stays within 1 to 4096: 250 bytes in pieces of 100 give (250 + 99) / 100 = 3,
  // and an empty file still gives 1.
  return static_cast<int>(std::max<std::uintmax_t>(
    1, std::min<std::uintmax_t>((bytes + pieceBytes - 1) / pieceBytes, 4096)));
}

int CapPiecesAtRecords(const std::string& input, int pieces)
{
  const long long records = RecordsByIndex(input);
  // A negative count means the index gave none, and pieces stays as it was. Otherwise 10 pieces
  // for 3 records become 3, and 0 records still give 1.
  return records < 0 ? pieces
                     : static_cast<int>(std::max<long long>(1, std::min<long long>(pieces, records)));
}

std::string TableRowsError(const std::string& path, vtkDBaseReader* table,
  vtkShapefileReader* reader, int pieces, Messages& messages)
{
  const std::vector<std::string> told = messages.TakeCaptured(RowCountMessage);
  // Without a captured mismatch the read failed for another reason, and the empty text tells the
  // caller to report that instead.
  if (told.empty())
  {
    return "";
  }
  if (!table)
  {
    return told.front();
  }
  const long long rows = table->GetNumberOfTuples();
  // When reading in pieces the count for the whole file is taken from the index, to be comparable
  // with the rows of the whole table.
  const long long records = pieces > 1 ? RecordsByIndex(path) : reader->GetNumberOfRecords();
  const long long cells = reader->GetOutput()->GetNumberOfCells();
  const std::string dbf = table->GetFileName() ? table->GetFileName() : "the .dbf";
  const std::string counts = " (" + std::to_string(rows) + ") than " + path + " has records (" +
    std::to_string(records) + ")";
  // With 5 rows and 7 records the text says "has fewer rows (5) than ... has records (7)". A
  // negative record count is unknown and skips both comparisons.
  if (records >= 0 && rows < records)
  {
    return dbf + " has fewer rows" + counts + "; every record needs its row";
  }
  if (records >= 0 && rows > records)
  {
    return dbf + " has more rows" + counts + "; every row needs its record";
  }
  // Only for a whole read, since the output of a piece holds just that piece's cells.
  if (pieces == 1 && rows != cells)
  {
    return dbf + " has " + std::to_string(rows) + " rows for the " + std::to_string(cells) +
      " cells of " + path;
  }
  return told.front();
}

ShapefileInput ReadShapefile(
  const std::string& path, double defaultZ, Messages& messages, Progress& progress)
{
  // Piece 0 of 1 is the whole file.
  return ReadShapefilePiece(path, defaultZ, 0, 1, messages, progress);
}

ShapefileInput ReadShapefilePiece(const std::string& path, double defaultZ, int piece, int pieces,
  Messages& messages, Progress& progress)
{
  ShapefileInput input;
  std::error_code statusError;
  const std::filesystem::file_status status = std::filesystem::status(path, statusError);
  // Early returns leave Reader null, which is how a caller recognises a failed read.
  if (!std::filesystem::exists(status))
  {
    messages.Error(path + ": no such file");
    return input;
  }
  if (std::filesystem::is_directory(status))
  {
    messages.Error(path + " is a directory, not a Shapefile (.shp)");
    return input;
  }
  // The reader's side files: the base name (up to the last dot) with .dbf,
  // in any letter case.
  const std::string::size_type dot = path.rfind('.');
  if (dot != std::string::npos)
  {
    const std::string dbf = vtkShapefileReader::FindSideFile(path, ".dbf");
    std::error_code ignored;
    // A Shapefile without a .dbf is still read, with Table left null; a .dbf that is there but
    // cannot be opened stops the read.
    if (std::filesystem::exists(dbf, ignored))
    {
      vtkNew<vtkFieldData> columns;
      input.Table = OpenTable(dbf, columns, messages);
      if (!input.Table)
      {
        return input;
      }
    }
  }

  auto reader = vtkSmartPointer<vtkShapefileReader>::New();
  reader->SetFileName(path.c_str());
  reader->SetDefaultZValue(defaultZ);
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  // A table that does not hold a row per cell is told below, in words.
  messages.Capture(RowCountMessage);
  const int errorsBefore = messages.GetNumberOfErrors();
  // A piece is requested without ghost levels, so that it brings no extra cells from its
  // neighbours.
  const bool read = (pieces > 1 ? reader->UpdatePiece(piece, pieces, 0)
                                 : reader->GetExecutive()->Update(0)) != 0 &&
    reader->GetErrorCode() == 0;
  if (!read)
  {
    const std::string rowCount = TableRowsError(path, input.Table, reader, pieces, messages);
    // The row mismatch comes first because it says the most; the general message is added only
    // when no new error has been counted.
    if (!rowCount.empty())
    {
      messages.Error(rowCount);
    }
    else if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not read " + path);
    }
    return input;
  }
  input.Reader = reader;
  return input;
}

ShapefileCoordinateSystem DescribeCoordinateSystem(vtkShapefileReader* reader)
{
  ShapefileCoordinateSystem described;
  // SafeDownCast gives null for a missing system as well as for one of another class, and both are
  // described by the defaults.
  auto* cs = vtkESRICoordinateSystem::SafeDownCast(reader->GetCoordinateSystem());
  if (!cs)
  {
    return described;
  }
  const char* text = cs->GetESRICoordinateSystemString();
  described.Text = text ? text : "";
  described.Name = kartovex::coords::NameOfText(text);
  described.Code = cs->GetESRICoordinateSystemId();
  // The reader builds the system right after reading the .prj (from the
  // catalogue, or from PROJ's reading of a text the catalogue does not name):
  // a failed build leaves PROJ's error number behind.
  described.Usable = !described.Text.empty() && cs->GetErrorCode() == 0;
  return described;
}

std::string CoordinateSystemLabel(const ShapefileCoordinateSystem& cs)
{
  // An empty text means there is no system at all, while a text without a name is still shown, as
  // "unnamed". With code 12 that reads "unnamed (code 12)".
  if (cs.Text.empty())
  {
    return "none";
  }
  const std::string name = cs.Name.empty() ? "unnamed" : cs.Name;
  if (cs.Code > 0)
  {
    return name + " (code " + std::to_string(cs.Code) + ")";
  }
  return name + " (not in the catalogue)";
}
}
