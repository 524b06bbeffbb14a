// vtkShapefileWriter: the shape type chosen, the bytes of records and index,
// the failures with their codes (no file touched), and failed writes that
// leave an earlier file set as it was.
#include "KartovexTestSupport.h"
#include "ShapefileCodec.h"

#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkExecutive.h"
#include "vtkInformation.h"
#include "vtkFloatArray.h"
#include "vtkIntArray.h"
#include "vtkKartovexErrorCode.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using kartovex::test::Listing;
using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

namespace
{
// Shapefiles mix byte orders: file lengths, record numbers and content lengths are big-endian,
// while shape types, counts and coordinates are little-endian. The caller must leave enough bytes
// after the offset, as nothing here checks the string's size.
std::int32_t BigAt(const std::string& bytes, std::size_t at)
{
  return kartovex::shapefile::LoadBigInt32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}
std::int32_t IntAt(const std::string& bytes, std::size_t at)
{
  return kartovex::shapefile::LoadLittleInt32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}
double DoubleAt(const std::string& bytes, std::size_t at)
{
  return kartovex::shapefile::LoadLittleDouble(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

// Poly data from points (x, y, z) and cells of one kind.
vtkSmartPointer<vtkPolyData> MakeData(const std::vector<double>& xyz,
  const std::vector<std::vector<vtkIdType>>& cells, int kind /* 1 verts, 2 lines, 3 polys */)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  // vtkPoints stores floats by default, which would round the coordinates before the writer sees
  // them and spoil the bit-for-bit comparisons below.
  points->SetDataTypeToDouble();
  for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
  {
    points->InsertNextPoint(xyz[i], xyz[i + 1], xyz[i + 2]);
  }
  // Points that no cell uses stay in the data. Several tests depend on that, as the header's
  // ranges cover them too.
  data->SetPoints(points);
  vtkNew<vtkCellArray> array;
  for (const auto& cell : cells)
  {
    array->InsertNextCell(static_cast<vtkIdType>(cell.size()), cell.data());
  }
  // An empty cell list still sets an empty array here, so such data has points and no cells.
  if (kind == 1)
  {
    data->SetVerts(array);
  }
  else if (kind == 2)
  {
    data->SetLines(array);
  }
  else
  {
    data->SetPolys(array);
  }
  return data;
}

// Gathers the error texts of one object in the order they are raised. The observer keeps the
// address of this struct, so it must stay where it is for as long as the object may still report
// an error.
struct Errors
{
  explicit Errors(vtkObject* object)
  {
    this->Callback->SetClientData(this);
    // SetCallback takes a plain function pointer, so the lambda can capture nothing and reaches
    // the struct through the client data. For an error event the call data is the message text.
    this->Callback->SetCallback([](vtkObject*, unsigned long, void* client, void* data) {
      static_cast<Errors*>(client)->Text += static_cast<const char*>(data);
    });
    object->AddObserver(vtkCommand::ErrorEvent, this->Callback);
  }
  vtkNew<vtkCallbackCommand> Callback;
  std::string Text;
};
}

TEST(ShapefileWriter, FailuresTouchNoFile)
{
  ScratchDir dir;
  const std::vector<double> square = { 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0 };

  // Two vertex cells and one line in the same data, which no single shape type can describe.
  auto mixed = MakeData(square, { { 0 }, { 1 } }, 1);
  vtkNew<vtkCellArray> line;
  line->InsertNextCell({ 2, 3 });
  mixed->SetLines(line);
  // The vertex array is empty here, so the strip is the one cell: strips are refused even when no
  // other kind is present.
  auto strips = MakeData(square, {}, 1);
  vtkNew<vtkCellArray> strip;
  strip->InsertNextCell({ 0, 1, 3, 2 });
  strips->SetStrips(strip);
  auto rows = MakeData(square, { { 0 }, { 1 }, { 2 } }, 1);
  vtkNew<vtkIntArray> shortColumn;
  shortColumn->SetName("A");
  // Three cells against two tuples. The writer must see this before it opens any file, or a table
  // with a missing row would be left behind.
  shortColumn->SetNumberOfTuples(2);
  rows->GetCellData()->AddArray(shortColumn);
  // The first column has its three tuples and the second has two, so a check that looked at the
  // first column alone would let this input through.
  auto laterRows = MakeData(square, { { 0 }, { 1 }, { 2 } }, 1);
  vtkNew<vtkIntArray> fullColumn;
  fullColumn->SetName("B");
  fullColumn->SetNumberOfTuples(3);
  laterRows->GetCellData()->AddArray(fullColumn);
  laterRows->GetCellData()->AddArray(shortColumn);

  struct Case
  {
    const char* Name;
    vtkSmartPointer<vtkPolyData> Input;
    std::string FileName;
    unsigned long Code;
    std::string Message;
  };
  const std::string out = dir.File("out.shp");
  // The two row count cases fail with the code NoError, so a caller has to look at the result of
  // Write and not just at the code. The bad ring is the second cell and is reported as cell 1,
  // counted from 0.
  const std::vector<Case> cases = {
    { "empty", vtkSmartPointer<vtkPolyData>::New(), out, vtkKartovexErrorCode::EmptyInputDatasetError,
      "No points in dataset." },
    { "points only", MakeData(square, {}, 1), out, vtkErrorCode::UnrecognizedFileTypeError,
      "): 0Shape type is not supported" },
    { "mixed kinds", mixed, out, vtkKartovexErrorCode::ShapefileMultipleCellTypesError,
      "Aborting, Shapefile writer requires all input cells to be of the same type" },
    { "strips", strips, out, vtkKartovexErrorCode::ShapefileMultipleCellTypesError,
      "Aborting, Shapefile writer requires all input cells to be of the same type" },
    { "rows", rows, out, vtkErrorCode::NoError,
      "Aborting, Shapefile writer requires the number of input cells equal to the number of cell "
      "data tuples" },
    { "short later column", laterRows, out, vtkErrorCode::NoError,
      "Aborting, Shapefile writer requires the number of input cells equal to the number of cell "
      "data tuples" },
    { "no dot", MakeData(square, { { 0 } }, 1), dir.File("roads"),
      vtkKartovexErrorCode::ShapefileBadExtensionError,
      "Shapefile " + dir.File("roads") + " must have .shp extension" },
    { "empty name", MakeData(square, { { 0 } }, 1), "",
      vtkKartovexErrorCode::ShapefileBadExtensionError, "Shapefile  must have .shp extension" },
    { "ring of 2 points", MakeData(square, { { 0, 1, 2 }, { 0, 1 } }, 3), out,
      vtkErrorCode::FileFormatError, "polygon cell 1 has 2 points" },
    { "missing folder", MakeData(square, { { 0 } }, 1), dir.File("no/such/out.shp"),
      vtkErrorCode::CannotOpenFileError, "could not open " + dir.File("no/such/out.shp") },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    vtkNew<vtkShapefileWriter> writer;
    Errors errors(writer);
    writer->SetInputData(c.Input);
    writer->SetFileName(c.FileName.c_str());
    EXPECT_EQ(writer->Write(), 0);
    EXPECT_EQ(writer->GetErrorCode(), c.Code);
    // The message is searched for as a part of the gathered text, because VTK puts the source
    // place and object in front of it.
    EXPECT_NE(errors.Text.find(c.Message), std::string::npos) << errors.Text;
    // The folder is shared by the cases, and the listing covers temporary files as well, so a
    // leftover of any name fails the case that made it.
    EXPECT_TRUE(Listing(dir.GetPath()).empty());
  }
}

TEST(ShapefileWriter, ASuccessfulWriteClearsTheCodeOfAFailedOne)
{
  ScratchDir dir;
  vtkNew<vtkShapefileWriter> writer;
  Errors errors(writer);
  // The writer's pipeline holds a reference to the data, so the temporary pointer may go away
  // after this call.
  writer->SetInputData(MakeData({ 0, 0, 0, 1, 1, 0 }, { { 0 }, { 1 } }, 1));
  writer->SetFileName(dir.File("no/such/out.shp").c_str());
  EXPECT_EQ(writer->Write(), 0);
  EXPECT_EQ(writer->GetErrorCode(), vtkErrorCode::CannotOpenFileError);
  // The same writer is used on purpose: a code left from the first attempt would still be
  // CannotOpenFileError after the second one succeeds.
  writer->SetFileName(dir.File("out.shp").c_str());
  EXPECT_EQ(writer->Write(), 1);
  EXPECT_EQ(writer->GetErrorCode(), vtkErrorCode::NoError);
}

TEST(ShapefileWriter, RecordsIndexAndHeaderLengths)
{
  ScratchDir dir;
  // Three polylines; the second has z 5, 2, 9.
  auto data = MakeData({ 0, 0, 1, 1, 1, 1, 2, 0, 5, 3, 1, 2, 4, 0, 9, 5, 5, 3, 6, 6, 3 },
    { { 0, 1 }, { 2, 3, 4 }, { 5, 6 } }, 2);
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(dir.File("l.shp").c_str());
  ASSERT_EQ(writer->Write(), 1);

  const std::string shp = ReadFile(dir.File("l.shp"));
  const std::string shx = ReadFile(dir.File("l.shx"));
  // The index has a header of 100 bytes and 8 bytes a record: the record's offset and its content
  // length.
  ASSERT_EQ(shx.size(), 100u + 8 * 3);
  // Lengths count 16-bit words. Here 50 + 12 = 62 words, or 124 bytes, which is the index size
  // asserted above.
  EXPECT_EQ(BigAt(shx, 24), 50 + 4 * 3);
  EXPECT_EQ(BigAt(shp, 24), static_cast<std::int32_t>(shp.size() / 2));
  EXPECT_EQ(IntAt(shp, 32), kartovex::shapefile::PolyLineZ);
  // The two headers may differ in bytes 24 to 27 alone, the length of their own file. That piece
  // is taken from the .shp and the rest from the .shx.
  EXPECT_EQ(shp.substr(0, 100), shx.substr(0, 24) + shp.substr(24, 4) + shx.substr(28, 72));
  // Walks the records by their own content lengths and checks the index entry at every step. A
  // wrong length would put the next record number in the wrong place.
  std::size_t at = 100;
  for (int r = 0; r < 3; ++r)
  {
    EXPECT_EQ(BigAt(shp, at), r + 1);                    // record numbers 1..N
    EXPECT_EQ(BigAt(shx, 100 + 8 * r), static_cast<std::int32_t>(at / 2));
    EXPECT_EQ(BigAt(shx, 104 + 8 * r), BigAt(shp, at + 4));
    if (r == 1)
    {
      // From the record's start: 8 bytes of record header, 44 for type, box and the two counts, 4
      // for the one part start and 48 for three x, y pairs. The z range therefore begins 104 bytes
      // in, and holds 2 and 9, the least and greatest of 5, 2, 9.
      const std::size_t zRange = at + 8 + 44 + 4 + 16 * 3;
      EXPECT_EQ(DoubleAt(shp, zRange), 2);
      EXPECT_EQ(DoubleAt(shp, zRange + 8), 9);
    }
    // The content length leaves out the 8-byte record header, so both are added, with the words
    // turned into bytes.
    at += 8 + 2 * static_cast<std::size_t>(BigAt(shp, at + 4));
  }
  // Ending exactly at the file's size shows that no bytes follow the last record.
  EXPECT_EQ(at, shp.size());
  // The first record starts at byte 100, which is word 50.
  EXPECT_EQ(BigAt(shx, 100), 50);
  // The default coordinate system: the .prj holds a lone line end.
  EXPECT_EQ(ReadFile(dir.File("l.prj")), "\n");
}

TEST(ShapefileWriter, ShapeTypeFollowsZMAndVertexSizes)
{
  ScratchDir dir;
  // Flat means that z does not vary; its value of 4 is not zero. So the type depends on the spread
  // of z and not on whether z is present.
  const std::vector<double> flat = { 0, 0, 4, 1, 0, 4, 1, 1, 4, 0, 1, 4 };
  const std::vector<double> varying = { 0, 0, 1, 1, 0, 2, 1, 1, 3, 0, 1, 4 };
  struct Case
  {
    const char* Name;
    std::vector<double> Points;
    std::vector<std::vector<vtkIdType>> Cells;
    int Kind;
    int MArray; // 0 none, 1 double, 2 float
    bool TwoD;
    std::int32_t Type;
  };
  // One vertex cell with more than one point turns the whole file from points into multipoints. A
  // double M array forces a Z type even for flat or 2D output, since the Z types have room for
  // measures. The float M case gets type 15 from its varying z.
  const std::vector<Case> cases = {
    { "flat points", flat, { { 0 }, { 1 } }, 1, 0, false, 1 },
    { "flat multipoint", flat, { { 0 }, { 1, 2 } }, 1, 0, false, 8 },
    { "varying points", varying, { { 0 }, { 1 } }, 1, 0, false, 11 },
    { "varying multipoint", varying, { { 0, 3 }, { 1 } }, 1, 0, false, 18 },
    { "flat lines", flat, { { 0, 1 } }, 2, 0, false, 3 },
    { "flat with M", flat, { { 0, 1 } }, 2, 1, false, 13 },
    { "varying 2D", varying, { { 0, 1 } }, 2, 0, true, 3 },
    { "M forces Z in 2D", varying, { { 0, 1 } }, 2, 1, true, 13 },
    { "flat polygon", flat, { { 0, 1, 2 } }, 3, 0, false, 5 },
    { "float M", varying, { { 0, 1, 2 } }, 3, 2, false, 15 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    auto data = MakeData(c.Points, c.Cells, c.Kind);
    if (c.MArray)
    {
      vtkSmartPointer<vtkDataArray> m;
      if (c.MArray == 1)
      {
        m = vtkSmartPointer<vtkDoubleArray>::New();
      }
      else
      {
        m = vtkSmartPointer<vtkFloatArray>::New();
      }
      m->SetName("M");
      // One tuple for each of the four points in either point list, whether or not a cell uses the
      // point.
      m->SetNumberOfTuples(4);
      for (int i = 0; i < 4; ++i)
      {
        m->SetComponent(i, 0, 10 + i);
      }
      data->GetPointData()->AddArray(m);
    }
    vtkNew<vtkShapefileWriter> writer;
    writer->SetInputData(data);
    writer->SetMArrayName("M");
    if (c.TwoD)
    {
      writer->SetDimensionTo2D();
    }
    // The cases share one file name, so from the second case on a write also has to replace an
    // existing file set.
    writer->SetFileName(dir.File("t.shp").c_str());
    ASSERT_EQ(writer->Write(), 1);
    const std::string shp = ReadFile(dir.File("t.shp"));
    EXPECT_EQ(IntAt(shp, 32), c.Type);
    // The first record's content begins at byte 108, after the file header of 100 bytes and the
    // record header of 8, and repeats the header's shape type.
    EXPECT_EQ(IntAt(shp, 108), c.Type);
    if (c.MArray == 2)
    {
      // A float M array is no M array: the format's no-data measure.
      const std::size_t mRange = 108 + 44 + 4 + 16 * 4 + 16 + 8 * 4;
      // The triangle has three points but four are counted in the offset, because the ring is
      // closed on writing. Skipping 44 + 4 + 64 bytes of shape and 16 + 32 of z leads to the
      // measures: first the range, then from 16 bytes on the values.
      EXPECT_EQ(DoubleAt(shp, mRange), -1e39);
      EXPECT_EQ(DoubleAt(shp, mRange + 16), -1e39);
    }
    if (c.Type == 3 && c.TwoD)
    {
      EXPECT_EQ(BigAt(shp, 104), 24 + 8 * 2); // z dropped from the record
      // The line uses points 0 and 1, with z 1 and 2. The header says 1 to 4 because its range is
      // taken over the input's points, used or not.
      EXPECT_EQ(DoubleAt(shp, 68), 1);        // the header keeps the z range
      EXPECT_EQ(DoubleAt(shp, 76), 4);
    }
  }
}

namespace
{
// Writes the counter-clockwise square (x0, y0)-(x0 + side, y0 + side) as one
// polygon cell and checks its one record: the ring closed and clockwise, from
// the square's last point back.
void ExpectSquareWrittenClosedAndClockwise(double x0, double y0, double side, bool removeHoles)
{
  ScratchDir dir;
  // The far corner is computed once and serves both as input and as expected value, so rounding in
  // x0 + side cannot make the exact comparisons below fail.
  const double x1 = x0 + side;
  const double y1 = y0 + side;
  auto data = MakeData({ x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0 }, { { 0, 1, 2, 3 } }, 3);
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  writer->SetRemoveHoles(removeHoles);
  writer->SetFileName(dir.File("g.shp").c_str());
  ASSERT_EQ(writer->Write(), 1);
  const std::string shp = ReadFile(dir.File("g.shp"));
  // These two counts are asserted before any coordinate is read: one part and five points fix
  // where the x, y pairs start and how many there are.
  ASSERT_EQ(IntAt(shp, 108 + 36), 1); // one part
  ASSERT_EQ(IntAt(shp, 108 + 40), 5); // closed
  // With one part, the pairs begin after 44 bytes of type, box and counts and one part start of 4
  // bytes.
  const std::size_t xy = 108 + 48;
  // The input runs from (x0, y0) counter-clockwise to (x0, y1). Reversing it begins at (x0, y1),
  // and that point is repeated at the end to close the ring.
  const double expected[5][2] = { { x0, y1 }, { x1, y1 }, { x1, y0 }, { x0, y0 }, { x0, y1 } };
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(DoubleAt(shp, xy + 16 * i), expected[i][0]) << i;
    EXPECT_EQ(DoubleAt(shp, xy + 16 * i + 8), expected[i][1]) << i;
  }
}
}

TEST(ShapefileWriter, PolygonRingsAreClosedAndClockwise)
{
  // A counter-clockwise square of four distinct points.
  ExpectSquareWrittenClosedAndClockwise(0, 0, 2, false);
}

TEST(ShapefileWriter, SmallRingsFarFromTheOriginAreWrittenClockwise)
{
  // Counter-clockwise squares of a few centimetres at projected coordinates,
  // where products of absolute coordinates lose the area to rounding: each is
  // an outer boundary and comes out clockwise, with or without hole grouping.
  struct Case
  {
    double X;
    double Y;
    double Side;
  };
  // For the first case a product of coordinates is about 2.5e12, where neighbouring doubles lie
  // about 0.0005 apart, while the square's area is 0.0001. For the last one the product is 1e14
  // with a spacing of about 0.016 against an area of 0.01. The sign of an area summed from such
  // products would be chance.
  const Case cases[] = { { 500000, 5000000, 0.01 }, { 4e6, 6e6, 0.01 }, { 1e7, 1e7, 0.1 } };
  for (const Case& c : cases)
  {
    // With grouping on, a wrong sign would do more than reverse the ring, as the direction also
    // decides between an outer boundary and a hole.
    for (const bool removeHoles : { false, true })
    {
      SCOPED_TRACE(testing::Message() << c.X << " " << c.Y << " " << c.Side
                                      << (removeHoles ? " grouped" : ""));
      ExpectSquareWrittenClosedAndClockwise(c.X, c.Y, c.Side, removeHoles);
    }
  }
}

TEST(ShapefileWriter, FailedWritesKeepTheEarlierFiles)
{
  ScratchDir dir;
  const std::string target = dir.File("keep.shp");
  auto small = MakeData({ 0, 0, 0, 1, 1, 0 }, { { 0 }, { 1 } }, 1);
  {
    vtkNew<vtkShapefileWriter> writer;
    writer->SetInputData(small);
    writer->SetFileName(target.c_str());
    ASSERT_EQ(writer->Write(), 1);
  }
  const std::vector<std::string> names = Listing(dir.GetPath());
  // Reads the files in the order of names, so entry i of a snapshot belongs to names[i]. The .prj
  // is looked up that way further down.
  auto snapshot = [&]() {
    std::vector<std::string> contents;
    for (const std::string& name : names)
    {
      contents.push_back(ReadFile(dir.File(name)));
    }
    return contents;
  };
  const std::vector<std::string> before = snapshot();

  std::vector<double> many;
  std::vector<std::vector<vtkIdType>> vertices;
  // A flat point record takes 28 bytes, so 20000 of them give a .shp of 560100 bytes, well past
  // the limit of 65536.
  for (int i = 0; i < 20000; ++i)
  {
    many.insert(many.end(), { i * 0.5, i * 0.25, 0 });
    vertices.push_back({ i });
  }
  auto large = MakeData(many, vertices, 1);

  // Disk full: the file size limit cuts every write past 64 KiB, first in
  // the .shp (many points), then in the .dbf alone (few points, wide rows).
  auto wide = MakeData(std::vector<double>(many.begin(), many.begin() + 900),
    std::vector<std::vector<vtkIdType>>(vertices.begin(), vertices.begin() + 300), 1);
  // The 300 points of the wide input make a .shp of just 8500 bytes, which fits under the limit,
  // so the failure has to come from the table with its long texts.
  vtkNew<vtkStrArray> text;
  text->SetName("TEXT");
  for (int i = 0; i < 300; ++i)
  {
    text->InsertNextStringValue(std::string(200, static_cast<char>('a' + i % 26)).c_str());
  }
  wide->GetCellData()->AddArray(text);
  // The limit is lowered in this process for the one write and raised again
  // (a forked child would inherit the reader threads' locks and could hang).
  for (vtkPolyData* input : { large.GetPointer(), wide.GetPointer() })
  {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write call fails with an error instead, and the writer can report it. This must
    // be in place before the limit is lowered.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Lowering the soft limit alone lets an unprivileged process raise it again afterwards.
    // Lowering the hard limit could not be undone.
    limit.rlim_cur = 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int result = 0;
    unsigned long code = 0;
    {
      vtkNew<vtkShapefileWriter> writer;
      writer->SetInputData(input);
      writer->SetFileName(target.c_str());
      result = writer->Write();
      // Result and code are kept for checking after the limit is back, since test output sent to a
      // file would fall under the limit as well.
      code = writer->GetErrorCode();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(code, static_cast<unsigned long>(vtkErrorCode::OutOfDiskSpaceError)) << "disk full not reported";
    // The listing catches leftover temporary files, which the snapshot cannot see because it reads
    // the earlier names alone.
    EXPECT_EQ(Listing(dir.GetPath()), names);
    EXPECT_TRUE(snapshot() == before);
  }

  // A .prj that cannot be replaced (a folder stands in its way): the .shp,
  // .shx and .dbf already renamed get their earlier contents back.
  std::filesystem::remove(dir.File("keep.prj"));
  // The folder holds another one so that it is not empty. Neither renaming a file over it nor a
  // plain remove can then clear the way.
  std::filesystem::create_directories(dir.File("keep.prj/inside"));
  {
    vtkNew<vtkShapefileWriter> writer;
    Errors errors(writer);
    // The large input differs from the small one already on disk, so a .shp or .shx that was not
    // put back would show in the snapshot.
    writer->SetInputData(large);
    writer->SetFileName(target.c_str());
    EXPECT_EQ(writer->Write(), 0);
    EXPECT_EQ(writer->GetErrorCode(), vtkErrorCode::CannotOpenFileError);
    EXPECT_NE(errors.Text.find("keep.prj"), std::string::npos) << errors.Text;
  }
  std::filesystem::remove_all(dir.File("keep.prj"));
  // The .prj was removed by the test itself, so its earlier bytes are written back here. The
  // comparison below then tells something about the other files, not about this one.
  WriteFile(dir.File("keep.prj"), before[std::find(names.begin(), names.end(), "keep.prj") - names.begin()]);
  EXPECT_EQ(Listing(dir.GetPath()), names);
  EXPECT_TRUE(snapshot() == before);
}

TEST(ShapefileWriter, RoundTripsKeepEveryBit)
{
  // Coordinates and measures that no decimal text holds exactly.
  std::vector<double> xyz;
  std::vector<double> measures;
  for (int i = 0; i < 12; ++i)
  {
    xyz.insert(xyz.end(), { 1.0 / 3 + i * 0.1, -7.0 / 11 - i * 0.37, 1e-3 * (i % 5) + 0.1 });
    // The subtraction matters for the first value, which becomes -1e-17. For the others it is
    // below the rounding of the product.
    measures.push_back(std::sqrt(2.0) * i - 1e-17);
  }
  // Clockwise rings (as the format keeps them), closed.
  const std::vector<double> rings = { 0, 0, 0.3, 0, 1, 0.1, 1, 1, 0.2, 1, 0, 0.3, 5, 5, 1, 5, 6,
    2, 6, 5, 3 };
  struct Case
  {
    const char* Name;
    int Kind;
    bool Z;
    std::vector<std::vector<vtkIdType>> Cells;
    std::int32_t Type;
  };
  // The Z flag also decides whether an M array is added, because a double M array would push the
  // flat cases to a Z type. The polygon cells repeat their first point id, so the writer has no
  // closing point to add.
  const std::vector<Case> cases = {
    { "point", 1, false, { { 0 }, { 1 }, { 2 } }, 1 },
    { "point z", 1, true, { { 0 }, { 1 }, { 2 } }, 11 },
    { "multipoint", 1, false, { { 0, 1, 2 }, { 3 } }, 8 },
    { "multipoint z", 1, true, { { 0, 1, 2 }, { 3 } }, 18 },
    { "polyline", 2, false, { { 0, 1, 2 }, { 3, 4 } }, 3 },
    { "polyline z", 2, true, { { 0, 1, 2 }, { 3, 4 } }, 13 },
    { "polygon", 3, false, { { 0, 1, 2, 3, 0 }, { 4, 5, 6, 4 } }, 5 },
    { "polygon z", 3, true, { { 0, 1, 2, 3, 0 }, { 4, 5, 6, 4 } }, 15 },
  };
  ScratchDir dir;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    // Only points that the records hold, so that both headers' boxes agree.
    std::vector<double> points = c.Kind == 3 ? rings : xyz;
    vtkIdType used = 0;
    for (const auto& cell : c.Cells)
    {
      for (vtkIdType id : cell)
      {
        // Ids count from 0, so the highest id plus one is the number of points to keep. The point
        // cases use ids 0 to 2 and keep 3 of the 12 points.
        used = std::max(used, id + 1);
      }
    }
    points.resize(3 * static_cast<std::size_t>(used));
    if (!c.Z)
    {
      for (std::size_t i = 2; i < points.size(); i += 3)
      {
        // A constant z, here 0, is what makes the writer choose the flat type.
        points[i] = 0;
      }
    }
    auto data = MakeData(points, c.Cells, c.Kind);
    if (c.Z)
    {
      vtkNew<vtkDoubleArray> m;
      m->SetName("M");
      for (vtkIdType p = 0; p < data->GetNumberOfPoints(); ++p)
      {
        m->InsertNextValue(measures[p]);
      }
      data->GetPointData()->AddArray(m);
    }

    vtkNew<vtkIntArray> ids;
    ids->SetName("ID");
    vtkNew<vtkStrArray> names;
    names->SetName("NAME");
    vtkNew<vtkDoubleArray> reals;
    reals->SetName("REAL");
    for (std::size_t i = 0; i < c.Cells.size(); ++i)
    {
      // Near the low end of a 32-bit int, and eleven characters long with its sign, so the integer
      // field must have room for both.
      ids->InsertNextValue(-2000000000 + static_cast<int>(i));
      names->InsertNextStringValue(("text " + std::to_string(i) + " with blanks").c_str());
      reals->InsertNextValue(std::sqrt(3.0) * 1000 * (i + 1));
    }
    data->GetCellData()->AddArray(ids);
    data->GetCellData()->AddArray(names);
    data->GetCellData()->AddArray(reals);

    vtkNew<vtkShapefileWriter> first;
    first->SetInputData(data);
    first->SetMArrayName("M");
    first->SetFileName(dir.File("a.shp").c_str());
    ASSERT_EQ(first->Write(), 1);
    vtkNew<vtkShapefileReader> reader;
    reader->SetFileName(dir.File("a.shp").c_str());
    reader->Update();
    vtkPolyData* back = reader->GetOutput();
    vtkIdType pointsWritten = 0;
    for (const auto& cell : c.Cells)
    {
      // A point file holds one point a record, while the other types repeat shared ids. The closed
      // ring 0, 1, 2, 3, 0 is read back as five points, so the output can have more points than
      // the input: 9 against 7 for the polygons.
      pointsWritten += (c.Type == 1 || c.Type == 11) ? 1 : static_cast<vtkIdType>(cell.size());
    }
    ASSERT_EQ(back->GetNumberOfPoints(), pointsWritten);
    ASSERT_EQ(back->GetNumberOfCells(), data->GetNumberOfCells());
    vtkDoubleArray* m = vtkDoubleArray::SafeDownCast(back->GetPointData()->GetArray("M"));
    ASSERT_EQ(m != nullptr, c.Z);
    // Runs through the points read back, in the order of the cells, while cell[i] names the input
    // point each one came from.
    vtkIdType q = 0;
    for (const auto& cell : c.Cells)
    {
      const std::size_t written = (c.Type == 1 || c.Type == 11) ? 1 : cell.size();
      for (std::size_t i = 0; i < written; ++i, ++q)
      {
        double a[3], b[3];
        data->GetPoint(cell[i], a);
        back->GetPoint(q, b);
        // Compares 24 bytes for x, y and z, or the 16 bytes of x and y for the flat types.
        EXPECT_EQ(std::memcmp(a, b, c.Z ? 24 : 16), 0) << "point " << q;
        if (m)
        {
          const double expected = measures[cell[i]];
          EXPECT_EQ(std::memcmp(&expected, m->GetPointer(q), 8), 0) << "M of point " << q;
        }
      }
    }
    vtkDataArray* idsBack = back->GetCellData()->GetArray("ID");
    vtkStrArray* namesBack = vtkStrArray::SafeDownCast(back->GetCellData()->GetAbstractArray("NAME"));
    vtkDataArray* realsBack = back->GetCellData()->GetArray("REAL");
    ASSERT_TRUE(idsBack && namesBack && realsBack);
    for (vtkIdType i = 0; i < static_cast<vtkIdType>(c.Cells.size()); ++i)
    {
      EXPECT_EQ(idsBack->GetComponent(i, 0), ids->GetValue(i));
      EXPECT_STREQ(namesBack->GetString(i), names->GetString(i));
      // Numbers in the table are decimal text, so reals come back within a relative error and not
      // bit for bit as the coordinates do.
      EXPECT_NEAR(realsBack->GetComponent(i, 0), reals->GetValue(i), reals->GetValue(i) * 1e-15);
    }
    // And once more: what was read writes the same bytes.
    vtkNew<vtkShapefileWriter> second;
    second->SetInputData(back);
    second->SetMArrayName("M");
    second->SetFileName(dir.File("b.shp").c_str());
    ASSERT_EQ(second->Write(), 1);
    EXPECT_EQ(IntAt(ReadFile(dir.File("a.shp")), 32), c.Type);
    // The second write starts from the reader's points, which are no longer shared between cells.
    // Equal bytes show that the extra copies change neither records nor header.
    EXPECT_EQ(ReadFile(dir.File("a.shp")), ReadFile(dir.File("b.shp")));
    EXPECT_EQ(ReadFile(dir.File("a.shx")), ReadFile(dir.File("b.shx")));
  }
}

// Real attributes go to fields of 24 characters and 15 decimals by default;
// small values must keep 15 significant digits there too, not only the ones
// fixed notation leaves after the leading zeros.
TEST(ShapefileWriter, SmallRealsKeepFifteenSignificantDigits)
{
  // With 15 decimals in fixed notation, 1e-20 would become zero and the first value would keep 12
  // of its digits. The value -1e20 would need 38 characters in a field of 24.
  const std::vector<double> values = { -0.000123456789012345, 1e-20, 0.0123456789012345678,
    1.0 / 3e5, 0.05, -1.5e-300, -4.9406564584124654e-324, 2.2250738585072014e-308, 3.25,
    123456.789012345678, -1e20, 0.0 };
  std::vector<double> xyz;
  std::vector<std::vector<vtkIdType>> cells;
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    xyz.insert(xyz.end(), { static_cast<double>(i), 1.0, 0.0 });
    cells.push_back({ static_cast<vtkIdType>(i) });
  }
  auto data = MakeData(xyz, cells, 1);
  vtkNew<vtkDoubleArray> reals;
  reals->SetName("REAL");
  for (double v : values)
  {
    reals->InsertNextValue(v);
  }
  data->GetCellData()->AddArray(reals);

