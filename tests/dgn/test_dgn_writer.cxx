// vtkDGNWriter: what it writes, read back element by element with GDAL's DGN
// library, and the failures that must leave nothing (or the earlier file).
#include "DgnTestFiles.h"
#include "KartovexTestSupport.h"

#include "vtkDGNReader.h"
#include "vtkDGNWriter.h"

#include "vtkCellArray.h"
#include "vtkErrorCode.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using namespace dgn_test;

namespace
{
// Selects the array of the poly data that takes a cell. Poly data numbers its cells verts first,
// then lines, then polys, whatever order they were added in, which fixes the cell numbers in the
// writer's messages.
enum class Kind
{
  Vertex,
  Line,
  Polygon
};

// Poly data from cells given as point lists.
class Cells
{
public:
  // The poly data holds references to the point and cell arrays kept here, so later calls of Add
  // fill it without setting them again. Points are double, because single precision cannot hold
  // coordinates such as 500000.123 closely enough for the tests.
  Cells()
  {
    this->Points->SetDataTypeToDouble();
    this->Data->SetPoints(this->Points);
    this->Data->SetVerts(this->Verts);
    this->Data->SetLines(this->Lines);
    this->Data->SetPolys(this->Polys);
  }
  // Inserts each point anew, even when its coordinates occur already, so cells share no ids and a
  // repeated corner is two points. An empty list gives a cell without points. Returns the object
  // itself so that calls can be chained.
  Cells& Add(Kind kind, const std::vector<dgnlib::Point>& points)
  {
    std::vector<vtkIdType> ids;
    for (const dgnlib::Point& p : points)
    {
      ids.push_back(this->Points->InsertNextPoint(p.x, p.y, p.z));
    }
    vtkCellArray* cells =
      kind == Kind::Vertex ? this->Verts : (kind == Kind::Line ? this->Lines : this->Polys);
    cells->InsertNextCell(static_cast<vtkIdType>(ids.size()), ids.data());
    // Inserting points or cells does not change the modified time, so it is raised here for a
    // filter that has seen the data before.
    this->Data->Modified();
    return *this;
  }
  vtkPolyData* Get() { return this->Data; }

private:
  vtkNew<vtkPolyData> Data;
  vtkNew<vtkPoints> Points;
  vtkNew<vtkCellArray> Verts;
  vtkNew<vtkCellArray> Lines;
  vtkNew<vtkCellArray> Polys;
};

// Starts at (1000, 2000, 3) and steps by (1, 0.5, 1), so x alone identifies a point: x 1009 is
// index 9, with z 12.
std::vector<dgnlib::Point> Polyline(int n)
{
  std::vector<dgnlib::Point> points;
  for (int i = 0; i < n; ++i)
  {
    points.push_back({ 1000.0 + i, 2000.0 + 0.5 * i, 3.0 + i });
  }
  return points;
}

struct Written
{
  int Result = -1;
  unsigned long Code = 0;
  std::string Errors;
  std::string Warnings;
};

// Runs one write with its own writer, so no setting or error carries over between calls. With
// seedUnits false the writer chooses working units for the data's extent. The log texts are copied
// out, because the log ends with this function.
Written Write(vtkPolyData* data, const std::string& path, const std::string& seed,
  bool seedUnits = false)
{
  vtkNew<vtkDGNWriter> writer;
  MessageLog log(writer);
  writer->SetUseSeedWorkingUnits(seedUnits);
  writer->SetInputData(data);
  writer->SetFileName(path.c_str());
  writer->SetSeedFileName(seed.c_str());
  Written w;
  w.Result = writer->Write();
  w.Code = writer->GetErrorCode();
  w.Errors = log.Errors;
  w.Warnings = log.Warnings;
  return w;
}

// The elements after the seed's own (TCB, and the two that follow it).
std::vector<ReadElement> LineWork(const std::string& path)
{
  std::vector<ReadElement> all = ReadDesignFile(path);
  std::vector<ReadElement> work;
  for (const ReadElement& e : all)
  {
    // Selects by structure, not by position. A complex header and its members are separate entries
    // in file order, so a chain of m members adds m + 1.
    if (e.Stype == dgnlib::StructureMultiPoint || e.Stype == dgnlib::StructureComplexHeader)
    {
      work.push_back(e);
    }
  }
  return work;
}

bool Exists(const std::string& path)
{
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Counts the entries directly in the folder, whatever their kind; a result of 1 after a failed
// write shows that no temporary file was left beside the target.
std::size_t FilesIn(const ScratchDir& dir)
{
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.GetPath()))
  {
    (void)entry;
    ++n;
  }
  return n;
}
}

