// The geographic system: its preset PROJ properties, its built state and the
// ESRI GEOGCS texts of the two datums.
#include <gtest/gtest.h>

#include "test_coordinate_system_messages.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"

#include <sstream>
#include <string>

namespace
{
// This text is compared character by character, so the spelling of the numbers counts: "6378137"
// in place of "6378137.0" would fail although the value is the same.
const char* const NAD83Text =
  "GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\","
  "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const char* const NAD27Text =
  "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\","
  "6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
}

TEST(GeographicCoordinateSystem, NewSystemIsABuiltNAD83LongLat)
{
  vtkNew<vtkGeographicCoordinateSystem> gcs;
  // No Build() comes first: a new object must already report error code 0, before GetInternalCS()
  // is asked for the projection.
  EXPECT_EQ(gcs->GetErrorCode(), 0);
  EXPECT_STREQ(gcs->GetProperty("+proj"), "latlong");
  EXPECT_STREQ(gcs->GetProperty("+datum"), "NAD83");
  EXPECT_NE(gcs->GetInternalCS(), nullptr);
  EXPECT_EQ(gcs->GetId(), -1);
  EXPECT_STREQ(gcs->GetESRIString(), NAD83Text);

  std::ostringstream os;
  gcs->Print(os);
  EXPECT_NE(os.str().find("Property: +datum = NAD83\n"), std::string::npos);
  EXPECT_NE(os.str().find("Property: +proj = latlong\n"), std::string::npos);
}

TEST(GeographicCoordinateSystem, EsriTextFollowsTheDatum)
{
  vtkNew<vtkGeographicCoordinateSystem> gcs;
  // Watching starts before the first setter, so the counts below include each error the system
  // raises in this test.
  vtkNew<MessageCollector> messages;
  messages->Watch(gcs);

  gcs->SetDatumToNAD27();
  EXPECT_STREQ(gcs->GetESRIString(), NAD27Text);
  EXPECT_EQ(gcs->Build(), 1);
  gcs->SetDatumToNAD83();
  EXPECT_STREQ(gcs->GetESRIString(), NAD83Text);
  EXPECT_TRUE(messages->Errors.empty());

  // A datum outside the table: an error and an empty text (PROJ itself
  // still builds it).
  gcs->SetProperty("+datum", "WGS84");
  // The getter itself raises the error, and does so on each call with an unknown datum: the count
  // goes from 0 to 1 here and to 2 with "nad83" below.
  EXPECT_STREQ(gcs->GetESRIString(), "");
  // Stops the test on a wrong count, because the next line reads element 0.
  ASSERT_EQ(messages->Errors.size(), 1u);
  EXPECT_EQ(messages->Errors[0], "No datum found???");
  EXPECT_EQ(gcs->Build(), 1);
  gcs->SetProperty("+datum", "nad83"); // names are case-sensitive
  EXPECT_STREQ(gcs->GetESRIString(), "");
  EXPECT_EQ(messages->Errors.size(), 2u);
}

TEST(GeographicCoordinateSystem, RevisionLines)
{
  vtkNew<vtkGeographicCoordinateSystem> gcs;
  std::ostringstream os;
  gcs->CollectRevisions(os);
  // The superclass adds its line first, so the order of the two lines is part of the expected
  // text.
  EXPECT_EQ(os.str(),
    "vtkCoordinateSystem $Revision: 2332 $\nvtkGeographicCoordinateSystem $Revision: 2332 $\n");
  EXPECT_TRUE(gcs->IsA("vtkCoordinateSystem"));
}
