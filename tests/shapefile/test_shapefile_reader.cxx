// vtkShapefileReader: what each record type becomes, attribute rows per cell,
// M values, and the failures of the read.
#include "KartovexTestSupport.h"
#include "ShpTestFiles.h"

#include "vtkShapefileReader.h"

#include "vtkCoordinateSystem.h"

#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkExecutive.h"
#include "vtkIdList.h"
#include "vtkNew.h"
#include "vtkObject.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using namespace shp_test;

namespace
{
// Collects the error messages an object reports.
struct ErrorLog
{
  // The callback keeps the address of this log as its client data, so the log must not be copied
  // or moved, and must outlive the last error the observed object can report.
  explicit ErrorLog(vtkObject* object)
  {
    this->Callback->SetClientData(this);
    // For an ErrorEvent the call data is the message as a C string. It is copied into a
    // std::string at once, because the pointer is good only during the callback.
    this->Callback->SetCallback([](vtkObject*, unsigned long, void* client, void* data) {
      static_cast<ErrorLog*>(client)->Messages.push_back(static_cast<const char*>(data));
    });
    object->AddObserver(vtkCommand::ErrorEvent, this->Callback);
  }
  // Each message is followed by a newline, so an empty result proves that nothing was reported,
  // and a test can print or search all messages at once.
  std::string All() const
  {
    std::string all;
    for (const std::string& m : this->Messages)
    {
      all += m + "\n";
    }
    return all;
  }
  vtkNew<vtkCallbackCommand> Callback;
  std::vector<std::string> Messages;
};

// Counts the point ids of each cell in cell order, refilling one id list for every cell. A point
// named twice by a cell counts twice, which is how a one-point line part shows up as size 2.
std::vector<vtkIdType> CellSizes(vtkCellArray* cells)
{
  std::vector<vtkIdType> sizes;
  vtkNew<vtkIdList> ids;
  for (vtkIdType c = 0; c < cells->GetNumberOfCells(); ++c)
  {
    cells->GetCellAtId(c, ids);
    sizes.push_back(ids->GetNumberOfIds());
  }
  return sizes;
}


}

TEST(ShapefileReader, PointRecordsAndNullRecordsKeepTheirOwnRows)
{
  ScratchDir dir;
  // Record 3 is null and has no geometry, yet the table below still holds a row for it. Four
  // records therefore give three points, and the rows must be picked by record, not by cell.
  WriteFile(dir.File("p.shp"),
    ShpFile(1,
      { Record(1, PointContent(1, 2)), Record(2, PointContent(3, 4)), Record(3, NullContent()),
        Record(4, PointContent(5, 6)) }));
  WriteFile(dir.File("p.dbf"), IdTable({ 10, 20, 30, 40 }));

  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(dir.File("p.shp").c_str());
  // Plain points have no z of their own, so this value must come back as the third coordinate of
  // the points read.
  reader->SetDefaultZValue(12.5);
  reader->Update();
  vtkPolyData* out = reader->GetOutput();
  ASSERT_EQ(out->GetNumberOfPoints(), 3);
  ASSERT_EQ(out->GetNumberOfVerts(), 3);
  double p[3];
  // Point 2 is made from record 4, since the null record adds no point; hence the coordinates 5
  // and 6.
  out->GetPoint(2, p);
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(p[1], 6);
  EXPECT_EQ(p[2], 12.5);
  // Shape type 1 carries no measures, so no M array may appear on the points.
  EXPECT_EQ(out->GetPointData()->GetNumberOfArrays(), 0);
  vtkDataArray* ids = out->GetCellData()->GetArray("ID");
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->GetNumberOfTuples(), 3);
  EXPECT_EQ(ids->GetComponent(0, 0), 10);
  EXPECT_EQ(ids->GetComponent(1, 0), 20);
  EXPECT_EQ(ids->GetComponent(2, 0), 40); // the null record's row is skipped, not shifted

  // Off: the .dbf is not even opened (a damaged one raises nothing).
  WriteFile(dir.File("p.dbf"), "\x03junk");
  ErrorLog log(reader);
  // Rewriting the .dbf does not mark the reader as changed. Switching this flag does, and so the
  // next Update reads the files again although the file name is the same.
  reader->GenerateAttributedDataOff();
  reader->Update();
  // Only the record numbers: 0, 1, 3 (the null record 2 made no cell).
  ASSERT_EQ(reader->GetOutput()->GetCellData()->GetNumberOfArrays(), 1);
  vtkDataArray* numbers = reader->GetOutput()->GetCellData()->GetArray("vtkRecordNumber");
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->GetComponent(0, 0), 0);
  EXPECT_EQ(numbers->GetComponent(1, 0), 1);
  EXPECT_EQ(numbers->GetComponent(2, 0), 3);
  EXPECT_EQ(reader->GetNumberOfSkippedRecords(), 1);
  EXPECT_EQ(reader->GetOutput()->GetNumberOfVerts(), 3);
  EXPECT_EQ(log.All(), "");
}

