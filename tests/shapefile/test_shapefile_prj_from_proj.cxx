// The .prj of a system without ESRI text of its own (a PROJ text, a catalogue
// code without a text row, a State Plane zone the index lacks) is PROJ's ESRI
// text of the built system; only a system that cannot be built, or none at
// all, leaves a lone line end, and only the former warns.
#include "KartovexTestSupport.h"

#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkCommand.h"
#include "vtkCoordinateSystem.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkSmartPointer.h"
#include "vtkStatePlaneCoordinateSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;

namespace
{
vtkSmartPointer<vtkPolyData> OnePoint()
{
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(1000.0, 2000.0, 0.0);
  vtkNew<vtkCellArray> verts;
  const vtkIdType id = 0;
  verts->InsertNextCell(1, &id);
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetVerts(verts);
  return data;
}

void CountWarning(vtkObject*, unsigned long, void* clientData, void*)
{
  ++*static_cast<int*>(clientData);
}
}

TEST(ShapefilePrjFromProj, SystemsWithoutESRITextGetPROJsESRIText)
{
  using Make = std::function<vtkSmartPointer<vtkCoordinateSystem>()>;
  const auto proj = [](const char* text) -> Make {
    return [text] {
      auto cs = vtkSmartPointer<vtkCoordinateSystem>::New();
      cs->SetPropertyString(text);
      return cs;
    };
  };
  struct Case
  {
    const char* label;
    Make make;
    const char* start; // of the .prj, or "" for a lone line end
    int warnings;
    const char* projection; // that the .prj names
  };
  const Case cases[] = {
    { "PROJ text", proj("+proj=laea +lat_0=45 +lon_0=-100"), "PROJCS[", 0,
      "PROJECTION[\"Lambert_Azimuthal_Equal_Area\"]" },
    { "geographic PROJ text", proj("+proj=longlat +datum=WGS84"), "GEOGCS[", 0, "D_WGS_1984" },
    { "code without a text row",
      [] {
        auto cs = vtkSmartPointer<vtkESRICoordinateSystem>::New();
        cs->SetESRICoordinateSystemId(2163);
        return cs;
      },
      "PROJCS[\"US_National_Atlas_Equal_Area\"", 0, "Lambert_Azimuthal_Equal_Area" },
    { "State Plane zone the index lacks",
      [] {
        auto cs = vtkSmartPointer<vtkStatePlaneCoordinateSystem>::New();
        cs->SetZone(101);
        cs->SetDatumToNAD27();
        cs->SetUnitsToMeters();
        return cs;
      },
      "PROJCS[", 0, "PROJECTION[\"Transverse_Mercator\"]" },
    { "unbuildable PROJ text", proj("+proj=nonsense"), "", 1, "" },
    { "unknown code",
      [] {
        auto cs = vtkSmartPointer<vtkESRICoordinateSystem>::New();
        cs->SetESRICoordinateSystemId(123456);
        return cs;
      },
      "", 1, "" },
    { "no system", [] { return vtkSmartPointer<vtkCoordinateSystem>::New(); }, "", 0, "" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    vtkNew<vtkShapefileWriter> writer;
    int warnings = 0;
    vtkNew<vtkCallbackCommand> counter;
    counter->SetCallback(CountWarning);
    counter->SetClientData(&warnings);
    writer->AddObserver(vtkCommand::WarningEvent, counter);
    writer->SetFileName(dir.File("out.shp").c_str());
    writer->SetInputData(OnePoint());
    writer->SetCoordinateSystem(c.make());
    ASSERT_EQ(writer->Write(), 1);
    EXPECT_EQ(warnings, c.warnings);

    const std::string prj = ReadFile(dir.File("out.prj"));
    if (!*c.start)
    {
      EXPECT_EQ(prj, "\n");
      continue;
    }
    EXPECT_EQ(prj.compare(0, std::string(c.start).size(), c.start), 0) << prj;
    EXPECT_NE(prj.find(c.projection), std::string::npos) << prj;
    EXPECT_EQ(prj.find('\n'), prj.size() - 1) << "one line";

    // Our reader builds the written text again.
    vtkNew<vtkShapefileReader> reader;
    reader->SetFileName(dir.File("out.shp").c_str());
    reader->Update();
    EXPECT_EQ(reader->GetCoordinateSystem()->Build(), 1);
  }
}
