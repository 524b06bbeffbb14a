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

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using kartovex_test::ReadFile;
using kartovex_test::ScratchDir;
using kartovex_test::WriteFile;
using namespace dgn_test;

namespace
{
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
  Cells()
  {
    this->Points->SetDataTypeToDouble();
    this->Data->SetPoints(this->Points);
    this->Data->SetVerts(this->Verts);
    this->Data->SetLines(this->Lines);
    this->Data->SetPolys(this->Polys);
  }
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
  std::vector<PlannedElement> planned(3);
  for (std::size_t i = 0; i < 3; ++i)
  {
    planned[i].Points = Polyline(static_cast<int>(sizes[i]));
    planned[i].Level = 15;
  }
  MakeDesignFile(direct, Seed3D(), planned);
  EXPECT_EQ(ReadFile(path), ReadFile(direct));
}

TEST(DGNWriter, LongCellsBecomeOneComplexChain)
{
  ScratchDir dir;
  struct Case
  {
    int Points;
    std::vector<std::size_t> Members; // empty: one plain line string
    std::vector<int> FirstIndex;
  };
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
  cells.Add(Kind::Vertex, { { 5, 6, 7 } })
    .Add(Kind::Line, {})
    .Add(Kind::Polygon, { { 0, 0, 0 }, { 10, 0, 0 }, { 10, 10, 0 }, { 0, 10, 0 } })
    .Add(Kind::Polygon, { { 0, 0, 0 }, { 5, 0, 0 }, { 5, 5, 0 }, { 0, 0, 0 } });
  const Written w = Write(cells.Get(), path, Seed3D());
  ASSERT_EQ(w.Result, 1) << w.Errors;
  EXPECT_NE(w.Warnings.find("Cell 1 has no points"), std::string::npos) << w.Warnings;
  const std::vector<ReadElement> work = LineWork(path);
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
  for (const Case& c : { Case{ Seed3D(), 0.001, true }, Case{ Seed2D(), 1.0 / 120, false } })
  {
    const std::string path = dir.File("round.dgn");
    Cells cells;
    cells.Add(Kind::Line, { { 500000.123, 2000000.456, 12.5 }, { -1000.5, 0.25, -3.0 } });
    ASSERT_EQ(Write(cells.Get(), path, c.Seed).Result, 1);
    vtkNew<vtkDGNReader> reader;
    reader->SetFileName(path.c_str());
    reader->SetDimensionTo3D();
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

TEST(DGNWriter, CoordinatesOutsideTheWorkingUnitsWriteNothing)
{
  ScratchDir dir;
  const std::string path = dir.File("range.dgn");
  WriteFile(path, "earlier contents");
  for (const dgnlib::Point bad : { dgnlib::Point{ 5000000.456, 0, 0 },
         dgnlib::Point{ 0, -2200000, 0 }, dgnlib::Point{ 0, 0, 3e9 },
         dgnlib::Point{ NAN, 0, 0 } })
  {
    Cells cells;
    cells.Add(Kind::Line, Polyline(3)).Add(Kind::Line, Polyline(4));
    std::vector<dgnlib::Point> third = Polyline(60);
    third[45] = bad;
    cells.Add(Kind::Line, third);
    const Written w = Write(cells.Get(), path, Seed3D(), true);
    EXPECT_EQ(w.Result, 0);
    EXPECT_EQ(w.Code, vtkErrorCode::FileFormatError);
    EXPECT_NE(w.Errors.find("Cell 2 has a point"), std::string::npos) << w.Errors;
    EXPECT_NE(w.Errors.find("outside the working units"), std::string::npos) << w.Errors;
    EXPECT_EQ(ReadFile(path), "earlier contents");
    EXPECT_EQ(FilesIn(dir), 1u);
  }
  // seed_2d has coarser units and a wider range: 5000000.456 fits there.
  Cells cells;
  cells.Add(Kind::Line, { { 5000000.456, 0, 0 }, { 0, 0, 0 } });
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
  cells.Add(Kind::Line, { { 1e12, 0, 0 }, { 0, 0, 0 } });
  EXPECT_EQ(Write(cells.Get(), out, Seed3D()).Result, 0);
  EXPECT_EQ(ReadFile(out), good);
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
  stop->SetCallback([](vtkObject* caller, unsigned long, void* client, void*) {
    if (++*static_cast<int*>(client) == 2)
    {
      static_cast<vtkAlgorithm*>(caller)->SetAbortExecute(1);
    }
  });
  writer->AddObserver(vtkCommand::ProgressEvent, stop);
  EXPECT_EQ(writer->Write(), 1);
  EXPECT_EQ(LineWork(path).size(), 2u);
}

TEST(DGNWriter, EmptyInputWritesWhatTheSeedGives)
{
  ScratchDir dir;
  const std::string path = dir.File("empty.dgn");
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
  EXPECT_NE(printed.str().find("File Name : a.dgn\n"), std::string::npos);
  EXPECT_NE(printed.str().find("Seed File Name :seed.dgn\n"), std::string::npos);
  std::ostringstream revision;
  writer->CollectRevisions(revision);
  EXPECT_EQ(revision.str(), "vtkDGNWriter $Revision: 2325 $\n");
}