TEST(ShapefileReader, PartsBecomeCellsSharingTheRecordRow)
{
  ScratchDir dir;
  // A polygon with an outer ring of 5 points and a hole of 4, then a
  // multipoint-free polyline file of three parts.
  const std::vector<double> ring = { 0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 2, 2, 4, 2, 3, 4, 2, 2 };
  // The part starts 0 and 5 index points, not coordinates. The 18 numbers of ring are 9 points, so
  // the first part has 5 - 0 = 5 of them and the second 9 - 5 = 4.
  WriteFile(dir.File("poly.shp"), ShpFile(5, { Record(1, PartsContent(5, { 0, 5 }, ring)) }));
  WriteFile(dir.File("poly.dbf"), IdTable({ 7 }));
  // The starts 0, 2 and 3 over five points give parts of 2, 1 and 2 points. The middle one is too
  // short for a line and tests how the reader fills it up.
  WriteFile(dir.File("line.shp"),
    ShpFile(3, { Record(1, PartsContent(3, { 0, 2, 3 }, { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4 })) }));
  WriteFile(dir.File("line.dbf"), IdTable({ 9 }));
  Bytes multi;
  // The content is written by hand: shape type 8, the box as xmin, ymin, xmax, ymax, the point
  // count 4, then four x, y pairs.
  multi.Int(8).Doubles({ 0, 0, 3, 3 }).Int(4).Doubles({ 0, 0, 1, 1, 2, 2, 3, 3 });
  WriteFile(dir.File("multi.shp"), ShpFile(8, { Record(1, multi) }));

  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(dir.File("poly.shp").c_str());
  reader->Update();
  vtkPolyData* out = reader->GetOutput();
  EXPECT_EQ(out->GetNumberOfPoints(), 9);
  EXPECT_EQ(CellSizes(out->GetPolys()), (std::vector<vtkIdType>{ 5, 4 }));
  vtkDataArray* ids = out->GetCellData()->GetArray("ID");
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->GetNumberOfTuples(), 2);
  // Cell 1 is the hole. It repeats the row of the record it came from, so both cells carry ID 7.
  EXPECT_EQ(ids->GetComponent(1, 0), 7);

  reader->SetFileName(dir.File("line.shp").c_str());
  reader->Update();
  // The one-point middle part is a line cell naming its point twice.
  EXPECT_EQ(CellSizes(reader->GetOutput()->GetLines()), (std::vector<vtkIdType>{ 2, 2, 2 }));
  EXPECT_EQ(reader->GetOutput()->GetCellData()->GetArray("ID")->GetNumberOfTuples(), 3);

  reader->SetFileName(dir.File("multi.shp").c_str());
  reader->Update();
  // A multipoint record becomes one vertex cell holding all its points, not one cell per point.
  EXPECT_EQ(CellSizes(reader->GetOutput()->GetVerts()), (std::vector<vtkIdType>{ 4 }));
  // No .dbf: only the record numbers.
  EXPECT_EQ(reader->GetOutput()->GetCellData()->GetNumberOfArrays(), 1);
}

