// vtkDGNReader on design files made with GDAL's DGN library: which elements
// become cells, the level and color filters, z, double precision, and the
// failures (missing file, FIFO).
#include "DgnTestFiles.h"
#include "KartovexTestSupport.h"

#include "vtkDGNReader.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkErrorCode.h"
#include "vtkExecutive.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkOutputWindow.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

using kartovex::test::ScratchDir;
using namespace dgn_test;

namespace
{
// Describes one element for MakeDesignFile. Fields that are not passed, such as Members, keep the
// defaults of PlannedElement. The points are taken by value and moved in, so a named vector given
// by a caller is copied once and stays intact.
PlannedElement Planned(int type, std::vector<dgnlib::Point> points, int level = 0, int color = 0,
  bool deleted = false)
{
  PlannedElement planned;
  planned.Type = type;
  planned.Points = std::move(points);
  planned.Level = level;
  planned.Color = color;
  planned.Deleted = deleted;
  return planned;
}

// Steps by 1 in x, 2 in y and 1 in z from (x0, 10, z), so the axes cannot be mixed up unnoticed:
// Vertices(3, 0, 50) ends at (2, 14, 52).
std::vector<dgnlib::Point> Vertices(int n, double x0, double z)
{
  std::vector<dgnlib::Point> points;
  for (int i = 0; i < n; ++i)
  {
    points.push_back({ x0 + i, 10.0 + 2 * i, z + i });
  }
  return points;
}

// Lists cell sizes in the output's own order, so one comparison checks count, order and length. A
// null line array gives an empty list, as does an array without cells.
std::vector<vtkIdType> CellSizes(vtkPolyData* data)
{
  std::vector<vtkIdType> sizes;
  vtkCellArray* lines = data->GetLines();
  for (vtkIdType c = 0; lines && c < lines->GetNumberOfCells(); ++c)
  {
    sizes.push_back(lines->GetCellSize(c));
  }
  return sizes;
}

// Keeps debug text instead of printing it.
class CapturingWindow : public vtkOutputWindow
{
public:
  static CapturingWindow* New();
  vtkTypeMacro(CapturingWindow, vtkOutputWindow);
  void DisplayText(const char* text) override { this->Text += text; }
  std::string Text;
};
vtkStandardNewMacro(CapturingWindow);
}

// The sizes 2, 7 and 4 tell which element a cell came from; a curve let through would add a 6, and
// the deleted line a second 2.
TEST(DGNReader, TakesLinesLineStringsAndShapesOnly)
{
  ScratchDir dir;
  const std::string path = dir.File("kinds.dgn");
  MakeDesignFile(path, Seed3D(),
    { Planned(dgnlib::TypeLine, Vertices(2, 0, 0)), Planned(dgnlib::TypeLineString, Vertices(7, 100, 0)),
      Planned(dgnlib::TypeShape, { { 0, 0, 0 }, { 4, 0, 0 }, { 4, 4, 0 }, { 0, 0, 0 } }),
      Planned(11, Vertices(6, 200, 0)), Planned(dgnlib::TypeLine, Vertices(2, 300, 0), 0, 0, true) });

  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  vtkNew<CapturingWindow> window;
  // The smart pointer holds a reference to the old window, because SetInstance releases the
  // singleton's own reference and could otherwise destroy the window that is put back below.
  vtkSmartPointer<vtkOutputWindow> previous = vtkOutputWindow::GetInstance();
  vtkOutputWindow::SetInstance(window);
  reader->DebugOn();
  reader->Update();
  // Debugging ends before the window is put back, so later messages of the reader, its destruction
  // included, do not reach the normal output.
  reader->DebugOff();
  vtkOutputWindow::SetInstance(previous);

  vtkPolyData* out = reader->GetOutput();
  EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  // Line, line string and shape (closing vertex kept); the curve and the
  // deleted line are not read; the seed's own elements are no line work.
  EXPECT_EQ(CellSizes(out), (std::vector<vtkIdType>{ 2, 7, 4 }));
  EXPECT_EQ(out->GetNumberOfPoints(), 13);
  EXPECT_EQ(out->GetNumberOfVerts() + out->GetNumberOfPolys() + out->GetNumberOfStrips(), 0);
  EXPECT_EQ(out->GetPointData()->GetNumberOfArrays() + out->GetCellData()->GetNumberOfArrays(), 0);
  double p[3];
  // Id 12 is the last of the 2 + 7 + 4 points, the repeated first corner of the shape, so its x of
  // 0 shows that the closing vertex was stored with its own coordinates.
  out->GetPoint(12, p);
  EXPECT_DOUBLE_EQ(p[0], 0.0);
#ifndef NDEBUG
  // VTK compiles its debug messages into debug builds only.
  EXPECT_NE(window->Text.find("not using type : 11"), std::string::npos) << window->Text;
  EXPECT_NE(window->Text.find("read cell type 4"), std::string::npos);
  EXPECT_NE(window->Text.find("num verts = 7"), std::string::npos);
#endif
}

