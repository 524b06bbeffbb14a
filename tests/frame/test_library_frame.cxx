// Version, error texts, the class registry and its reference-counted
// registration, and the revision lines.
#include "vtkDate.h"
#include "vtkErrorCode.h"
#include "vtkKartovexClassRegistry.h"
#include "vtkKartovexErrorCode.h"
#include "vtkKartovexInstantiator.h"
#include "vtkKartovexVersion.h"
#include "vtkNew.h"
#include "vtkObject.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Reads the names in file order and drops blank lines. A file that cannot be opened gives an empty
// list, not an error, so a caller that loops over the names must first check that there are some.
std::vector<std::string> KitClassesBuilt()
{
  std::vector<std::string> names;
  std::ifstream in(KARTOVEX_BINARY_DIR "/kartovex_kit_classes.txt");
  for (std::string line; std::getline(in, line);)
  {
    if (!line.empty())
    {
      names.push_back(line);
    }
  }
  return names;
}
}

TEST(LibraryVersion, IsZeroEightZero)
{
  vtkNew<vtkKartovexVersion> version;
  EXPECT_STREQ(version->GetVersion(), "0.8.0");
  EXPECT_EQ(version->GetMajorVersion(), 0);
  EXPECT_EQ(version->GetMinorVersion(), 8);
  EXPECT_EQ(version->GetBuildVersion(), 0);
}

TEST(LibraryErrorCode, OwnTextsThenVtks)
{
  const std::pair<unsigned long, const char*> own[] = {
    { 19781, "ShapefileMultipleCellTypesError" },
    { 19782, "ShapefileBadExtensionError" },
    { 19783, "EmptyInputDatasetError" },
    { 19784, "Array not found" },
    { 19785, "SDE Connection Failure" },
    { 19786, "SDE Invalid Table" },
    { 19788, "Postgresql Connection Failed" },
    { 19789, "PostGIS Invalid Table" },
    { 19790, "PostGIS Invalid Geometry Column" },
    { 19791, "PostGIS failure" },
  };
  for (const auto& entry : own)
  {
    EXPECT_STREQ(vtkKartovexErrorCode::GetStringFromErrorCode(entry.first), entry.second);
  }
  // 19787 is the gap in the run from 19781 to 19791 above. It and the other three codes must yield
  // VTK's own text unchanged.
  for (unsigned long code : { 0ul, 19787ul, 20002ul, 20005ul })
  {
    // Copy each text at once: for unknown codes VTK's text comes from strerror,
    // whose buffer the next call may free.
    const std::string ours = vtkKartovexErrorCode::GetStringFromErrorCode(code);
    const std::string vtks = vtkErrorCode::GetStringFromErrorCode(code);
    EXPECT_EQ(ours, vtks) << code;
  }
  EXPECT_EQ(vtkKartovexErrorCode::ArrayNotFoundError, 19784);
}

TEST(ClassRegistry, CreatesEveryBuiltClassByName)
{
  const std::vector<std::string> kit = KitClassesBuilt();
  ASSERT_FALSE(kit.empty());
  for (const std::string& name : kit)
  {
    // Take adopts the reference that CreateInstance hands over; a plain assignment would add a
    // second one and leak the object.
    vtkSmartPointer<vtkObject> object =
      vtkSmartPointer<vtkObject>::Take(vtkKartovexInstantiator::CreateInstance(name.c_str()));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_STREQ(object->GetClassName(), name.c_str());
  }
  EXPECT_EQ(vtkKartovexInstantiator::CreateInstance("vtkNoSuchClass"), nullptr);
  EXPECT_EQ(vtkKartovexInstantiator::CreateInstance(nullptr), nullptr);

  // Registered in the library's class order, each once.
  EXPECT_EQ(vtkKartovexClassRegistry::GetRegisteredClassNames(), kit);
}