TEST(ShapefileReader, MeasuresAndTheirNoDataValues)
{
  ScratchDir dir;
  // PointZ with and without M (content 18 and 14 words).
  Bytes withM, withoutM;
  // The doubles are x, y, z and M in that order. The second record stops after z, so its measure
  // has to be filled in by the reader.
  withM.Int(11).Doubles({ 1, 2, 3, 4 });
  withoutM.Int(11).Doubles({ 5, 6, 7 });
  WriteFile(dir.File("pz.shp"), ShpFile(11, { Record(1, withM), Record(2, withoutM) }));
  // PolygonZ without M: every point gets -1e-40.
  Bytes polyZ = PartsContent(15, { 0 }, { 0, 0, 0, 1, 1, 1, 0, 0 });
  // The z block is the range 1 to 4 followed by one z for each of the four points. The record ends
  // there, without a measure block.
  polyZ.Doubles({ 1, 4, 1, 2, 3, 4 });
  WriteFile(dir.File("gz.shp"), ShpFile(15, { Record(1, polyZ) }));

  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(dir.File("pz.shp").c_str());
  // The name is a setting of the reader and stays in force when the file name changes, so the
  // second file's array is looked up as "measure" too.
  reader->SetMArrayName("measure");
  reader->Update();
  // SafeDownCast gives null for a missing array as well as for one of another type, so the check
  // below covers both.
  vtkDoubleArray* m =
    vtkDoubleArray::SafeDownCast(reader->GetOutput()->GetPointData()->GetArray("measure"));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->GetNumberOfTuples(), 2);
  EXPECT_EQ(m->GetValue(0), 4);
  EXPECT_EQ(m->GetValue(1), -1e39); // the format's no-data measure
  double p[3];
  reader->GetOutput()->GetPoint(1, p);
  EXPECT_EQ(p[2], 7);

  reader->SetFileName(dir.File("gz.shp").c_str());
  reader->Update();
  // The array is fetched again because the second read builds new output data; the pointer from
  // the first file must not be used any more.
  m = vtkDoubleArray::SafeDownCast(reader->GetOutput()->GetPointData()->GetArray("measure"));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->GetNumberOfTuples(), 4);
  for (vtkIdType i = 0; i < 4; ++i)
  {
    EXPECT_EQ(m->GetValue(i), -1e39);
  }
  // The last point takes the last value of the z block, 4, so the two range values before the
  // block were not mistaken for heights.
  reader->GetOutput()->GetPoint(3, p);
  EXPECT_EQ(p[2], 4);
}

// Shape type and record count come from the file itself, not from the cells
// made of it: a multipoint file of one point per record stays "multipoint",
// an empty file keeps its header's type, null records count as records.
TEST(ShapefileReader, ShapeTypeAndRecordsOfTheLastRead)
{
  ScratchDir dir;
  // Builds a multipoint record with a single point: the box has the same corner twice, the count
  // is 1, and the point follows.
  auto multipoint = [](double x, double y) {
    Bytes c;
    c.Int(8).Doubles({ x, y, x, y }).Int(1).Double(x).Double(y);
    return c;
  };
  WriteFile(dir.File("points.shp"),
    ShpFile(1, { Record(1, PointContent(1, 2)), Record(2, NullContent()), Record(3, PointContent(3, 4)) }));
  WriteFile(dir.File("multi.shp"),
    ShpFile(8, { Record(1, multipoint(1, 2)), Record(2, multipoint(3, 4)) }));
  WriteFile(dir.File("empty.shp"), ShpFile(5, {}));
  WriteFile(dir.File("emptyz.shp"), ShpFile(13, {}));
  Bytes lineM = PartsContent(23, { 0 }, { 0, 0, 1, 1 });
  // The measure block is the range 0 to 1 and then one measure for each of the two points, 0 and
  // 1.
  lineM.Doubles({ 0, 1, 0, 1 });
  WriteFile(dir.File("linem.shp"), ShpFile(23, { Record(1, lineM) }));
  WriteFile(dir.File("patch.shp"), ShpFile(31, {}));
  WriteFile(dir.File("odd.shp"), ShpFile(7, {}));
  // The third record claims more points than it holds: the read stops there.
  Bytes cut = PartsContent(3, { 0 }, { 0, 0, 1, 1 });
  // Eight bytes are one double, here the y of the second point. The point count inside the content
  // still says two.
  cut.Data.resize(cut.Data.size() - 8);
  WriteFile(dir.File("cut.shp"),
    ShpFile(3,
      { Record(1, PartsContent(3, { 0 }, { 0, 0, 1, 1 })), Record(2, NullContent()), Record(3, cut) }));
  std::string badCode = ShpFile(1, { Record(1, PointContent(1, 1)) });
  // The file code is a big-endian integer in the first four bytes, 9994 or 0x270A. Clearing its
  // lowest byte leaves 0x2700, which is 9984.
  badCode[3] = 0;
  WriteFile(dir.File("badcode.shp"), badCode);

  struct Case
  {
    std::string File;
    int Type;
    const char* Name;
    vtkIdType Records;
  };
  // Type 7 is reported as a number but has no name. In cut.shp the line and the null record count,
  // while the broken third does not, giving 2. The failing files come after good ones, so a type
  // or count left from the read before would be noticed.
  const std::vector<Case> cases = {
    { "points.shp", 1, "point", 3 },
    { "multi.shp", 8, "multipoint", 2 },
    { "empty.shp", 5, "polygon", 0 },
    { "emptyz.shp", 13, "polyline_z", 0 },
    { "linem.shp", 23, "polyline_m", 1 },
    { "patch.shp", 31, "multipatch", 0 },
    { "odd.shp", 7, nullptr, 0 },
    { "cut.shp", 3, "polyline", 2 },
    { "missing.shp", -1, nullptr, 0 },
    { "badcode.shp", -1, nullptr, 0 },
  };
  vtkNew<vtkShapefileReader> reader;
  ErrorLog log(reader); // the failing cases' messages
  // Before any read the reader gives the same answers as after a file that cannot be opened or
  // recognized: type -1, no name, no records.
  EXPECT_EQ(reader->GetShapeType(), -1);
  EXPECT_EQ(reader->GetShapeTypeName(), nullptr);
  EXPECT_EQ(reader->GetNumberOfRecords(), 0);
  // One reader for all, so that each read must replace what the one before told.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.File);
    reader->SetFileName(dir.File(c.File).c_str());
    reader->Update();
    EXPECT_EQ(reader->GetShapeType(), c.Type);
    if (c.Name)
    {
      EXPECT_STREQ(reader->GetShapeTypeName(), c.Name);
    }
    else
    {
      EXPECT_EQ(reader->GetShapeTypeName(), nullptr);
    }
    EXPECT_EQ(reader->GetNumberOfRecords(), c.Records);
  }
  reader->SetFileName(dir.File("multi.shp").c_str());
  reader->Update();
  // Cells of at most one point look just like those of a point file, so the name checked next can
  // only be right if it comes from the file's own type.
  EXPECT_EQ(reader->GetOutput()->GetVerts()->GetMaxCellSize(), 1);
  EXPECT_STREQ(reader->GetShapeTypeName(), "multipoint");
}

