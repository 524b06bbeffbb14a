// Reading a .prj written over several lines: the lines are joined back into
// the one-line text, keeping the blanks that belong to names.
#include "KartovexTestSupport.h"
#include "ShapefileProjectionFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

// Each case writes one raw .prj text to a file, reads it back with ReadProjectionText and compares
// the result with the exact text expected. A line break and the blanks around it become one blank
// inside a quoted name or between two bare words, and nothing after a comma or bracket outside
// names. Blanks at both ends of the file are dropped.
TEST(ShapefileProjectionText, LinesAreJoinedKeepingTheBlanksOfNames)
{
  struct Case
  {
    const char* Name;
    std::string File;
    std::string Text;
  };
  // In the CR LF case the name holds a blank, CR, LF and a tab between "American" and "Datum", and
  // these four characters come back as a single blank.
  const std::vector<Case> cases = {
    { "GDAL-style indented text",
      "GEOGCS[\"WGS 84\",\n"
      "    DATUM[\"WGS_1984\",\n"
      "        SPHEROID[\"WGS 84\",6378137,298.257223563,\n"
      "            AUTHORITY[\"EPSG\",\"7030\"]],\n"
      "        AUTHORITY[\"EPSG\",\"6326\"]],\n"
      "    PRIMEM[\"Greenwich\",0],\n"
      "    UNIT[\"degree\",0.0174532925199433],\n"
      "    AUTHORITY[\"EPSG\",\"4326\"]]\n",
      "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
      "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0],"
      "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]" },
    { "name wrapped at a blank",
      "GEOGCS[\"GCS_NAD83\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS 1980 (IUGG,\n"
      " 1980)\",6378137.0,298.257222101]]]",
      "GEOGCS[\"GCS_NAD83\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS 1980 (IUGG, "
      "1980)\",6378137.0,298.257222101]]]" },
    { "blank left before the break, CR LF and tabs",
      "\t GEOGCS[\"North American \r\n\tDatum 1983\",\r\n\t\tDATUM[\"D_North_American_1983\"]]  \r\n",
      "GEOGCS[\"North American Datum 1983\",DATUM[\"D_North_American_1983\"]]" },
    { "words outside names stay apart, brackets join",
      "COMPD_CS[\"x\",VERT_CS[\"h\",VERT_DATUM[\"d\",2005]]]\nEXTRA\nWORD",
      "COMPD_CS[\"x\",VERT_CS[\"h\",VERT_DATUM[\"d\",2005]]]EXTRA WORD" },
    { "blanks inside a line are kept", "GEOGCS[\"A  B\", DATUM[\"C\"]]",
      "GEOGCS[\"A  B\", DATUM[\"C\"]]" },
  };
  ScratchDir dir;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    // Every case writes to the same file, so the write has to replace the old contents, or the
    // tail of a longer case would turn up in the next result.
    WriteFile(dir.File("p.prj"), c.File);
    EXPECT_EQ(kartovex::shapefile::ReadProjectionText(dir.File("p.prj")), c.Text);
  }
}
