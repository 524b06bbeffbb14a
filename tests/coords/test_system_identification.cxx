// The one way the library names and reads coordinate systems: which code a
// system gets (only the code it carries or PROJ's one full identification),
// the names of ESRI texts, and the forms of text a user names a system by.
#include "CatalogueTables.h"
#include "ProjDatabase.h"
#include "UserSystemText.h"

#include <gtest/gtest.h>

#include <proj.h>

#include <memory>
#include <string>

namespace
{
using Object = std::unique_ptr<PJ, decltype(&proj_destroy)>;

// The returned owner frees the object with proj_destroy. It is empty when PROJ cannot read the
// definition, so a test must check it before relying on the system. The object must not outlive
// its context.
Object Create(PJ_CONTEXT* context, const char* definition)
{
  return Object(proj_create(context, definition), proj_destroy);
}

// EPSG:32633 as WKT 1 without its authority nodes: the same system under
// the same name, which PROJ identifies at 100%.
const char* const UtmWithoutCodes =
  R"(PROJCS["WGS 84 / UTM zone 33N",GEOGCS["WGS 84",DATUM["WGS_1984",)"
  R"(SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
  R"(UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
  R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],)"
  R"(PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],)"
  R"(PARAMETER["false_northing",0],UNIT["metre",1],AXIS["Easting",EAST],)"
  R"(AXIS["Northing",NORTH]])";

// The system of the land cover GeoTIFF of R's stars package (lc.tif), as
// GDAL reads it: EPSG:5070's meaning under another name, which PROJ matches
// at 70%.
const char* const UnnamedConusAlbers =
  R"(PROJCS["Albers Conical Equal Area",GEOGCS["NAD83",DATUM["North_American_Datum_1983",)"
  R"(SPHEROID["GRS 1980",6378137,298.257222101004,AUTHORITY["EPSG","7019"]],)"
  R"(AUTHORITY["EPSG","6269"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433,)"
  R"(AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4269"]],)"
  R"(PROJECTION["Albers_Conic_Equal_Area"],PARAMETER["latitude_of_center",23],)"
  R"(PARAMETER["longitude_of_center",-96],PARAMETER["standard_parallel_1",29.5],)"
  R"(PARAMETER["standard_parallel_2",45.5],PARAMETER["false_easting",0],)"
  R"(PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],)"
  R"(AXIS["Easting",EAST],AXIS["Northing",NORTH]])";

// ESRI's text of ESRI:102003, a system EPSG has no entry of.
const char* const EsriConusAlbers =
  R"(PROJCS["USA_Contiguous_Albers_Equal_Area_Conic",GEOGCS["GCS_North_American_1983",)"
  R"(DATUM["D_North_American_1983",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
  R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],)"
  R"(PROJECTION["Albers"],PARAMETER["False_Easting",0.0],PARAMETER["False_Northing",0.0],)"
  R"(PARAMETER["Central_Meridian",-96.0],PARAMETER["Standard_Parallel_1",29.5],)"
  R"(PARAMETER["Standard_Parallel_2",45.5],PARAMETER["Latitude_Of_Origin",37.5],)"
  R"(UNIT["Meter",1.0]])";

// EPSG:4326 under a name of its own, with its code: the code it carries is
// the code it gets.
const char* const CarriedGeographic =
  R"(GEOGCS["Renamed",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
  R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";

// A geographic system carrying a code no database holds: no code.
const char* const FakeCode =
  R"(GEOGCS["Invented",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
  R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","999999"]])";
}