  ScratchDir dir;
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(dir.File("small.shp").c_str());
  ASSERT_EQ(writer->Write(), 1);
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(dir.File("small.shp").c_str());
  reader->Update();
  vtkDataArray* back = reader->GetOutput()->GetCellData()->GetArray("REAL");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetNumberOfTuples(), static_cast<vtkIdType>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    const double got = back->GetComponent(static_cast<vtkIdType>(i), 0);
    // Rounding to 15 significant digits is off by at most half a unit in the last digit, which
    // relative to the value is 5e-15 at worst. For 0.0 and for the smallest denormal the bound
    // itself comes out as zero, so these two must be read back exactly.
    EXPECT_LE(std::fabs(got - values[i]), 5e-15 * std::fabs(values[i]))
      << "value " << values[i] << " read back as " << got;
  }
}

TEST(ShapefileWriter, HolesAndAttributesSurviveARoundTrip)
{
  ScratchDir dir;
  // Clockwise outer ring, counter-clockwise hole, clockwise triangle; closed.
  auto data = MakeData({ 0, 0, 0, 0, 9, 0, 9, 9, 0, 9, 0, 0, 0, 0, 0, 2, 2, 0, 4, 2, 0, 3, 4, 0, 2,
                         2, 0, 20, 20, 0, 20, 21, 0, 21, 20, 0, 20, 20, 0 },
    { { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 } }, 3);
  vtkNew<vtkIntArray> ids;
  ids->SetName("ID");
  vtkNew<vtkStrArray> names;
  names->SetName("NAME");
  vtkNew<vtkDoubleArray> values;
  values->SetName("VALUE");
  const double value[3] = { 1234.56789012345, -98.7654321098765, 0.5 };
  for (int i = 0; i < 3; ++i)
  {
    // Close to the largest 32-bit int, so a column stored with too few digits or read as float
    // would show up.
    ids->InsertNextValue(2147483000 + i);
    names->InsertNextStringValue(("name " + std::to_string(i)).c_str());
    values->InsertNextValue(value[i]);
  }
  data->GetCellData()->AddArray(ids);
  data->GetCellData()->AddArray(names);
  data->GetCellData()->AddArray(values);

  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  // Grouping puts the counter-clockwise ring into the record of the outer ring around it, so three
  // cells become two records.
  writer->RemoveHolesOn();
  writer->SetFileName(dir.File("h.shp").c_str());
  ASSERT_EQ(writer->Write(), 1);
  const std::string shp = ReadFile(dir.File("h.shp"));
  EXPECT_EQ(BigAt(shp, 100), 1);                  // the outer ring's record, two parts
  EXPECT_EQ(IntAt(shp, 108 + 36), 2);
  // The first record's content starts at byte 108 and its length in words is at byte 104, so the
  // sum is where the second record's header starts.
  EXPECT_EQ(BigAt(shp, 108 + 2 * BigAt(shp, 104)), 3); // the triangle keeps number 3

  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(dir.File("h.shp").c_str());
  reader->Update();
  vtkPolyData* back = reader->GetOutput();
  // The reader turns each part back into a cell of its own, so the hole is a polygon again.
  ASSERT_EQ(back->GetNumberOfPolys(), 3);
  vtkDataArray* idsBack = back->GetCellData()->GetArray("ID");
  vtkStrArray* namesBack = vtkStrArray::SafeDownCast(back->GetCellData()->GetAbstractArray("NAME"));
  vtkDataArray* valuesBack = back->GetCellData()->GetArray("VALUE");
  ASSERT_TRUE(idsBack && namesBack && valuesBack);
  // The table has one row for each record, so the hole's own attributes, 2147483001 and "name 1",
  // are gone after the write.
  const int row[3] = { 0, 0, 2 }; // the hole carries its record's row
  for (int c = 0; c < 3; ++c)
  {
    EXPECT_EQ(idsBack->GetComponent(c, 0), 2147483000 + row[c]);
    EXPECT_STREQ(namesBack->GetString(c), ("name " + std::to_string(row[c])).c_str());
    EXPECT_NEAR(valuesBack->GetComponent(c, 0), value[row[c]], std::abs(value[row[c]]) * 1e-15);
  }
  for (vtkIdType p = 0; p < 13; ++p)
  {
    double a[3], b[3];
    data->GetPoint(p, a);
    back->GetPoint(p, b);
    // Compares x and y alone. The rings were closed and in the file's direction from the start, so
    // the points keep their order and number.
    EXPECT_EQ(std::memcmp(a, b, 16), 0);
  }
  // Without the record numbers the rings are grouped anew, as the first time.
  vtkNew<vtkShapefileWriter> again;
  again->SetInputData(back);
  again->RemoveHolesOn();
  again->SetRecordNumberArrayName("");
  again->SetFileName(dir.File("i.shp").c_str());
  ASSERT_EQ(again->Write(), 1);
  EXPECT_EQ(ReadFile(dir.File("i.shp")), shp);
  // With them (and no ring grouping) the records come back as they were,
  // numbered in file order.
  vtkNew<vtkShapefileWriter> numbered;
  numbered->SetInputData(back);
  numbered->SetFileName(dir.File("j.shp").c_str());
  ASSERT_EQ(numbered->Write(), 1);
  std::string expected = shp;
  const std::size_t second = 108 + 2 * BigAt(shp, 104);
  // Record numbers are big-endian, so the fourth byte is the lowest one. Changing it from 3 to 2
  // gives the file that numbering in file order produces, and nothing else may differ.
  expected[second + 3] = 2;
  EXPECT_EQ(ReadFile(dir.File("j.shp")), expected);
  EXPECT_EQ(numbered->GetNumberOfRecords(), 2);
}

