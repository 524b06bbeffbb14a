// vtkTopologyReconstruction: the chaining cases of lines meeting end to end
// (rings, their start and direction, the texts on standard output), nodes by
// place rather than point id, real cell ids after vertex cells, faces of
// networks with branch nodes, and faces inside faces cut out as holes.
#include "ArcNetworkRings.h"
#include "RingSelfIntersection.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkTopologyReconstruction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Ring = std::vector<vtkIdType>;

// Standard output of one scope, kept as text.
class StdoutCapture
{
public:
  StdoutCapture()
    : Saved(std::cout.rdbuf(this->Text.rdbuf()))
  {
  }
  ~StdoutCapture() { std::cout.rdbuf(this->Saved); }
  std::string Get() const { return this->Text.str(); }

private:
  std::ostringstream Text;
  std::streambuf* Saved;
};

struct Result
{
  std::vector<Ring> Rings;
  std::string Output;
};

vtkNew<vtkPolyData> Lines(const std::vector<std::pair<double, double>>& xy,
  const std::vector<Ring>& lines, vtkIdType vertexCells = 0)
{
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  for (const auto& p : xy)
  {
    points->InsertNextPoint(p.first, p.second, 0.0);
  }
  vtkNew<vtkCellArray> cells;
  for (const Ring& line : lines)
  {
    cells->InsertNextCell(static_cast<vtkIdType>(line.size()), line.data());
  }
  vtkNew<vtkPolyData> data;
  data->SetPoints(points);
  data->SetLines(cells);
  if (vertexCells > 0)
  {
    vtkNew<vtkCellArray> verts;
    for (vtkIdType i = 0; i < vertexCells; ++i)
    {
      verts->InsertNextCell(1, &i);
    }
    data->SetVerts(verts);
  }
  return data;
}

Result Reconstruct(vtkPolyData* input)
{
  vtkNew<vtkTopologyReconstruction> filter;
  filter->SetInputData(input);
  Result result;
  {
    StdoutCapture capture;
    filter->Update();
    result.Output = capture.Get();
  }
  vtkPolyData* out = filter->GetOutput();
  EXPECT_EQ(out->GetPoints(), input->GetPoints());
  EXPECT_EQ(out->GetNumberOfVerts() + out->GetNumberOfLines() + out->GetNumberOfStrips(), 0);
  for (vtkIdType c = 0; c < out->GetPolys()->GetNumberOfCells(); ++c)
  {
    vtkIdType n;
    const vtkIdType* ids;
    out->GetPolys()->GetCellAtId(c, n, ids);
    result.Rings.emplace_back(ids, ids + n);
  }
  return result;
}

double Area(vtkPoints* points, const Ring& ring)
{
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i)
  {
    double p[3];
    double q[3];
    points->GetPoint(ring[i], p);
    points->GetPoint(ring[(i + 1) % ring.size()], q);
    sum += p[0] * q[1] - q[0] * p[1];
  }
  return sum / 2;
}

std::string Abnormal(vtkIdType cell, vtkIdType point)
{
  return "Abnormal adjacent cells of cell id " + std::to_string(cell) + " at cell point = (" +
    std::to_string(point) + ")";
}

const std::vector<std::pair<double, double>> Square = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
}

