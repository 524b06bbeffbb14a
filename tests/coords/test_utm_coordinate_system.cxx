// The UTM system: preset properties, zone and hemisphere setters, the
// hemisphere reaching PROJ, and the ESRI PROJCS texts of zones, hemispheres
// and datums.
#include <gtest/gtest.h>

#include "vtkCoordinateSystemTransform.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkUTMCoordinateSystem.h"

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Tests compare the whole ESRI string, and Projcs embeds these datum texts unchanged, so one
// different digit or space here fails every case on that datum.
const char* const NAD83Geographic =
  "GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\","
  "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const char* const NAD27Geographic =
  "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\","
  "6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// Builds the expected text. Only the name, datum, false northing and central meridian vary between
// cases; the other parameters are the same in every zone. Numbers are passed as text, so that
// "-93.0" keeps its decimal exactly as the system has to write it.
std::string Projcs(const std::string& name, const std::string& geographic,
  const std::string& falseNorthing, const std::string& centralMeridian)
{
  return "PROJCS[\"" + name + "\"," + geographic +
    ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
    "PARAMETER[\"False_Northing\"," +
    falseNorthing + "],PARAMETER[\"Central_Meridian\"," + centralMeridian +
    "],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
    "UNIT[\"Meter\",1.0]]";
}

std::string Printout(vtkObject* obj)
{
  std::ostringstream os;
  obj->Print(os);
  return os.str();
}

// Northing of (-93, -10) projected into utm.
double NorthingOfSouthernPoint(vtkUTMCoordinateSystem* utm)
{
  // A new transform on each call takes the system as it is now, so a caller can change the
  // hemisphere between calls and compare the results.
  vtkNew<vtkGeographicCoordinateSystem> gcs;
  vtkNew<vtkCoordinateSystemTransform> t;
  t->SetReferenceCoordinateSystem(gcs);
  t->SetTargetCoordinateSystem(utm);
  double p[3] = { -93, -10, 0 };
  // Input and output are the same array, so p[1] goes in as a latitude and comes out as the
  // northing.
  t->TransformPoint(p, p);
  return p[1];
}
}

TEST(UTMCoordinateSystem, NewSystemIsZone15NorthOnNAD83)
{
  vtkNew<vtkUTMCoordinateSystem> utm;
  EXPECT_EQ(utm->GetZone(), 15);
  EXPECT_EQ(utm->GetNorth(), 1);
  EXPECT_EQ(utm->GetErrorCode(), 0);
  EXPECT_NE(utm->GetInternalCS(), nullptr);
  EXPECT_EQ(utm->GetESRIString(), Projcs("NAD_1983_UTM_Zone_15N", NAD83Geographic, "0.0", "-93.0"));

  const std::string printed = Printout(utm);
  // One search over four adjoining lines also checks that the properties are printed in this order
  // with nothing in between.
  EXPECT_NE(printed.find("Property: +datum = NAD83\n    Property: +north = 1\n"
                         "    Property: +proj = utm\n    Property: +zone = 15\n"),
    std::string::npos)
    << printed;
  EXPECT_NE(printed.find("Zone : 15\n"), std::string::npos);
  EXPECT_NE(printed.find("Hemisphere : North\n"), std::string::npos);
}

TEST(UTMCoordinateSystem, EsriNamesMeridiansAndFalseNorthings)
{
  struct Case
  {
    int zone;
    bool north;
    bool nad27;
    const char* name;
    const char* falseNorthing;
    const char* centralMeridian;
  };
  // The central meridian is 6 * zone - 183, so zone 3 gives -165 and zone 33 gives 15. Names are
  // expected for northern zones only, tried at the edges of each range: 3 and 24 have one on NAD83
  // while 2 and 25 do not, and on NAD27 the upper edge lies between 22 and 23. Elsewhere the name
  // is empty but the parameters must still be right.
  const Case cases[] = {
    { 3, true, false, "NAD_1983_UTM_Zone_3N", "0.0", "-165.0" },
    { 24, true, false, "NAD_1983_UTM_Zone_24N", "0.0", "-39.0" },
    { 2, true, false, "", "0.0", "-171.0" },
    { 25, true, false, "", "0.0", "-33.0" },
    { 15, false, false, "", "10000000.0", "-93.0" },
    { 33, false, false, "", "10000000.0", "15.0" },
    { 3, true, true, "NAD_1927_UTM_Zone_3N", "0.0", "-165.0" },
    { 15, true, true, "NAD_1927_UTM_Zone_15N", "0.0", "-93.0" },
    { 22, true, true, "NAD_1927_UTM_Zone_22N", "0.0", "-51.0" },
    { 23, true, true, "", "0.0", "-45.0" },
    { 2, true, true, "", "0.0", "-171.0" },
    { 15, false, true, "", "10000000.0", "-93.0" },
  };
  for (const Case& c : cases)
  {
    // Each case starts from a new system, so no datum or hemisphere carries over, and NAD83 is
    // simply the default left in place.
    vtkNew<vtkUTMCoordinateSystem> utm;
    utm->SetZone(c.zone);
    utm->SetNorth(c.north ? 1 : 0);
    if (c.nad27)
    {
      utm->SetDatumToNAD27();
    }
    EXPECT_EQ(utm->GetESRIString(),
      Projcs(c.name, c.nad27 ? NAD27Geographic : NAD83Geographic, c.falseNorthing, c.centralMeridian))
      << "zone " << c.zone << (c.north ? "N" : "S") << (c.nad27 ? " NAD27" : " NAD83");
  }
}

