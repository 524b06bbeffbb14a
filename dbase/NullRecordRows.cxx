/*
 * Moves attribute rows between field data, where each array goes under a prefixed name, and plain
 * tables whose arrays are named like the cell-data columns. FindNullRecords builds such a table,
 * SelectRows and AppendRows derive new ones from it, and SetNullRecords puts one back under the
 * prefix. Two pairings must survive every step: tuple r of a values array belongs to entry r of
 * the record numbers, and entry k of the places belongs to array k of the table. Nothing is kept
 * between calls, but numeric tables can share their values with the arrays they came from.
 */
#include "NullRecordRows.h"

#include "vtkAbstractArray.h"
#include "vtkDataArray.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkInformation.h"
#include "vtkStrArray.h"
#include "vtkVariant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kartovex::dbase
{
namespace
{
bool IsNullRecordArray(const char* name)
{
  // Both tests are needed: the numbers array has no colon after "vtkNullRecord", so the prefix
  // does not cover it.
  return name &&
    (std::strcmp(name, NullRecordNumberName) == 0 ||
      std::strncmp(name, NullRecordPrefix, std::strlen(NullRecordPrefix)) == 0);
}

// An empty array like column: class, components, name and definition.
vtkSmartPointer<vtkAbstractArray> EmptyLike(vtkAbstractArray* column, vtkIdType tuples)
{
  auto array = vtkSmartPointer<vtkAbstractArray>::Take(column->NewInstance());
  array->SetName(column->GetName());
  array->SetNumberOfComponents(column->GetNumberOfComponents());
  if (column->HasInformation())
  {
    array->CopyInformation(column->GetInformation(), 1);
  }
  // Allocate counts values, not tuples, and only reserves room; the array still holds no tuples.
  array->Allocate(tuples * column->GetNumberOfComponents());
  return array;
}

// An array of its own named name, sharing the values of array (text arrays
// other than data arrays are copied).
vtkSmartPointer<vtkAbstractArray> SharedUnder(vtkAbstractArray* array, const char* name)
{
  vtkSmartPointer<vtkAbstractArray> shared = EmptyLike(array, 0);
  if (auto* data = vtkDataArray::SafeDownCast(shared))
  {
    data->ShallowCopy(vtkDataArray::SafeDownCast(array));
  }
  else
  {
    shared->DeepCopy(array);
  }
  if (array->HasInformation())
  {
    shared->CopyInformation(array->GetInformation(), 1);
  }
  // EmptyLike gave the result the name of array, so the new name has to come after it; the source
  // array keeps its own.
  shared->SetName(name);
  return shared;
}
}

// The index matters only for a column without a name: "AREA" at place 3 gives
// "vtkNullRecord:AREA", an unnamed one there "vtkNullRecord:vtkfield3". Writing and finding must
// therefore use the same place.
std::string NullRecordColumnName(vtkAbstractArray* column, int index)
{
  const char* name = column ? column->GetName() : nullptr;
  return std::string(NullRecordPrefix) +
    (name && *name ? std::string(name) : "vtkfield" + std::to_string(index));
}

vtkIdType NullRecords::Count() const
{
  return this->Numbers ? this->Numbers->GetNumberOfTuples() : 0;
}

// A place that is not listed, such as the -1 of a failed lookup, gives null. With no places the
// loop does not run, so a null Rows is not touched.
vtkAbstractArray* NullRecords::ValuesOf(int place) const
{
  for (std::size_t k = 0; k < this->Places.size(); ++k)
  {
    if (this->Places[k] == place)
    {
      return this->Rows->GetAbstractArray(static_cast<int>(k));
    }
  }
  return nullptr;
}

// The result follows the order of `to`. With columns A, B, C in `from`, Places {0, 2} and `to`
// holding C, A, it holds the values of C and then A, with places {0, 1}.
vtkSmartPointer<vtkFieldData> NullRecords::ValuesFor(
  vtkFieldData* from, vtkFieldData* to, std::vector<int>& places) const
{
  auto values = vtkSmartPointer<vtkFieldData>::New();
  places.clear();
  for (int a = 0; to && a < to->GetNumberOfArrays(); ++a)
  {
    const char* name = to->GetArrayName(a);
    int place = -1;
    if (name && from)
    {
      from->GetAbstractArray(name, place);
    }
    if (vtkAbstractArray* found = this->ValuesOf(place))
    {
      values->AddArray(found);
      places.push_back(a);
    }
  }
  return values;
}

NullRecords FindNullRecords(vtkFieldData* fieldData, vtkFieldData* cellData)
{
  NullRecords found;
  vtkDataArray* numbers = fieldData ? fieldData->GetArray(NullRecordNumberName) : nullptr;
  if (!numbers || numbers->GetNumberOfComponents() != 1 || numbers->GetNumberOfTuples() == 0)
  {
    return found;
  }
  found.Numbers = numbers;
  found.Rows = vtkSmartPointer<vtkFieldData>::New();
  const vtkIdType count = numbers->GetNumberOfTuples();
  for (int i = 0; cellData && i < cellData->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* column = cellData->GetAbstractArray(i);
    vtkAbstractArray* values =
      column ? fieldData->GetAbstractArray(NullRecordColumnName(column, i).c_str()) : nullptr;
    // An array of another length cannot be matched to the record numbers tuple by tuple, so its
    // column is left without values.
    if (values && values->GetNumberOfTuples() == count)
    {
      found.Rows->AddArray(SharedUnder(values, column->GetName()));
      found.Places.push_back(i);
    }
  }
  return found;
}

void RemoveNullRecords(vtkFieldData* fieldData)
{
  if (!fieldData)
  {
    return;
  }
  // Goes from the end because removing an array moves the later ones down; going forward would
  // skip the one after it.
  for (int i = fieldData->GetNumberOfArrays() - 1; i >= 0; --i)
  {
    if (IsNullRecordArray(fieldData->GetArrayName(i)))
    {
      fieldData->RemoveArray(i);
    }
  }
}

void SetNullRecords(vtkFieldData* fieldData, vtkDataArray* numbers, vtkFieldData* rows,
  const std::vector<int>& places)
{
  // Comes before the checks so that null or empty numbers still clear the old rows. The caller
  // must hold its own references to numbers and rows, as NullRecords does, since this may drop
  // those of fieldData.
  RemoveNullRecords(fieldData);
  if (!fieldData || !numbers || numbers->GetNumberOfTuples() == 0)
  {
    return;
  }
  auto named = vtkSmartPointer<vtkDataArray>::Take(numbers->NewInstance());
  named->ShallowCopy(numbers);
  named->SetName(NullRecordNumberName);
  fieldData->AddArray(named);
  // An array without a place, or a place without an array, is ignored.
  const int n = rows ? std::min(rows->GetNumberOfArrays(), static_cast<int>(places.size())) : 0;
  for (int i = 0; i < n; ++i)
  {
    vtkAbstractArray* column = rows->GetAbstractArray(i);
    fieldData->AddArray(SharedUnder(column,
      NullRecordColumnName(column, places[static_cast<std::size_t>(i)]).c_str()));
  }
}

vtkSmartPointer<vtkFieldData> SelectRows(vtkFieldData* rows, vtkIdList* ids)
{
  auto selected = vtkSmartPointer<vtkFieldData>::New();
  for (int i = 0; rows && i < rows->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* column = rows->GetAbstractArray(i);
    vtkSmartPointer<vtkAbstractArray> kept = EmptyLike(column, ids->GetNumberOfIds());
    // GetTuples fills tuples that must already exist. They follow the order of ids: ids {2, 0} of
    // the values 5, 6, 7 give 7, 5.
    kept->SetNumberOfTuples(ids->GetNumberOfIds());
    column->GetTuples(ids, kept);
    selected->AddArray(kept);
  }
  return selected;
}

// Builds new arrays throughout, so a null result leaves table and rows as they were.
vtkSmartPointer<vtkFieldData> AppendRows(vtkFieldData* table, vtkIdType tuples, vtkFieldData* rows)
{
  if (!table || !rows || rows->GetNumberOfArrays() != table->GetNumberOfArrays())
  {
    return nullptr;
  }
  auto all = vtkSmartPointer<vtkFieldData>::New();
  for (int i = 0; i < table->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* column = table->GetAbstractArray(i);
    vtkAbstractArray* extra = rows->GetAbstractArray(i);
    const vtkIdType added = extra->GetNumberOfTuples();
    if (column->GetNumberOfTuples() < tuples)
    {
      return nullptr;
    }
    vtkSmartPointer<vtkAbstractArray> joined = EmptyLike(column, tuples + added);
    joined->InsertTuples(0, tuples, 0, column);
    auto* text = vtkStrArray::SafeDownCast(joined);
    auto* extraText = vtkStrArray::SafeDownCast(extra);
    if (std::strcmp(column->GetClassName(), extra->GetClassName()) == 0 &&
      column->GetNumberOfComponents() == extra->GetNumberOfComponents())
    {
      joined->InsertTuples(tuples, added, 0, extra);
    }
    else if (text && extraText)
    {
      // Texts of another width: value by value.
      for (vtkIdType k = 0; k < added; ++k)
      {
        // Appending lands in the right place because joined holds exactly the first `tuples`
        // tuples at this point.
        text->InsertNextStringValue(extraText->GetString(k));
      }
    }
    else if (vtkDataArray::SafeDownCast(joined) && vtkDataArray::SafeDownCast(extra) &&
      column->GetNumberOfComponents() == extra->GetNumberOfComponents())
    {
      // Numbers of another type, converted value by value (InsertTuple from
      // another array needs the same type; a variant keeps 64-bit integers
      // exact).
      const vtkIdType values = added * extra->GetNumberOfComponents();
      // Variants are addressed by value, not by tuple: after 10 tuples of 2 components the first
      // new value goes to index 20.
      const vtkIdType first = tuples * joined->GetNumberOfComponents();
      auto real = [](vtkAbstractArray* a) {
        return a->GetDataType() == VTK_FLOAT || a->GetDataType() == VTK_DOUBLE;
      };
      const bool realsToIntegers = real(extra) && !real(joined);
      for (vtkIdType k = 0; k < values; ++k)
      {
        vtkVariant value = extra->GetVariantValue(k);
        // A real among integers (NaN, a fraction, beyond what a double
        // holds exactly) has no place in the column.
        const double number = value.ToDouble();
        // 12.0 passes and 12.5 fails the trunc test. The bound lies just below 2^53, up to which a
        // double holds every integer exactly.
        if (realsToIntegers &&
          !(std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15))
        {
          return nullptr;
        }
        joined->InsertVariantValue(first + k, value);
      }
    }
    else
    {
      // Reached by text against numbers, for example, or by numbers of different types with
      // different component counts.
      return nullptr;
    }
    all->AddArray(joined);
  }
  return all;
}
}
