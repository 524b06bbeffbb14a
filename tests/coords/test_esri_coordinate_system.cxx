// The ESRI catalogue system: builds by code, lookups by name (exact name
// before the substring rule), builds replacing the previous build's
// parameters, repeated builds keeping the way in and the caller's text, Copy
// of other systems, and every catalogue row building.
#include <gtest/gtest.h>

#include "test_catalogue_support.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkStatePlaneCoordinateSystem.h"
#include "vtkUTMCoordinateSystem.h"

#include <cmath>
#include <cstring>
#include <functional>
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

// UTM15N with its numbers written otherwise, and a name no row holds.
const std::string UTM15NOtherDigits = "PROJCS[\"NAD_1983_UTM_Zone_15N\"," + GCSNAD83 +
  ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000],"
  "PARAMETER[\"False_Northing\",0],PARAMETER[\"Central_Meridian\",-93],"
  "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0],UNIT[\"Meter\",1]]";
const std::string LocalGrid = "PROJCS[\"My_Local_Grid\"," + GCSNAD83 +
  ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",1000.0],"
  "PARAMETER[\"Central_Meridian\",-93.25],UNIT[\"Meter\",1.0]]";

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
    // A text without a definition: the definition comes from PROJ's database.
    { 32733, 1, "WGS_1984_UTM_Zone_33S", Parameters("+proj=utm +zone=33 +south +datum=WGS84 +units=m") },
    // A definition without a text: the text comes from PROJ.
    { 2163, 1, "US_National_Atlas_Equal_Area",
      Parameters("+proj=laea +lat_0=45 +lon_0=-100 +x_0=0 +y_0=0 +ellps=sphere +units=m") },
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
    { TextOfCode(3452), 3452, "us-ft" },
    // No row has this name: the first row containing it.
    { "GEOGCS[\"D_North_American_1983_CSRS\"" + GCSNAD83.substr(GCSNAD83.find(',')), 4140, nullptr },
    // A name alone, in a text PROJ cannot read, gives no code.
    { "PROJCS[\"NAD_1983_StatePlane_Louisiana_South_FIPS_1702\"]", -999, nullptr },
    { "PROJCS[\"NAD_1983_StatePlane_Louisiana_South_FIPS_1702_Feet\"]", -999, nullptr },
    { "GEOGCS[\"D_North_American_1983_CSRS\"]", -999, nullptr },
    // No name at all, a local system, a text PROJ cannot read either.
    { "", -999, nullptr },
    { "LOCAL_CS[\"Somewhere\"]", -999, nullptr },
    { "GEOGCS[\"Not_In_The_Catalogue\"]", -999, nullptr },
    // Only well-known text is read: no PROJ text or database name.
    { "+proj=utm +zone=15 +datum=NAD83", -999, nullptr },
    { "EPSG:26915", -999, nullptr },
    { "WGS 84", -999, nullptr },
    // A name no row holds, in a text PROJ reads: it builds, with no code.
    { LocalGrid, -999, "m" },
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
    EXPECT_EQ(built, c.code == -999 && c.text != LocalGrid ? 0 : 1) << c.text;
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

