// The vector layer reader and writer on a small GeoJSON layer written here:
// every geometry kind (z, m-less, holes, collections, missing geometry) and
// every attribute type with missing values survive a write to GeoPackage and
// GeoJSON and a read back (FlatGeobuf's loss of features without geometry is
// reported); damaged and missing files and missing layers
// fail with an error, nothing crashes. Run under the sanitizers this also
// covers what GDAL makes of such files.
#include "KartovexTestSupport.h"

#include "vtkVectorLayerReader.h"
#include "vtkVectorLayerWriter.h"

#include "vtkCellData.h"
#include "vtkCommand.h"
#include "vtkCoordinateSystem.h"
#include "vtkDataArray.h"
#include "vtkDateArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

namespace
{
const char* const Layer = R"({"type": "FeatureCollection", "name": "mixed",
"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32633"}},
"features": [
{"type": "Feature", "properties": {"n": 1, "big": 1099511627779, "x": 0.5, "s": "one",
  "d": "2024-02-29", "t": "2024-03-01T12:30:05Z", "b": true},
 "geometry": {"type": "Point", "coordinates": [1, 2, 3]}},
{"type": "Feature", "properties": {"n": null, "big": null, "x": null, "s": null, "d": null,
  "t": null, "b": null},
 "geometry": {"type": "MultiPolygon", "coordinates": [[[[0,0],[0,10],[10,10],[10,0],[0,0]],
   [[2,2],[4,2],[4,4],[2,4],[2,2]]], [[[20,20],[20,21],[21,21],[20,20]]]]}},
{"type": "Feature", "properties": {"n": 3, "big": 5, "x": -1e300, "s": "", "d": "1900-01-01",
  "t": "1999-12-31T23:59:59.250+01:00", "b": false}, "geometry": null},
{"type": "Feature", "properties": {"n": 4, "big": 6, "x": 2, "s": "four", "d": "2000-01-01",
  "t": "2000-01-01T00:00:00", "b": true},
 "geometry": {"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [5, 5]},
   {"type": "LineString", "coordinates": [[0, 0], [1, 1], [2, 0]]}]}}
]})";

// Errors an object reports, as text.
class ErrorLog : public vtkCommand
{
public:
  static ErrorLog* New() { return new ErrorLog; }
  void Execute(vtkObject*, unsigned long, void* data) override
  {
    this->Text += static_cast<const char*>(data);
  }
  std::string Text;
};

vtkSmartPointer<vtkVectorLayerReader> Read(const std::string& path, std::string* errors = nullptr)
{
  auto reader = vtkSmartPointer<vtkVectorLayerReader>::New();
  reader->SetFileName(path.c_str());
  vtkNew<ErrorLog> log;
  reader->AddObserver(vtkCommand::ErrorEvent, log);
  reader->Update();
  if (errors)
  {
    *errors = log->Text;
  }
  return reader;
}

// Every value of every cell and null-record array, as text, with the cells'
// types and points: what must survive a write and a read.
std::string Describe(vtkPolyData* data)
{
  std::string text;
  for (vtkIdType c = 0; c < data->GetNumberOfCells(); ++c)
  {
    text += std::to_string(data->GetCellType(c)) + ":";
    vtkIdType n = 0;
    const vtkIdType* ids = nullptr;
    data->GetCellPoints(c, n, ids);
    for (vtkIdType i = 0; i < n; ++i)
    {
      double p[3];
      data->GetPoint(ids[i], p);
      text += " " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }
    text += "\n";
  }
  for (vtkFieldData* table : { static_cast<vtkFieldData*>(data->GetCellData()), data->GetFieldData() })
  {
    for (int a = 0; a < table->GetNumberOfArrays(); ++a)
    {
      vtkAbstractArray* array = table->GetAbstractArray(a);
      text += std::string(array->GetName()) + " " + array->GetClassName() + ":";
      for (vtkIdType t = 0; t < array->GetNumberOfTuples(); ++t)
      {
        if (auto* strings = vtkStrArray::SafeDownCast(array))
        {
          text += std::string(" '") + strings->GetString(t) + "'";
        }
        else if (auto* numbers = vtkDataArray::SafeDownCast(array))
        {
          for (int k = 0; k < numbers->GetNumberOfComponents(); ++k)
          {
            const double v = numbers->GetComponent(t, k);
            text += " " + (std::isnan(v) ? std::string("nan") : std::to_string(v));
          }
        }
      }
      text += "\n";
    }
  }
  return text;
}
}