// Every definition goes through both IdentifiedCode and CreateIdentified, which have to agree:
// either both give the expected code, or the first returns 0 and the second returns no object. A
// partial match counts as no match, even when its parameters look right.
TEST(SystemIdentification, CodeOnlyFromTheSystemOrOneFullMatch)
{
  struct Case
  {
    const char* Label;
    const char* Definition;
    const char* Database; // null: EPSG, then ESRI
    const char* Expected; // "" for no code
  };
  // The database column narrows the search. The ESRI Albers text gets ESRI:102003 when both
  // catalogues are open to it, but nothing when only EPSG is asked. EPSG:4979 carries a code of
  // its own and still gets none here, because it is a three-dimensional geographic system, a type
  // the catalogues do not take.
  const Case cases[] = {
    { "database system", "EPSG:32633", nullptr, "EPSG:32633" },
    { "EPSG WKT without codes", UtmWithoutCodes, nullptr, "EPSG:32633" },
    { "EPSG WKT, EPSG asked", UtmWithoutCodes, "EPSG", "EPSG:32633" },
    { "70% Albers (lc.tif)", UnnamedConusAlbers, nullptr, "" },
    { "70% Albers, EPSG asked", UnnamedConusAlbers, "EPSG", "" },
    { "70% UTM from PROJ text", "+proj=utm +zone=33 +datum=WGS84 +units=m +type=crs", nullptr, "" },
    { "60% geographic", "+proj=longlat +ellps=GRS80 +type=crs", nullptr, "" },
    { "ESRI system", EsriConusAlbers, nullptr, "ESRI:102003" },
    { "ESRI system, EPSG asked", EsriConusAlbers, "EPSG", "" },
    { "carried code", CarriedGeographic, nullptr, "EPSG:4326" },
    { "carried code the database lacks", FakeCode, nullptr, "" },
    { "no catalogue type", "EPSG:4979", nullptr, "" },
  };
  // Declared ahead of the PROJ objects in this test, so it is destroyed after them.
  kartovex::coords::ContextOrOwn context(nullptr);
  for (const Case& c : cases)
  {
    Object crs = Create(context.Get(), c.Definition);
    ASSERT_TRUE(crs) << c.Label;
    // The marker shows that a failed identification leaves the caller's string alone. Starting
    // from an empty string, a function that cleared it would look the same.
    std::string authority = "untouched";
    const int code =
      kartovex::coords::IdentifiedCode(context.Get(), crs.get(), &authority, c.Database);
    Object identified(
      kartovex::coords::CreateIdentified(context.Get(), crs.get(), c.Database), proj_destroy);
    // An empty expected text starts with its terminating zero, so rows without a code take the
    // else branch.
    if (*c.Expected)
    {
      EXPECT_EQ(authority, c.Expected) << c.Label;
      // Both "EPSG:" and "ESRI:" have five characters, so substr(5) leaves the number:
      // "ESRI:102003" becomes "102003". An authority with a name of another length would need a
      // different cut.
      EXPECT_EQ(std::to_string(code), std::string(c.Expected).substr(5)) << c.Label;
      // The identifiers are read from this object next, so a missing one has to end the test here.
      // The rows after it are then not run either.
      ASSERT_TRUE(identified) << c.Label;
      // The identified object must carry the code itself, as its first identifier, so that it
      // agrees with the text IdentifiedCode wrote.
      EXPECT_EQ(std::string(proj_get_id_auth_name(identified.get(), 0)) + ":" +
          proj_get_id_code(identified.get(), 0),
        c.Expected)
        << c.Label;
    }
    else
    {
      EXPECT_EQ(code, 0) << c.Label;
      EXPECT_EQ(authority, "untouched") << c.Label;
      EXPECT_FALSE(identified) << c.Label;
    }
  }
  // A null system gives 0 like an unidentified one, here without a string to receive the
  // authority.
  EXPECT_EQ(kartovex::coords::IdentifiedCode(context.Get(), nullptr, nullptr), 0);

  // The code carried, of any kind of system; none for a system without one.
  Object carried = Create(context.Get(), CarriedGeographic);
  Object height = Create(context.Get(), "EPSG:4979");
  Object unnamed = Create(context.Get(), UnnamedConusAlbers);
  EXPECT_EQ(kartovex::coords::CarriedAuthority(carried.get()), "EPSG:4326");
  // The same system got no code from IdentifiedCode above. CarriedAuthority only reports what the
  // system holds and does not ask whether its type belongs to the catalogues.
  EXPECT_EQ(kartovex::coords::CarriedAuthority(height.get()), "EPSG:4979");
  // This text has AUTHORITY nodes on its units, datum, ellipsoid and base system (EPSG:4269), but
  // none on the PROJCS itself. A code from an inner part must not pass for the code of the whole.
  EXPECT_EQ(kartovex::coords::CarriedAuthority(unnamed.get()), "");
  EXPECT_EQ(kartovex::coords::CarriedAuthority(nullptr), "");
}