TEST(ESRICoordinateSystem, RepeatedBuildsKeepTheWayInAndTheCallersText)
{
  using Setup = std::function<void(vtkESRICoordinateSystem*)>;
  struct Case
  {
    const char* label;
    Setup setup;
    int code;
    int built;
    std::string text;
  };
  const auto byText = [](const std::string& text) {
    return [text](vtkESRICoordinateSystem* esri) { esri->SetESRICoordinateSystemString(text.c_str()); };
  };
  const auto byCode = [](int code) {
    return [code](vtkESRICoordinateSystem* esri) { esri->SetESRICoordinateSystemId(code); };
  };
  const auto copyOf = [](const std::string& text) {
    return [text](vtkESRICoordinateSystem* esri) {
      vtkNew<vtkESRICoordinateSystem> source;
      source->SetESRICoordinateSystemString(text.c_str());
      esri->Copy(source);
    };
  };
  vtkNew<vtkUTMCoordinateSystem> utm;
  const Case cases[] = {
    // A -999 found from the text is no code to look up; PROJ reads the text.
    { "unknown name", byText(LocalGrid), -999, 1, LocalGrid },
    { "unreadable unknown name", byText("GEOGCS[\"Nowhere\"]"), -999, 0, "GEOGCS[\"Nowhere\"]" },
    { "catalogue name, other digits", byText(UTM15NOtherDigits), 26915, 1, UTM15NOtherDigits },
    { "copy of an unknown name", copyOf(LocalGrid), -999, 1, LocalGrid },
    { "copy of a UTM system", copyOf(utm->GetESRIString()), 26915, 1, utm->GetESRIString() },
    // By code the catalogue's text (or "BAD CODE") replaces the text.
    { "code with a text row", byCode(26915), 26915, 1, UTM15N },
    { "code without a text row", byCode(2163), 2163, 1, TextOfCode(2163) },
    { "unknown code", byCode(123456), 123456, 0, "BAD CODE" },
    { "code chosen after a text build",
      [](vtkESRICoordinateSystem* esri) {
        esri->SetESRICoordinateSystemString(UTM15NOtherDigits.c_str());
        esri->Build();
        esri->SetESRICoordinateSystemId(26915);
      },
      26915, 1, UTM15N },
    { "text set after a code build",
      [](vtkESRICoordinateSystem* esri) {
        esri->SetESRICoordinateSystemId(4326);
        esri->Build();
        esri->SetESRICoordinateSystemString(UTM15NOtherDigits.c_str());
      },
      26915, 1, UTM15NOtherDigits },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    vtkNew<vtkESRICoordinateSystem> esri;
    c.setup(esri);
    PropertyMap first;
    for (int round = 0; round < 3; ++round)
    {
      // The transform builds through GetInternalCS() at every use.
      const int built = round < 2 ? esri->Build() : (esri->GetInternalCS() != nullptr);
      EXPECT_EQ(built, c.built) << round;
      EXPECT_EQ(esri->GetESRICoordinateSystemId(), c.code) << round;
      EXPECT_EQ(esri->GetESRICoordinateSystemString(), c.text) << round;
      EXPECT_EQ(esri->GetESRIString(), c.text) << round;
      EXPECT_EQ(esri->GetErrorCode(), c.built ? 0 : -4) << round;
      if (round == 0)
      {
        first = Properties(esri);
      }
      EXPECT_EQ(Properties(esri), first) << round;
    }
  }
}

TEST(ESRICoordinateSystem, UnchangedBuildsKeepTheOutcomeAndChangesStillTakeEffect)
{
  vtkNew<vtkESRICoordinateSystem> esri;
  esri->SetESRICoordinateSystemId(99);
  ASSERT_EQ(esri->Build(), 0);
  esri->SetESRICoordinateSystemId(26915);
  ASSERT_EQ(esri->Build(), 1);
  void* projection = esri->GetInternalCS();
  for (int round = 0; round < 2; ++round)
  {
    EXPECT_EQ(esri->Build(), 1);
    EXPECT_EQ(esri->GetInternalCS(), projection);
    EXPECT_EQ(esri->GetErrorCode(), 0);
    EXPECT_STREQ(esri->GetErrorStatus(), "projection not named");
    EXPECT_EQ(esri->GetId(), -1);
  }

  // A property set by hand after a build reaches the next one, and stays;
  // one of the catalogue's own gets the catalogue's value back, as on any build.
  esri->SetProperty("+init", "esri:777");
  esri->SetProperty("+zone", "16");
  for (int round = 0; round < 2; ++round)
  {
    EXPECT_EQ(esri->Build(), 1);
    EXPECT_EQ(esri->GetId(), 777);
    EXPECT_STREQ(esri->GetProperty("+zone"), "15");
  }

  // Only a changed value marks the object modified.
  const vtkMTimeType before = esri->GetMTime();
  esri->SetESRICoordinateSystemId(26915);
  EXPECT_EQ(esri->GetMTime(), before);
  esri->SetESRICoordinateSystemId(4269);
  EXPECT_GT(esri->GetMTime(), before);
  ASSERT_EQ(esri->Build(), 1);
  EXPECT_EQ(esri->GetProperty("+proj"), std::string("longlat"));

  // A text written straight into the buffer is read at the next build.
  esri->SetESRICoordinateSystemString(UTM15NOtherDigits.c_str());
  ASSERT_EQ(esri->Build(), 1);
  std::strcpy(esri->GetESRICoordinateSystemString(), "GEOGCS[\"Nowhere\"]");
  EXPECT_EQ(esri->Build(), 0);
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), -999);
  EXPECT_STREQ(esri->GetESRICoordinateSystemString(), "GEOGCS[\"Nowhere\"]");
}