TEST(ShapefileWriter, TableMessagesNameTheTargetFile)
{
  // A text longer than a field can hold is cut with a warning; it names the
  // .dbf the caller asked for, not the temporary file written first.
  ScratchDir dir;
  auto data = MakeData({ 0, 0, 0, 1, 1, 0 }, { { 0 }, { 1 } }, 1);
  vtkNew<vtkStrArray> text;
  text->SetName("TEXT");
  text->InsertNextStringValue(std::string(300, 'x').c_str());
  text->InsertNextStringValue("short");
  data->GetCellData()->AddArray(text);
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(dir.File("t.shp").c_str());
  std::string warnings;
  vtkNew<vtkCallbackCommand> callback;
  callback->SetClientData(&warnings);
  // Client data carries the address of the string, which must live until the write below has
  // returned.
  callback->SetCallback([](vtkObject*, unsigned long, void* client, void* message) {
    *static_cast<std::string*>(client) += static_cast<const char*>(message);
  });
  writer->AddObserver(vtkCommand::WarningEvent, callback);
  // Cutting a text is a warning and not a failure, so Write still returns 1.
  ASSERT_EQ(writer->Write(), 1);
  EXPECT_NE(warnings.find("dBASE file " + dir.File("t.dbf") + ": values of column TEXT"),
    std::string::npos)
    << warnings;
  // The message is expected to come from the shapefile writer itself, without the name of the
  // class that writes the table.
  EXPECT_EQ(warnings.find("vtkDBaseWriter"), std::string::npos) << warnings;
  // The exact list shows that the temporary files were renamed or removed, and that a .cpg and a
  // .prj go with the three main files.
  EXPECT_EQ(Listing(dir.GetPath()),
    (std::vector<std::string>{ "t.cpg", "t.dbf", "t.prj", "t.shp", "t.shx" }));
  EXPECT_EQ(ReadFile(dir.File("t.cpg")), "UTF-8");
}