TEST(ShapefileReader, FailuresAndTheirCodes)
{
  ScratchDir dir;
  Bytes lineM = PartsContent(23, { 0 }, { 0, 0, 1, 1 });
  lineM.Doubles({ 0, 1, 0, 1 });
  WriteFile(dir.File("linem.shp"), ShpFile(23, { Record(1, lineM) }));
  Bytes patch;
  // The content is the bare type code without any geometry, which is enough because the type
  // itself is refused.
  patch.Int(31);
  WriteFile(dir.File("patch1.shp"), ShpFile(31, { Record(1, patch) }));
  std::string badCode = ShpFile(1, {});
  badCode[3] = 0;
  WriteFile(dir.File("badcode.shp"), badCode);
  std::string badVersion = ShpFile(1, {});
  // Byte 28 is the lowest byte of the little-endian version 1000, or 0x03E8. Setting it to 1 gives
  // 0x0301, the 769 named in the expected message.
  badVersion[28] = 1;
  WriteFile(dir.File("badversion.shp"), badVersion);
  // A valid file under another suffix. Together with the case "roads" it shows that a name without
  // a suffix is refused, while one with a suffix other than .shp is still read.
  WriteFile(dir.File("roads.txt"), ShpFile(1, { Record(1, PointContent(1, 1)) }));
  WriteFile(dir.File("rows.shp"), ShpFile(1, { Record(1, PointContent(1, 1)) }));
  WriteFile(dir.File("rows.dbf"), IdTable({}));
  // FIFOs where files are expected: refused at once, never waited on. A
  // .prj or .dbf that is no regular file counts as missing.
  ASSERT_EQ(mkfifo(dir.File("fifo.shp").c_str(), 0600), 0);
  WriteFile(dir.File("fifoprj.shp"), ShpFile(1, { Record(1, PointContent(1, 1)) }));
  ASSERT_EQ(mkfifo(dir.File("fifoprj.prj").c_str(), 0600), 0);
  WriteFile(dir.File("fifodbf.shp"), ShpFile(1, { Record(1, PointContent(1, 1)) }));
  ASSERT_EQ(mkfifo(dir.File("fifodbf.dbf").c_str(), 0600), 0);

  struct Case
  {
    std::string File;
    int Result;
    unsigned long Code;
    std::vector<std::string> Messages;
  };
  // Messages lists the pieces of text expected in the order they are reported; an empty list means
  // the read must stay silent. The two files with a FIFO as .prj or .dbf must succeed without any
  // message.
  const std::vector<Case> cases = {
    { "patch1.shp", 0, vtkErrorCode::FileFormatError,
      { "Cell shape type not implemented yet.", "Input shape type not supported : 31 multipatch" } },
    { "roads", 0, vtkErrorCode::CannotOpenFileError, { "File must have .shp suffix. :" } },
    { "missing.shp", 0, vtkErrorCode::CannotOpenFileError, { "error opening file :" } },
    { "badcode.shp", 0, vtkErrorCode::UnrecognizedFileTypeError,
      { "does not appear to be a valid shapefile. File Code : 9984" } },
    { "badversion.shp", 0, vtkErrorCode::UnrecognizedFileTypeError,
      { "Shapefile Reader does not work on this version : 769" } },
    { "roads.txt", 1, vtkErrorCode::NoError, {} },
    { "fifo.shp", 0, vtkErrorCode::CannotOpenFileError, { "error opening file :" } },
    { "fifoprj.shp", 1, vtkErrorCode::NoError, {} },
    { "fifodbf.shp", 1, vtkErrorCode::NoError, {} },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.File);
    vtkNew<vtkShapefileReader> reader;
    ErrorLog log(reader);
    const std::string path = c.File == "roads" ? dir.File("roads") : dir.File(c.File);
    reader->SetFileName(path.c_str());
    // The executive is called directly because its Update returns the result of the run, 1 or 0,
    // which the Update of the reader does not hand back.
    EXPECT_EQ(reader->GetExecutive()->Update(), c.Result);
    EXPECT_EQ(reader->GetErrorCode(), c.Code);
    // The sizes must match before the loop indexes both lists. Only a part of each message is
    // compared, since the full text also holds the source location and the path.
    ASSERT_EQ(log.Messages.size(), c.Messages.size()) << log.All();
    for (std::size_t i = 0; i < c.Messages.size(); ++i)
    {
      EXPECT_NE(log.Messages[i].find(c.Messages[i]), std::string::npos) << log.All();
    }
  }

  {
    // A successful read after a failed one reports no error.
    vtkNew<vtkShapefileReader> again;
    ErrorLog againLog(again);
    again->SetFileName(dir.File("missing.shp").c_str());
    EXPECT_EQ(again->GetExecutive()->Update(), 0);
    EXPECT_EQ(again->GetErrorCode(), vtkErrorCode::CannotOpenFileError);
    again->SetFileName(dir.File("rows.shp").c_str());
    // The table beside rows.shp has no rows for its one cell and would fail the row check, as the
    // last block of this test shows. Without attributes the read can succeed and prove that the
    // old error code is gone.
    again->GenerateAttributedDataOff();
    EXPECT_EQ(again->GetExecutive()->Update(), 1);
    EXPECT_EQ(again->GetErrorCode(), vtkErrorCode::NoError);
  }

  // PolyLineM is read like PolyLineZ: z is DefaultZValue, M from the record.
  vtkNew<vtkShapefileReader> reader;
  ErrorLog log(reader);
  reader->SetFileName(dir.File("linem.shp").c_str());
  reader->SetDefaultZValue(7);
  EXPECT_EQ(reader->GetExecutive()->Update(), 1);
  EXPECT_EQ(log.All(), "");
  ASSERT_NE(reader->GetOutput()->GetPointData()->GetArray("M"), nullptr);
  ASSERT_EQ(reader->GetOutput()->GetPointData()->GetArray("M")->GetNumberOfTuples(), 2);
  EXPECT_EQ(reader->GetOutput()->GetPointData()->GetArray("M")->GetComponent(1, 0), 1);
  EXPECT_EQ(reader->GetOutput()->GetPoint(1)[2], 7);
  EXPECT_EQ(reader->GetOutput()->GetNumberOfLines(), 1);

  {
    // A .dbf of no records beside a file with cells fails the row check.
    vtkNew<vtkShapefileReader> rows;
    ErrorLog rowLog(rows);
    rows->SetFileName(dir.File("rows.shp").c_str());
    rows->Update();
    // The mismatch has no code of its own and is reported as UnknownError; the message tells the
    // counts, one cell from the single point record and zero rows from the empty table.
    EXPECT_EQ(rows->GetErrorCode(), vtkErrorCode::UnknownError);
    EXPECT_NE(rowLog.All().find("Number of cells don't match number of rows in cell data.\nCells:1 Rows:0"),
      std::string::npos)
      << rowLog.All();
  }
}