TEST(TopologyReconstruction, ChainsLinesMeetingEndToEnd)
{
  enum
  {
    a,
    b,
    c,
    d
  };
  std::vector<std::pair<double, double>> twoSquares = Square;
  twoSquares.insert(twoSquares.end(), { { 5, 0 }, { 6, 0 }, { 6, 1 } });
  struct Case
  {
    const char* Name;
    std::vector<std::pair<double, double>> Points;
    std::vector<Ring> Lines;
    std::vector<Ring> Rings;
    std::string Output;
  } cases[] = {
    // Closed rings come out clockwise, from the point the chain starts at;
    // only line ends that meet no other line end are reported.
    { "square", Square, { { a, b }, { b, c }, { c, d }, { d, a } }, { { d, c, b, a } }, "" },
    { "triangle", Square, { { a, b }, { b, c }, { c, a } }, { { a, c, b } }, "" },
    { "two polylines", Square, { { a, b, c }, { c, d, a } }, { { d, c, b, a } }, "" },
    { "open line", Square, { { a, b, c } }, { { a, b, c } }, Abnormal(0, a) + Abnormal(0, c) },
    // The first line is not taken a second time from the far end.
    { "open chain", Square, { { a, b }, { b, c } }, { { a, b, c } },
      Abnormal(0, a) + Abnormal(1, c) },
    { "two networks", twoSquares, { { a, b }, { 4, 5 }, { b, c }, { c, a }, { 5, 6 }, { 6, 4 } },
      { { a, c, b }, { 4, 6, 5 } }, "" },
    { "closed line", Square, { { a, b, c, d, a } }, { { a, d, c, b } }, "" },
    { "clockwise already", Square, { { a, d, c, b, a } }, { { a, d, c, b } }, "" },
  };
  for (const Case& t : cases)
  {
    SCOPED_TRACE(t.Name);
    vtkNew<vtkPolyData> input = Lines(t.Points, t.Lines);
    const Result result = Reconstruct(input);
    EXPECT_EQ(result.Rings, t.Rings);
    EXPECT_EQ(result.Output, t.Output);
  }
}

TEST(TopologyReconstruction, NodesArePlacesNotPointIds)
{
  // Each line with points of its own, as the library's readers give them:
  // a-b, b-c, c-d, d-a over eight points.
  const std::vector<std::pair<double, double>> xy = { { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 },
    { 1, 1 }, { 0, 1 }, { 0, 1 }, { 0, 0 } };
  vtkNew<vtkPolyData> input = Lines(xy, { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 } });
  const Result result = Reconstruct(input);
  ASSERT_EQ(result.Rings.size(), 1u);
  EXPECT_EQ(result.Rings[0], (Ring{ 6, 3, 1, 0 }));
  EXPECT_EQ(result.Output, "");
  EXPECT_DOUBLE_EQ(std::fabs(Area(input->GetPoints(), result.Rings[0])), 1.0);

  // Moving the input's points moves the output's.
  vtkNew<vtkTopologyReconstruction> filter;
  filter->SetInputData(input);
  filter->Update();
  input->GetPoints()->SetPoint(0, -1, -1, 0);
  double p[3];
  filter->GetOutput()->GetPoint(0, p);
  EXPECT_EQ(p[0], -1);
}

TEST(TopologyReconstruction, CellIdsCountTheVertexCellsBeforeTheLines)
{
  vtkNew<vtkPolyData> input = Lines(Square, { { 0, 1, 2 } }, 3);
  const Result result = Reconstruct(input);
  EXPECT_EQ(result.Rings, (std::vector<Ring>{ { 0, 1, 2 } }));
  EXPECT_EQ(result.Output, Abnormal(3, 0) + Abnormal(3, 2));
}

TEST(TopologyReconstruction, SharedEdgesBoundTwoFaces)
{
  // Two unit squares sharing the edge 1-4, the shared edge last.
  const std::vector<std::pair<double, double>> xy = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 },
    { 1, 1 }, { 2, 1 } };
  vtkNew<vtkPolyData> input =
    Lines(xy, { { 0, 1 }, { 1, 2 }, { 2, 5 }, { 5, 4 }, { 4, 3 }, { 3, 0 }, { 1, 4 } });
  Result result = Reconstruct(input);
  ASSERT_EQ(result.Rings.size(), 2u);
  for (const Ring& ring : result.Rings)
  {
    EXPECT_EQ(ring.size(), 4u);
    EXPECT_DOUBLE_EQ(Area(input->GetPoints(), ring), -1.0); // clockwise
  }

  // A square with both diagonals: four triangles of area 1/4 meeting at the
  // centre, a node of degree 4; a dangling line and a bridge to a second
  // triangle bound nothing.
  const std::vector<std::pair<double, double>> xy2 = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 },
    { 0.5, 0.5 }, { 3, 3 }, { 2, 1 }, { 4, 1 }, { 3, 2 } };
  vtkNew<vtkPolyData> input2 = Lines(xy2,
    { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 0, 4 }, { 4, 2 }, { 1, 4 }, { 4, 3 }, { 2, 5 },
      { 1, 6 }, { 6, 7, 8, 6 } });
  result = Reconstruct(input2);
  ASSERT_EQ(result.Rings.size(), 5u);
  double total = 0;
  for (const Ring& ring : result.Rings)
  {
    const double area = Area(input2->GetPoints(), ring);
    EXPECT_LT(area, 0);
    total += area;
  }
  EXPECT_DOUBLE_EQ(total, -2.0);
  // The dangling line's free end is the one place the boundaries do not close.
  EXPECT_EQ(result.Output, Abnormal(8, 5));
}