TEST(VectorLayers, EveryKindAndTypeSurvivesAWriteAndARead)
{
  ScratchDir dir;
  const std::string source = dir.File("mixed.geojson");
  WriteFile(source, Layer);
  auto reader = Read(source);
  ASSERT_EQ(reader->GetErrorCode(), 0u);
  vtkPolyData* read = reader->GetOutput();
  // Point, 3 rings, (collection) point and line; the feature without
  // geometry in the field data.
  EXPECT_EQ(read->GetNumberOfVerts(), 2);
  EXPECT_EQ(read->GetNumberOfLines(), 1);
  EXPECT_EQ(read->GetNumberOfPolys(), 3);
  EXPECT_EQ(read->GetFieldData()->GetArray("vtkNullRecordNumber")->GetComponent(0, 0), 2);
  // Cells 3 to 5 are the rings of feature 1, whose values are all missing.
  EXPECT_TRUE(std::isnan(read->GetCellData()->GetArray("n")->GetComponent(3, 0)));
  EXPECT_EQ(read->GetCellData()->GetArray("b")->GetComponent(3, 0), -1);
  EXPECT_TRUE(reader->GetCoordinateSystem()->Build());
  const std::string expected = Describe(read);

  for (const char* name : { "copy.gpkg", "copy.geojson" })
  {
    vtkNew<vtkVectorLayerWriter> writer;
    writer->SetInputData(read);
    writer->SetFileName(dir.File(name).c_str());
    writer->SetCoordinateSystem(reader->GetCoordinateSystem());
    ASSERT_EQ(writer->Write(), 1) << name;
    EXPECT_EQ(writer->GetNumberOfFeatures(), 4) << name;
    auto back = Read(dir.File(name));
    ASSERT_EQ(back->GetErrorCode(), 0u) << name;
    EXPECT_EQ(Describe(back->GetOutput()), expected) << name;
    EXPECT_TRUE(back->GetCoordinateSystem()->Build()) << name;
  }
  // Nothing but the written files is left beside them.
  EXPECT_EQ(kartovex::test::Listing(dir.GetPath()),
    (std::vector<std::string>{ "copy.geojson", "copy.gpkg", "mixed.geojson" }));

  // FlatGeobuf keeps no feature without geometry (GDAL drops it silently):
  // the writer says so and counts what the file holds.
  vtkNew<vtkVectorLayerWriter> writer;
  writer->SetInputData(read);
  writer->SetFileName(dir.File("copy.fgb").c_str());
  vtkNew<ErrorLog> warnings;
  writer->AddObserver(vtkCommand::WarningEvent, warnings);
  ASSERT_EQ(writer->Write(), 1);
  EXPECT_EQ(writer->GetNumberOfFeatures(), 3);
  EXPECT_NE(warnings->Text.find("kept 3 of the 4 features"), std::string::npos) << warnings->Text;
}

TEST(VectorLayers, DamagedAndMissingFilesAndLayersFailCleanly)
{
  ScratchDir dir;
  const std::string good = dir.File("mixed.geojson");
  WriteFile(good, Layer);
  {
    vtkNew<vtkVectorLayerWriter> writer;
    writer->SetInputData(Read(good)->GetOutput());
    writer->SetFileName(dir.File("whole.gpkg").c_str());
    ASSERT_EQ(writer->Write(), 1);
  }
  const std::string gpkg = ReadFile(dir.File("whole.gpkg"));
  struct Case
  {
    std::string Name;
    std::string Bytes; // empty: no such file
    unsigned long Code;
  };
  const std::vector<Case> cases = {
    { "missing.gpkg", "", vtkErrorCode::CannotOpenFileError },
    { "garbage.gpkg", std::string(4096, '\x5a'), vtkErrorCode::CannotOpenFileError },
    { "cut.gpkg", gpkg.substr(0, gpkg.size() / 3), vtkErrorCode::CannotOpenFileError },
    { "cut.geojson", std::string(Layer).substr(0, 400), vtkErrorCode::CannotOpenFileError },
  };
  for (const Case& c : cases)
  {
    if (!c.Bytes.empty())
    {
      WriteFile(dir.File(c.Name), c.Bytes);
    }
    std::string errors;
    auto reader = Read(dir.File(c.Name), &errors);
    // A file GDAL still opens may fail on its first damaged page instead.
    EXPECT_TRUE(reader->GetErrorCode() == c.Code ||
      reader->GetErrorCode() == vtkErrorCode::FileFormatError)
      << c.Name << ": " << reader->GetErrorCode();
    EXPECT_NE(errors.find(dir.File(c.Name)), std::string::npos) << c.Name << ": " << errors;
  }
  std::string errors;
  auto reader = vtkSmartPointer<vtkVectorLayerReader>::New();
  reader->SetFileName(good.c_str());
  reader->SetLayerIndex(3);
  vtkNew<ErrorLog> log;
  reader->AddObserver(vtkCommand::ErrorEvent, log);
  reader->Update();
  EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::FileFormatError);
  EXPECT_NE(log->Text.find("has no layer 3 (it has 1: mixed)"), std::string::npos) << log->Text;
}
