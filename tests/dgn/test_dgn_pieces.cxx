// vtkDGNReader's pieces: pieces 0..n-1 one after another hold the cells and
// points of the whole read, each piece its share of the line work, with the
// level and colour filters, more pieces than elements, and a damaged file.
#include "DgnTestFiles.h"
#include "KartovexTestSupport.h"

#include "vtkDGNReader.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkErrorCode.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using namespace dgn_test;

namespace
{
// What a read gave: every cell's points (coordinates), the arrays, the outcome.
struct Contents
{
  std::vector<std::vector<std::array<double, 3>>> Cells;
  vtkIdType Points = 0;
  int Arrays = 0;
  int Result = 0;
  unsigned long Code = 0;
  std::string Errors;
};

Contents Read(const std::string& path, int piece, int pieces, short level = -1, short color = -1,
  bool keepMembers = false)
{
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  reader->SetKeepComplexMembers(keepMembers);
  reader->SetActiveLevel(level);
  reader->SetActiveColor(color);
  reader->SetDimensionTo3D();
  MessageLog log(reader);
  Contents contents;
  contents.Result = reader->UpdatePiece(piece, pieces, 0);
  contents.Code = reader->GetErrorCode();
  // The damage named, without the object address VTK's messages carry.
  const std::size_t at = log.Errors.find("Damaged element");
  contents.Errors = at == std::string::npos ? std::string()
                                            : log.Errors.substr(at, log.Errors.find(')', at) - at);
  vtkPolyData* out = reader->GetOutput();
  contents.Points = out->GetNumberOfPoints();
  contents.Arrays = out->GetPointData()->GetNumberOfArrays() + out->GetCellData()->GetNumberOfArrays();
  EXPECT_EQ(out->GetNumberOfVerts() + out->GetNumberOfPolys() + out->GetNumberOfStrips(), 0);
  vtkCellArray* lines = out->GetLines();
  vtkIdType total = 0;
  for (vtkIdType c = 0; lines && c < lines->GetNumberOfCells(); ++c)
  {
    vtkIdType size;
    const vtkIdType* ids;
    lines->GetCellAtId(c, size, ids);
    std::vector<std::array<double, 3>> cell;
    for (vtkIdType i = 0; i < size; ++i)
    {
      std::array<double, 3> p;
      out->GetPoint(ids[i], p.data());
      cell.push_back(p);
      // Each piece numbers its own points, one per vertex, in order.
      EXPECT_EQ(ids[i], total + i);
    }
    total += size;
    contents.Cells.push_back(cell);
  }
  // The piece holds its own points only.
  EXPECT_EQ(contents.Points, total);
  return contents;
}

// Elements of all kinds: line work on two levels and two colours, a deleted
// line, a curve, and the seed's own elements before them.
std::vector<PlannedElement> MixedElements(int lineWork)
{
  std::vector<PlannedElement> elements;
  const int types[3] = { dgnlib::TypeLine, dgnlib::TypeLineString, dgnlib::TypeShape };
  for (int k = 0; k < lineWork; ++k)
  {
    PlannedElement e;
    e.Type = types[k % 3];
    const int n = e.Type == dgnlib::TypeLine ? 2 : 3 + k % 5;
    for (int i = 0; i < n; ++i)
    {
      e.Points.push_back({ 100.0 * k + i, 7.0 * i, 2.0 + k });
    }
    if (e.Type == dgnlib::TypeShape)
    {
      e.Points.back() = e.Points.front();
    }
    e.Level = k % 4 == 3 ? 9 : 2;
    e.Color = k % 3 == 1 ? 5 : 0;
    elements.push_back(e);
    if (k % 5 == 2)
    {
      PlannedElement deleted = e;
      deleted.Deleted = true;
      elements.push_back(deleted);
      PlannedElement curve = e;
      curve.Type = 11;
      curve.Points.resize(6, e.Points.front());
      elements.push_back(curve);
    }
  }
  return elements;
}
}

TEST(DGNPieces, PiecesOneAfterAnotherAreTheWholeRead)
{
  ScratchDir dir;
  struct Case
  {
    int LineWork; // line work elements in the file
    short Level;
    short Color;
  };
  // 2 elements in 3 or 7 pieces leave pieces empty; a file without line
  // work gives only empty pieces.
  const std::vector<Case> cases = { { 23, -1, -1 }, { 23, 2, -1 }, { 23, -1, 5 }, { 23, 9, 0 },
    { 2, -1, -1 }, { 0, -1, -1 } };
  for (const Case& c : cases)
  {
    const std::string path = dir.File("mixed" + std::to_string(c.LineWork) + ".dgn");
    MakeDesignFile(path, Seed3D(), MixedElements(c.LineWork));
    const Contents whole = Read(path, 0, 1, c.Level, c.Color);
    ASSERT_EQ(whole.Result, 1);
    if (c.LineWork == 23 && c.Level == -1 && c.Color == -1)
    {
      ASSERT_EQ(whole.Cells.size(), 23u);
    }
    for (int pieces : { 1, 2, 3, 7 })
    {
      Contents joined;
      for (int p = 0; p < pieces; ++p)
      {
        const Contents part = Read(path, p, pieces, c.Level, c.Color);
        EXPECT_EQ(part.Result, 1);
        EXPECT_EQ(part.Code, vtkErrorCode::NoError);
        EXPECT_EQ(part.Arrays, whole.Arrays);
        joined.Cells.insert(joined.Cells.end(), part.Cells.begin(), part.Cells.end());
        joined.Points += part.Points;
      }
      EXPECT_EQ(joined.Cells, whole.Cells)
        << c.LineWork << " " << c.Level << " " << c.Color << " in " << pieces;
      EXPECT_EQ(joined.Points, whole.Points);
    }
  }
}