TEST(SystemIdentification, ProjTextsWithoutTheCrsType)
{
  kartovex::coords::ContextOrOwn context(nullptr);
  Object crs = Create(context.Get(), "EPSG:32633");
  ASSERT_TRUE(crs);
  // PROJ ends the text of a coordinate system with +type=crs. ProjText leaves that out but keeps
  // +no_defs, so an exact comparison catches a change to either.
  const std::string expected = "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs";
  EXPECT_EQ(kartovex::coords::ProjText(context.Get(), crs.get()), expected);
  // A null context has to give the same text as a context handed in.
  EXPECT_EQ(kartovex::coords::ProjText(nullptr, crs.get()), expected);
  // ParameterText goes one step further than ProjText and drops +no_defs too, leaving just the
  // parameters.
  EXPECT_EQ(kartovex::coords::ParameterText(nullptr, crs.get()),
    "+proj=utm +zone=33 +datum=WGS84 +units=m");
  EXPECT_EQ(kartovex::coords::ProjText(nullptr, nullptr), "");
  // PROJ reads a bare +proj text as an operation, not as a coordinate system, unless +type=crs is
  // present. The trailing blank in the input must not lead to two blanks before the added part.
  EXPECT_EQ(kartovex::coords::CrsDefinition("+proj=longlat "), "+proj=longlat +type=crs");
  EXPECT_EQ(kartovex::coords::CrsDefinition("+proj=longlat"), "+proj=longlat +type=crs");
}

TEST(SystemIdentification, EsriNames)
{
  // The name is the quoted string right after the outer keyword's bracket, with blanks allowed
  // around it: the third row gives "spaced", not "inner". The rest of the text need not be
  // complete, as the second row shows with a datum that has no spheroid. A name without quotes or
  // without its closing quote counts as none.
  const struct
  {
    const char* Text;
    const char* Name;
  } cases[] = {
    { EsriConusAlbers, "USA_Contiguous_Albers_Equal_Area_Conic" },
    { R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984"]])", "GCS_WGS_1984" },
    { R"(  PROJCS [ "spaced" , GEOGCS["inner"]])", "spaced" },
    { R"(PROJCS[unquoted])", "" },
    { R"(PROJCS["unterminated)", "" },
    { "+proj=longlat", "" },
    { "", "" },
    { nullptr, "" },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(kartovex::coords::NameOfText(c.Text), c.Name) << (c.Text ? c.Text : "(null)");
  }
}

TEST(SystemIdentification, UserTextForms)
{
  using Kind = kartovex::coords::UserTextKind;
  // A code is digits alone or a known authority with digits, in either case of letters and with
  // blanks around it. "1234567890" is refused for its length, although it would fit a 32-bit int.
  // A WKT keyword counts only with its bracket, so a bare "PROJCS" is Other.
  const struct
  {
    const char* Text;
    Kind Expected;
    const char* Authority;
    int Code;
    // In these rows the flag follows the outer keyword, whatever its case: PROJCS and GEOGCS set
    // it, PROJCRS and COMPD_CS do not.
    bool Esri;
  } cases[] = {
    { "26915", Kind::Code, "", 26915, false },
    { " epsg:4326 ", Kind::Code, "EPSG", 4326, false },
    { "ESRI:102003", Kind::Code, "ESRI", 102003, false },
    { "EPSG:12a", Kind::Other, "", 0, false },
    { "1234567890", Kind::Other, "", 0, false },
    { "IGNF:LAMB93", Kind::Other, "", 0, false },
    { "  +proj=utm +zone=33 ", Kind::ProjString, "", 0, false },
    { "proj=longlat", Kind::ProjString, "", 0, false },
    { EsriConusAlbers, Kind::WellKnownText, "", 0, true },
    { "\n geogcs [\"x\"]", Kind::WellKnownText, "", 0, true },
    { "PROJCRS[\"x\"]", Kind::WellKnownText, "", 0, false },
    { "COMPD_CS[\"x\"]", Kind::WellKnownText, "", 0, false },
    { "PROJCS", Kind::Other, "", 0, false },
    { "{\"type\": \"GeographicCRS\"}", Kind::ProjJson, "", 0, false },
    { "", Kind::Empty, "", 0, false },
    { " \t\n", Kind::Empty, "", 0, false },
  };
  for (const auto& c : cases)
  {
    const kartovex::coords::UserSystemText read = kartovex::coords::ReadUserSystemText(c.Text);
    EXPECT_EQ(static_cast<int>(read.Kind), static_cast<int>(c.Expected)) << c.Text;
    EXPECT_EQ(read.Authority, c.Authority) << c.Text;
    EXPECT_EQ(read.Code, c.Code) << c.Text;
    EXPECT_EQ(read.Esri, c.Esri) << c.Text;
  }
}

