// The coordinate system base: property parsing and storage, the PROJ text it
// composes, Build()'s outcome and error texts, Id, printing, and builds of
// different objects on different threads.
#include <gtest/gtest.h>

#include "vtkCoordinateSystem.h"
#include "CoordinateSystemInternals.h"
#include "vtkUTMCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Exposes the protected property-set operations that subclasses use.
class ClearableSystem : public vtkCoordinateSystem
{
public:
  // vtkNew creates its object through the class's own New(), so this declaration and the factory
  // macro below the class are both needed before a test can hold a ClearableSystem.
  static ClearableSystem* New();
  vtkTypeMacro(ClearableSystem, vtkCoordinateSystem);
  using vtkCoordinateSystem::ClearProperties;
  using vtkCoordinateSystem::RemoveProperty;
};
vtkStandardNewMacro(ClearableSystem);

// Reads the protected internals of any system through a member pointer.
class TextReader : public vtkCoordinateSystem
{
public:
  // Internals is protected, so naming it on a plain vtkCoordinateSystem pointer would not compile
  // here. A member pointer formed through TextReader passes the access check, and because the
  // member is declared in the base its type fits any system. No TextReader object is created.
  static std::string Of(vtkCoordinateSystem* cs)
  {
    vtkCoordinateSystemInternals* vtkCoordinateSystem::*internals = &TextReader::Internals;
    return (cs->*internals)->BuiltText;
  }
};

// The PROJ parameter text of the current projection (empty when none),
// without the database source it was built from.
std::string ComposedText(vtkCoordinateSystem* cs)
{
  // GetInternalCS() has to run first, because it brings the projection up to date and BuiltText is
  // read only afterwards; callers therefore need no Build() of their own. The text ends at the
  // first newline, and without a newline find() gives npos and substr() keeps all of it.
  return cs->GetInternalCS() ? TextReader::Of(cs).substr(0, TextReader::Of(cs).find('\n'))
                             : std::string();
}

// The database source the current projection was built from, if any.
std::string SourceOf(vtkCoordinateSystem* cs)
{
  // A system without a projection gives an empty text here, which holds no newline and so ends in
  // the same empty result as a projection built without a source.
  const std::string text = cs->GetInternalCS() ? TextReader::Of(cs) : std::string();
  const std::string::size_type at = text.find('\n');
  return at == std::string::npos ? std::string() : text.substr(at + 1);
}

// The "Property: name = value" lines of the printout, in order.
std::vector<std::string> PrintedProperties(vtkCoordinateSystem* cs)
{
  std::ostringstream os;
  cs->Print(os);
  std::vector<std::string> lines;
  std::istringstream in(os.str());
  std::string line;
  while (std::getline(in, line))
  {
    const auto at = line.find("Property: ");
    if (at != std::string::npos)
    {
      // The 10 is the length of "Property: ", so "    Property: +zone = 17" is stored as "+zone =
      // 17" whatever its indent. A property without a value keeps the blank after its equal sign,
      // as in "+south = ".
      lines.push_back(line.substr(at + 10));
    }
  }
  return lines;
}
}

TEST(CoordinateSystemBase, NewSystemFailsWithNoArguments)
{
  vtkNew<vtkCoordinateSystem> cs;
  // These reads come before Build() to pin the starting state; the same getters change once the
  // build has failed.
  EXPECT_EQ(cs->GetErrorCode(), 0);
  EXPECT_STREQ(cs->GetErrorStatus(), "No Error");
  EXPECT_STREQ(cs->GetESRIString(), "");
  EXPECT_EQ(cs->Build(), 0);
  EXPECT_EQ(cs->GetErrorCode(), -1);
  EXPECT_STREQ(cs->GetErrorStatus(), "no arguments in initialization list");
  EXPECT_EQ(cs->GetInternalCS(), nullptr);
  EXPECT_EQ(cs->GetId(), -1);
}

TEST(CoordinateSystemBase, ParsesAndBuildsAGeographicSystem)
{
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetPropertyString("+proj=latlong +datum=WGS84");
  EXPECT_EQ(cs->Build(), 1);
  EXPECT_EQ(cs->GetErrorCode(), 0);
  EXPECT_STREQ(cs->GetProperty("+proj"), "latlong");
  // Lookup takes the name exactly as it was stored, plus sign included.
  EXPECT_EQ(cs->GetProperty("proj"), nullptr);
  EXPECT_NE(cs->GetInternalCS(), nullptr);
}

