// The State Plane system: the default zone, zone/datum/unit setters replacing
// the previous zone's parameters, unknown zones failing to build, every zone
// of both tables building, and the unit reaching PROJ.
#include <gtest/gtest.h>

#include "test_catalogue_support.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkStatePlaneCoordinateSystem.h"

#include <sstream>
#include <string>

using catalogue_test::Parameters;
using catalogue_test::Properties;
using catalogue_test::PropertyMap;

namespace
{
// Angles are in degrees and minutes (-91d20 is 91 degrees 20 minutes west), and x_0 stays in
// metres even when the system's units are feet. The keys have no leading plus, which is why the
// tests ask for "k" and "proj".
const char* const Zone1702NAD83 =
  "proj=lcc  datum=NAD83 lon_0=-91d20 lat_1=30d42 lat_2=29d18 lat_0=28d30 x_0=1000000 y_0=0 ";

// The unit is stored beside the zone's parameters under a key that does have a plus. Tests compare
// the whole map, so a parameter left over from another zone fails just as a missing one does.
PropertyMap ZoneProperties(const std::string& zoneText, const std::string& units)
{
  PropertyMap expected = Parameters(zoneText);
  expected["+units"] = units;
  return expected;
}

// (x, y) of a NAD 1983 longitude/latitude point in the system.
void Project(vtkCoordinateSystem* cs, double lon, double lat, double xy[2])
{
  // The reference is the default NAD83 system, so a NAD83 zone involves no datum shift. If cs
  // could not be built, the transform would hand the longitude and latitude back unchanged, so
  // callers should check the build separately.
  vtkNew<vtkGeographicCoordinateSystem> gcs;
  vtkNew<vtkCoordinateSystemTransform> t;
  t->SetReferenceCoordinateSystem(gcs);
  t->SetTargetCoordinateSystem(cs);
  double p[3] = { lon, lat, 0 };
  t->TransformPoint(p, p);
  xy[0] = p[0];
  xy[1] = p[1];
}
}

TEST(StatePlaneCoordinateSystem, NewObjectIsZone1702OnNAD83InFeet)
{
  vtkNew<vtkStatePlaneCoordinateSystem> sp;
  EXPECT_EQ(sp->GetZone(), 1702);
  // GetDatum() answers in lower case while the zone's own datum property reads "NAD83"; the two
  // spellings are separate values.
  EXPECT_STREQ(sp->GetDatum(), "nad83");
  EXPECT_STREQ(sp->GetUnits(), "ft");
  EXPECT_EQ(sp->GetErrorCode(), 0);
  EXPECT_NE(sp->GetInternalCS(), nullptr);
  EXPECT_EQ(Properties(sp), ZoneProperties(Zone1702NAD83, "ft"));

  std::ostringstream printed;
  sp->Print(printed);
  EXPECT_NE(printed.str().find("Zone : 1702\n"), std::string::npos);
  std::ostringstream revisions;
  sp->CollectRevisions(revisions);
  EXPECT_EQ(revisions.str(),
    "vtkCoordinateSystem $Revision: 2332 $\nvtkStatePlaneCoordinateSystem $Revision: 2325 $\n");
}

TEST(StatePlaneCoordinateSystem, ANewZoneReplacesThePreviousZonesParameters)
{
  // Zone 101 is transverse Mercator (it sets k); zone 2001 is Lambert
  // conformal conic and must not inherit that k.
  vtkNew<vtkStatePlaneCoordinateSystem> changed;
  changed->SetZone(101);
  // Without this check the later absence of k would prove nothing, as zone 101 might never have
  // set it.
  ASSERT_NE(changed->GetProperty("k"), nullptr);
  changed->SetZone(2001);
  vtkNew<vtkStatePlaneCoordinateSystem> direct;
  direct->SetZone(2001);
  EXPECT_EQ(changed->GetProperty("k"), nullptr);
  EXPECT_EQ(Properties(changed), Properties(direct));
  EXPECT_EQ(changed->GetErrorCode(), 0);

  // Equal property maps could still hide a projection built from the earlier zone, so the results
  // of both systems are compared too.
  double a[2], b[2];
  Project(changed, -77, 39, a);
  Project(direct, -77, 39, b);
  EXPECT_DOUBLE_EQ(a[0], b[0]);
  EXPECT_DOUBLE_EQ(a[1], b[1]);
}

