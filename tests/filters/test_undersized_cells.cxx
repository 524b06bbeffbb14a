// Poly data that VTK cannot index (a line cell of one point, a polygon of
// two, a vertex of none) never crashes a filter or writer: those that would
// hand such cells on or look them up refuse the input with a message naming
// the cell; those that read every cell from the cell arrays themselves
// (spatial tests, duplicate removal, vertex extraction, topology, the DGN
// writer) treat them as the degenerate shapes they are.
#include "AttributeTestSupport.h"
#include "KartovexTestSupport.h"

#include "vtkAttributeFilter.h"
#include "vtkAttributeJoin.h"
#include "vtkDGNWriter.h"
#include "vtkExecutive.h"
#include "vtkExtractVertices.h"
#include "vtkHull2D.h"
#include "vtkNew.h"
#include "vtkRemoveDuplicateCells.h"
#include "vtkShapefileWriter.h"
#include "vtkSpatialFilter.h"
#include "vtkTopologyReconstruction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
// Picks the kind of undersized cell for a run. The value goes to Undersized, which builds the
// data, and to Expected, which gives the refusal text for the same shape, so a new enumerator
// needs a branch in both and an entry in the test's loop.
enum class Bad
{
  OnePointLine,
  TwoPointPolygon,
  EmptyVertex
};

// Two cells of one kind with an "ID" column: cell 0 sound, cell 1 too small.
vtkSmartPointer<vtkPolyData> Undersized(Bad bad)
{
  // The points lie on the parabola y = x * x: (0,0), (1,1), (2,4), (3,9). No three of them are
  // collinear, so the sound triangle 0, 1, 2 has a real area.
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  for (double x : { 0.0, 1.0, 2.0, 3.0 })
  {
    points->InsertNextPoint(x, x * x, 0.0);
  }
  data->SetPoints(points);
  vtkNew<vtkCellArray> cells;
  const vtkIdType sound[3] = { 0, 1, 2 };
  // The count given to InsertNextCell decides how much of this is read: 1 takes point 3 alone, 2
  // takes points 3 and 0, and 0 takes none.
  const vtkIdType small[2] = { 3, 0 };
  // Only one cell array is filled, so the small cell's index in that array is also its cell id in
  // the poly data. The "cell 1" in the messages fits either way of counting.
  switch (bad)
  {
    case Bad::OnePointLine:
      cells->InsertNextCell(2, sound);
      cells->InsertNextCell(1, small);
      data->SetLines(cells);
      break;
    case Bad::TwoPointPolygon:
      cells->InsertNextCell(3, sound);
      cells->InsertNextCell(2, small);
      data->SetPolys(cells);
      break;
    case Bad::EmptyVertex:
      cells->InsertNextCell(1, sound);
      cells->InsertNextCell(0, small);
      data->SetVerts(cells);
      break;
  }
  // Cell data needs one value per cell: 1 for the sound cell, 2 for the small one.
  vtkNew<vtkIntArray> ids;
  ids->SetName("ID");
  ids->InsertNextValue(1);
  ids->InsertNextValue(2);
  data->GetCellData()->AddArray(ids);
  return data;
}

// The text is matched against the reported errors, so wording and plural count: "1 point" but "2
// points" and "0 points". Each text contains "needs at least", the part that the test looks for
// when no refusal is expected.
const char* Expected(Bad bad)
{
  switch (bad)
  {
    case Bad::OnePointLine:
      return "line cell 1 has 1 point; a line needs at least 2";
    case Bad::TwoPointPolygon:
      return "polygon cell 1 has 2 points; a polygon needs at least 3";
    default:
      return "vertex cell 1 has 0 points; a vertex needs at least 1";
  }
}

// One row of the table: Name labels failures, Refuses selects which set of checks runs, and Make
// returns a configured algorithm that has not been run yet.
struct Case
{
  const char* Name;
  bool Refuses;
  // Sets up the algorithm on the data (and a scratch folder for writers).
  std::function<vtkSmartPointer<vtkAlgorithm>(vtkPolyData*, const std::string&)> Make;
};

