// The names of a Shapefile's side files: found in any letter case when read,
// named in the case of the .shp's extension when written.
#include "KartovexTestSupport.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ShapefileFileSet, SideFilesAreFoundInAnyCaseTheShpsOwnFirst)
{
  // Which .dbf a read of each .shp name takes, given the files in a folder;
  // a write names its side files in the case of the .shp's extension.
  struct Case
  {
    std::vector<std::string> Files;
    const char* Shp;
    const char* Found;
  };
  const std::vector<Case> cases = {
    { { "NC.DBF" }, "NC.SHP", "NC.DBF" },
    { { "NC.DBF", "NC.dbf" }, "NC.SHP", "NC.DBF" },
    { { "NC.DBF", "NC.dbf" }, "NC.shp", "NC.dbf" },
    { { "NC.dbf" }, "NC.SHP", "NC.dbf" },
    { { "nc.DBF" }, "nc.shp", "nc.DBF" },
    { { "nc.Dbf" }, "nc.shp", "nc.Dbf" },
    { {}, "NC.SHP", "NC.DBF" },  // none: the name a write gives
    { {}, "nc.Shp", "nc.dbf" },
  };
  for (const Case& c : cases)
  {
    kartovex::test::ScratchDir dir;
    for (const std::string& name : c.Files)
    {
      kartovex::test::WriteFile(dir.File(name), name);
    }
    SCOPED_TRACE(c.Shp);
    EXPECT_EQ(vtkShapefileReader::FindSideFile(dir.File(c.Shp), ".dbf"), dir.File(c.Found));
  }
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a/NC.SHP", ".prj"), "a/NC.PRJ");
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a/nc.shp", ".cpg"), "a/nc.cpg");
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a/nc.Shp", ".shx"), "a/nc.shx");
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a.b/nc", ".dbf"), "a.dbf");
}