TEST(CoordinateSystemBase, TokensSplitAtTheirFirstEqualSign)
{
  vtkNew<vtkCoordinateSystem> cs;
  // Blanks, tabs and newlines all separate tokens. "a=b=c" becomes name "a" with value "b=c",
  // while "+over" and "k=" both end up with an empty value, which gives four properties.
  cs->SetPropertyString("  +towgs84=1,2,3\ta=b=c\n+over  k=  ");
  EXPECT_STREQ(cs->GetProperty("+towgs84"), "1,2,3");
  EXPECT_STREQ(cs->GetProperty("a"), "b=c");
  EXPECT_STREQ(cs->GetProperty("+over"), "");
  EXPECT_STREQ(cs->GetProperty("k"), "");
  EXPECT_EQ(PrintedProperties(cs).size(), 4u);

  // Empty, blank and null strings are accepted and add no property.
  vtkNew<vtkCoordinateSystem> empty;
  empty->SetPropertyString("");
  empty->SetPropertyString("   ");
  empty->SetPropertyString(nullptr);
  EXPECT_TRUE(PrintedProperties(empty).empty());
}

TEST(CoordinateSystemBase, NoDefsIsDroppedAndPropertiesPrintInByteOrder)
{
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetPropertyString("+proj=utm +zone=17 +south +no_defs ");
  EXPECT_EQ(PrintedProperties(cs),
    (std::vector<std::string>{ "+proj = utm", "+south = ", "+zone = 17" }));

  // The name is dropped when set singly too, not just while a string is parsed, so the three
  // earlier properties are all that remain.
  cs->SetProperty("+no_defs", "anything");
  EXPECT_EQ(cs->GetProperty("+no_defs"), nullptr);
  EXPECT_EQ(PrintedProperties(cs).size(), 3u);

  // The flag reaches PROJ on its own: written as "+south=" it would swallow
  // the following "+zone=17" and the build would fail.
  EXPECT_EQ(cs->Build(), 1) << cs->GetErrorStatus();
}

TEST(CoordinateSystemBase, ComposedTextIsWhatProjReceives)
{
  struct Case
  {
    const char* properties;
    const char* text;
  };
  // Each text lists the properties sorted by name, with a blank after each one and a plus added
  // where the name lacked it. In the fifth row "++no_defs=1" and "x+init=y" are left out although
  // their names are not exactly "+no_defs" or "+init".
  const Case cases[] = {
    { "+proj=latlong +datum=NAD83", "+datum=NAD83 +proj=latlong " },
    { "+init=esri:4326 +proj=longlat", "+proj=longlat " },
    { "proj=latlong datum=NAD83", "+datum=NAD83 +proj=latlong " },
    { "+proj=utm +zone=17 +south +no_defs ", "+proj=utm +south +zone=17 " },
    { "+proj=longlat +ellps=GRS80 ++no_defs=1 x+init=y", "+ellps=GRS80 +proj=longlat " },
    { "+proj=longlat +datum=WGS84 +towgs84=1,2,3", "+datum=WGS84 +proj=longlat +towgs84=1,2,3 " },
  };
  for (const Case& c : cases)
  {
    vtkNew<vtkCoordinateSystem> cs;
    cs->SetPropertyString(c.properties);
    EXPECT_EQ(ComposedText(cs), c.text) << c.properties << ": " << cs->GetErrorStatus();
  }
  vtkNew<vtkUTMCoordinateSystem> utm;
  EXPECT_EQ(ComposedText(utm), "+datum=NAD83 +north=1 +proj=utm +zone=15 ");
  EXPECT_EQ(SourceOf(utm), "EPSG:26915");
  // Turning north off changes "+north=1" to "+north=0" and also adds the bare "+south" flag.
  utm->NorthOff();
  EXPECT_EQ(ComposedText(utm), "+datum=NAD83 +north=0 +proj=utm +south +zone=15 ");
  EXPECT_EQ(SourceOf(utm), ""); // EPSG has no southern NAD 1983 zones

  // Only the id changes with the +init value; the projection is kept.
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetPropertyString("+init=esri:4269 +proj=longlat +datum=NAD83");
  // The address is kept so that the later comparison shows the very same projection object, not an
  // equal one built anew.
  void* first = cs->GetInternalCS();
  EXPECT_EQ(cs->GetId(), 4269);
  cs->SetProperty("+init", "esri:4326");
  EXPECT_EQ(cs->GetInternalCS(), first);
  EXPECT_EQ(cs->GetId(), 4326);
  EXPECT_EQ(cs->Build(), 1);
  EXPECT_EQ(cs->GetId(), 4326);
}

