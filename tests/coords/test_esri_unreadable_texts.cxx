// The ESRI catalogue system and texts or codes that describe no usable
// system: a name found in the catalogue gives no code to a text PROJ cannot
// read, and a code PROJ holds without a projection fails the build at once.
#include <gtest/gtest.h>

#include "vtkESRICoordinateSystem.h"
#include "vtkNew.h"

#include <string>
#include <vector>

namespace
{
std::string Repeated(const std::string& part, int times)
{
  std::string text;
  for (int i = 0; i < times; ++i)
  {
    text += part;
  }
  return text;
}

const std::string WGS84 = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
                          "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                          "0.0174532925199433]]";
}

TEST(ESRIUnreadableTexts, ANameAloneGivesNoCode)
{
  struct Case
  {
    const char* Name;
    std::string Text;
  };
  const std::vector<Case> cases = {
    // Its name "x" lies inside an early row's text.
    { "2000 nested PROJCS", Repeated("PROJCS[\"x\",", 2000) },
    { "WGS 84 without its inverse flattening",
      "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0]],"
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]" },
    { "WGS 84 cut short", WGS84.substr(0, 60) },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    vtkNew<vtkESRICoordinateSystem> cs;
    cs->SetESRICoordinateSystemString(c.Text.c_str());
    EXPECT_EQ(cs->Build(), 0);
    EXPECT_EQ(cs->GetESRICoordinateSystemId(), -999);
    EXPECT_EQ(cs->GetInternalCS(), nullptr);
  }
  // The whole text still finds its row.
  vtkNew<vtkESRICoordinateSystem> cs;
  cs->SetESRICoordinateSystemString(WGS84.c_str());
  EXPECT_EQ(cs->Build(), 1);
  EXPECT_EQ(cs->GetESRICoordinateSystemId(), 4326);
}

TEST(ESRIUnreadableTexts, ACodeWithoutAProjectionFailsTheBuildAtOnce)
{
  // EPSG 32700 is "WGS 84 / UTM grid system (southern hemisphere)": PROJ's
  // database holds it, but PROJ has no projection for a grid of zones.
  for (bool builtBefore : { false, true })
  {
    SCOPED_TRACE(builtBefore);
    vtkNew<vtkESRICoordinateSystem> cs;
    if (builtBefore)
    {
      cs->SetESRICoordinateSystemId(32633);
      ASSERT_EQ(cs->Build(), 1);
    }
    cs->SetESRICoordinateSystemId(32700);
    EXPECT_EQ(cs->Build(), 0);
    EXPECT_NE(cs->GetErrorCode(), 0);
    EXPECT_NE(std::string(cs->GetErrorStatus()).find("is no coordinate system PROJ can project with"),
      std::string::npos)
      << cs->GetErrorStatus();
    EXPECT_EQ(cs->GetInternalCS(), nullptr);
  }
}