// A triangle with no cell data, the well-formed partner for algorithms that take two inputs. Its
// slanted edge lies on y = x, so points (0,0) and (1,1) of the undersized data fall on its border,
// while (2,4) and (3,9) fall outside.
vtkSmartPointer<vtkPolyData> SoundMask()
{
  auto mask = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(-1, -1, 0);
  points->InsertNextPoint(10, -1, 0);
  points->InsertNextPoint(10, 10, 0);
  mask->SetPoints(points);
  vtkNew<vtkCellArray> polys;
  const vtkIdType ring[3] = { 0, 1, 2 };
  polys->InsertNextCell(3, ring);
  mask->SetPolys(polys);
  return mask;
}

// Each row runs once per bad shape: 10 rows by 3 shapes make 30 runs. The two-input spatial filter
// has a row for each side.
const Case Cases[] = {
  { "vtkAttributeFilter", true,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkAttributeFilter>::New();
      f->SetInputData(data);
      f->AddQuery("ID", 5, 0);
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkAttributeJoin primary", true,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkAttributeJoin>::New();
      f->SetPrimaryInput(data);
      f->SetSecondaryInput(SoundMask());
      f->SetJoinField("ID");
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkSpatialFilter input", false,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkSpatialFilter>::New();
      f->SetInputData(data);
      f->SetMask(SoundMask());
      f->SetFilterTypeToIntersects();
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkSpatialFilter mask", false,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkSpatialFilter>::New();
      f->SetInputData(SoundMask());
      f->SetMask(data);
      f->SetFilterTypeToIntersects();
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkHull2D", true,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkHull2D>::New();
      f->SetInputData(data);
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkExtractVertices", false,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkExtractVertices>::New();
      f->SetInputData(data);
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkRemoveDuplicateCells", false,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkRemoveDuplicateCells>::New();
      f->SetInputData(data);
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkTopologyReconstruction", false,
    [](vtkPolyData* data, const std::string&) {
      auto f = vtkSmartPointer<vtkTopologyReconstruction>::New();
      f->SetInputData(data);
      return vtkSmartPointer<vtkAlgorithm>(f);
    } },
  { "vtkShapefileWriter", true,
    [](vtkPolyData* data, const std::string& folder) {
      auto w = vtkSmartPointer<vtkShapefileWriter>::New();
      w->SetInputData(data);
      w->SetFileName((folder + "/out.shp").c_str());
      return vtkSmartPointer<vtkAlgorithm>(w);
    } },
  { "vtkDGNWriter", false,
    [](vtkPolyData* data, const std::string& folder) {
      auto w = vtkSmartPointer<vtkDGNWriter>::New();
      w->SetInputData(data);
      w->SetFileName((folder + "/out.dgn").c_str());
      // A DGN file is created from a seed file; this one comes from an installed GDAL, not from
      // the scratch folder.
      w->SetSeedFileName("/usr/share/gdal/seed_2d.dgn");
      return vtkSmartPointer<vtkAlgorithm>(w);
    } },
};
}

TEST(UndersizedCells, RefusedNamingTheCellOrReadAsDegenerateShapes)
{
  for (const Bad bad : { Bad::OnePointLine, Bad::TwoPointPolygon, Bad::EmptyVertex })
  {
    for (const Case& c : Cases)
    {
      SCOPED_TRACE(std::string(c.Name) + ": " + Expected(bad));
      // A new folder for each run, so the emptiness check below sees only what this algorithm
      // wrote.
      kartovex::test::ScratchDir scratch;
      vtkSmartPointer<vtkPolyData> data = Undersized(bad);
      vtkSmartPointer<vtkAlgorithm> algorithm = c.Make(data, scratch.GetPath().string());
      vtkNew<attribute_test::Messages> messages;
      // Watching has to start before the update, or the errors raised during it would be missed.
      messages->Watch(algorithm);
      // The executive's Update returns a status, which vtkAlgorithm::Update does not.
      const int done = algorithm->GetExecutive()->Update();
      if (c.Refuses)
      {
        EXPECT_EQ(done, 0);
        // Exactly one report: a silent failure and a repeated message both fail the test.
        EXPECT_EQ(attribute_test::Messages::Count(messages->Errors, Expected(bad)), 1);
        // Writers leave nothing behind.
        EXPECT_TRUE(std::filesystem::is_empty(scratch.GetPath()));
      }
      else
      {
        // Only the undersized-cell refusal is ruled out here; the status and other errors are not
        // checked.
        EXPECT_EQ(attribute_test::Messages::Count(messages->Errors, "needs at least"), 0);
      }
    }
  }
}
