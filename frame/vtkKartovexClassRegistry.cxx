/*
 * Holds one process-wide list of name and function pairs in registration order. Creation searches
 * it from the front and removal from the back, so among duplicates the earliest entry answers and
 * the latest matching one is removed first.
 */
#include "vtkKartovexClassRegistry.h"

#include <cstring>
#include <utility>

namespace
{
using Entry = std::pair<std::string, vtkKartovexClassRegistry::CreateFunction>;

// Built on first use, so registration works from any static initialiser.
std::vector<Entry>& Entries()
{
  static std::vector<Entry> entries;
  return entries;
}
}

void vtkKartovexClassRegistry::RegisterInstantiator(
  const char* className, CreateFunction createFunction)
{
  if (!className || !createFunction)
  {
    return;
  }
  Entries().emplace_back(className, createFunction);
}

void vtkKartovexClassRegistry::UnRegisterInstantiator(
  const char* className, CreateFunction createFunction)
{
  if (!className)
  {
    return;
  }
  auto& entries = Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
  {
    if (it->second == createFunction && it->first == className)
    {
      // The base() of a reverse iterator lies one element after the one it refers to, so it is
      // advanced first to make base() hit the match. The loop must end here, because erase
      // invalidates its iterators.
      entries.erase(std::next(it).base());
      return;
    }
  }
}

vtkObject* vtkKartovexClassRegistry::CreateInstance(const char* className)
{
  if (!className)
  {
    return nullptr;
  }
  for (const auto& entry : Entries())
  {
    if (entry.first == className)
    {
      return entry.second();
    }
  }
  return nullptr;
}

std::vector<std::string> vtkKartovexClassRegistry::GetRegisteredClassNames()
{
  std::vector<std::string> names;
  for (const auto& entry : Entries())
  {
    names.push_back(entry.first);
  }
  return names;
}