// The four elements have 3, 4, 5 and 6 vertices, so the sizes alone tell which ones passed. One
// reader serves all the cases, which also requires the setters to make the next Update read again.
TEST(DGNReader, LevelAndColorFilters)
{
  ScratchDir dir;
  const std::string path = dir.File("levels.dgn");
  MakeDesignFile(path, Seed3D(),
    { Planned(dgnlib::TypeLineString, Vertices(3, 0, 0), 5, 1),
      Planned(dgnlib::TypeLineString, Vertices(4, 0, 0), 5, 2),
      Planned(dgnlib::TypeLineString, Vertices(5, 0, 0), 6, 1),
      Planned(dgnlib::TypeLineString, Vertices(6, 0, 0), 7, 2) });
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  struct Case
  {
    short Level;
    short Color;
    std::vector<vtkIdType> Sizes;
  };
  // -1 switches a filter off, and two active filters must both match: level 5 with color 2 leaves
  // the 4-vertex string, while level 6 with color 2 matches nothing, since the level 6 element has
  // color 1.
  const std::vector<Case> cases = { { 5, -1, { 3, 4 } }, { -1, -1, { 3, 4, 5, 6 } },
    { -1, 1, { 3, 5 } }, { 5, 2, { 4 } }, { 6, 2, {} }, { 63, -1, {} } };
  for (const Case& c : cases)
  {
    reader->SetActiveLevel(c.Level);
    reader->SetActiveColor(c.Color);
    reader->Update();
    EXPECT_EQ(CellSizes(reader->GetOutput()), c.Sizes) << c.Level << " " << c.Color;
    EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  }
}

namespace
{
// The header has no points of its own; its geometry is that of the members. Level, color and
// deleted mark given here go to the header alone, which lets a test tell header and members apart.
PlannedElement Complex(int type, std::vector<PlannedElement> members, int level = 0,
  int color = 0, bool deleted = false)
{
  PlannedElement header = Planned(type, {}, level, color, deleted);
  header.Members = std::move(members);
  return header;
}

// The points of every cell.
std::vector<std::vector<std::vector<double>>> CellPoints(vtkPolyData* data)
{
  std::vector<std::vector<std::vector<double>>> cells;
  vtkCellArray* lines = data->GetLines();
  for (vtkIdType c = 0; lines && c < lines->GetNumberOfCells(); ++c)
  {
    vtkIdType n;
    const vtkIdType* ids;
    // The coordinates are fetched at once, because the id pointer may be overwritten by the next
    // GetCellAtId call on the same array.
    lines->GetCellAtId(c, n, ids);
    cells.emplace_back();
    for (vtkIdType i = 0; i < n; ++i)
    {
      double p[3];
      data->GetPoint(ids[i], p);
      cells.back().push_back({ p[0], p[1], p[2] });
    }
  }
  return cells;
}
}

