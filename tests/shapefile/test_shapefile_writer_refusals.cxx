// vtkShapefileWriter refuses coordinates a Shapefile cannot hold: a NaN or
// infinite x, y or z fails the write (FileFormatError) naming the cell, and
// no file is touched.
#include "KartovexTestSupport.h"

#include "vtkShapefileWriter.h"

#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkErrorCode.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;

// Each case writes two cells and ten points into a folder of its own, then checks the return
// value, the error code, the message and that the folder is still empty.
TEST(ShapefileWriterRefusals, NotFiniteCoordinatesFailTheWriteNamingTheCell)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* Name;
    int Kind; // 1 vertices, 2 lines, 3 polygons
    // Index 0, 1 or 2 picks x, y or z of point 4 to receive Value; -1 leaves point 4 finite and
    // puts NaN into x and y of point 9 instead.
    int Coordinate;
    double Value;
    const char* Message;
  };
  // The bad value goes into point 4, the first point of cell 1; a point
  // that no cell uses (point 9) makes the header box unwritable all the same.
  const std::vector<Case> cases = {
    { "NaN x of a point", 1, 0, nan, "Cell 1 has a point (nan, 0, 0) with a coordinate that is not finite" },
    { "infinite y of a line", 2, 1, inf, "Cell 1 has a point (1, inf, 0) with a coordinate that is not finite" },
    { "-inf z of a polygon", 3, 2, -inf, "Cell 1 has a point (1, 0, -inf) with a coordinate that is not finite" },
    { "NaN of a point no cell uses", 2, -1, nan, "Point 9 (nan, nan, 0) of no cell has a coordinate that is not finite" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    vtkNew<vtkPolyData> data;
    vtkNew<vtkPoints> points;
    vtkNew<vtkCellArray> cells;
    for (int cell = 0; cell < 2; ++cell)
    {
      // A braced list is evaluated left to right, so cell 0 gets ids 0 to 3 and cell 1 gets 4 to
      // 7. A vertex cell takes just ids[0], which is 0 or 4.
      const vtkIdType ids[4] = { points->InsertNextPoint(cell, 0, 0), points->InsertNextPoint(cell, 1, 0),
        points->InsertNextPoint(cell + 1, 1, 0), points->InsertNextPoint(cell + 1, 0, 0) };
      cells->InsertNextCell(c.Kind == 1 ? 1 : 4, ids);
    }
    // Points 8 and 9 are added after both cells, so no cell refers to them.
    for (int extra = 8; extra < 10; ++extra)
    {
      points->InsertNextPoint(extra == 9 && c.Coordinate < 0 ? nan : 0.0,
        extra == 9 && c.Coordinate < 0 ? nan : 0.0, 0.0);
    }
    // Point 4 starts as (1, 0, 0); with Coordinate 1 and an infinite Value it becomes the (1, inf,
    // 0) that the message quotes.
    if (c.Coordinate >= 0)
    {
      double p[3];
      points->GetPoint(4, p);
      p[c.Coordinate] = c.Value;
      points->SetPoint(4, p);
    }
    data->SetPoints(points);
    if (c.Kind == 1)
    {
      data->SetVerts(cells);
    }
    else if (c.Kind == 2)
    {
      data->SetLines(cells);
    }
    else
    {
      data->SetPolys(cells);
    }
    std::string errors;
    vtkNew<vtkCallbackCommand> collect;
    collect->SetClientData(&errors);
    collect->SetCallback([](vtkObject*, unsigned long, void* client, void* text) {
      *static_cast<std::string*>(client) += static_cast<const char*>(text);
    });
    vtkNew<vtkShapefileWriter> writer;
    writer->AddObserver(vtkCommand::ErrorEvent, collect);
    writer->SetInputData(data);
    const std::string out = dir.File("out.shp");
    writer->SetFileName(out.c_str());
    EXPECT_EQ(writer->Write(), 0);
    EXPECT_EQ(writer->GetErrorCode(), static_cast<unsigned long>(vtkErrorCode::FileFormatError));
    EXPECT_NE(errors.find(c.Message), std::string::npos) << errors;
    // The folder was new for this case, so a .shp, a side file or a temporary file left by the
    // refused write would show here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.GetPath()));
  }
}
