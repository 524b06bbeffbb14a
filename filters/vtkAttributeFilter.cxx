#include "vtkAttributeFilter.h"
#include "PolyDataCellSizeCheck.h"

#include "AttributeQueryValue.h"
#include "CellCopyWithFreshPoints.h"
#include "NullRecordRows.h"
#include "RecordNumbers.h"

#include "vtkAOSDataArrayTemplate.h"
#include "vtkCellData.h"
#include "vtkCharArray.h"
#include "vtkDBaseReader.h"
#include "vtkDateArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkStringArray.h"
#include "vtkVariant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

vtkStandardNewMacro(vtkAttributeFilter);

namespace
{
namespace attr = kartovex::filters;

// One condition. Value stays text until a run, because whether it is read as a number or compared
// as text depends on the column it meets.
struct Query
{
  std::string Field;
  int Operator;
  std::string Value;
};

// Keeps the records of passing for which keep(record) holds, in order.
template <class Keep>
void KeepIf(std::vector<vtkIdType>& passing, Keep&& keep)
{
  // remove_if is stable, so ids stay ascending and output cells keep input order: {0, 1, 2, 3}
  // with 1 and 3 accepted becomes {1, 3}.
  passing.erase(std::remove_if(passing.begin(), passing.end(),
                  [&keep](vtkIdType record) { return !keep(record); }),
    passing.end());
}

template <class T>
attr::Number NumberOf(T value)
{
  // The floating-point test has to come first, since is_signed also holds for float and double and
  // would cut them to integers. Widening to 64 bits keeps each integer's value.
  if constexpr (std::is_floating_point<T>::value)
  {
    return attr::Number::FromReal(static_cast<double>(value));
  }
  else if constexpr (std::is_signed<T>::value)
  {
    return attr::Number::FromSigned(static_cast<std::int64_t>(value));
  }
  else
  {
    return attr::Number::FromUnsigned(static_cast<std::uint64_t>(value));
  }
}

// The numbers of a one-component column of value type T against v.
template <class T>
void KeepNumbers(
  vtkDataArray* column, attr::Number v, unsigned mask, std::vector<vtkIdType>& passing)
{
  // The text 0.1 parses to a double, but a float column stores about 0.10000000149, so without
  // this rounding operator 1 would miss it. The FLT_MAX bound keeps the cast within float's range
  // and also turns NaN away. Integer values are left exact. v is a copy, so the caller's value is
  // unchanged.
  if (std::is_same<T, float>::value && !v.IsInteger && std::fabs(v.Real) <= FLT_MAX)
  {
    // A real value against a float column means the float nearest to it.
    v.Real = static_cast<double>(static_cast<float>(v.Real));
  }
  if (auto* values = vtkAOSDataArrayTemplate<T>::FastDownCast(column))
  {
    // With one component per tuple, the record id is also the value index.
    const T* data = values->GetPointer(0);
    KeepIf(passing,
      [&](vtkIdType record) { return attr::Passes(mask, attr::Compare(v, NumberOf(data[record]))); });
    return;
  }
  // Other memory layouts: typed values through the variant, reals as doubles.
  KeepIf(passing, [&](vtkIdType record) {
    attr::Number x;
    if constexpr (std::is_floating_point<T>::value)
    {
      x = attr::Number::FromReal(column->GetComponent(record, 0));
    }
    else if constexpr (std::is_signed<T>::value)
    {
      // The variant route avoids a double, which has 53 bits of precision: 9007199254740993 would
      // come back as 9007199254740992.
      x = attr::Number::FromSigned(column->GetVariantValue(record).ToTypeInt64());
    }
    else
    {
      x = attr::Number::FromUnsigned(column->GetVariantValue(record).ToTypeUInt64());
    }
    return attr::Passes(mask, attr::Compare(v, x));
  });
}

// Whether column holds a dBASE logical field (1 true, 0 false, -1 unknown).
bool IsLogical(vtkAbstractArray* column)
{
  vtkInformation* information = column->HasInformation() ? column->GetInformation() : nullptr;
  return information && information->Has(vtkDBaseReader::FIELD_TYPE()) &&
    information->Get(vtkDBaseReader::FIELD_TYPE()) == 'L';
}

// Narrows passing to the records of column that satisfy query. Returns an
// empty text, or the error that ends the request.
std::string KeepMatching(vtkAbstractArray* column, const Query& query, vtkIdType cells,
  std::vector<vtkIdType>& passing)
{
  const std::string& name = query.Field;
  const unsigned mask = attr::PassingOrderings(query.Operator);
  const int components = column->GetNumberOfComponents();
  if (column->GetNumberOfTuples() < cells)
  {
    std::ostringstream message;
    message << "Array " << name << " has " << column->GetNumberOfTuples() << " tuples for "
            << cells << " cells.";
    return message.str();
  }
  const std::string_view v(query.Value);

  if (auto* chars = vtkCharArray::SafeDownCast(column))
  {
    // One fixed-width string per tuple (vtkStrArray and plain character
    // arrays alike), ending at its first zero or at the width.
    const char* data = chars->GetPointer(0);
    const std::size_t width = static_cast<std::size_t>(components);
    KeepIf(passing, [&](vtkIdType record) {
      const char* text = data + static_cast<std::size_t>(record) * width;
      const void* zero = width ? std::memchr(text, 0, width) : nullptr;
      const std::size_t length = zero ? static_cast<const char*>(zero) - text : width;
      // An empty text is a missing one (as a blank dBASE field reads).
      return length > 0 &&
        attr::Passes(mask, attr::CompareText(v, std::string_view(text, length)));
    });
    return std::string();
  }
  if (auto* strings = vtkStringArray::SafeDownCast(column))
  {
    if (components != 1)
    {
      return "Array " + name + " has " + std::to_string(components) +
        " strings per record; a query compares one.";
    }
    KeepIf(passing, [&](vtkIdType record) {
      const vtkStdString& text = strings->GetValue(record);
      return !text.empty() && attr::Passes(mask, attr::CompareText(v, text));
    });
    return std::string();
  }
  if (auto* dates = vtkDateArray::SafeDownCast(column))
  {
    if (components != 3)
    {
      return "Array " + name + " has " + std::to_string(components) +
        " components; a date has three.";
    }
    const attr::Number value = attr::ParseNumber(v);
    const short* data = dates->GetPointer(0);
    KeepIf(passing, [&](vtkIdType record) {
      const short* ymd = data + 3 * record;
      if (ymd[0] == 0 && ymd[1] == 0 && ymd[2] == 0)
      {
        return false; // a blank date has no value to compare
      }
      return attr::Passes(mask, attr::Compare(value, attr::DateNumber(ymd[0], ymd[1], ymd[2])));
    });
    return std::string();
  }
  auto* numbers = vtkDataArray::SafeDownCast(column);
  bool isNumber = false;
  switch (numbers ? numbers->GetDataType() : VTK_VOID)
  {
    vtkTemplateMacro(isNumber = sizeof(VTK_TT) > 0);
    default:
      break;
  }
  if (isNumber)
  {
    if (components != 1)
    {
      return "Array " + name + " has " + std::to_string(components) +
        " components; a query compares one number per record.";
    }
    const attr::Number value = attr::ParseNumber(v);
    if (IsLogical(numbers))
    {
      // A logical field's unknown value (-1) is a missing one.
      KeepIf(passing, [numbers](vtkIdType record) { return numbers->GetComponent(record, 0) != -1; });
    }
    switch (numbers->GetDataType())
    {
      vtkTemplateMacro(KeepNumbers<VTK_TT>(numbers, value, mask, passing));
      default:
        break;
    }
    return std::string();
  }
  return "Invalid data field type: " + std::to_string(column->GetDataType());
}
}