TEST(UTMCoordinateSystem, HemisphereReachesProj)
{
  vtkNew<vtkUTMCoordinateSystem> utm;
  const double north = NorthingOfSouthernPoint(utm);
  // The point lies south of the equator, so a northern zone gives it a negative northing.
  EXPECT_NEAR(north, -1105412.491265, 1e-5);

  utm->NorthOff();
  EXPECT_EQ(utm->GetNorth(), 0);
  EXPECT_STREQ(utm->GetProperty("+north"), "0");
  EXPECT_STREQ(utm->GetProperty("+south"), "");
  EXPECT_NE(Printout(utm).find("Hemisphere : South\n"), std::string::npos);
  // The same object has already been used for a projection, so the switch has to take effect on a
  // system in use. The southern false northing lifts the result to about 8894587.51.
  EXPECT_NEAR(NorthingOfSouthernPoint(utm), north + 10000000.0, 1e-5);

  utm->NorthOn();
  // Going back north has to remove +south altogether, not just set +north again; null means that
  // the property is absent.
  EXPECT_EQ(utm->GetProperty("+south"), nullptr);
  EXPECT_NEAR(NorthingOfSouthernPoint(utm), north, 1e-9);

  utm->SetNorth(0);
  EXPECT_STREQ(utm->GetProperty("+south"), "");
  utm->SetNorth(7); // any non-zero value is the north
  // The number is kept as given, not reduced to 1.
  EXPECT_EQ(utm->GetNorth(), 7);
  EXPECT_EQ(utm->GetProperty("+south"), nullptr);
  EXPECT_NE(utm->GetESRIString(), nullptr);
  EXPECT_NE(std::string(utm->GetESRIString()).find("NAD_1983_UTM_Zone_15N"), std::string::npos);
}

TEST(UTMCoordinateSystem, SettersChangeThePropertiesWithoutBuilding)
{
  vtkNew<vtkUTMCoordinateSystem> utm;
  // The time is read before the three setters and compared once after them, so it shows that they
  // modified the object, not which of them did.
  const vtkMTimeType before = utm->GetMTime();
  utm->SetZone(16);
  utm->NorthOff();
  utm->SetDatumToNAD27();
  EXPECT_GT(utm->GetMTime(), before);
  EXPECT_STREQ(utm->GetProperty("+zone"), "16");
  EXPECT_STREQ(utm->GetProperty("+datum"), "NAD27");
  EXPECT_EQ(utm->Build(), 1);
  EXPECT_EQ(utm->GetErrorCode(), 0);

  // UTM zones run from 1 to 60. The setter takes 61 without complaint, and the error shows only
  // when Build returns 0 and sets the code and status.
  utm->SetZone(61);
  EXPECT_EQ(utm->Build(), 0);
  EXPECT_EQ(utm->GetErrorCode(), 1027);
  EXPECT_STREQ(utm->GetErrorStatus(), "Invalid value for an argument");
}

TEST(UTMCoordinateSystem, RevisionLines)
{
  vtkNew<vtkUTMCoordinateSystem> utm;
  std::ostringstream os;
  utm->CollectRevisions(os);
  // The base class writes its line before the derived class, and the text is compared exactly.
  EXPECT_EQ(os.str(), "vtkCoordinateSystem $Revision: 2332 $\nvtkUTMCoordinateSystem $Revision\n");
}