TEST(CoordinateSystemBase, RepeatedNameKeepsTheLastValue)
{
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetProperty("+zone", "15");
  cs->SetProperty("+zone", "16");
  // Duplicates inside one string follow the same rule as repeated SetProperty() calls, so the two
  // names set here leave two properties.
  cs->SetPropertyString("+datum=NAD27 +datum=NAD83");
  EXPECT_STREQ(cs->GetProperty("+zone"), "16");
  EXPECT_STREQ(cs->GetProperty("+datum"), "NAD83");
  EXPECT_EQ(PrintedProperties(cs).size(), 2u);
}

TEST(CoordinateSystemBase, NameWithoutPlusReachesProj)
{
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetProperty("proj", "latlong");
  cs->SetProperty("datum", "NAD83");
  EXPECT_EQ(cs->Build(), 1) << cs->GetErrorStatus();
  // The missing plus is added only to the text handed to PROJ; the stored name stays "proj", so
  // looking up "+proj" finds nothing even after a successful build.
  EXPECT_EQ(cs->GetProperty("+proj"), nullptr);
}

TEST(CoordinateSystemBase, InitPropertyGivesTheIdAndNeverReachesProj)
{
  struct Case
  {
    const char* text;
    int id;
  };
  const Case cases[] = {
    { "+init=esri:4326 +proj=longlat", 4326 },
    { "+init=ESRI:esri:102003 +proj=longlat", 102003 },
    { "+init=epsg:4326 +proj=longlat", -1 }, // only the ESRI catalogue names an id
    { "+init=ab +proj=longlat", -1 },        // short value, nothing after "esri:"
    { "+proj=longlat", -1 },
  };
  for (const Case& c : cases)
  {
    vtkNew<vtkCoordinateSystem> cs;
    cs->SetPropertyString(c.text);
    // PROJ would fail on a missing init file; the build succeeds because the
    // property is left out of the text.
    EXPECT_EQ(cs->Build(), 1) << c.text << ": " << cs->GetErrorStatus();
    EXPECT_EQ(cs->GetId(), c.id) << c.text;
  }

  // The id is that of the last build.
  vtkNew<vtkCoordinateSystem> cs;
  // The id is taken from "+init" even when the build fails: no projection is named here, giving
  // -4, yet the id is 4326.
  cs->SetPropertyString("+init=esri:4326");
  EXPECT_EQ(cs->Build(), 0);
  EXPECT_EQ(cs->GetErrorCode(), -4);
  EXPECT_EQ(cs->GetId(), 4326);
  vtkNew<vtkCoordinateSystem> none;
  EXPECT_EQ(none->Build(), 0);
  EXPECT_EQ(none->GetId(), -1);
}

TEST(CoordinateSystemBase, ErrorNumbersAndTexts)
{
  struct Case
  {
    const char* text;
    int code;
    const char* status;
  };
  // The negative codes are the class's own. In the fourth row the second "+proj" replaces the
  // first, so "bogus" is what gets judged and the result is -5.
  const Case cases[] = {
    { "+datum=NAD83 +zone=15", -4, "projection not named" },
    { "+proj=nosuchprojection +datum=NAD83", -5, "unknown projection id" },
    { "proj=nosuchprojection", -5, "unknown projection id" },
    { "+proj=geocent +proj=bogus", -5, "unknown projection id" },
    // Failures PROJ reports itself keep PROJ's number and text.
    { "+proj=utm +zone=100 +datum=NAD83", 1027, "Invalid value for an argument" },
    { "+proj=utm +zone=15 +datum=NOSUCHDATUM", 1027, "Invalid value for an argument" },
  };
  for (const Case& c : cases)
  {
    // A fresh object per row keeps an earlier row's status text from lingering, since a later
    // success does not reset it.
    vtkNew<vtkCoordinateSystem> cs;
    cs->SetPropertyString(c.text);
    EXPECT_EQ(cs->Build(), 0) << c.text;
    EXPECT_EQ(cs->GetErrorCode(), c.code) << c.text;
    EXPECT_STREQ(cs->GetErrorStatus(), c.status) << c.text;
    EXPECT_EQ(cs->GetInternalCS(), nullptr) << c.text;
  }
}

TEST(CoordinateSystemBase, SuccessAfterFailureKeepsTheFailureText)
{
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetPropertyString("+proj=utm +zone=100 +datum=NAD83");
  EXPECT_EQ(cs->Build(), 0);
  EXPECT_EQ(cs->GetInternalCS(), nullptr);
  cs->SetProperty("+zone", "15");
  EXPECT_EQ(cs->Build(), 1);
  EXPECT_EQ(cs->GetErrorCode(), 0);
  // The status text is meaningful only while the error code is nonzero; callers have to test the
  // code, not the text.
  EXPECT_STREQ(cs->GetErrorStatus(), "Invalid value for an argument");
  EXPECT_NE(cs->GetInternalCS(), nullptr);

  // A failing rebuild does not leave the earlier projection in place.
  cs->SetProperty("+zone", "0");
  // GetInternalCS() rebuilds after the property change, so it must precede the error code check,
  // which reads that rebuild's outcome.
  EXPECT_EQ(cs->GetInternalCS(), nullptr);
  EXPECT_EQ(cs->GetErrorCode(), 1027);
}