TEST(StatePlaneCoordinateSystem, UnknownZoneFailsToBuildUntilAKnownOneIsChosen)
{
  vtkNew<vtkStatePlaneCoordinateSystem> sp;
  sp->SetZone(5400); // Guam: only in the NAD 1927 table
  EXPECT_EQ(sp->GetErrorCode(), -4);
  EXPECT_STREQ(sp->GetErrorStatus(), "projection not named");
  EXPECT_EQ(sp->GetInternalCS(), nullptr);
  // The failed lookup leaves its marker among the properties as a key without a value. Here it is
  // the single key BAD_CODE; for zone 9999 below it is two keys, BAD and CODE. The unit survives
  // both.
  EXPECT_EQ(Properties(sp), (PropertyMap{ { "+units", "ft" }, { "BAD_CODE", "" } }));

  // The datum setter looks the stored zone 5400 up again in the other table, so no second
  // SetZone() is needed, and the marker of the failure must go.
  sp->SetDatumToNAD27();
  EXPECT_EQ(sp->GetErrorCode(), 0);
  EXPECT_STREQ(sp->GetDatum(), "nad27");
  EXPECT_STREQ(sp->GetProperty("proj"), "poly");
  EXPECT_EQ(sp->GetProperty("BAD_CODE"), nullptr);

  sp->SetZone(9999);
  EXPECT_EQ(sp->GetErrorCode(), -4);
  EXPECT_EQ(Properties(sp), (PropertyMap{ { "+units", "ft" }, { "BAD", "" }, { "CODE", "" } }));
}

TEST(StatePlaneCoordinateSystem, DatumAndUnitSettersKeepTheZone)
{
  vtkNew<vtkStatePlaneCoordinateSystem> sp;
  sp->SetDatumToNAD27();
  sp->SetUnitsToMeters();
  EXPECT_EQ(sp->GetZone(), 1702);
  EXPECT_STREQ(sp->GetUnits(), "m");
  // The false easting is 2000000 US survey feet written in metres: 2000000 * 1200 / 3937 =
  // 609601.2192. Changing the unit to metres leaves this parameter as it is.
  EXPECT_EQ(Properties(sp),
    ZoneProperties("proj=lcc  datum=NAD27 lon_0=-91d20 lat_1=30d42 lat_2=29d18 lat_0=28d40 "
                   "x_0=609601.2192024384 y_0=0 ",
      "m"));
  EXPECT_EQ(sp->GetErrorCode(), 0);
}

TEST(StatePlaneCoordinateSystem, UnitsReachProj)
{
  vtkNew<vtkStatePlaneCoordinateSystem> feet;
  vtkNew<vtkStatePlaneCoordinateSystem> meters;
  meters->SetUnitsToMeters();
  double f[2], m[2];
  Project(feet, -91.1, 29.9, f);
  Project(meters, -91.1, 29.9, m);
  // Feet are US survey feet, as in the published zone definitions.
  EXPECT_NEAR(f[0] * 1200.0 / 3937.0, m[0], 1e-6);
  // A foot of 0.3048 m differs from 1200/3937 m by two parts in a million. That is about 2 m on an
  // easting near 1000000 m, so the 1e-6 tolerance tells the two feet apart.
  EXPECT_NEAR(f[1] * 1200.0 / 3937.0, m[1], 1e-6);
  // The point lies 0.2333 degrees east of the central meridian 91d20 W. At roughly 96000 m per
  // degree of longitude near latitude 30 this is 22400 m, so about 1022400 is expected, give or
  // take 3000.
  EXPECT_NEAR(m[0], 1000000 + (-91.1 + 91 + 20.0 / 60) * 96000, 3000); // near the false easting
}

TEST(StatePlaneCoordinateSystem, EveryZoneOfBothTablesBuildsWithExactlyItsParameters)
{
  struct Table
  {
    const char* file;
    bool nad27;
  };
  for (const Table& table : { Table{ "StatePlaneZonesNAD27.inc", true },
         Table{ "StatePlaneZonesNAD83.inc", false } })
  {
    const auto rows = catalogue_test::TableRows(table.file);
    // The exact row count guards the loop below, which would pass without checking a thing if the
    // table were read as empty.
    ASSERT_EQ(rows.size(), table.nad27 ? 134u : 123u);
    // One object goes through the whole table in both units, so whatever a zone leaves behind
    // shows up in the map of the next one.
    vtkNew<vtkStatePlaneCoordinateSystem> sp;
    if (table.nad27)
    {
      sp->SetDatumToNAD27();
    }
    for (const char* units : { "m", "ft" })
    {
      if (units[0] == 'm')
      {
        sp->SetUnitsToMeters();
      }
      else
      {
        sp->SetUnitsToFeet();
      }
      for (const auto& [zone, text] : rows)
      {
        sp->SetZone(zone);
        EXPECT_EQ(sp->GetErrorCode(), 0) << table.file << " zone " << zone;
        EXPECT_EQ(Properties(sp), ZoneProperties(text, units)) << table.file << " zone " << zone;
      }
    }
  }
}