TEST(DGNWriter, CellsBecomeLineStringsWithFixedSymbology)
{
  ScratchDir dir;
  const std::string path = dir.File("lines.dgn");
  Cells cells;
  cells.Add(Kind::Line, Polyline(2)).Add(Kind::Line, Polyline(5)).Add(Kind::Line, Polyline(10));
  // The last argument asks for the seed's working units. Units chosen for the extent would be
  // written into the file and break the byte comparison at the end.
  const Written w = Write(cells.Get(), path, Seed3D(), true);
  ASSERT_EQ(w.Result, 1) << w.Errors;
  EXPECT_EQ(w.Code, vtkErrorCode::NoError);
  const std::vector<ReadElement> work = LineWork(path);
  ASSERT_EQ(work.size(), 3u);
  const std::size_t sizes[3] = { 2, 5, 10 };
  for (std::size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(work[i].Type, dgnlib::TypeLineString);
    EXPECT_EQ(work[i].Points.size(), sizes[i]);
    EXPECT_EQ(work[i].Level, 15);
    EXPECT_EQ(work[i].Color, 0);
    EXPECT_EQ(work[i].Weight, 1);
    EXPECT_EQ(work[i].Style, 0);
    EXPECT_FALSE(work[i].Complex);
  }
  EXPECT_NEAR(work[2].Points[9].x, 1009.0, 1e-9);
  EXPECT_NEAR(work[2].Points[9].z, 12.0, 1e-9);

  // With the seed's units: byte for byte the file dgnlib writes straight to disk.
  const std::string direct = dir.File("direct.dgn");
  // Just points and level are set, so type, color, weight and style come from the defaults of
  // PlannedElement; equal bytes mean that the writer uses the same ones.
  std::vector<PlannedElement> planned(3);
  for (std::size_t i = 0; i < 3; ++i)
  {
    planned[i].Points = Polyline(static_cast<int>(sizes[i]));
    planned[i].Level = 15;
  }
  MakeDesignFile(direct, Seed3D(), planned);
  EXPECT_EQ(ReadFile(path), ReadFile(direct));
}

// Members after the first repeat the last point of the one before, so that the chain has no gap.
// The first holds up to 38 points and later ones up to 39, which is at most 38 new points each.
TEST(DGNWriter, LongCellsBecomeOneComplexChain)
{
  ScratchDir dir;
  struct Case
  {
    int Points;
    std::vector<std::size_t> Members; // empty: one plain line string
    std::vector<int> FirstIndex;
  };
  // 100 points split into indices 0 to 37, 37 to 75 and 75 to 99, hence sizes 38, 39 and 25. At 39
  // points the single leftover still needs a member of 2, since that member starts with the joint.
  const std::vector<Case> cases = { { 38, {}, { 0 } }, { 39, { 38, 2 }, { 0, 37 } },
    { 76, { 38, 39 }, { 0, 37 } }, { 100, { 38, 39, 25 }, { 0, 37, 75 } } };
  for (const Case& c : cases)
  {
    const std::string path = dir.File("chain" + std::to_string(c.Points) + ".dgn");
    Cells cells;
    cells.Add(Kind::Line, Polyline(c.Points));
    ASSERT_EQ(Write(cells.Get(), path, Seed3D()).Result, 1);
    const std::vector<ReadElement> work = LineWork(path);
    const std::vector<dgnlib::Point> expected = Polyline(c.Points);
    if (c.Members.empty())
    {
      ASSERT_EQ(work.size(), 1u);
      EXPECT_EQ(work[0].Points.size(), static_cast<std::size_t>(c.Points));
      continue;
    }
    ASSERT_EQ(work.size(), c.Members.size() + 1) << c.Points;
    EXPECT_EQ(work[0].Stype, dgnlib::StructureComplexHeader);
    EXPECT_EQ(work[0].Type, dgnlib::TypeComplexChainHeader);
    EXPECT_EQ(work[0].Level, 15);
    EXPECT_EQ(work[0].Weight, 1);
    for (std::size_t m = 0; m < c.Members.size(); ++m)
    {
      const ReadElement& member = work[m + 1];
      EXPECT_TRUE(member.Complex);
      EXPECT_EQ(member.Type, dgnlib::TypeLineString);
      ASSERT_EQ(member.Points.size(), c.Members[m]) << c.Points << " member " << m;
      EXPECT_NEAR(member.Points[0].x, expected[c.FirstIndex[m]].x, 1e-9);
    }
    EXPECT_NEAR(work.back().Points.back().x, expected.back().x, 1e-9);
  }
}