// Reads one file in both modes: members joined into one cell, or kept as separate cells. Joining
// drops the vertex shared by neighbouring members, so 38 + 3 vertices give 40 and the triangle's 2
// + 3 give 4.
TEST(DGNReader, ComplexChainsAndShapesAreOneCell)
{
  ScratchDir dir;
  const std::string path = dir.File("complex.dgn");
  // A chain of 38 + 3 vertices sharing one joint, its members on level 7.
  const std::vector<dgnlib::Point> chain = Vertices(40, 0, 1);
  const std::vector<dgnlib::Point> first(chain.begin(), chain.begin() + 38);
  const std::vector<dgnlib::Point> second(chain.begin() + 37, chain.end());
  // A shape of two members: a triangle's three sides.
  const std::vector<dgnlib::Point> triangle = { { 0, 0, 0 }, { 4, 0, 0 }, { 4, 3, 0 } };
  MakeDesignFile(path, Seed3D(),
    { Planned(dgnlib::TypeLineString, Vertices(3, 0, 0), 2),
      Complex(dgnlib::TypeComplexChainHeader,
        { Planned(dgnlib::TypeLineString, first, 7), Planned(dgnlib::TypeLineString, second, 7) },
        2, 4),
      Complex(dgnlib::TypeComplexShapeHeader,
        { Planned(dgnlib::TypeLineString, { triangle[0], triangle[1] }, 5),
          Planned(dgnlib::TypeLineString, { triangle[1], triangle[2], triangle[0] }, 5) },
        5, 1),
      Complex(dgnlib::TypeComplexChainHeader,
        { Planned(dgnlib::TypeLineString, Vertices(4, 0, 0), 2),
          Planned(dgnlib::TypeLineString, Vertices(5, 0, 0), 2) },
        2, 0, true),
      // A member that is not line work (a curve) splits the chain.
      Complex(dgnlib::TypeComplexChainHeader,
        { Planned(dgnlib::TypeLineString, Vertices(3, 100, 0), 2),
          Planned(11, Vertices(6, 102, 0), 2), Planned(dgnlib::TypeLineString, Vertices(2, 107, 0), 2) },
        2),
      Planned(dgnlib::TypeLine, Vertices(2, 0, 0), 2) });
  ASSERT_FALSE(ReadDesignFile(path).empty());

  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  reader->SetDimensionTo3D();
  struct Case
  {
    bool Keep;
    short Level;
    short Color;
    std::vector<vtkIdType> Sizes;
  };
  // Joined, the deleted chain vanishes with its header, and the chain split by the curve gives 3
  // and 2. Kept apart, the members of the deleted chain appear as 4 and 5, because they carry no
  // deleted mark themselves, and the level filter looks at the members' own level.
  const std::vector<Case> cases = {
    { false, -1, -1, { 3, 40, 4, 3, 2, 2 } },
    { false, 7, -1, {} },      // the members' level does not select them
    { false, 5, -1, { 4 } },   // the shape's header's does
    { false, -1, 4, { 40 } },  // and its color
    { true, -1, -1, { 3, 38, 3, 2, 3, 4, 5, 3, 2, 2 } },
    { true, 7, -1, { 38, 3 } },
  };
  for (const Case& c : cases)
  {
    reader->SetKeepComplexMembers(c.Keep);
    reader->SetActiveLevel(c.Level);
    reader->SetActiveColor(c.Color);
    reader->Update();
    ASSERT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
    EXPECT_EQ(CellSizes(reader->GetOutput()), c.Sizes)
      << c.Keep << " " << c.Level << " " << c.Color;
  }
  // The chain's vertices in order, the joint once; the shape closed.
  reader->SetKeepComplexMembers(false);
  reader->SetActiveLevel(-1);
  reader->SetActiveColor(-1);
  reader->Update();
  const auto cells = CellPoints(reader->GetOutput());
  ASSERT_EQ(cells.size(), 6u);
  for (std::size_t i = 0; i < chain.size(); ++i)
  {
    EXPECT_NEAR(cells[1][i][0], chain[i].x, 1e-9);
    EXPECT_NEAR(cells[1][i][1], chain[i].y, 1e-9);
    EXPECT_NEAR(cells[1][i][2], chain[i].z, 1e-9);
  }
  EXPECT_EQ(cells[2].front(), cells[2].back());
  // Index 2 is the corner (4, 3, 0): the second member's first vertex is dropped as the joint, so
  // its second vertex lands here.
  EXPECT_NEAR(cells[2][2][1], 3.0, 1e-9);
}

TEST(DGNReader, ZOnlyFromThreeDimensionalFilesReadIn3D)
{
  ScratchDir dir;
  const std::string path3 = dir.File("z3.dgn");
  const std::string path2 = dir.File("z2.dgn");
  MakeDesignFile(path3, Seed3D(), { Planned(dgnlib::TypeLineString, Vertices(3, 0, 50)) });
  MakeDesignFile(path2, Seed2D(), { Planned(dgnlib::TypeLineString, Vertices(3, 0, 50)) });

  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path3.c_str());
  // The third vertex has z 52 in the file and the default is 10, so the value read back tells
  // which source was used.
  reader->SetDefaultZValue(10);
  reader->Update();
  double p[3];
  reader->GetOutput()->GetPoint(2, p);
  EXPECT_DOUBLE_EQ(p[2], 10.0);

  // The dimension setters mark the reader modified: no Modified() needed.
  reader->SetDimensionTo3D();
  reader->Update();
  reader->GetOutput()->GetPoint(2, p);
  EXPECT_NEAR(p[2], 52.0, 1e-9);

  // A 2D file has no z of its own, even when 3D is asked for.
  reader->SetFileName(path2.c_str());
  reader->Update();
  ASSERT_EQ(reader->GetOutput()->GetNumberOfPoints(), 3);
  reader->GetOutput()->GetPoint(2, p);
  EXPECT_DOUBLE_EQ(p[2], 10.0);

  reader->SetDimensionTo2D();
  reader->SetFileName(path3.c_str());
  reader->Update();
  reader->GetOutput()->GetPoint(2, p);
  EXPECT_DOUBLE_EQ(p[2], 10.0);
}