TEST(ShapefileWriter, PiecesWideningTheMRangeOrTheTypeStreamAsTheWhole)
{
  // Twelve records; later ones widen the M range of the first (polylines,
  // polygons) or hold more points than the first (multipoints).
  struct Case
  {
    const char* Name;
    int Kind;
    bool Measured;
    bool GrowingCells;
  };
  const std::vector<Case> cases = {
    { "polylines, rising M", 2, true, false },
    { "polygons, rising M", 3, true, false },
    { "multipoints, growing", 1, false, true },
  };
  ScratchDir dir;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    std::vector<double> xyz;
    std::vector<std::vector<vtkIdType>> cells;
    vtkNew<vtkDoubleArray> m;
    m->SetName("M");
    for (int r = 0; r < 12; ++r)
    {
      const vtkIdType first = static_cast<vtkIdType>(xyz.size() / 3);
      // Records 0 to 7 hold one point and would pass for a point file. The three-point records
      // begin at the ninth, so the multipoint type shows up late in the stream.
      const int size = c.GrowingCells ? (r < 8 ? 1 : 3) : (c.Kind == 3 ? 3 : 2);
      std::vector<vtkIdType> cell;
      for (int i = 0; i < size; ++i)
      {
        // Clockwise triangles for polygons.
        xyz.insert(xyz.end(), { r + (i == 2 ? 1.0 : 0.0), i == 1 ? 1.0 : 0.0, 0.5 * r });
        // The first four polyline records span M from -30 to 21 and the twelve together from -30
        // to 101. A header filled from the first records alone would therefore be wrong.
        m->InsertNextValue(r * 10.0 + i - 40.0 * (r % 2));
        cell.push_back(first + i);
      }
      cells.push_back(cell);
    }
    vtkSmartPointer<vtkPolyData> data = MakeData(xyz, cells, c.Kind);
    if (c.Measured)
    {
      data->GetPointData()->AddArray(m);
    }
    // The case's index in the vector makes the name of its source file.
    const std::string source = dir.File("in" + std::to_string(&c - cases.data()) + ".shp");
    vtkNew<vtkShapefileWriter> first;
    first->SetInputData(data);
    first->SetMArrayName(c.Measured ? "M" : "");
    first->SetFileName(source.c_str());
    ASSERT_EQ(first->Write(), 1);

    std::string whole[3];
    // The run with one piece must come first, since it fills the files that the run with three
    // pieces is compared with.
    for (int pieces : { 1, 3 })
    {
      vtkNew<vtkShapefileReader> reader;
      reader->SetFileName(source.c_str());
      std::vector<vtkIdType> requests;
      vtkNew<vtkCallbackCommand> count;
      count->SetClientData(&requests);
      // Notes how many records the reader holds each time it finishes a run, which shows both the
      // size and the number of the requests.
      count->SetCallback([](vtkObject* caller, unsigned long, void* client, void*) {
        static_cast<std::vector<vtkIdType>*>(client)->push_back(
          static_cast<vtkShapefileReader*>(caller)->GetNumberOfRecords());
      });
      reader->AddObserver(vtkCommand::EndEvent, count);
      vtkNew<vtkShapefileWriter> writer;
      // A connection lets the writer ask the reader for one piece after another. Data handed over
      // directly would already be whole.
      writer->SetInputConnection(reader->GetOutputPort());
      writer->SetMArrayName(c.Measured ? "M" : "");
      writer->SetNumberOfPieces(pieces);
      const std::string out = dir.File("out" + std::to_string(pieces) + ".shp");
      writer->SetFileName(out.c_str());
      ASSERT_EQ(writer->Write(), 1);
      const std::string base = out.substr(0, out.size() - 4);
      const std::string files[3] = { ReadFile(out), ReadFile(base + ".shx"), ReadFile(base + ".dbf") };
      if (pieces == 1)
      {
        std::copy(files, files + 3, whole);
        continue;
      }
      for (int f = 0; f < 3; ++f)
      {
        EXPECT_EQ(files[f], whole[f]) << f;
      }
      // Piece by piece, never the input whole: each piece once when only
      // the M range widens; a first pass, a survey and the write otherwise.
      EXPECT_EQ(*std::max_element(requests.begin(), requests.end()), 4);
      // Three passes over three pieces make nine runs. With a rising M range one pass of three is
      // enough.
      EXPECT_EQ(requests.size(), c.GrowingCells ? 9u : 3u);
    }
  }
}