// Keeps the standard containers out of the public header. Queries are applied in the order added,
// and no method of the class removes one; an empty Columns means that no column is dropped.
class vtkAttributeFilterInternals
{
public:
  std::vector<Query> Queries;
  std::vector<std::string> Columns;
};

// The filter owns Internals through a raw pointer; the header deletes copying, so two filters
// can't delete the same object.
vtkAttributeFilter::vtkAttributeFilter()
  : Internals(new vtkAttributeFilterInternals)
{
}

vtkAttributeFilter::~vtkAttributeFilter()
{
  delete this->Internals;
}

void vtkAttributeFilter::AddQuery(const char* fieldName, int qOperator, double val)
{
  this->AddQuery(fieldName, qOperator, kartovex::filters::FormatReal(val).c_str());
}

void vtkAttributeFilter::AddQuery(const char* fieldName, int qOperator, long val)
{
  this->AddQuery(fieldName, qOperator, std::to_string(val).c_str());
}

void vtkAttributeFilter::AddQuery(const char* fieldName, int qOperator, int val)
{
  this->AddQuery(fieldName, qOperator, std::to_string(val).c_str());
}

// The character becomes a one-letter text, so '7' compares as the number 7 on a numeric column,
// not as its character code. A zero char gives the empty text.
void vtkAttributeFilter::AddQuery(const char* fieldName, int qOperator, char val)
{
  const char text[2] = { val, 0 };
  this->AddQuery(fieldName, qOperator, text);
}