TEST(CoordinateSystemBase, SubclassesCanReplaceTheWholePropertySet)
{
  vtkNew<ClearableSystem> cs;
  cs->SetPropertyString("+proj=tmerc +k=0.9996 +lon_0=-93 +datum=NAD83");
  ASSERT_EQ(cs->Build(), 1);
  cs->RemoveProperty("+k");
  // Removing a name that is not present is harmless: four properties less "+k" leave three.
  cs->RemoveProperty("+missing");
  EXPECT_EQ(cs->GetProperty("+k"), nullptr);
  EXPECT_EQ(PrintedProperties(cs).size(), 3u);

  cs->ClearProperties();
  EXPECT_TRUE(PrintedProperties(cs).empty());
  // With the set emptied the object fails like a new one, with -1, and the projection from the
  // earlier build is gone. It can still be filled and built again.
  EXPECT_EQ(cs->Build(), 0);
  EXPECT_EQ(cs->GetErrorCode(), -1);
  EXPECT_EQ(cs->GetInternalCS(), nullptr);

  cs->SetPropertyString("+proj=longlat +datum=NAD27");
  EXPECT_EQ(cs->Build(), 1);
}

TEST(CoordinateSystemBase, DatumSettersOnlySetTheProperty)
{
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetDatumToNAD27();
  EXPECT_STREQ(cs->GetProperty("+datum"), "NAD27");
  cs->SetDatumToNAD83();
  EXPECT_STREQ(cs->GetProperty("+datum"), "NAD83");
  // The code is read before GetInternalCS() because that call attempts a build, and a datum alone
  // names no projection, so the attempt would leave an error behind.
  EXPECT_EQ(cs->GetErrorCode(), 0);
  EXPECT_EQ(cs->GetInternalCS(), nullptr);
}

TEST(CoordinateSystemBase, PrintsPropertiesAndErrorAndRevision)
{
  vtkNew<vtkCoordinateSystem> cs;
  cs->SetPropertyString("+proj=latlong +datum=NAD83");
  cs->Build();
  std::ostringstream os;
  // Properties are indented one step deeper than their heading, hence two blanks before "PROJ.4
  // Properties" and four before each "Property".
  cs->PrintSelf(os, vtkIndent(2));
  const std::string text = os.str();
  EXPECT_NE(text.find("  PROJ.4 Properties:\n    Property: +datum = NAD83\n"
                      "    Property: +proj = latlong\n  Error Code: 0\n"
                      "  Error Status: No Error\n"),
    std::string::npos)
    << text;

  std::ostringstream rev;
  cs->CollectRevisions(rev);
  EXPECT_EQ(rev.str(), "vtkCoordinateSystem $Revision: 2332 $\n");
}

TEST(CoordinateSystemBase, DifferentObjectsBuildOnTwoThreadsAtOnce)
{
  // One thread keeps failing with PROJ's own error while the other keeps
  // succeeding: each object must see only its own outcome.
  std::atomic<int> wrong{ 0 };
  auto failing = [&wrong] {
    vtkNew<vtkCoordinateSystem> cs;
    for (int i = 0; i < 200; ++i)
    {
      cs->SetProperty("+proj", "utm");
      // Switching between two invalid zones changes the parameters on each pass, so an outcome
      // kept from the previous pass cannot stand in for a new failure.
      cs->SetProperty("+zone", (i % 2) ? "100" : "101");
      if (cs->Build() != 0 || cs->GetErrorCode() != 1027)
      {
        ++wrong;
      }
    }
  };
  auto succeeding = [&wrong] {
    vtkNew<vtkCoordinateSystem> cs;
    cs->SetProperty("+proj", "utm");
    cs->SetProperty("+datum", "NAD83");
    for (int i = 0; i < 200; ++i)
    {
      // The zone runs through 1 to 60, the valid UTM range: i = 59 gives 60 and i = 60 starts
      // again at 1.
      cs->SetProperty("+zone", std::to_string(1 + i % 60).c_str());
      if (cs->Build() != 1 || cs->GetErrorCode() != 0 || !cs->GetInternalCS())
      {
        ++wrong;
      }
    }
  };
  std::thread a(failing);
  std::thread b(succeeding);
  // Both threads must finish before the count is read and before it goes out of scope, since the
  // lambdas hold it by reference.
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}