TEST(DGNWriter, VertexCellsPolygonsAndEmptyCells)
{
  ScratchDir dir;
  const std::string path = dir.File("kinds.dgn");
  Cells cells;
  // The cells are numbered 0 to 3 in this order. The last polygon gives its first corner again as
  // a new point with another id, so the writer can recognise the closing point by its coordinates
  // but not by its id.
  cells.Add(Kind::Vertex, { { 5, 6, 7 } })
    .Add(Kind::Line, {})
    .Add(Kind::Polygon, { { 0, 0, 0 }, { 10, 0, 0 }, { 10, 10, 0 }, { 0, 10, 0 } })
    .Add(Kind::Polygon, { { 0, 0, 0 }, { 5, 0, 0 }, { 5, 5, 0 }, { 0, 0, 0 } });
  const Written w = Write(cells.Get(), path, Seed3D());
  ASSERT_EQ(w.Result, 1) << w.Errors;
  EXPECT_NE(w.Warnings.find("Cell 1 has no points"), std::string::npos) << w.Warnings;
  const std::vector<ReadElement> work = LineWork(path);
  // Four cells give three elements: the empty one is left out with a warning and does not make the
  // write fail.
  ASSERT_EQ(work.size(), 3u);
  // The vertex: a zero-length line, as OGR writes points.
  EXPECT_EQ(work[0].Type, dgnlib::TypeLine);
  ASSERT_EQ(work[0].Points.size(), 2u);
  EXPECT_NEAR(work[0].Points[1].x, 5.0, 1e-9);
  EXPECT_NEAR(work[0].Points[1].z, 7.0, 1e-9);
  // Polygons keep their closing edge, without doubling a closing point.
  ASSERT_EQ(work[1].Points.size(), 5u);
  EXPECT_NEAR(work[1].Points[4].x, 0.0, 1e-9);
  EXPECT_NEAR(work[1].Points[4].y, 0.0, 1e-9);
  EXPECT_EQ(work[2].Points.size(), 4u);

  // What follows the one-point cell stays readable for our reader.
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  EXPECT_EQ(reader->GetOutput()->GetNumberOfCells(), 3);
}

TEST(DGNWriter, RoundTripWithinTheSeedsResolution)
{
  ScratchDir dir;
  struct Case
  {
    std::string Seed;
    double Resolution;
    bool KeepsZ;
  };
  // The tolerance is one step of the seed's own units. The chosen units are finer here: y spans
  // about 2000000, and (2^31 - 2) / 1000000 is about 2147, cut to 2000 steps per master unit, or
  // 0.0005.
  for (const Case& c : { Case{ Seed3D(), 0.001, true }, Case{ Seed2D(), 1.0 / 120, false } })
  {
    const std::string path = dir.File("round.dgn");
    Cells cells;
    cells.Add(Kind::Line, { { 500000.123, 2000000.456, 12.5 }, { -1000.5, 0.25, -3.0 } });
    ASSERT_EQ(Write(cells.Get(), path, c.Seed).Result, 1);
    vtkNew<vtkDGNReader> reader;
    reader->SetFileName(path.c_str());
    reader->SetDimensionTo3D();
    // Differs from z in the data, so with the 2D seed a -7 proves that the file holds no z, though
    // 3D reading is asked for.
    reader->SetDefaultZValue(-7);
    reader->Update();
    vtkPolyData* out = reader->GetOutput();
    ASSERT_EQ(out->GetNumberOfPoints(), 2);
    double p[3];
    out->GetPoint(0, p);
    EXPECT_NEAR(p[0], 500000.123, c.Resolution) << c.Seed;
    EXPECT_NEAR(p[1], 2000000.456, c.Resolution) << c.Seed;
    EXPECT_NEAR(p[2], c.KeepsZ ? 12.5 : -7.0, c.Resolution) << c.Seed;
    out->GetPoint(1, p);
    EXPECT_NEAR(p[0], -1000.5, c.Resolution);
  }
}