void vtkAttributeFilter::AddQuery(const char* fieldName, int qOperator, const char* val)
{
  // Null pointers become empty strings, as a std::string can't be built from null. The operator
  // code is stored unchecked.
  this->Internals->Queries.push_back(
    Query{ fieldName ? fieldName : "", qOperator, val ? val : "" });
  this->Modified();
}

void vtkAttributeFilter::AddColumn(const char* fieldName)
{
  this->Internals->Columns.emplace_back(fieldName ? fieldName : "");
  this->Modified();
}

void vtkAttributeFilter::RemoveColumn(const char* fieldName)
{
  std::vector<std::string>& columns = this->Internals->Columns;
  const std::string name = fieldName ? fieldName : "";
  // Removing A from {A, B, A} leaves {B}. Modified is called only if something was removed, so an
  // unknown name doesn't cause another run.
  const auto end = std::remove(columns.begin(), columns.end(), name);
  if (end != columns.end())
  {
    columns.erase(end, columns.end());
    this->Modified();
  }
}

void vtkAttributeFilter::RemoveAllColumns()
{
  if (!this->Internals->Columns.empty())
  {
    this->Internals->Columns.clear();
    this->Modified();
  }
}

int vtkAttributeFilter::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  return this->Superclass::RequestInformation(request, inputVector, outputVector);
}

