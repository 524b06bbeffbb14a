// The ESRI catalogue system: builds by code, lookups by name (exact name
// before the substring rule), builds replacing the previous build's
// parameters, Copy of other systems, and every catalogue row building.
#include <gtest/gtest.h>

#include "test_catalogue_support.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkStatePlaneCoordinateSystem.h"
#include "vtkUTMCoordinateSystem.h"

#include <map>
#include <sstream>
#include <string>

using catalogue_test::Parameters;
using catalogue_test::Properties;
using catalogue_test::PropertyMap;

namespace
{
std::string NameOf(const std::string& text)
{
  const auto key = text.find("PROJCS") != std::string::npos ? text.find("PROJCS") : text.find("GEOGCS");
  const auto open = text.find('"', key);
  return text.substr(open + 1, text.find('"', open + 1) - open - 1);
}

const std::string GCSNAD83 =
  "GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\","
  "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const std::string UTM15N = "PROJCS[\"NAD_1983_UTM_Zone_15N\"," + GCSNAD83 +
  ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
  "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-93.0],"
  "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

std::string TextOfCode(int code)
{
  vtkNew<vtkESRICoordinateSystem> esri;
  esri->SetESRICoordinateSystemId(code);
  esri->Build();
  return esri->GetESRICoordinateSystemString();
}
}

TEST(ESRICoordinateSystem, NewObjectAndPrinting)
{
  vtkNew<vtkESRICoordinateSystem> esri;
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), 0);
  EXPECT_STREQ(esri->GetESRICoordinateSystemString(), "");
  EXPECT_EQ(esri->GetESRIString(), esri->GetESRICoordinateSystemString());
  EXPECT_TRUE(Properties(esri).empty());

  // At most 2047 characters of a text are kept.
  const std::string longText = "PROJCS[\"" + std::string(3000, 'x');
  esri->SetESRICoordinateSystemString(longText.c_str());
  EXPECT_EQ(std::string(esri->GetESRICoordinateSystemString()), longText.substr(0, 2047));
  EXPECT_EQ(esri->Build(), 0);
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), -999);

  esri->SetESRICoordinateSystemId(26915);
  esri->Build();
  std::ostringstream printed;
  esri->Print(printed);
  EXPECT_NE(printed.str().find("ESRI Id :26915\n"), std::string::npos);
  EXPECT_NE(printed.str().find("ESRI String :" + UTM15N + "\n"), std::string::npos);
  std::ostringstream revisions;
  esri->CollectRevisions(revisions);
  EXPECT_EQ(revisions.str(),
    "vtkCoordinateSystem $Revision: 2332 $\nvtkESRICoordinateSystem $Revision: 2325 $\n");
}

TEST(ESRICoordinateSystem, BuildByCode)
{
  struct Case
  {
    int code;
    int built;
    const char* name; // of the resulting ESRI text, or the whole text
    PropertyMap properties;
  };
  const Case cases[] = {
    { 4326, 1, "GCS_WGS_1984", { { "+datum", "WGS84" }, { "+ellps", "WGS84" }, { "+proj", "longlat" } } },
    { 4269, 1, "GCS_North_American_1983",
      Parameters("+proj=longlat +ellps=GRS80 +datum=NAD83") },
    { 26915, 1, "NAD_1983_UTM_Zone_15N",
      Parameters("+proj=utm +zone=15 +ellps=GRS80 +datum=NAD83 +units=m") },
    // A text without a definition: the build fails.
    { 32733, 0, "WGS_1984_UTM_Zone_33S", { { "BAD", "" }, { "CODE", "" } } },
    // A definition without a text.
    { 2163, 1, "BAD CODE", Parameters("+proj=laea +lat_0=45 +lon_0=-100 +x_0=0 +y_0=0 +ellps=sphere +units=m") },
    // Guam lies east of Greenwich.
    { 102766, 1, "NAD_1983_StatePlane_Guam_FIPS_5400_Feet",
      Parameters("+proj=poly +lat_0=13.47246635277778 +lon_0=144.7487507055556 "
                 "+x_0=49999.99999999999 +y_0=49999.99999999999 +ellps=GRS80 +datum=NAD83 "
                 "+to_meter=0.3048006096012192") },
    { 103300, 1, "Belge_Lambert_1972", {} },
    { 123456, 0, "BAD CODE", { { "BAD", "" }, { "CODE", "" } } },
  };
  for (const Case& c : cases)
  {
    vtkNew<vtkESRICoordinateSystem> esri;
    esri->SetESRICoordinateSystemId(c.code);
    EXPECT_EQ(esri->Build(), c.built) << c.code;
    const std::string text = esri->GetESRICoordinateSystemString();
    EXPECT_EQ(text == "BAD CODE" ? text : NameOf(text), c.name) << c.code;
    EXPECT_EQ(esri->GetESRICoordinateSystemId(), c.code);
    if (!c.properties.empty())
    {
      EXPECT_EQ(Properties(esri), c.properties) << c.code;
    }
    if (!c.built)
    {
      EXPECT_EQ(esri->GetErrorCode(), -4) << c.code;
      EXPECT_STREQ(esri->GetErrorStatus(), "projection not named");
      EXPECT_EQ(esri->GetInternalCS(), nullptr);
    }
  }
  EXPECT_EQ(TextOfCode(26915), UTM15N);
}