TEST(ShapefileWriter, MeasuresWithoutZGiveTheMTypesWithTheirOwnRanges)
{
  // Two records of each kind; their M values 1 .. 4 and 10 .. 13, z varying
  // (the M types drop it). The reader's mark of an M-type file does what
  // MeasuresWithoutZ does.
  struct Case
  {
    const char* Name;
    int Kind;
    int Size;
    std::int32_t Type;
    std::int32_t Words; // content length of a record of Size points
  };
  // Words for one record: a measured point has 4 + 16 + 8 = 28 bytes, so 14 words. With n points a
  // multipoint has 56 + 24n bytes, and one part adds 8 more for its count and start. Four points
  // give 76 and 80 words.
  const std::vector<Case> cases = {
    { "points", 1, 1, kartovex::shapefile::PointM, 14 },
    { "multipoints", 1, 4, kartovex::shapefile::MultiPointM, 28 + 12 * 4 },
    { "polylines", 2, 4, kartovex::shapefile::PolyLineM, 30 + 2 + 12 * 4 },
    { "polygons", 3, 4, kartovex::shapefile::PolygonM, 30 + 2 + 12 * 4 },
  };
  ScratchDir dir;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    std::vector<double> xyz;
    std::vector<std::vector<vtkIdType>> cells;
    vtkNew<vtkDoubleArray> m;
    m->SetName("M");
    for (int r = 0; r < 2; ++r)
    {
      std::vector<vtkIdType> cell;
      for (int i = 0; i < c.Size; ++i)
      {
        // A closed clockwise ring for polygons: the last point repeats the first.
        const int k = c.Kind == 3 && i == c.Size - 1 ? 0 : i;
        // The polygon's last point repeats the first in x and y but has z 15 against 0, and its
        // own M. The lengths checked below still count four points, so a ring is taken as closed
        // by x and y.
        xyz.insert(xyz.end(), { 10.0 * r + (k == 2 ? 1 : 0), k == 1 || k == 2 ? 1.0 : 0.0, 5.0 * i });
        m->InsertNextValue(10.0 * r + i + 1);
        // The cell is not added yet, so cells.size() equals r here, and the ids continue from the
        // record before.
        cell.push_back(static_cast<vtkIdType>(cells.size() * c.Size + i));
      }
      cells.push_back(cell);
    }
    vtkSmartPointer<vtkPolyData> data = MakeData(xyz, cells, c.Kind);
    data->GetPointData()->AddArray(m);
    const std::string path = dir.File(std::string(c.Name) + ".shp");
    vtkNew<vtkShapefileWriter> writer;
    writer->SetInputData(data);
    writer->SetMArrayName("M");
    writer->MeasuresWithoutZOn();
    writer->SetFileName(path.c_str());
    ASSERT_EQ(writer->Write(), 1);
    const std::string shp = ReadFile(path);
    EXPECT_EQ(IntAt(shp, 32), c.Type);
    EXPECT_EQ(DoubleAt(shp, 68), 0.0); // no Z range
    EXPECT_EQ(DoubleAt(shp, 76), 0.0);
    EXPECT_EQ(DoubleAt(shp, 84), 1.0); // the M range of the data
    EXPECT_EQ(DoubleAt(shp, 92), 10.0 + c.Size);
    // For polygons this is 100 + 2 * (8 + 160) = 436 bytes, so no z block can have been written.
    EXPECT_EQ(shp.size(), 100u + 2 * (8 + 2 * static_cast<std::size_t>(c.Words)));
    for (int r = 0; r < 2; ++r)
    {
      const std::size_t at = 100 + static_cast<std::size_t>(r) * (8 + 2 * c.Words);
      EXPECT_EQ(BigAt(shp, at + 4), c.Words);
      EXPECT_EQ(IntAt(shp, at + 8), c.Type);
      if (c.Size > 1)
      {
        // Each record's own M range, right after its x, y pairs.
        const std::size_t parts = c.Kind == 1 ? 0 : 8;
        // After the record header come 40 bytes of type, box and point count. Files with parts add
        // 8 for the part count and the one part start, and then the x, y pairs follow.
        const std::size_t range = at + 8 + 40 + parts + 16 * static_cast<std::size_t>(c.Size);
        EXPECT_EQ(DoubleAt(shp, range), 10.0 * r + 1);
        EXPECT_EQ(DoubleAt(shp, range + 8), 10.0 * r + c.Size);
      }
    }

    // Read back: the same M values, marked as without z; written again the
    // same bytes without MeasuresWithoutZ.
    vtkNew<vtkShapefileReader> reader;
    reader->SetFileName(path.c_str());
    ASSERT_EQ(reader->GetExecutive()->Update(), 1);
    vtkDataArray* back = reader->GetOutput()->GetPointData()->GetArray("M");
    ASSERT_NE(back, nullptr);
    // The mark sits on the M array itself, so it reaches the next writer together with the data.
    EXPECT_EQ(back->GetInformation()->Get(vtkShapefileReader::WITHOUT_Z()), 1);
    ASSERT_EQ(back->GetNumberOfTuples(), 2 * c.Size);
    for (vtkIdType p = 0; p < back->GetNumberOfTuples(); ++p)
    {
      EXPECT_EQ(back->GetComponent(p, 0), m->GetValue(p));
    }
    vtkNew<vtkShapefileWriter> again;
    again->SetInputConnection(reader->GetOutputPort());
    again->SetMArrayName("M");
    const std::string copy = dir.File(std::string(c.Name) + "-again.shp");
    again->SetFileName(copy.c_str());
    ASSERT_EQ(again->Write(), 1);
    // MeasuresWithoutZ is left unset on this writer, so the M type has to come from the mark; a Z
    // type would change both the type and the size of the records.
    EXPECT_EQ(ReadFile(copy), shp);
  }
}