// Each text is read twice, once into a PROJ object and once into a parameter text, and both
// readings must succeed or fail together for the failing rows.
TEST(SystemIdentification, SystemsFromUserText)
{
  kartovex::coords::ContextOrOwn context(nullptr);
  Object utm = Create(context.Get(), "EPSG:32633");
  // PROJ owns the returned characters and may reuse them on the next such call for the same
  // object, so they are copied into a string at once.
  const std::string wkt2 = proj_as_wkt(context.Get(), utm.get(), PJ_WKT2_2019, nullptr);
  const std::string json = proj_as_projjson(context.Get(), utm.get(), nullptr);
  const std::string utmParameters = "+proj=utm +zone=33 +datum=WGS84 +units=m";
  const std::string albersParameters =
    "+proj=aea +lat_0=37.5 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +datum=NAD83 +units=m";
  // The PROJ string comes back as written: no +units=m is added, unlike in the rows that start
  // from a code or WKT. It has no code because PROJ matches such a text only in part.
  const struct
  {
    const char* Label;
    std::string Text;
    const char* Code;       // the system's code, "" for none
    std::string Parameters; // UserTextParameters, "" for a failure
  } cases[] = {
    { "bare number is EPSG", "32633", "EPSG:32633", utmParameters },
    { "ESRI code", "esri:102003", "ESRI:102003", albersParameters },
    { "PROJ string", "+proj=utm +zone=33 +datum=WGS84", "", "+proj=utm +zone=33 +datum=WGS84" },
    { "ESRI WKT", EsriConusAlbers, "ESRI:102003", albersParameters },
    { "WKT 2", wkt2, "EPSG:32633", utmParameters },
    { "PROJJSON", json, "EPSG:32633", utmParameters },
    { "unknown code", "EPSG:999999", "", "" },
    { "no system", "garbage", "", "" },
    { "empty", "  ", "", "" },
  };
  for (const auto& c : cases)
  {
    std::string message;
    Object crs(kartovex::coords::CreateFromUserText(context.Get(), c.Text, &message), proj_destroy);
    std::string authority;
    // Without a system the authority stays empty, which is also what a system without a code
    // gives. The checks on the parameters below tell the two apart.
    if (crs)
    {
      kartovex::coords::IdentifiedCode(context.Get(), crs.get(), &authority);
    }
    EXPECT_EQ(authority, c.Code) << c.Label;
    std::string why;
    const std::string parameters = kartovex::coords::UserTextParameters(nullptr, c.Text, &why);
    EXPECT_EQ(parameters, c.Parameters) << c.Label;
    // Empty parameters mark a row that must fail: no object, and a reason from each of the two
    // functions.
    if (c.Parameters.empty())
    {
      EXPECT_FALSE(crs) << c.Label;
      EXPECT_FALSE(message.empty()) << c.Label;
      EXPECT_FALSE(why.empty()) << c.Label;
    }
    else if (c.Parameters[0] != '+' || *c.Code)
    {
      EXPECT_TRUE(crs) << c.Label << ": " << message;
    }
  }
  // A text PROJ reads as something other than a system is none.
  std::string message;
  const char* const ellipsoid = R"(ELLIPSOID["WGS 84",6378137,298.257223563])";
  // PROJ reads this text without complaint, as an ellipsoid. A non-null object is therefore not
  // enough, and CreateFromUserText has to refuse it by its type and say so in the message.
  EXPECT_FALSE(
    Object(kartovex::coords::CreateFromUserText(context.Get(), ellipsoid, &message), proj_destroy));
  EXPECT_NE(message.find("no coordinate system"), std::string::npos) << message;
}