namespace
{
// The points of a read-back file, in order.
std::vector<dgnlib::Point> ReadBack(const std::string& path)
{
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  // Without this, the reader would put its default z on the points of 3D files. For a 2D file it
  // does so anyway, so z can be compared for 3D files alone.
  reader->SetDimensionTo3D();
  reader->Update();
  std::vector<dgnlib::Point> points;
  vtkPolyData* out = reader->GetOutput();
  for (vtkIdType i = 0; i < out->GetNumberOfPoints(); ++i)
  {
    double p[3];
    out->GetPoint(i, p);
    points.push_back({ p[0], p[1], p[2] });
  }
  return points;
}

// The corners of a box and points a fraction of a unit off a resolution
// step (0.9 of a unit: truncation would move them by that much).
std::vector<dgnlib::Point> Probe(const dgnlib::Point& low, const dgnlib::Point& high,
  double resolution)
{
  std::vector<dgnlib::Point> points = { low, high };
  const double fractions[] = { 0.9, -0.9, 0.49, -0.49, 0.37 };
  for (int k = 0; k < 5; ++k)
  {
    const double t = (k + 1) / 7.0;
    // Shifts by 3k steps plus a fraction, from 0.9 of a step at k = 0 to 12.37 steps at k = 4. y
    // is shifted the opposite way to x and z, so both directions of rounding are met.
    const double off = (3 * k + fractions[k]) * resolution;
    points.push_back({ low.x + t * (high.x - low.x) + off, low.y + t * (high.y - low.y) - off,
      low.z + t * (high.z - low.z) + off });
  }
  return points;
}
}