TEST(ESRICoordinateSystem, HandSetPropertiesReachTheTransformAfterABuild)
{
  // Airy 1830 geographic to WGS 84: a hand-set datum shift set after the
  // transform has run must move the next points just as a fresh system does.
  const auto lonlat = [](vtkCoordinateSystem* from, vtkCoordinateSystem* to) {
    vtkNew<vtkCoordinateSystemTransform> t;
    t->SetReferenceCoordinateSystem(from);
    t->SetTargetCoordinateSystem(to);
    vtkNew<vtkPoints> in;
    in->SetDataTypeToDouble();
    in->InsertNextPoint(-1.5, 52.5, 0.0);
    vtkNew<vtkPoints> out;
    out->SetDataTypeToDouble();
    t->TransformPoints(in, out);
    EXPECT_EQ(out->GetNumberOfPoints(), 1);
    return std::make_pair(out->GetPoint(0)[0], out->GetPoint(0)[1]);
  };
  vtkNew<vtkESRICoordinateSystem> wgs84;
  wgs84->SetESRICoordinateSystemId(4326);
  vtkNew<vtkESRICoordinateSystem> airy;
  airy->SetESRICoordinateSystemId(4001);
  const auto plain = lonlat(airy, wgs84);
  airy->SetProperty("+towgs84", "375,-111,431");
  const auto shifted = lonlat(airy, wgs84);

  vtkNew<vtkCoordinateSystem> fresh;
  fresh->SetPropertyString("+proj=longlat +ellps=airy +towgs84=375,-111,431");
  const auto expected = lonlat(fresh, wgs84);
  EXPECT_GT(std::abs(shifted.first - plain.first) + std::abs(shifted.second - plain.second), 1e-4);
  EXPECT_DOUBLE_EQ(shifted.first, expected.first);
  EXPECT_DOUBLE_EQ(shifted.second, expected.second);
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
  // A build after Copy takes the catalogue's parameters of the code found and
  // keeps the copied text, which is the catalogue's own row.
  EXPECT_EQ(esri->Build(), 1);
  EXPECT_EQ(esri->GetESRICoordinateSystemId(), 4269);
  EXPECT_EQ(Properties(esri), Parameters("+proj=longlat +ellps=GRS80 +datum=NAD83"));
  EXPECT_STREQ(esri->GetESRICoordinateSystemString(), gcs->GetESRIString());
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

TEST(ESRICoordinateSystem, EveryTextRowResolvesToTheEntryItsNameMeans)
{
  const auto rows = catalogue_test::TableRows("CatalogueTexts.inc");
  ASSERT_GT(rows.size(), 5000u);
  std::map<std::string, int> firstOfName;
  for (const auto& [code, text] : rows)
  {
    firstOfName.emplace(NameOf(text), code);
  }
  // A State Plane zone's name means the row the zone index names for it
  // (deprecated codes of the same name come earlier in the table).
  const std::string index =
    kartovex::test::ReadFile(std::string(KARTOVEX_SOURCE_DIR) + "/coords/data/StatePlaneIndex.inc");
  static const std::regex indexRow("^\\{ ([0-9]+), ");
  std::istringstream lines(index);
  std::string line;
  size_t indexed = 0;
  while (std::getline(lines, line))
  {
    std::smatch m;
    if (std::regex_search(line, m, indexRow))
    {
      const auto& [code, text] = rows.at(std::stoul(m[1]));
      firstOfName[NameOf(text)] = code;
      ++indexed;
    }
  }
  ASSERT_GT(indexed, 300u);
  vtkNew<vtkESRICoordinateSystem> esri;
  for (const auto& [code, text] : rows)
  {
    esri->SetESRICoordinateSystemString(text.c_str());
    esri->Build();
    EXPECT_EQ(esri->GetESRICoordinateSystemId(), firstOfName[NameOf(text)]) << code;
  }
}