TEST(TopologyReconstruction, LeavesOutLinesWithoutTwoFinitePlaces)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::pair<double, double>> xy = Square;
  xy.emplace_back(nan, 0.5);
  xy.emplace_back(0, 0);
  vtkNew<vtkPolyData> input = Lines(xy, { { 4, 0 }, { 0, 5, 0 }, { 1 }, { 0, 1 }, { 1, 2 }, { 2, 0 } });
  const Result result = Reconstruct(input);
  EXPECT_EQ(result.Rings, (std::vector<Ring>{ { 0, 2, 1 } }));

  // Point ids out of range never reach the ring builder.
  std::vector<double> flat = { 0, 0, 1, 0, 1, 1 };
  kartovex::filters::ArcNetwork network(flat.data(), 3);
  const std::int64_t bad[] = { 0, 7 };
  const std::int64_t negative[] = { -1, 0 };
  const std::int64_t good[] = { 0, 1, 2, 0 };
  EXPECT_FALSE(network.AddArc(0, bad, 2));
  EXPECT_FALSE(network.AddArc(1, negative, 2));
  EXPECT_TRUE(network.AddArc(2, good, 4));
  std::vector<std::int64_t> points;
  std::vector<std::size_t> starts;
  std::vector<std::size_t> faces;
  std::ostringstream messages;
  network.BuildRings(points, starts, faces, messages, nullptr, 3);
  EXPECT_EQ(points, (std::vector<std::int64_t>{ 0, 2, 1 }));
  EXPECT_EQ(starts, (std::vector<std::size_t>{ 0, 3 }));
  EXPECT_EQ(faces, (std::vector<std::size_t>{ 0, 1 }));
}

TEST(TopologyReconstruction, TwoPointChainsBoundNoPolygon)
{
  // A lone two-point line beside a closed triangle: the triangle is a
  // polygon, the line bounds nothing and is left out (with a warning), so
  // the output stays valid poly data.
  std::vector<std::pair<double, double>> xy = Square;
  xy.emplace_back(5, 5);
  xy.emplace_back(6, 5);
  vtkNew<vtkPolyData> input = Lines(xy, { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 4, 5 } });
  vtkNew<vtkTopologyReconstruction> filter;
  filter->SetInputData(input);
  filter->GlobalWarningDisplayOff();
  {
    StdoutCapture capture;
    filter->Update();
  }
  filter->GlobalWarningDisplayOn();
  vtkPolyData* out = filter->GetOutput();
  ASSERT_EQ(out->GetNumberOfPolys(), 1);
  vtkIdType n;
  const vtkIdType* ids;
  out->GetPolys()->GetCellAtId(0, n, ids);
  EXPECT_EQ(n, 3);
  for (vtkIdType c = 0; c < out->GetNumberOfPolys(); ++c)
  {
    out->GetPolys()->GetCellAtId(c, n, ids);
    EXPECT_GE(n, 3);
  }
}