TEST(DGNWriter, WorkingUnitsAreChosenForTheExtent)
{
  ScratchDir dir;
  struct Case
  {
    std::string Name;
    std::string Seed;
    dgnlib::Point Low;
    dgnlib::Point High;
    int SubUnits; // per master unit
    int Units;    // resolution units per sub unit
  };
  // N, the resolution units per master unit, is the finest that keeps half
  // the extent inside 2^31 - 2, cut to its leading digit; the seed's sub
  // units (seed_3d: 1000 mm per m; seed_2d: 10 per master) are kept.
  const std::vector<Case> cases = {
    { "world lon/lat", Seed3D(), { -180, -90, 0 }, { 180, 90, 0 }, 1000, 10000 },
    { "world lon/lat 2D", Seed2D(), { -180, -90, 0 }, { 180, 90, 0 }, 10, 1000000 },
    { "projected", Seed3D(), { 1000000, 2000000, 5 }, { 1050000, 2030000, 5 }, 1000, 80 },
    { "projected 2D", Seed2D(), { 1000000, 2000000, 5 }, { 1050000, 2030000, 5 }, 10, 8000 },
    { "wide z", Seed3D(), { 0, 0, -5000 }, { 10, 10, 5000 }, 1000, 400 },
    { "wide z, 2D seed", Seed2D(), { 0, 0, -1e10 }, { 10, 10, 1e10 }, 10, 40000000 },
    // A tiny extent far from 0: no finer than the doubles hold (2^40 / 1e6).
    { "tiny", Seed3D(), { 1e6, 1e6, 0 }, { 1e6 + 0.001, 1e6 + 0.001, 0 }, 1000, 1000 },
    // Near 0: at most 2^31 - 1 units per master unit (dgnlib multiplies the
    // two unit fields in 32 bits).
    { "tiny near 0", Seed2D(), { -93.282, 44.958, 0 }, { -93.252, 44.98, 0 }, 10, 200000000 },
    { "tiny at 0", Seed3D(), { 0, 0, 0 }, { 0.001, 0.001, 0.001 }, 1000, 2000000 },
  };
  for (const Case& c : cases)
  {
    // For "projected" the longer side is 50000 and half of it 25000; 2147483646 / 25000 is about
    // 85899, cut to 80000 steps per master unit. With 1000 sub units that leaves 80 for the other
    // field, and a resolution of 1/80000.
    const double resolution = 1.0 / (double(c.SubUnits) * c.Units);
    const std::string path = dir.File("units.dgn");
    Cells cells;
    const std::vector<dgnlib::Point> points = Probe(c.Low, c.High, resolution);
    cells.Add(Kind::Line, points);
    vtkNew<vtkDGNWriter> writer;
    writer->SetInputData(cells.Get());
    writer->SetFileName(path.c_str());
    writer->SetSeedFileName(c.Seed.c_str());
    ASSERT_EQ(writer->Write(), 1) << c.Name;
    EXPECT_EQ(writer->GetSubUnitsPerMasterUnit(), c.SubUnits) << c.Name;
    EXPECT_EQ(writer->GetResolutionUnitsPerSubUnit(), c.Units) << c.Name;
    EXPECT_DOUBLE_EQ(writer->GetResolution(), resolution) << c.Name;
    // The TCB holds them: sub units per master unit at byte 1112,
    // resolution units per sub unit at 1116; the seed's unit names.
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 1124u);
    const auto* tcb = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(dgnlib::RawInt32(tcb + 1112), c.SubUnits) << c.Name;
    EXPECT_EQ(dgnlib::RawInt32(tcb + 1116), c.Units) << c.Name;
    EXPECT_EQ(bytes.substr(1120, 4), ReadFile(c.Seed).substr(1120, 4)) << c.Name;

    // Every coordinate comes back within half a resolution unit.
    const bool threeD = c.Seed == Seed3D();
    // At 80000 steps per unit, 32 bits reach about 26843 units either way, so x values near
    // 1000000 fit because they are stored relative to an origin near the middle of the extent.
    // Reading back tests that origin together with the units.
    const std::vector<dgnlib::Point> back = ReadBack(path);
    ASSERT_EQ(back.size(), points.size()) << c.Name;
    // Rounding to the nearest step errs by half a step at most; the factor allows for error in the
    // double arithmetic of writing and reading.
    const double tolerance = 0.5 * resolution * (1 + 1e-6);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
      EXPECT_LE(std::fabs(back[i].x - points[i].x), tolerance) << c.Name << " point " << i;
      EXPECT_LE(std::fabs(back[i].y - points[i].y), tolerance) << c.Name << " point " << i;
      if (threeD)
      {
        EXPECT_LE(std::fabs(back[i].z - points[i].z), tolerance) << c.Name << " point " << i;
      }
    }
  }
}

TEST(DGNWriter, SeedUnitsOnRequestAndCoordinatesRoundedToTheNearestUnit)
{
  ScratchDir dir;
  const std::string path = dir.File("seed-units.dgn");
  // seed_3d: 1000 resolution units per metre, origin 0. 0.9 of a unit off a
  // step rounds to the next step (dgnlib alone truncates toward zero).
  Cells cells;
  // At 1000 steps per metre 1.0009 is 1000.9 steps and becomes 1001, while 2.0004 is 2000.4 and
  // becomes 2000. Both signs occur on each axis, so rounding the wrong way for negative values
  // would show.
  cells.Add(Kind::Line, { { 1.0009, -1.0009, 2.0004 }, { -3.0006, 3.0006, -2.0004 } });
  vtkNew<vtkDGNWriter> writer;
  writer->SetInputData(cells.Get());
  writer->SetFileName(path.c_str());
  writer->SetSeedFileName(Seed3D().c_str());
  writer->UseSeedWorkingUnitsOn();
  ASSERT_EQ(writer->Write(), 1);
  EXPECT_DOUBLE_EQ(writer->GetResolution(), 0.001);
  EXPECT_EQ(writer->GetSubUnitsPerMasterUnit(), 1000);
  EXPECT_EQ(writer->GetResolutionUnitsPerSubUnit(), 1);
  EXPECT_STREQ(writer->GetMasterUnitName(), "m");
  EXPECT_STREQ(writer->GetSubUnitName(), "mm");
  // These 300 bytes include the unit fields at 1112 to 1123, which must come through unchanged in
  // this mode.
  EXPECT_EQ(ReadFile(path).substr(1000, 300), ReadFile(Seed3D()).substr(1000, 300));
  const std::vector<dgnlib::Point> back = ReadBack(path);
  ASSERT_EQ(back.size(), 2u);
  const double expected[2][3] = { { 1.001, -1.001, 2.0 }, { -3.001, 3.001, -2.0 } };
  for (int i = 0; i < 2; ++i)
  {
    EXPECT_NEAR(back[i].x, expected[i][0], 1e-9);
    EXPECT_NEAR(back[i].y, expected[i][1], 1e-9);
    EXPECT_NEAR(back[i].z, expected[i][2], 1e-9);
  }
}

