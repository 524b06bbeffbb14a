// A .prj read by vtkShapefileReader, used by vtkCoordinateSystemTransform
// (which builds the reader's system on every use) and written again by
// vtkShapefileWriter keeps its text byte for byte, whether the catalogue knows
// its name or not.
#include "KartovexTestSupport.h"

#include "vtkCellArray.h"
#include "vtkCoordinateSystem.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkTransformFilter.h"
#include "vtkUTMCoordinateSystem.h"

#include <gtest/gtest.h>

#include <string>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

namespace
{
const char* const UnknownGrid =
  "PROJCS[\"My_Local_Grid\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\","
  "SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],"
  "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
  "PARAMETER[\"False_Easting\",1000.0],PARAMETER[\"False_Northing\",2000.0],"
  "PARAMETER[\"Central_Meridian\",-93.25],PARAMETER[\"Scale_Factor\",1.0],"
  "PARAMETER[\"Latitude_Of_Origin\",44.5],UNIT[\"Meter\",1.0]]";

// Two points in zone 15 north, written with an empty .prj that the case replaces.
void WritePoints(const std::string& shp)
{
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->InsertNextPoint(500000.0, 4983000.0, 0.0);
  points->InsertNextPoint(431234.5, 5012345.25, 0.0);
  vtkNew<vtkCellArray> verts;
  for (vtkIdType i = 0; i < 2; ++i)
  {
    verts->InsertNextCell(1, &i);
  }
  vtkNew<vtkPolyData> data;
  data->SetPoints(points);
  data->SetVerts(verts);
  vtkNew<vtkShapefileWriter> writer;
  writer->SetFileName(shp.c_str());
  writer->SetInputData(data);
  ASSERT_EQ(writer->Write(), 1);
}

vtkSmartPointer<vtkPolyData> Reproject(vtkPolyData* input, vtkCoordinateSystem* from,
  vtkCoordinateSystem* to)
{
  vtkNew<vtkCoordinateSystemTransform> t;
  t->SetReferenceCoordinateSystem(from);
  t->SetTargetCoordinateSystem(to);
  vtkNew<vtkTransformFilter> filter;
  filter->SetOutputPointsPrecision(vtkAlgorithm::DOUBLE_PRECISION);
  filter->SetInputData(input);
  filter->SetTransform(t);
  filter->Update();
  return filter->GetPolyDataOutput();
}
}

TEST(ShapefileProjectionRoundTrip, PrjTextSurvivesReadTransformAndWrite)
{
  vtkNew<vtkUTMCoordinateSystem> utm;
  struct Case
  {
    const char* label;
    std::string text;
    int code;       // found from the text's name
    bool reproject; // whether the system builds, so the points really move
  };
  const Case cases[] = {
    // PROJ reads a text the catalogue does not name.
    { "name unknown to the catalogue", UnknownGrid, -999, true },
    { "catalogue name", utm->GetESRIString(), 26915, true },
  };
  vtkNew<vtkESRICoordinateSystem> geographic;
  geographic->SetESRICoordinateSystemId(4269);
  ASSERT_EQ(geographic->Build(), 1);

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    WritePoints(dir.File("in.shp"));
    WriteFile(dir.File("in.prj"), c.text + "\n");

    vtkNew<vtkShapefileReader> reader;
    reader->SetFileName(dir.File("in.shp").c_str());
    reader->Update();
    vtkCoordinateSystem* cs = reader->GetCoordinateSystem();
    EXPECT_EQ(cs->GetESRIString(), c.text);
    EXPECT_EQ(vtkESRICoordinateSystem::SafeDownCast(cs)->GetESRICoordinateSystemId(), c.code);
    EXPECT_EQ(cs->Build(), c.reproject ? 1 : 0);
    EXPECT_EQ(cs->GetInternalCS() != nullptr, c.reproject);
    EXPECT_EQ(cs->GetESRIString(), c.text);

    // Out to geographic and back; an unbuildable system leaves the points as
    // they are, with a warning.
    const int warnings = vtkObject::GetGlobalWarningDisplay();
    vtkObject::SetGlobalWarningDisplay(c.reproject ? warnings : 0);
    vtkPolyData* input = reader->GetOutput();
    auto lonlat = Reproject(input, cs, geographic);
    auto back = Reproject(lonlat, geographic, cs);
    vtkObject::SetGlobalWarningDisplay(warnings);
    ASSERT_EQ(back->GetNumberOfPoints(), 2);
    if (c.code == 26915)
    {
      EXPECT_NEAR(lonlat->GetPoint(0)[0], -93.0, 1e-9);
    }
    EXPECT_EQ(cs->GetESRIString(), c.text);

    vtkNew<vtkShapefileWriter> writer;
    writer->SetFileName(dir.File("out.shp").c_str());
    writer->SetInputData(back);
    writer->SetCoordinateSystem(cs);
    ASSERT_EQ(writer->Write(), 1);
    EXPECT_EQ(ReadFile(dir.File("out.prj")), c.text + "\n");

    vtkNew<vtkShapefileReader> again;
    again->SetFileName(dir.File("out.shp").c_str());
    again->Update();
    EXPECT_EQ(again->GetCoordinateSystem()->GetESRIString(), c.text);
    ASSERT_EQ(again->GetOutput()->GetNumberOfPoints(), 2);
    for (vtkIdType i = 0; i < 2; ++i)
    {
      EXPECT_NEAR(again->GetOutput()->GetPoint(i)[0], input->GetPoint(i)[0], 1e-6);
      EXPECT_NEAR(again->GetOutput()->GetPoint(i)[1], input->GetPoint(i)[1], 1e-6);
    }
  }
}