TEST(ESRICoordinateSystem, BuildByTextFindsTheRowOfThatExactName)
{
  struct Case
  {
    std::string text;
    int code;
    const char* units; // expected +units, or null for none
  };
  const Case cases[] = {
    { UTM15N, 26915, "m" },
    // Earlier rows contain these names (the CSRS realisation of NAD 1983,
    // the "_Feet" twin of the meter zone); the row of the exact name wins.
    { GCSNAD83, 4269, nullptr },
    { TextOfCode(26982), 26982, "m" },
    { "PROJCS[\"NAD_1983_StatePlane_Louisiana_South_FIPS_1702\"]", 26982, "m" },
    { "PROJCS[\"NAD_1983_StatePlane_Louisiana_South_FIPS_1702_Feet\"]", 3452, "us-ft" },
    // No row has this name: the first row containing it.
    { "GEOGCS[\"D_North_American_1983_CSRS\"]", 4140, nullptr },
    // No name at all.
    { "", -999, nullptr },
    { "LOCAL_CS[\"Somewhere\"]", -999, nullptr },
    { "GEOGCS[\"Not_In_The_Catalogue\"]", -999, nullptr },
  };
  for (const Case& c : cases)
  {
    vtkNew<vtkESRICoordinateSystem> esri;
    esri->SetESRICoordinateSystemId(4326);
    esri->SetESRICoordinateSystemString(c.text.c_str());
    EXPECT_EQ(esri->GetESRICoordinateSystemId(), 0);
    const int built = esri->Build();
    EXPECT_EQ(esri->GetESRICoordinateSystemId(), c.code) << c.text;
    EXPECT_EQ(esri->GetESRICoordinateSystemString(), c.text);
    EXPECT_EQ(built, c.code == -999 ? 0 : 1) << c.text;
    const char* units = esri->GetProperty("+units");
    EXPECT_EQ(units ? std::string(units) : "none", c.units ? c.units : "none") << c.text;
  }
}

TEST(ESRICoordinateSystem, EachBuildReplacesTheParametersOfThePreviousOne)
{
  vtkNew<vtkESRICoordinateSystem> esri;
  esri->SetESRICoordinateSystemId(26915);
  ASSERT_EQ(esri->Build(), 1);
  esri->SetESRICoordinateSystemString(TextOfCode(4326).c_str());
  ASSERT_EQ(esri->Build(), 1);
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), 4326);
  EXPECT_EQ(Properties(esri), Parameters("+proj=longlat +ellps=WGS84 +datum=WGS84"));

  // An unknown code does not fall back on the previous system.
  esri->SetESRICoordinateSystemId(99);
  EXPECT_EQ(esri->Build(), 0);
  EXPECT_EQ(esri->GetErrorCode(), -4);
  EXPECT_EQ(esri->GetProperty("+proj"), nullptr);
  EXPECT_STREQ(esri->GetESRICoordinateSystemString(), "BAD CODE");

  // Properties set by hand, beside the catalogue's, stay.
  esri->SetProperty("+over", "");
  esri->SetESRICoordinateSystemId(26915);
  EXPECT_EQ(esri->Build(), 1);
  PropertyMap expected = Parameters("+proj=utm +zone=15 +ellps=GRS80 +datum=NAD83 +units=m");
  expected["+over"] = "";
  EXPECT_EQ(Properties(esri), expected);
}

