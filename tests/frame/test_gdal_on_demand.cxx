// GDAL's library is mapped into a process only once something needs it: a
// Shapefile written and read leaves it out, a design file read brings it in.
#include "KartovexTestSupport.h"

#include "vtkCellArray.h"
#include "vtkDGNReader.h"
#include "vtkErrorCode.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// Reads the kernel's list of this process's mappings afresh on each call, so the answer holds for
// that moment only. If the list can't be opened, the loop never runs and the result is false.
bool GdalMapped()
{
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
  {
    // Stops short of any version suffix, so a path ending in /libgdal.so.32 matches too.
    if (line.find("/libgdal.so") != std::string::npos)
    {
      return true;
    }
  }
  return false;
}
}

TEST(GdalOnDemand, MappedOnlyOnceADesignFileIsRead)
{
  // Has to come first: a library already mapped here would make the later checks say nothing about
  // the readers.
  ASSERT_FALSE(GdalMapped()) << "libgdal is mapped before anything was read";

  kartovex::test::ScratchDir dir;
  const std::string shp = dir.File("line.shp");
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0.0, 0.0, 0.0);
  points->InsertNextPoint(1.0, 2.0, 0.0);
  vtkNew<vtkCellArray> lines;
  const vtkIdType ids[2] = { 0, 1 };
  lines->InsertNextCell(2, ids);
  vtkNew<vtkPolyData> data;
  data->SetPoints(points);
  data->SetLines(lines);
  vtkNew<vtkShapefileWriter> writer;
  writer->SetFileName(shp.c_str());
  writer->SetInputData(data);
  ASSERT_EQ(writer->Write(), 1);
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(shp.c_str());
  reader->Update();
  // The one line written comes back as one cell, which shows that the read really happened before
  // the mapping is checked.
  ASSERT_EQ(reader->GetOutput()->GetNumberOfCells(), 1);
  EXPECT_FALSE(GdalMapped()) << "a Shapefile write and read loaded libgdal";

  // Kept last, since this read is expected to map libgdal and would spoil the check above.
  vtkNew<vtkDGNReader> design;
  design->SetFileName("/usr/share/gdal/seed_2d.dgn");
  design->Update();
  EXPECT_EQ(design->GetErrorCode(), vtkErrorCode::NoError);
  EXPECT_TRUE(GdalMapped()) << "a design file was read without libgdal";
}