TEST(DGNWriter, AnExtentWiderThanThirtyTwoBitsWritesNothing)
{
  ScratchDir dir;
  const std::string path = dir.File("wide.dgn");
  WriteFile(path, "earlier contents");
  Cells cells;
  // Half the x extent is 3e9, beyond the 2147483646 steps available each way even at one step per
  // unit. The upper y of 2001 in the message comes from the first cell, because the extent spans
  // all cells.
  cells.Add(Kind::Line, Polyline(3)).Add(Kind::Line, { { -3e9, 0, 0 }, { 3e9, 1, 0 } });
  const Written w = Write(cells.Get(), path, Seed2D());
  EXPECT_EQ(w.Result, 0);
  EXPECT_EQ(w.Code, vtkErrorCode::FileFormatError);
  EXPECT_NE(w.Errors.find("The data's extent (x from -3000000000 to 3000000000, y from 0 to "
                          "2001) does not fit the 32-bit coordinates of a design file even at "
                          "one resolution unit per master unit"),
    std::string::npos)
    << w.Errors;
  EXPECT_EQ(ReadFile(path), "earlier contents");
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(DGNWriter, CoordinatesOutsideTheWorkingUnitsWriteNothing)
{
  ScratchDir dir;
  const std::string path = dir.File("range.dgn");
  WriteFile(path, "earlier contents");
  // With 1000 steps per metre, 32 bits reach about 2147483 metres either way, so 5000000.456,
  // -2200000 and 3e9 lie outside, one on each axis. NaN needs a check of its own, because range
  // comparisons with it are false.
  for (const dgnlib::Point bad : { dgnlib::Point{ 5000000.456, 0, 0 },
         dgnlib::Point{ 0, -2200000, 0 }, dgnlib::Point{ 0, 0, 3e9 },
         dgnlib::Point{ NAN, 0, 0 } })
  {
    Cells cells;
    cells.Add(Kind::Line, Polyline(3)).Add(Kind::Line, Polyline(4));
    std::vector<dgnlib::Point> third = Polyline(60);
    // Index 45 falls in the second member of a long chain (37 to 59), after two good cells, so a
    // writer that stopped midway would have output to discard.
    third[45] = bad;
    cells.Add(Kind::Line, third);
    // With the seed's units, and (NaN only) with units chosen for the extent.
    for (bool seedUnits : { true, false })
    {
      // A finite coordinate is tried against the seed's fixed units alone, since units chosen for
      // the extent would adapt to it. Testing x is enough, as the NaN is in x.
      if (!seedUnits && std::isfinite(bad.x))
      {
        continue;
      }
      const Written w = Write(cells.Get(), path, Seed3D(), seedUnits);
      EXPECT_EQ(w.Result, 0);
      EXPECT_EQ(w.Code, vtkErrorCode::FileFormatError);
      EXPECT_NE(w.Errors.find("Cell 2 has a point"), std::string::npos) << w.Errors;
      EXPECT_NE(w.Errors.find(std::isfinite(bad.x) ? "outside the working units of seed file"
                                                   : "with a coordinate that is not finite"),
        std::string::npos)
        << w.Errors;
      EXPECT_EQ(ReadFile(path), "earlier contents");
      EXPECT_EQ(FilesIn(dir), 1u);
    }
  }
  // seed_2d has coarser units and a wider range: 5000000.456 fits there.
  Cells cells;
  cells.Add(Kind::Line, { { 5000000.456, 0, 0 }, { 0, 0, 0 } });
  // 120 steps per master unit put 5000000.456 at about 600000055, well inside 32 bits.
  EXPECT_EQ(Write(cells.Get(), path, Seed2D(), true).Result, 1);
}

TEST(DGNWriter, SeedAndTargetChecks)
{
  ScratchDir dir;
  Cells cells;
  cells.Add(Kind::Line, Polyline(3));
  const std::string out = dir.File("out.dgn");

  for (const std::string& seed : { std::string(), dir.File("missing.dgn") })
  {
    const Written w = Write(cells.Get(), out, seed);
    EXPECT_EQ(w.Result, 0);
    EXPECT_EQ(w.Code, vtkErrorCode::CannotOpenFileError);
    EXPECT_NE(w.Errors.find("Seed file " + seed + " not found "), std::string::npos) << w.Errors;
    EXPECT_FALSE(Exists(out));
  }

  // A FIFO as seed is refused without blocking.
  const std::string fifo = dir.File("fifo.dgn");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Written w = Write(cells.Get(), out, fifo);
  EXPECT_EQ(w.Result, 0);
  EXPECT_NE(w.Errors.find("is not a regular file"), std::string::npos) << w.Errors;

  // The output may not be the seed itself, under its name or another.
  const std::string seed = dir.File("seed.dgn");
  WriteFile(seed, ReadFile(Seed3D()));
  const std::string hardLink = dir.File("seed-link.dgn");
  // A hard link is another name for the same file. Comparing paths would miss it, so the writer
  // has to compare the files' identity.
  ASSERT_EQ(link(seed.c_str(), hardLink.c_str()), 0);
  for (const std::string& target : { seed, hardLink })
  {
    w = Write(cells.Get(), target, seed);
    EXPECT_EQ(w.Result, 0);
    EXPECT_EQ(w.Code, vtkErrorCode::CannotOpenFileError);
    EXPECT_NE(w.Errors.find("it is the seed file"), std::string::npos) << w.Errors;
    EXPECT_EQ(ReadFile(seed), ReadFile(Seed3D()));
  }

  // Targets that are not regular files.
  for (const std::string& target : { fifo, dir.GetPath().string(), std::string("/dev/null") })
  {
    w = Write(cells.Get(), target, Seed3D());
    EXPECT_EQ(w.Result, 0) << target;
    EXPECT_NE(w.Errors.find("Could not create DGN file " + target + ": not a regular file"),
      std::string::npos)
      << w.Errors;
  }

  // A folder that does not exist: dgnlib cannot create the file.
  const std::string nowhere = dir.File("no/such/folder/out.dgn");
  w = Write(cells.Get(), nowhere, Seed3D());
  EXPECT_EQ(w.Result, 0);
  EXPECT_EQ(w.Code, vtkErrorCode::CannotOpenFileError);
  EXPECT_NE(w.Errors.find("Could not create DGN file " + nowhere), std::string::npos) << w.Errors;

  // Cells naming points the input does not have.
  vtkNew<vtkPolyData> broken;
  vtkNew<vtkCellArray> dangling;
  // With no points at all, id 0 is already out of range, so the message names point 0 and the 7 is
  // not reached.
  const vtkIdType missing[2] = { 0, 7 };
  dangling->InsertNextCell(2, missing);
  broken->SetLines(dangling);
  w = Write(broken, out, Seed3D());
  EXPECT_EQ(w.Result, 0);
  EXPECT_NE(w.Errors.find("Cell 0 refers to point 0 of 0"), std::string::npos) << w.Errors;
  EXPECT_FALSE(Exists(out));

  // Success replaces an earlier file; a failed write that follows keeps it.
  WriteFile(out, "old");
  ASSERT_EQ(Write(cells.Get(), out, Seed3D()).Result, 1);
  const std::string good = ReadFile(out);
  EXPECT_EQ(good.substr(0, 2), ReadFile(Seed3D()).substr(0, 2));
  // Widens the same input beyond what the units can cover, as half of 1e12 exceeds 2^31, so this
  // write fails with good earlier output in place.
  cells.Add(Kind::Line, { { 1e12, 0, 0 }, { 0, 0, 0 } });
  EXPECT_EQ(Write(cells.Get(), out, Seed3D()).Result, 0);
  EXPECT_EQ(ReadFile(out), good);
}

TEST(DGNWriter, FullDiskIsReportedAndKeepsTheEarlierFile)
{
  // A file size limit stands in for a full disk (EFBIG, as ENOSPC or EDQUOT).
  ScratchDir dir;
  const std::string out = dir.File("out.dgn");
  WriteFile(out, "earlier");
  Cells cells;
  for (int c = 0; c < 200; ++c)
  {
    // 200 cells of 30 points at 12 bytes a point come to 72000 bytes, well over the 16384 allowed,
    // so writing cannot finish.
    cells.Add(Kind::Line, Polyline(30));
  }
  Written w;
  kartovex::test::UnderFileSizeLimit(16384, [&]() { w = Write(cells.Get(), out, Seed3D()); });
  EXPECT_EQ(w.Result, 0);
  EXPECT_EQ(w.Code, vtkErrorCode::OutOfDiskSpaceError);
  EXPECT_NE(w.Errors.find("Could not write DGN file " + out + ": " + std::strerror(EFBIG)),
    std::string::npos)
    << w.Errors;
  EXPECT_EQ(ReadFile(out), "earlier");
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(DGNWriter, AbortKeepsTheCellsWrittenBefore)
{
  ScratchDir dir;
  const std::string path = dir.File("aborted.dgn");
  Cells cells;
  for (int c = 0; c < 40; ++c)
  {
    cells.Add(Kind::Line, Polyline(3));
  }
  vtkNew<vtkDGNWriter> writer;
  writer->SetInputData(cells.Get());
  writer->SetFileName(path.c_str());
  writer->SetSeedFileName(Seed3D().c_str());
  // Asked to stop at the writer's first progress report, at cell 0 (the
  // executive reports progress 0 before): the flag is read at every
  // 40 / 20 = 2 cells, so cells 0 and 1 are written.
  int reports = 0;
  vtkNew<vtkCallbackCommand> stop;
  stop->SetClientData(&reports);
  // The callback is a plain function pointer, so the lambda can capture nothing and gets the
  // counter through the client data.
  stop->SetCallback([](vtkObject* caller, unsigned long, void* client, void*) {
    if (++*static_cast<int*>(client) == 2)
    {
      static_cast<vtkAlgorithm*>(caller)->SetAbortExecute(1);
    }
  });
  writer->AddObserver(vtkCommand::ProgressEvent, stop);
  // An abort counts as success, and the file takes its place with the cells finished so far.
  EXPECT_EQ(writer->Write(), 1);
  EXPECT_EQ(LineWork(path).size(), 2u);
}

TEST(DGNWriter, EmptyInputWritesWhatTheSeedGives)
{
  ScratchDir dir;
  const std::string path = dir.File("empty.dgn");
  // The input has no points and no cells, so there is no extent from which to choose units; the
  // write still has to succeed.
  vtkNew<vtkPolyData> empty;
  const Written w = Write(empty, path, Seed3D());
  ASSERT_EQ(w.Result, 1) << w.Errors;
  int dimension = 0;
  const std::vector<ReadElement> all = ReadDesignFile(path, &dimension);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].Stype, dgnlib::StructureTCB);
  EXPECT_EQ(dimension, 3);
  EXPECT_TRUE(LineWork(path).empty());
}

TEST(DGNWriter, PrintSelfAndRevision)
{
  vtkNew<vtkDGNWriter> writer;
  writer->SetFileName("a.dgn");
  writer->SetSeedFileName("seed.dgn");
  std::ostringstream printed;
  writer->Print(printed);
  // The two expected names differ in the space after the colon, so this text cannot be met by the
  // seed's line.
  EXPECT_NE(printed.str().find("File Name : a.dgn\n"), std::string::npos);
  EXPECT_NE(printed.str().find("Seed File Name :seed.dgn\n"), std::string::npos);
  EXPECT_NE(printed.str().find("Use Seed Working Units: 0\n"), std::string::npos);
  std::ostringstream revision;
  writer->CollectRevisions(revision);
  EXPECT_EQ(revision.str(), "vtkDGNWriter $Revision: 2325 $\n");
}