TEST(ESRICoordinateSystem, CopyDescribesOtherSystemsInESRITerms)
{
  struct Case
  {
    int zone;
    bool nad27;
    bool meters;
    const char* name; // or the whole text
    int code;
  };
  const Case stateCases[] = {
    { 1702, false, false, "NAD_1983_StatePlane_Louisiana_South_FIPS_1702_Feet", 3452 },
    { 1702, false, true, "NAD_1983_StatePlane_Louisiana_South_FIPS_1702", 26982 },
    { 101, true, false, "NAD_1927_StatePlane_Alabama_East_FIPS_0101", 26729 },
    { 101, true, true, "BAD Coordinate System", -999 },
    { 5400, false, false, "NAD_1983_StatePlane_Guam_FIPS_5400_Feet", 102766 },
    { 9999, false, false, "BAD Coordinate System", -999 },
  };
  for (const Case& c : stateCases)
  {
    vtkNew<vtkStatePlaneCoordinateSystem> sp;
    sp->SetZone(c.zone);
    if (c.nad27)
    {
      sp->SetDatumToNAD27();
    }
    if (c.meters)
    {
      sp->SetUnitsToMeters();
    }
    vtkNew<vtkESRICoordinateSystem> esri;
    esri->Copy(sp);
    const std::string text = esri->GetESRICoordinateSystemString();
    EXPECT_EQ(c.code == -999 ? text : NameOf(text), c.name) << c.zone;
    EXPECT_EQ(esri->GetESRICoordinateSystemId(), c.code) << c.zone;
    EXPECT_TRUE(Properties(esri).empty());
    if (c.code != -999)
    {
      EXPECT_EQ(text, TextOfCode(c.code));
    }
  }

  vtkNew<vtkESRICoordinateSystem> esri;
  vtkNew<vtkCoordinateSystem> plain;
  esri->Copy(plain);
  EXPECT_STREQ(esri->GetESRICoordinateSystemString(), "");
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), -999);

  vtkNew<vtkUTMCoordinateSystem> utm;
  esri->Copy(utm);
  EXPECT_STREQ(esri->GetESRICoordinateSystemString(), utm->GetESRIString());
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), 26915);

  vtkNew<vtkGeographicCoordinateSystem> gcs;
  esri->Copy(gcs);
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), 4269);
  // A build after Copy takes the catalogue's rows of the code found.
  EXPECT_EQ(esri->Build(), 1);
  EXPECT_EQ(esri->GetESRICoordinateSystemString(), GCSNAD83);
}

TEST(ESRICoordinateSystem, EveryDefinitionRowBuildsWithExactlyItsParameters)
{
  const auto rows = catalogue_test::TableRows("CatalogueDefinitions.inc");
  ASSERT_GT(rows.size(), 5000u);
  // One object for all codes: nothing of one row may leak into the next.
  vtkNew<vtkESRICoordinateSystem> esri;
  for (const auto& [code, text] : rows)
  {
    esri->SetESRICoordinateSystemId(code);
    EXPECT_EQ(esri->Build(), 1) << code << ": " << esri->GetErrorStatus();
    EXPECT_EQ(Properties(esri), Parameters(text)) << code;
  }
}

TEST(ESRICoordinateSystem, EveryTextRowResolvesToAnEntryOfItsName)
{
  const auto rows = catalogue_test::TableRows("CatalogueTexts.inc");
  ASSERT_GT(rows.size(), 5000u);
  std::map<std::string, int> firstOfName;
  for (const auto& [code, text] : rows)
  {
    firstOfName.emplace(NameOf(text), code);
  }
  vtkNew<vtkESRICoordinateSystem> esri;
  for (const auto& [code, text] : rows)
  {
    esri->SetESRICoordinateSystemString(text.c_str());
    esri->Build();
    EXPECT_EQ(esri->GetESRICoordinateSystemId(), firstOfName[NameOf(text)]) << code;
  }
}
