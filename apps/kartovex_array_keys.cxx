/*
 * Moves the library's integer keys between the information objects of arrays and a string table of
 * five components. On the way out, WithoutLibraryKeys appends one tuple per key to a table from
 * NewArrayKeysTable and hands back an array free of those keys. On the way in,
 * RestoreArrayKeysFromTable parses the tuples, sets the keys on the arrays they name and drops the
 * table. Both directions pass keys through IsLibraryKey and handle the same two types, single
 * integer and integer vector.
 */
#include "kartovex_array_keys.h"

#include "vtkAbstractArray.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkInformationIntegerVectorKey.h"
#include "vtkInformationIterator.h"
#include "vtkInformationKeyLookup.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkStringArray.h"

#include <sstream>
#include <string>
#include <vector>

namespace kartovex::apps
{
namespace
{
// Keys of the library's classes; VTK's own keys stay where they are.
bool IsLibraryKey(vtkInformationKey* key)
{
  const std::string location = key->GetLocation() ? key->GetLocation() : "";
  return location == "vtkDBaseReader" || location == "vtkShapefileReader";
}

struct Entry
{
  vtkInformationKey* Key;
  std::string Values;
};

std::vector<Entry> LibraryKeysOf(vtkAbstractArray* array)
{
  std::vector<Entry> entries;
  // HasInformation is asked first because GetInformation creates an information object on an array
  // that has none.
  if (!array || !array->HasInformation())
  {
    return entries;
  }
  vtkInformation* info = array->GetInformation();
  vtkNew<vtkInformationIterator> it;
  it->SetInformationWeak(info);
  for (it->InitTraversal(); !it->IsDoneWithTraversal(); it->GoToNextItem())
  {
    vtkInformationKey* key = it->GetCurrentKey();
    if (!IsLibraryKey(key))
    {
      continue;
    }
    std::ostringstream values;
    if (auto* integer = vtkInformationIntegerKey::SafeDownCast(key))
    {
      values << info->Get(integer);
    }
    else if (auto* vector = vtkInformationIntegerVectorKey::SafeDownCast(key))
    {
      const int* v = info->Get(vector);
      for (int i = 0; i < info->Length(vector); ++i)
      {
        values << (i ? " " : "") << v[i];
      }
    }
    else
    {
      // Keys of other types have no text form here, so they stay out of the table and
      // WithoutLibraryKeys leaves them on the array.
      continue;
    }
    entries.push_back({ key, values.str() });
  }
  return entries;
}
}

vtkSmartPointer<vtkStringArray> NewArrayKeysTable()
{
  auto table = vtkSmartPointer<vtkStringArray>::New();
  table->SetName(ArrayKeysTable);
  table->SetNumberOfComponents(5);
  const char* components[5] = { "Attribute", "Array", "Location", "Key", "Values" };
  for (int c = 0; c < 5; ++c)
  {
    table->SetComponentName(c, components[c]);
  }
  return table;
}

vtkSmartPointer<vtkAbstractArray> WithoutLibraryKeys(
  vtkAbstractArray* keysFrom, vtkAbstractArray* array, const char* association, vtkStringArray* table)
{
  const char* name = array->GetName() ? array->GetName() : "";
  // Five inserts complete one tuple, in the order of the component names; the restore reads them
  // back by that position.
  for (const Entry& entry : LibraryKeysOf(keysFrom))
  {
    table->InsertNextValue(association);
    table->InsertNextValue(name);
    table->InsertNextValue(entry.Key->GetLocation());
    table->InsertNextValue(entry.Key->GetName());
    table->InsertNextValue(entry.Values);
  }
  // The keys recorded come from keysFrom, but those to strip are array's own, and the two may
  // differ.
  const std::vector<Entry> own = LibraryKeysOf(array);
  if (own.empty())
  {
    return array;
  }
  vtkSmartPointer<vtkAbstractArray> copy = vtk::TakeSmartPointer(array->NewInstance());
  auto* data = vtkDataArray::SafeDownCast(array);
  if (data)
  {
    vtkDataArray::SafeDownCast(copy)->ShallowCopy(data);
  }
  else
  {
    copy->DeepCopy(array);
  }
  copy->SetName(array->GetName());
  for (const Entry& entry : own)
  {
    copy->GetInformation()->Remove(entry.Key);
  }
  return copy;
}

void RestoreArrayKeysFromTable(vtkPolyData* data)
{
  auto* table = vtkStringArray::SafeDownCast(data->GetFieldData()->GetAbstractArray(ArrayKeysTable));
  if (!table)
  {
    return;
  }
  if (table->GetNumberOfComponents() == 5)
  {
    for (vtkIdType t = 0; t < table->GetNumberOfTuples(); ++t)
    {
      // Values lie flat, five per tuple: for t = 2 the association is value 10 and the key's
      // numbers are value 14.
      const std::string association = table->GetValue(5 * t);
      vtkFieldData* arrays = association == "CellData" ? static_cast<vtkFieldData*>(data->GetCellData())
        : association == "PointData"                   ? data->GetPointData()
        : association == "FieldData"                   ? data->GetFieldData()
                                                       : nullptr;
      vtkAbstractArray* array =
        arrays ? arrays->GetAbstractArray(table->GetValue(5 * t + 1).c_str()) : nullptr;
      vtkInformationKey* key = vtkInformationKeyLookup::Find(
        table->GetValue(5 * t + 3), table->GetValue(5 * t + 2));
      // An unknown association, a missing array or an unregistered key skips this tuple alone.
      if (!array || !key || !IsLibraryKey(key))
      {
        continue;
      }
      std::istringstream values(table->GetValue(5 * t + 4));
      std::vector<int> numbers;
      // Parsing stops at the first text that is no integer; "16 4" gives 16 and 4.
      for (int v; values >> v;)
      {
        numbers.push_back(v);
      }
      if (auto* integer = vtkInformationIntegerKey::SafeDownCast(key))
      {
        // A single-integer key needs exactly one number; with none or several the array is left
        // unchanged.
        if (numbers.size() == 1)
        {
          array->GetInformation()->Set(integer, numbers[0]);
        }
      }
      else if (auto* vector = vtkInformationIntegerVectorKey::SafeDownCast(key))
      {
        array->GetInformation()->Set(vector, numbers.data(), static_cast<int>(numbers.size()));
      }
    }
  }
  // Removal comes last, since the field data may hold the only reference to table; a table without
  // five components is removed unread.
  data->GetFieldData()->RemoveArray(ArrayKeysTable);
}
}