TEST(ClassRegistry, RegistrationIsCountedAcrossInstantiators)
{
  // Counts are compared with this starting value, as instantiators outside the test are already
  // alive.
  const unsigned int base = vtkKartovexInstantiator::Count;
  ASSERT_GE(base, 1u) << "the library's own instantiator is alive";
  const size_t registered = vtkKartovexClassRegistry::GetRegisteredClassNames().size();
  {
    vtkKartovexInstantiator first;
    vtkKartovexInstantiator second;
    EXPECT_EQ(vtkKartovexInstantiator::Count, base + 2);
    EXPECT_EQ(vtkKartovexClassRegistry::GetRegisteredClassNames().size(), registered)
      << "further instantiators register nothing again";
    // Assignment makes no new object, so Count must stay put. If it changed, the two destructors
    // below would no longer bring Count back to base.
    second = first;
    EXPECT_EQ(vtkKartovexInstantiator::Count, base + 2);
  }
  EXPECT_EQ(vtkKartovexInstantiator::Count, base);
  EXPECT_EQ(vtkKartovexClassRegistry::GetRegisteredClassNames().size(), registered);
}

// Lets the registry run empty by taking the outside instantiators out of Count, then refills it.
// The order matters: the last block must restore both the classes and Count, because the other
// registry tests in this process rely on them.
TEST(ClassRegistry, LastInstantiatorToGoUnregisters)
{
  auto creates = [](const char* name) {
    vtkObject* object = vtkKartovexInstantiator::CreateInstance(name);
    if (object)
    {
      object->Delete();
    }
    return object != nullptr;
  };
  const unsigned int base = vtkKartovexInstantiator::Count;
  {
    vtkKartovexInstantiator mine;
    // With base 1, mine has raised Count to 2 and this leaves 1; other lifts it to 2 and drops it
    // to 1 again, and the end of mine makes it 0. Subtracting before mine exists would make mine
    // the first one.
    vtkKartovexInstantiator::Count -= base; // as if the library's own instance had gone
    {
      vtkKartovexInstantiator other;
      EXPECT_EQ(vtkKartovexInstantiator::Count, 2u);
    }
    EXPECT_TRUE(creates("vtkString")) << "one instantiator is still alive";
  }
  EXPECT_EQ(vtkKartovexInstantiator::Count, 0u);
  EXPECT_FALSE(creates("vtkString")) << "the last one to go unregisters";
  EXPECT_TRUE(vtkKartovexClassRegistry::GetRegisteredClassNames().empty());
  {
    vtkKartovexInstantiator again; // the first one again: registers everything
    EXPECT_TRUE(creates("vtkString"));
    // This must run while again is alive: its destructor then takes Count from base + 1 to base.
    // Without it Count would fall from 1 to 0 and the classes would be unregistered.
    vtkKartovexInstantiator::Count += base; // hand the registration back to the library's own
  }
  EXPECT_EQ(vtkKartovexInstantiator::Count, base);
  EXPECT_EQ(vtkKartovexClassRegistry::GetRegisteredClassNames(), KitClassesBuilt());
}

TEST(ClassRegistry, UnregistersOnlyTheGivenPair)
{
  // Kept in a variable because the final unregister call has to pass the very function that was
  // registered.
  auto make = []() -> vtkObject* { return vtkDate::New(); };
  vtkKartovexClassRegistry::RegisterInstantiator("vtkTestAlias", make);
  vtkObject* made = vtkKartovexClassRegistry::CreateInstance("vtkTestAlias");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetClassName(), "vtkDate");
  made->Delete();
  vtkKartovexClassRegistry::UnRegisterInstantiator("vtkTestAlias", []() -> vtkObject* { return nullptr; });
  made = vtkKartovexClassRegistry::CreateInstance("vtkTestAlias");
  // A non-fatal check, so that the alias is still unregistered below; left behind, it would upset
  // the tests that compare the registry with the class list.
  EXPECT_NE(made, nullptr) << "a different pair leaves this one registered";
  if (made)
  {
    made->Delete();
  }
  vtkKartovexClassRegistry::UnRegisterInstantiator("vtkTestAlias", make);
  EXPECT_EQ(vtkKartovexClassRegistry::CreateInstance("vtkTestAlias"), nullptr);
}

TEST(ClassRevisions, OneLinePerClass)
{
  vtkNew<vtkStrArray> strings;
  std::ostringstream out;
  strings->CollectRevisions(out);
  // The whole text is compared, so an extra line, such as one for a base class, would fail.
  EXPECT_EQ(out.str(), "vtkStrArray $Revision: 2325 $\n");
}