int vtkAttributeFilter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  this->SetErrorCode(vtkErrorCode::NoError);
  output->Initialize();
  if (!input)
  {
    return 1;
  }
  auto fail = [this, output](const std::string& message) {
    vtkErrorMacro(<< message);
    this->SetErrorCode(vtkErrorCode::UnknownError);
    output->Initialize();
    return 0;
  };
  const std::string undersized = kartovex::frame::DescribeUndersizedCell(input);
  if (!undersized.empty())
  {
    return fail("Invalid input: " + undersized);
  }

  const vtkIdType cells = input->GetNumberOfCells();
  vtkCellData* cellData = input->GetCellData();
  std::vector<vtkIdType> passing(static_cast<std::size_t>(cells));
  std::iota(passing.begin(), passing.end(), vtkIdType(0));

  // Query by query over the records still passing: the same records pass as
  // when each record runs through the queries in turn, and a query no record
  // reaches is never looked at.
  // A query on a column the records lack has no answer for any of them.
  for (const Query& query : this->Internals->Queries)
  {
    if (!cellData->GetAbstractArray(query.Field.c_str()))
    {
      return fail("Array " + query.Field + " does not exists.");
    }
  }
  for (const Query& query : this->Internals->Queries)
  {
    if (passing.empty())
    {
      break;
    }
    vtkAbstractArray* column = cellData->GetAbstractArray(query.Field.c_str());
    const std::string problem = KeepMatching(column, query, cells, passing);
    if (!problem.empty())
    {
      return fail(problem);
    }
  }

  // The columns that stay: all, or the named ones that are listed.
  vtkSmartPointer<vtkCellData> kept = cellData;
  const std::vector<std::string>& columns = this->Internals->Columns;
  if (!columns.empty())
  {
    kept = vtkSmartPointer<vtkCellData>::New();
    for (int a = 0; a < cellData->GetNumberOfArrays(); ++a)
    {
      vtkAbstractArray* array = cellData->GetAbstractArray(a);
      const char* name = array->GetName();
      if (name && std::find(columns.begin(), columns.end(), name) != columns.end())
      {
        kept->AddArray(array);
      }
    }
  }
  const std::string shortColumn = kartovex::filters::ShortArrayMessage(kept, cells, "cells");
  if (!shortColumn.empty())
  {
    return fail(shortColumn);
  }
  const std::string problem = kartovex::filters::CopyCellsWithFreshPoints(input, passing, output);
  if (!problem.empty())
  {
    return fail(problem);
  }

  kartovex::filters::CopyRows(kept, passing, output->GetCellData());
  output->Squeeze();

  // Records without geometry (the field data's null records) are features
  // too: those whose rows meet the queries stay, with the columns that stay.
  const kartovex::dbase::NullRecords nulls =
    kartovex::dbase::FindNullRecords(input->GetFieldData(), cellData);
  if (nulls.Count() > 0)
  {
    const vtkIdType count = nulls.Count();
    std::vector<vtkIdType> passingNulls(static_cast<std::size_t>(count));
    std::iota(passingNulls.begin(), passingNulls.end(), vtkIdType(0));
    for (const Query& query : this->Internals->Queries)
    {
      int place = -1;
      if (!cellData->GetAbstractArray(query.Field.c_str(), place) || passingNulls.empty())
      {
        continue;
      }
      vtkAbstractArray* values = nulls.ValuesOf(place);
      if (!values)
      {
        passingNulls.clear(); // no value to meet the query
        break;
      }
      if (!KeepMatching(values, query, count, passingNulls).empty())
      {
        passingNulls.clear();
      }
    }
    vtkNew<vtkIdList> keptNulls;
    keptNulls->SetNumberOfIds(static_cast<vtkIdType>(passingNulls.size()));
    std::copy(passingNulls.begin(), passingNulls.end(), keptNulls->GetPointer(0));
    std::vector<int> places;
    vtkSmartPointer<vtkFieldData> values = nulls.ValuesFor(cellData, output->GetCellData(), places);
    vtkSmartPointer<vtkDataArray> numbers =
      vtk::TakeSmartPointer(nulls.Numbers->NewInstance());
    numbers->SetNumberOfComponents(1);
    numbers->SetNumberOfTuples(keptNulls->GetNumberOfIds());
    nulls.Numbers->GetTuples(keptNulls, numbers);
    kartovex::dbase::SetNullRecords(output->GetFieldData(), numbers,
      kartovex::dbase::SelectRows(values, keptNulls), places);
  }
  // The output is a subset of the records: what the reader noted about the
  // null records it skipped would have a writer put them back.
  output->ShallowCopy(kartovex::filters::WithPlainRecordNumbers(output));
  return 1;
}

void vtkAttributeFilter::PrintSelf(ostream&, vtkIndent) {}

void vtkAttributeFilter::CollectRevisions(ostream& os)
{
  os << "vtkAttributeFilter $Revision: 3692 $\n";
}