TEST(ShapefileReader, ProjectionTextIsReadWhole)
{
  ScratchDir dir;
  WriteFile(dir.File("p.shp"), ShpFile(1, { Record(1, PointContent(1, 2)) }));
  // The text mixes CR LF and LF breaks, indents its lines and ends with an empty line. The
  // coordinate system must still give it back as one line without blanks at either end.
  WriteFile(dir.File("p.prj"),
    "  GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",\r\n"
    "    SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],\n"
    "    UNIT[\"Degree\",0.0174532925199433]]\n\n");
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(dir.File("p.shp").c_str());
  reader->Update();
  EXPECT_STREQ(reader->GetCoordinateSystem()->GetESRIString(),
    "GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\","
    "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]");
}

TEST(ShapefileReader, AbortKeepsTheRecordsReadSoFar)
{
  ScratchDir dir;
  std::vector<Bytes> records;
  std::vector<int> ids;
  for (int i = 0; i < 200; ++i)
  {
    // Record numbers in the file start at 1, while the ID in the table is the zero-based index.
    records.push_back(Record(i + 1, PointContent(i, -i)));
    ids.push_back(i);
  }
  WriteFile(dir.File("many.shp"), ShpFile(1, records));
  WriteFile(dir.File("many.dbf"), IdTable(ids));

  vtkNew<vtkShapefileReader> reader;
  std::vector<double> progress;
  vtkNew<vtkCallbackCommand> abort;
  abort->SetClientData(&progress);
  abort->SetCallback([](vtkObject* caller, unsigned long, void* client, void* data) {
    auto* seen = static_cast<std::vector<double>*>(client);
    // The call data of a ProgressEvent points to a double holding the fraction done, so it is read
    // here, during the event.
    seen->push_back(*static_cast<double*>(data));
    // The abort is asked for at the third event, late enough to have two events to measure a step
    // between and far too early for all 200 records to be read.
    if (seen->size() == 3)
    {
      static_cast<vtkShapefileReader*>(caller)->AbortExecuteOn();
    }
  });
  reader->AddObserver(vtkCommand::ProgressEvent, abort);
  reader->SetFileName(dir.File("many.shp").c_str());
  // An aborted read still returns 1. What it keeps must be whole records: the cells, points and
  // attribute rows below all have the same count.
  EXPECT_EQ(reader->GetExecutive()->Update(), 1);
  const vtkIdType kept = reader->GetOutput()->GetNumberOfVerts();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 200);
  EXPECT_EQ(reader->GetOutput()->GetNumberOfPoints(), kept);
  EXPECT_EQ(reader->GetOutput()->GetCellData()->GetArray("ID")->GetNumberOfTuples(), kept);
  // This guards the access to index 2 below. With about twenty events per file, neighbouring ones
  // lie near 0.05 apart, or some ten of the 200 records.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_NEAR(progress[2] - progress[1], 1.0 / 20, 0.01); // about twenty steps per file
}

TEST(ShapefileReader, FieldNamesComeFromTheTableBeside)
{
  ScratchDir dir;
  // Only the .dbf is written. The field names are found from the name of f.shp without that file
  // existing and without an Update.
  WriteFile(dir.File("f.dbf"), IdTable({ 1 }));
  vtkNew<vtkShapefileReader> reader;
  vtkNew<vtkStrArray> names;
  reader->SetFileName(dir.File("f.shp").c_str());
  ASSERT_EQ(reader->GetFieldNames(names), 1);
  ASSERT_EQ(names->GetNumberOfTuples(), 1);
  EXPECT_STREQ(names->GetString(0), "ID");

  ErrorLog log(reader);
  // The table's name is derived from the .shp name by its suffix, so a name without a dot cannot
  // lead to a table: the call returns 0 and reports one error.
  reader->SetFileName("nodot");
  EXPECT_EQ(reader->GetFieldNames(names), 0);
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_NE(log.Messages[0].find("Can't get field names, invalid filename :nodot"), std::string::npos);
}