TEST(TopologyReconstruction, FacesInsideFacesAreHoles)
{
  // A 10 x 10 square of four lines holding a closed square line (a chain)
  // and two squares sharing an edge (a network); an island inside the
  // chain's square is a hole of that square only.
  const std::vector<std::pair<double, double>> xy = { { 0, 0 }, { 10, 0 }, { 10, 10 },
    { 0, 10 },                                        // 0-3 outer square
    { 1, 1 }, { 4, 1 }, { 4, 4 }, { 1, 4 },           // 4-7 chain square
    { 2, 2 }, { 3, 2 }, { 3, 3 },                     // 8-10 island triangle
    { 6, 6 }, { 7, 6 }, { 8, 6 }, { 6, 7 }, { 7, 7 }, { 8, 7 } }; // 11-16 two squares
  vtkNew<vtkPolyData> input = Lines(xy,
    { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5, 6, 7, 4 }, { 8, 9, 10, 8 }, { 11, 12 },
      { 12, 13 }, { 13, 16 }, { 16, 15 }, { 15, 14 }, { 14, 11 }, { 12, 15 } });
  vtkNew<vtkTopologyReconstruction> filter;
  filter->SetInputData(input);
  {
    StdoutCapture capture;
    filter->Update();
    EXPECT_EQ(capture.Get(), "");
  }
  vtkPolyData* out = filter->GetOutput();
  auto* faces = vtkIntArray::SafeDownCast(out->GetCellData()->GetArray("vtkRecordNumber"));
  ASSERT_NE(faces, nullptr);
  ASSERT_EQ(out->GetNumberOfPolys(), 8);
  // Face by face: outer ring (clockwise) and holes (counter-clockwise), as
  // (face number, signed area) per cell.
  // The networks' outlines come before the chains' among a face's holes.
  const std::vector<std::pair<int, double>> expected = { { 0, -100.0 }, { 0, 2.0 }, { 0, 9.0 },
    { 1, -9.0 }, { 1, 0.5 }, { 2, -0.5 }, { 3, -1.0 }, { 4, -1.0 } };
  for (vtkIdType c = 0; c < out->GetNumberOfPolys(); ++c)
  {
    vtkIdType n;
    const vtkIdType* ids;
    out->GetPolys()->GetCellAtId(c, n, ids);
    EXPECT_EQ(faces->GetValue(c), expected[static_cast<std::size_t>(c)].first) << "cell " << c;
    EXPECT_DOUBLE_EQ(Area(out->GetPoints(), Ring(ids, ids + n)),
      expected[static_cast<std::size_t>(c)].second)
      << "cell " << c;
  }

  // Without a name, no face numbers.
  filter->SetRecordNumberArrayName("");
  {
    StdoutCapture capture;
    filter->Update();
  }
  EXPECT_EQ(filter->GetOutput()->GetCellData()->GetNumberOfArrays(), 0);
  EXPECT_EQ(filter->GetOutput()->GetNumberOfPolys(), 8);
}

TEST(TopologyReconstruction, RingSimplicity)
{
  const struct
  {
    const char* Name;
    std::vector<double> XY;
    bool Simple;
  } cases[] = {
    { "square", { 0, 0, 1, 0, 1, 1, 0, 1 }, true },
    { "triangle", { 0, 0, 1, 0, 0, 1 }, true },
    { "concave dart", { 0, 0, 4, 0, 2, 1, 2, 4 }, true },
    { "bow tie", { 0, 0, 2, 2, 2, 0, 0, 2 }, false },
    { "touching at a vertex", { 0, 0, 4, 0, 4, 4, 2, 0, 0, 4 }, false },
    { "vertex on an edge's inside", { 0, 0, 4, 0, 4, 4, 3, 0, 0, 4 }, false },
    { "folding back", { 0, 0, 2, 0, 1, 0, 1, 1 }, false },
    { "flat", { 0, 0, 1, 0, 2, 0 }, false },
    { "two points", { 0, 0, 1, 1 }, false },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(kartovex::filters::RingIsSimple(c.XY.data(), c.XY.size() / 2), c.Simple) << c.Name;
  }
}
