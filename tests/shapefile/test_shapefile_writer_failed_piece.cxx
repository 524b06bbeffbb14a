// vtkShapefileWriter streaming pieces from a reader whose later piece fails
// (a table with fewer rows than the file has records): the write ends with
// failure instead of asking for the failing piece forever, and leaves no
// file behind; an earlier file set at the name stays as it was.
#include "KartovexTestSupport.h"

#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkCommand.h"
#include "vtkCellData.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;

namespace
{
// Writes count points numbered in an ID column to path.
void WritePoints(const std::string& path, int count)
{
  vtkNew<vtkPolyData> data;
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> verts;
  vtkNew<vtkIntArray> ids;
  ids->SetName("ID");
  for (vtkIdType i = 0; i < count; ++i)
  {
    points->InsertNextPoint(static_cast<double>(i), 0.0, 0.0);
    verts->InsertNextCell(1, &i);
    ids->InsertNextValue(static_cast<int>(i));
  }
  data->SetPoints(points);
  data->SetVerts(verts);
  data->GetCellData()->AddArray(ids);
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(path.c_str());
  ASSERT_EQ(writer->Write(), 1);
}
}

TEST(ShapefileWriterFailedPiece, EndsTheWriteAndLeavesTheEarlierFiles)
{
  ScratchDir dir;
  WritePoints(dir.File("in.shp"), 6);
  WritePoints(dir.File("two.shp"), 2);
  std::filesystem::copy_file(dir.File("two.dbf"), dir.File("in.dbf"),
    std::filesystem::copy_options::overwrite_existing);
  WritePoints(dir.File("out.shp"), 1); // the earlier file set at the name
  const std::string before = ReadFile(dir.File("out.shp"));

  // A write that asks for the failing piece again and again never ends: the
  // alarm ends the test instead.
  alarm(60);
  for (int pieces : { 1, 3 })
  {
    std::string errors;
    vtkNew<vtkCallbackCommand> log;
    log->SetClientData(&errors);
    log->SetCallback([](vtkObject*, unsigned long, void* client, void* text) {
      *static_cast<std::string*>(client) += static_cast<const char*>(text);
    });
    vtkNew<vtkShapefileReader> reader;
    reader->SetFileName(dir.File("in.shp").c_str());
    reader->AddObserver(vtkCommand::ErrorEvent, log);
    vtkNew<vtkShapefileWriter> writer;
    writer->AddObserver(vtkCommand::ErrorEvent, log);
    writer->SetInputConnection(reader->GetOutputPort());
    writer->SetNumberOfPieces(pieces);
    writer->SetFileName(dir.File("out.shp").c_str());
    EXPECT_EQ(writer->Write(), 0) << pieces;
    EXPECT_NE(errors.find("Number of cells don't match number of rows"), std::string::npos)
      << pieces << errors;
    EXPECT_EQ(ReadFile(dir.File("out.shp")), before) << pieces;
  }
  alarm(0);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.GetPath()))
  {
    entries += entry.path().filename().string().rfind("out.", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(entries, 5); // out.shp, .shx, .dbf, .prj, .cpg of the earlier write only
}