TEST(DGNReader, DoublePrecisionPoints)
{
  ScratchDir dir;
  const std::string path = dir.File("precise.dgn");
  MakeDesignFile(path, Seed3D(),
    { Planned(dgnlib::TypeLineString,
      { { 500000.125, 2000000.5, 0 }, { 500001.25, 2000000.75, 0 } }) });
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkPolyData* out = reader->GetOutput();
  ASSERT_EQ(out->GetNumberOfPoints(), 2);
  // Checks the type itself, because the values below are multiples of 1/8 under 2^21 and would
  // survive single precision too.
  EXPECT_EQ(out->GetPoints()->GetDataType(), VTK_DOUBLE);
  double p[3];
  out->GetPoint(0, p);
  EXPECT_DOUBLE_EQ(p[0], 500000.125);
  EXPECT_DOUBLE_EQ(p[1], 2000000.5);
}

// Each failure has to give status 0, the same error code and an empty output, with the specific
// reason appended to the common message.
TEST(DGNReader, FilesThatCannotBeRead)
{
  ScratchDir dir;
  const std::string fifo = dir.File("pipe.dgn");
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened it
  // before looking at its kind would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string notDgn = dir.File("text.dgn");
  kartovex::test::WriteFile(notDgn, "this is not a design file\n");
  // Each with its reason after the message.
  const std::vector<std::pair<std::string, std::string>> cases = {
    { dir.File("missing.dgn"), "No such file or directory" },
    { fifo, "not a regular file" },
    { dir.GetPath().string(), "not a regular file" },
    { notDgn, "GDAL: File `" + notDgn + "' does not have expected DGN header." },
    { std::string(), "no file name" },
  };
  for (const auto& c : cases)
  {
    const std::string& path = c.first;
    vtkNew<vtkDGNReader> reader;
    MessageLog log(reader);
    reader->SetFileName(path.c_str());
    // The executive's Update returns the status that the reader's own Update does not: 0 for
    // failure.
    EXPECT_EQ(reader->GetExecutive()->Update(), 0) << path;
    EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::CannotOpenFileError) << path;
    EXPECT_NE(log.Errors.find("Could not reader header information. " + c.second),
      std::string::npos)
      << log.Errors;
    EXPECT_EQ(reader->GetOutput()->GetNumberOfPoints(), 0);
  }
}

// Finding nothing to read is a success: status 1, no errors or warnings, and an output whose line
// array is empty but not null.
TEST(DGNReader, SeedWithoutLineWorkIsAnEmptySuccess)
{
  for (const std::string& seed : { Seed3D(), Seed2D() })
  {
    vtkNew<vtkDGNReader> reader;
    MessageLog log(reader);
    reader->SetFileName(seed.c_str());
    EXPECT_EQ(reader->GetExecutive()->Update(), 1) << log.Errors;
    EXPECT_EQ(reader->GetOutput()->GetNumberOfPoints(), 0);
    ASSERT_NE(reader->GetOutput()->GetLines(), nullptr);
    EXPECT_EQ(reader->GetOutput()->GetLines()->GetNumberOfCells(), 0);
    EXPECT_TRUE(log.Errors.empty() && log.Warnings.empty()) << log.Errors << log.Warnings;
  }
}

TEST(DGNReader, PrintSelfAndRevision)
{
  vtkNew<vtkDGNReader> reader;
  reader->SetActiveLevel(5);
  std::ostringstream printed;
  reader->Print(printed);
  // The newline ends the number, so a level such as 55 would not match.
  EXPECT_NE(printed.str().find("Active Level: 5\n"), std::string::npos);
  std::ostringstream revision;
  reader->CollectRevisions(revision);
  EXPECT_EQ(revision.str(), "vtkDGNReader $Revision: 2325 $\n");
  EXPECT_STREQ(reader->GetFileName(), "");
  EXPECT_EQ(reader->GetActiveColor(), -1);
  EXPECT_EQ(reader->GetDefaultZValue(), 0.0);
}
