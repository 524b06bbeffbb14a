/*
 * Expands one class list into a table of names and creation functions, which the live-instance
 * count switches in and out of the class registry. Constructors register the rows when the count
 * leaves zero; the destructor withdraws them when it returns there. Lookups go straight to the
 * registry.
 */
#include "vtkKartovexInstantiator.h"

#include "vtkKartovexClassRegistry.h"
#include "KitClassList.h"

// Set before any constructor runs at load time, so the first static instance finds 0 here.
unsigned int vtkKartovexInstantiator::Count = 0;

namespace
{
template <class T>
vtkObject* CreateObject()
{
  return T::New();
}

struct KitClass
{
  const char* Name;
  vtkKartovexClassRegistry::CreateFunction Create;
};

#define VTKKARTOVEX_KIT_ENTRY(name) { #name, &CreateObject<name> },
const KitClass KitClasses[] = { VTKKARTOVEX_KIT_CLASSES(VTKKARTOVEX_KIT_ENTRY) };
#undef VTKKARTOVEX_KIT_ENTRY
}

vtkKartovexInstantiator::vtkKartovexInstantiator()
{
  if (Count++ == 0)
  {
    ClassInitialize();
  }
}

// Delegates so that a copy is counted too; otherwise its destructor would lower Count without a
// matching rise and unregister the classes early.
vtkKartovexInstantiator::vtkKartovexInstantiator(const vtkKartovexInstantiator&)
  : vtkKartovexInstantiator()
{
}

vtkKartovexInstantiator::~vtkKartovexInstantiator()
{
  if (Count-- == 1)
  {
    ClassFinalize();
  }
}

vtkKartovexInstantiator& vtkKartovexInstantiator::operator=(const vtkKartovexInstantiator&)
{
  return *this;
}

vtkObject* vtkKartovexInstantiator::CreateInstance(const char* className)
{
  return vtkKartovexClassRegistry::CreateInstance(className);
}

void vtkKartovexInstantiator::ClassInitialize()
{
  for (const KitClass& kit : KitClasses)
  {
    vtkKartovexClassRegistry::RegisterInstantiator(kit.Name, kit.Create);
  }
}

void vtkKartovexInstantiator::ClassFinalize()
{
  for (const KitClass& kit : KitClasses)
  {
    vtkKartovexClassRegistry::UnRegisterInstantiator(kit.Name, kit.Create);
  }
}

// The library's own instance: registers the classes at load time.
static vtkKartovexInstantiator vtkKartovexInstantiatorLibraryInstance;