TEST(DGNPieces, ComplexChainsAndShapesStayWholeInOnePiece)
{
  ScratchDir dir;
  const std::string path = dir.File("complex.dgn");
  // Plain line work with complex chains and shapes between, their members
  // on other levels and colours than their headers.
  const std::vector<PlannedElement> plain = MixedElements(11);
  std::vector<PlannedElement> elements;
  for (std::size_t g = 0; g < plain.size(); ++g)
  {
    elements.push_back(plain[g]);
    if (g >= 6)
    {
      continue;
    }
    PlannedElement header;
    header.Type = g % 2 ? dgnlib::TypeComplexShapeHeader : dgnlib::TypeComplexChainHeader;
    header.Level = g % 3 == 2 ? 9 : 2;
    header.Color = g % 2 ? 5 : 0;
    header.Deleted = g == 4;
    for (std::size_t m = 0; m < 2 + g % 3; ++m)
    {
      PlannedElement member;
      member.Level = 2 + m % 2 * 7;
      member.Color = 5 * (m % 2);
      const double x = 1000.0 * static_cast<double>(g) + static_cast<double>(m);
      member.Points.push_back({ x, x, 0 });
      member.Points.push_back({ x + 1, x + 1, 0 });
      header.Members.push_back(member);
    }
    elements.push_back(header);
  }
  MakeDesignFile(path, Seed3D(), elements);
  for (bool keep : { false, true })
  {
    for (short level : { -1, 2, 9 })
    {
      for (short color : { -1, 5 })
      {
        const Contents whole = Read(path, 0, 1, level, color, keep);
        ASSERT_EQ(whole.Result, 1);
        for (int pieces : { 2, 3, 7, 40 })
        {
          Contents joined;
          for (int p = 0; p < pieces; ++p)
          {
            const Contents part = Read(path, p, pieces, level, color, keep);
            EXPECT_EQ(part.Result, 1);
            joined.Cells.insert(joined.Cells.end(), part.Cells.begin(), part.Cells.end());
          }
          EXPECT_EQ(joined.Cells, whole.Cells)
            << keep << " " << level << " " << color << " in " << pieces;
        }
      }
    }
  }
  // Joined, the 11 plain elements and the 5 groups not deleted are 16 cells.
  EXPECT_EQ(Read(path, 0, 1).Cells.size(), 16u);
  // Split in as many pieces as there are cells, each piece holds one.
  for (int p = 0; p < 16; ++p)
  {
    EXPECT_EQ(Read(path, p, 16).Cells.size(), 1u) << p;
  }
}

TEST(DGNPieces, EachPieceHoldsItsShareOfTheLineWork)
{
  ScratchDir dir;
  const std::string path = dir.File("ten.dgn");
  std::vector<PlannedElement> elements;
  for (int k = 0; k < 10; ++k)
  {
    PlannedElement e;
    e.Points = { { double(k), 0, 0 }, { double(k), 1, 0 } };
    elements.push_back(e);
  }
  MakeDesignFile(path, Seed3D(), elements);
  for (int pieces : { 3, 7, 12 })
  {
    for (int p = 0; p < pieces; ++p)
    {
      const Contents part = Read(path, p, pieces);
      const int first = p * 10 / pieces;
      const int end = (p + 1) * 10 / pieces;
      ASSERT_EQ(part.Cells.size(), static_cast<std::size_t>(end - first)) << p << " of " << pieces;
      for (std::size_t c = 0; c < part.Cells.size(); ++c)
      {
        EXPECT_EQ(part.Cells[c][0][0], first + static_cast<double>(c));
      }
    }
  }
  // A piece the request cannot have is empty.
  EXPECT_TRUE(Read(path, 4, 3).Cells.empty());
}

TEST(DGNPieces, DamagedFileFailsEveryPieceAndKeepsWhatWasSound)
{
  ScratchDir dir;
  const std::string sound = dir.File("sound.dgn");
  const Layout layout = MakeDesignFile(sound, Seed3D(), MixedElements(12));
  ASSERT_GE(layout.Offsets.size(), 8u);
  const std::string bytes = ReadFile(sound);
  const std::string cut = dir.File("cut.dgn");
  WriteFile(cut, bytes.substr(0, static_cast<std::size_t>(layout.Offsets[7] + 9)));
  const Contents whole = Read(cut, 0, 1);
  ASSERT_EQ(whole.Result, 0);
  ASSERT_EQ(whole.Code, vtkErrorCode::FileFormatError);
  ASSERT_FALSE(whole.Cells.empty());
  ASSERT_FALSE(whole.Errors.empty());
  for (int pieces : { 2, 3 })
  {
    Contents joined;
    for (int p = 0; p < pieces; ++p)
    {
      const Contents part = Read(cut, p, pieces);
      EXPECT_EQ(part.Result, 0);
      EXPECT_EQ(part.Code, vtkErrorCode::FileFormatError);
      EXPECT_EQ(part.Errors, whole.Errors);
      joined.Cells.insert(joined.Cells.end(), part.Cells.begin(), part.Cells.end());
    }
    EXPECT_EQ(joined.Cells, whole.Cells) << pieces;
  }
}
