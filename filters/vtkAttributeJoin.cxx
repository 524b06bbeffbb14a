/*
 * Joins the cell records of a primary vtkPolyData with those of a secondary one on equal values of
 * a column both have. RequestData turns the two key columns into KeyColumns through MakeKeys and
 * has HashJoin pair their rows. The pairs drive the rest: cells and primary columns are copied by
 * primary row, secondary columns filled by matched row. The index over the secondary's keys is
 * kept between runs in Secondary and rebuilt when its source changes. JoinNullRecords then repeats
 * the join for the primary's records without geometry and needs the output's cell columns to be
 * complete.
 */
#include "vtkAttributeJoin.h"
#include "PolyDataCellSizeCheck.h"

#include "AttributeKeyJoin.h"
#include "CellCopyWithFreshPoints.h"
#include "NullRecordRows.h"

#include "vtkAOSDataArrayTemplate.h"
#include "vtkCellData.h"
#include "vtkCharArray.h"
#include "vtkDateArray.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkMath.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkStringArray.h"
#include "vtkVariant.h"

#include <cstring>
#include <string>
#include <type_traits>

vtkStandardNewMacro(vtkAttributeJoin);
// The setter holds a reference to the table and drops the one to the former table, so the
// destructor sets null to let go of the last.
vtkCxxSetObjectMacro(vtkAttributeJoin, SecondaryInputTable, vtkFieldData);

namespace
{
namespace attr = kartovex::filters;

// VTK_CHAR counts as an integer here; IsIntegerColumn turns away text held in a vtkCharArray
// before it asks.
bool IsIntegerType(int type)
{
  switch (type)
  {
    case VTK_SIGNED_CHAR:
    case VTK_UNSIGNED_CHAR:
    case VTK_CHAR:
    case VTK_SHORT:
    case VTK_UNSIGNED_SHORT:
    case VTK_INT:
    case VTK_UNSIGNED_INT:
    case VTK_LONG:
    case VTK_UNSIGNED_LONG:
    case VTK_LONG_LONG:
    case VTK_UNSIGNED_LONG_LONG:
    case VTK_ID_TYPE:
      return true;
    default:
      return false;
  }
}

// A column of integers (not text, not dates): such columns join whatever
// their integer type, as the dBASE reader picks int or long long by value.
bool IsIntegerColumn(vtkAbstractArray* array)
{
  // Dates are stored as shorts and would pass the type test, so text and dates are ruled out by
  // class first.
  return vtkDataArray::SafeDownCast(array) && !vtkCharArray::SafeDownCast(array) &&
    !vtkDateArray::SafeDownCast(array) && IsIntegerType(array->GetDataType());
}

// Encodes one component. The flag missing is raised but not lowered, so one real that EncodeReal
// refuses marks its whole row, and the row's later reals are then not encoded. Integers never
// raise it.
template <class T>
void EncodeValue(T value, std::uint64_t* out, bool& missing)
{
  if constexpr (std::is_floating_point<T>::value)
  {
    missing = missing || !attr::EncodeReal(static_cast<double>(value), out);
  }
  else if constexpr (std::is_signed<T>::value)
  {
    attr::EncodeSigned(static_cast<std::int64_t>(value), out);
  }
  else
  {
    attr::EncodeUnsigned(static_cast<std::uint64_t>(value), out);
  }
}

// The keys of a numeric column of value type T, rows 0 to rows - 1.
template <class T>
attr::KeyColumn NumericKeys(vtkDataArray* array, vtkIdType rows)
{
  const int components = array->GetNumberOfComponents();
  // A real takes one word per component and an integer two, whatever its type, so an int key and a
  // long long key give rows of equal width: two integer components take four words.
  const std::size_t step = std::is_floating_point<T>::value ? 1 : 2;
  attr::KeyColumn keys = attr::KeyColumn::Words(
    static_cast<std::size_t>(rows), step * static_cast<std::size_t>(components));
  // Contiguous arrays are read through their raw pointer. Other layouts go through the array's
  // interface, integers by variant because GetComponent returns a double, which is exact only up
  // to 2^53.
  auto* values = vtkAOSDataArrayTemplate<T>::FastDownCast(array);
  const T* data = values ? values->GetPointer(0) : nullptr;
  for (vtkIdType i = 0; i < rows; ++i)
  {
    std::uint64_t* words = keys.RowWords(static_cast<std::size_t>(i));
    bool missing = false;
    for (int c = 0; c < components; ++c, words += step)
    {
      T value;
      if (data)
      {
        value = data[i * components + c];
      }
      else if constexpr (std::is_floating_point<T>::value)
      {
        value = static_cast<T>(array->GetComponent(i, c));
      }
      else if constexpr (std::is_signed<T>::value)
      {
        // GetVariantValue takes a flat value index, not a tuple and a component: tuple 2,
        // component 1 of 3 is value 7.
        value = static_cast<T>(array->GetVariantValue(i * components + c).ToTypeInt64());
      }
      else
      {
        value = static_cast<T>(array->GetVariantValue(i * components + c).ToTypeUInt64());
      }
      EncodeValue(value, words, missing);
    }
    if (missing)
    {
      keys.SetMissing(static_cast<std::size_t>(i));
    }
  }
  return keys;
}

// The join keys of array's first rows; false when the column holds neither
// text, dates nor numbers (or text of several strings per record).
bool MakeKeys(vtkAbstractArray* array, vtkIdType rows, attr::KeyColumn& keys)
{
  const std::size_t n = static_cast<std::size_t>(rows);
  const int components = array->GetNumberOfComponents();
  // The class tests must precede the numeric dispatch: a vtkCharArray is also a vtkDataArray, and
  // its texts would otherwise be keyed as numbers.
  if (auto* chars = vtkCharArray::SafeDownCast(array))
  {
    // A fixed-width string per tuple, up to its first zero.
    keys = attr::KeyColumn::Texts(n);
    const char* data = chars->GetPointer(0);
    const std::size_t width = static_cast<std::size_t>(components);
    for (std::size_t i = 0; i < n; ++i)
    {
      const char* text = data + i * width;
      // With width 4 the bytes A, B, 0, x give the key AB, and four nonzero bytes are taken whole,
      // so the column's width leaves no trace in the key.
      const void* zero = width ? std::memchr(text, 0, width) : nullptr;
      keys.SetText(i,
        std::string_view(text, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
                                    : width));
    }
    return true;
  }
  if (auto* strings = vtkStringArray::SafeDownCast(array))
  {
    if (components != 1)
    {
      return false;
    }
    keys = attr::KeyColumn::Texts(n);
    for (std::size_t i = 0; i < n; ++i)
    {
      const vtkStdString& text = strings->GetValue(static_cast<vtkIdType>(i));
      keys.SetText(i, std::string_view(text.data(), text.size()));
    }
    return true;
  }
  auto* numbers = vtkDataArray::SafeDownCast(array);
  if (!numbers)
  {
    return false;
  }
  bool known = false;
  switch (numbers->GetDataType())
  {
    // The macro covers the numeric types; for others, such as bit arrays, known stays false and
    // the column is refused.
    vtkTemplateMacro(keys = NumericKeys<VTK_TT>(numbers, rows); known = true);
    default:
      break;
  }
  // A date is already keyed as three integers by the dispatch above, so only blank dates need a
  // second pass.
  if (known && vtkDateArray::SafeDownCast(array) && components == 3)
  {
    const short* ymd = vtkDateArray::SafeDownCast(array)->GetPointer(0);
    for (std::size_t i = 0; i < n; ++i, ymd += 3)
    {
      if (ymd[0] == 0 && ymd[1] == 0 && ymd[2] == 0)
      {
        keys.SetMissing(i); // a blank date is no key
      }
    }
  }
  return known;
}

// name, or the first of name_2, name_3, ... that data does not hold yet.
std::string FreeName(vtkFieldData* data, const std::string& name)
{
  if (!data->GetAbstractArray(name.c_str()))
  {
    return name;
  }
  for (int suffix = 2;; ++suffix)
  {
    const std::string candidate = name + "_" + std::to_string(suffix);
    if (!data->GetAbstractArray(candidate.c_str()))
    {
      return candidate;
    }
  }
}

vtkSmartPointer<vtkIdList> IdList(const std::vector<vtkIdType>& ids)
{
  auto list = vtkSmartPointer<vtkIdList>::New();
  list->SetNumberOfIds(static_cast<vtkIdType>(ids.size()));
  std::copy(ids.begin(), ids.end(), list->GetPointer(0));
  return list;
}
}

namespace
{
// Records without geometry (the primary's null records) join as its cells
// do; their joined rows are null records of the output.
void JoinNullRecords(const char* field, bool outer, vtkPolyData* primary,
  vtkCellData* secondaryData, const attr::KeyIndex& secondaryKeys,
  vtkAbstractArray* secondaryKey, vtkPolyData* output)
{
  namespace shp = kartovex::dbase;
  vtkCellData* primaryData = primary->GetCellData();
  const shp::NullRecords nulls = shp::FindNullRecords(primary->GetFieldData(), primaryData);
  if (nulls.Count() == 0)
  {
    return;
  }
  const vtkIdType count = nulls.Count();
  // Values of null records are looked up by the column's place in the cell data, so the field name
  // is turned into an index first.
  int keyPlace = -1;
  primaryData->GetAbstractArray(field, keyPlace);
  vtkAbstractArray* keyValues = nulls.ValuesOf(keyPlace);
  attr::KeyColumn keys = attr::KeyColumn::Texts(0);
  attr::JoinPairs pairs;
  if (keyValues && MakeKeys(keyValues, count, keys))
  {
    pairs = attr::HashJoin(keys, secondaryKeys, outer);
  }
  else if (outer)
  {
    // Without usable key values no record can match: an outer join keeps each one once, with -1
    // for no partner, and an inner join leaves the pairs empty.
    for (vtkIdType k = 0; k < count; ++k)
    {
      pairs.Primary.push_back(k);
      pairs.Secondary.push_back(-1);
    }
  }
  // These rows count null records, not cells. A row listed in several pairs gets its number and
  // values repeated.
  const vtkSmartPointer<vtkIdList> rows =
    IdList(std::vector<vtkIdType>(pairs.Primary.begin(), pairs.Primary.end()));
  const vtkIdType joined = rows->GetNumberOfIds();
  vtkSmartPointer<vtkDataArray> numbers = vtk::TakeSmartPointer(nulls.Numbers->NewInstance());
  numbers->SetNumberOfComponents(1);
  numbers->SetNumberOfTuples(joined);
  nulls.Numbers->GetTuples(rows, numbers);

  // The primary's columns that have values for them, then the secondary's.
  vtkNew<vtkFieldData> values;
  std::vector<int> places;
  // places holds, for each array in values, the output column it belongs to. Columns without
  // values are skipped, so there may be gaps: values for columns 0 and 2 give places 0 and 2.
  for (int a = 0; a < primaryData->GetNumberOfArrays(); ++a)
  {
    if (vtkAbstractArray* found = nulls.ValuesOf(a))
    {
      values->AddArray(found);
      places.push_back(a);
    }
  }
  vtkSmartPointer<vtkFieldData> selected = shp::SelectRows(values, rows);
  std::vector<vtkIdType> matchedFrom;
  std::vector<vtkIdType> matchedTo;
  for (vtkIdType k = 0; k < joined; ++k)
  {
    const std::int64_t j = pairs.Secondary[static_cast<std::size_t>(k)];
    if (j >= 0)
    {
      matchedFrom.push_back(static_cast<vtkIdType>(j));
      matchedTo.push_back(k);
    }
  }
  vtkCellData* outData = output->GetCellData();
  // In the output the secondary's columns follow the primary's, without the key. With three
  // primary columns and secondary columns KEY, A and B, A has place 3 and B place 4. This loop
  // must skip the same columns as the one in RequestData, or values end up under the wrong column.
  int place = primaryData->GetNumberOfArrays();
  for (int a = 0; a < secondaryData->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* column = secondaryData->GetAbstractArray(a);
    if (column == secondaryKey)
    {
      continue;
    }
    // As the output's column for the cells: same class, components, name.
    vtkAbstractArray* outColumn = outData->GetAbstractArray(place);
    vtkSmartPointer<vtkAbstractArray> added = vtk::TakeSmartPointer(column->NewInstance());
    added->SetNumberOfComponents(column->GetNumberOfComponents());
    // FreeName may have renamed the column in the output, so the name is taken from there.
    added->SetName(outColumn ? outColumn->GetName() : column->GetName());
    added->SetNumberOfTuples(joined);
    if (auto* numbersOut = vtkDataArray::SafeDownCast(added))
    {
      const int type = numbersOut->GetDataType();
      numbersOut->Fill(type == VTK_FLOAT || type == VTK_DOUBLE ? vtkMath::Nan() : 0.0);
    }
    added->InsertTuples(IdList(matchedTo), IdList(matchedFrom), column);
    selected->AddArray(added);
    places.push_back(place++);
  }
  shp::SetNullRecords(output->GetFieldData(), numbers, selected, places);
}

}

// The secondary's keys and index from the last run, with the marks that tell whether they still
// fit. Index is built from Keys and declared after it, so it is destroyed first. It stays null
// when MakeKeys refuses the column.
struct vtkAttributeJoin::SecondaryKeys
{
  vtkPolyData* Data = nullptr; // compared, never followed
  vtkMTimeType DataTime = 0;
  vtkAbstractArray* Column = nullptr;
  vtkMTimeType ColumnTime = 0;
  vtkIdType Rows = 0;
  attr::KeyColumn Keys = attr::KeyColumn::Texts(0);
  std::unique_ptr<attr::KeyIndex> Index;
};

vtkAttributeJoin::vtkAttributeJoin()
  : JoinField(nullptr)
  , JoinType(InnerJoin)
  , SecondaryInputTable(nullptr)
{
  // Port 0 takes the primary and port 1 the secondary; the accessors and RequestData rely on these
  // numbers.
  this->SetNumberOfInputPorts(2);
  this->SetJoinField("");
}

vtkAttributeJoin::~vtkAttributeJoin()
{
  this->Secondary.reset();
  this->SetJoinField(nullptr);
  this->SetSecondaryInputTable(nullptr);
}

void vtkAttributeJoin::SetPrimaryInput(vtkPolyData* input)
{
  // SetInputData makes no pipeline connection: whatever produced the input is not run again when
  // this filter updates.
  this->SetInputData(0, input);
}

vtkPolyData* vtkAttributeJoin::GetPrimaryInput()
{
  return this->GetNumberOfInputConnections(0) > 0 ? vtkPolyData::SafeDownCast(this->GetInput(0))
                                                  : nullptr;
}

void vtkAttributeJoin::SetSecondaryInput(vtkPolyData* input)
{
  this->SetInputData(1, input);
}

vtkPolyData* vtkAttributeJoin::GetSecondaryInput()
{
  return this->GetNumberOfInputConnections(1) > 0 ? vtkPolyData::SafeDownCast(this->GetInput(1))
                                                  : nullptr;
}

void vtkAttributeJoin::SetJoinTypeToInner()
{
  // Setting the type already in force leaves the modification time alone, so it does not cause
  // another run by itself.
  if (this->JoinType != InnerJoin)
  {
    this->JoinType = InnerJoin;
    this->Modified();
  }
}

void vtkAttributeJoin::SetJoinTypeToOuter()
{
  if (this->JoinType != OuterJoin)
  {
    this->JoinType = OuterJoin;
    this->Modified();
  }
}

int vtkAttributeJoin::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* primary = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* secondary = vtkPolyData::GetData(inputVector[1], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  output->Initialize();
  // Errors can come after cells were copied, so the output is emptied again; the 0 tells the
  // pipeline that the request failed.
  auto fail = [this, output](const std::string& message) {
    vtkErrorMacro(<< message);
    output->Initialize();
    return 0;
  };
  // The primary cells are copied to the output; the secondary input gives
  // only its rows (a table rides as vertex cells without points).
  const std::string undersized = kartovex::frame::DescribeUndersizedCell(primary);
  if (!undersized.empty())
  {
    return fail("Invalid input: " + undersized);
  }

  const std::string field = this->JoinField ? this->JoinField : "";
  vtkCellData* primaryData = primary ? primary->GetCellData() : nullptr;
  vtkCellData* secondaryData = secondary ? secondary->GetCellData() : nullptr;
  vtkAbstractArray* primaryKey =
    field.empty() || !primaryData ? nullptr : primaryData->GetAbstractArray(field.c_str());
  vtkAbstractArray* secondaryKey =
    field.empty() || !secondaryData ? nullptr : secondaryData->GetAbstractArray(field.c_str());
  // An absent input, an empty field name and a column lacking on either side all end here.
  if (!primaryKey || !secondaryKey)
  {
    return fail("Join Field Not Found");
  }
  // The primary's class must be the secondary's or derived from it, except that two integer
  // columns always go together: int joins long long, but int against double is a conflict.
  if (!primaryKey->IsA(secondaryKey->GetClassName()) &&
    !(IsIntegerColumn(primaryKey) && IsIntegerColumn(secondaryKey)))
  {
    return fail("Conflicting Join Field Types");
  }

  const vtkIdType primaryCells = primary->GetNumberOfCells();
  const vtkIdType secondaryCells = secondary->GetNumberOfCells();
  // Both tables are checked before keys are made, because MakeKeys reads up to the cell count
  // through raw pointers without a bounds check.
  std::string problem = kartovex::filters::ShortArrayMessage(primaryData, primaryCells, "cells");
  if (problem.empty())
  {
    problem = kartovex::filters::ShortArrayMessage(secondaryData, secondaryCells, "cells");
  }
  if (!problem.empty())
  {
    return fail(problem);
  }
  attr::KeyColumn primaryKeys = attr::KeyColumn::Texts(0);
  SecondaryKeys* cached = this->Secondary.get();
  // Comparing addresses alone would not do, as a new object can take the place of a freed one.
  // VTK's modification times come from one global counter, so the newer object shows a later time.
  const bool same = cached && cached->Data == secondary &&
    cached->DataTime == secondary->GetMTime() && cached->Column == secondaryKey &&
    cached->ColumnTime == secondaryKey->GetMTime() && cached->Rows == secondaryCells;
  if (!same)
  {
    this->Secondary = std::make_unique<SecondaryKeys>();
    cached = this->Secondary.get();
    // The keys are made inside the struct, then indexed there. A refused column leaves Index null,
    // which the test below catches.
    if (MakeKeys(secondaryKey, secondaryCells, cached->Keys))
    {
      cached->Data = secondary;
      cached->DataTime = secondary->GetMTime();
      cached->Column = secondaryKey;
      cached->ColumnTime = secondaryKey->GetMTime();
      cached->Rows = secondaryCells;
      cached->Index = std::make_unique<attr::KeyIndex>(cached->Keys);
    }
  }
  // Only the secondary's keys are cached; the primary's are made anew on each run. Either failure
  // drops the cache, so the next run builds it again.
  if (!cached->Index || !MakeKeys(primaryKey, primaryCells, primaryKeys))
  {
    this->Secondary.reset();
    return fail("Join Field " + field + " holds neither text, dates nor numbers");
  }
  const attr::KeyIndex& secondaryKeys = *cached->Index;

  // Each pair is one output record: entry k of Primary is the row that cell k copies, and entry k
  // of Secondary its matched row, or -1 for none.
  const attr::JoinPairs pairs =
    attr::HashJoin(primaryKeys, secondaryKeys, this->JoinType == OuterJoin);
  const std::vector<vtkIdType> primaryRows(pairs.Primary.begin(), pairs.Primary.end());
  problem = kartovex::filters::CopyCellsWithFreshPoints(primary, primaryRows, output);
  if (!problem.empty())
  {
    return fail(problem);
  }

  // The primary's columns, record by record.
  const vtkIdType count = static_cast<vtkIdType>(primaryRows.size());
  vtkCellData* outData = output->GetCellData();
  // This comes before the secondary's columns so that FreeName sees the primary's names and
  // JoinNullRecords finds the primary's columns in front.
  kartovex::filters::CopyRows(primaryData, primaryRows, outData);

  // The secondary's columns: missing values first, then the matched records.
  std::vector<vtkIdType> matchedFrom;
  std::vector<vtkIdType> matchedTo;
  matchedFrom.reserve(primaryRows.size());
  matchedTo.reserve(primaryRows.size());
  // The two lists run in step and leave out unmatched records: Secondary entries 4, -1, 2 give
  // matchedFrom 4, 2 and matchedTo 0, 2, and record 1 keeps its missing values.
  for (vtkIdType k = 0; k < count; ++k)
  {
    const std::int64_t j = pairs.Secondary[static_cast<std::size_t>(k)];
    if (j >= 0)
    {
      matchedFrom.push_back(static_cast<vtkIdType>(j));
      matchedTo.push_back(k);
    }
  }
  const vtkSmartPointer<vtkIdList> from = IdList(matchedFrom);
  const vtkSmartPointer<vtkIdList> to = IdList(matchedTo);
  for (int a = 0; a < secondaryData->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* column = secondaryData->GetAbstractArray(a);
    // The primary's copy of the key is already in the output. The test is by pointer, not by name.
    if (column == secondaryKey)
    {
      continue;
    }
    vtkSmartPointer<vtkAbstractArray> joined = vtk::TakeSmartPointer(column->NewInstance());
    joined->SetNumberOfComponents(column->GetNumberOfComponents());
    joined->CopyComponentNames(column);
    if (column->GetName())
    {
      // AddArray replaces an array of the same name, so a secondary NAME beside a primary NAME
      // must become NAME_2 to keep both. Secondary columns added earlier count as taken too.
      joined->SetName(FreeName(outData, column->GetName()).c_str());
    }
    joined->SetNumberOfTuples(count);
    // Records without a match keep this fill: NaN for reals and zero otherwise, which makes a
    // character text empty and a date blank, but leaves an integer 0 that looks like a real value.
    // String arrays are no vtkDataArray and are not filled.
    if (auto* numbers = vtkDataArray::SafeDownCast(joined))
    {
      const int type = numbers->GetDataType();
      numbers->Fill(type == VTK_FLOAT || type == VTK_DOUBLE ? vtkMath::Nan() : 0.0);
    }
    joined->InsertTuples(to, from, column);
    outData->AddArray(joined);
  }
  // This runs last because it reads the final names of the joined columns from the output by their
  // place.
  JoinNullRecords(field.c_str(), this->JoinType == OuterJoin, primary, secondaryData,
    secondaryKeys, secondaryKey, output);
  return 1;
}

void vtkAttributeJoin::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}

void vtkAttributeJoin::CollectRevisions(ostream& os)
{
  os << "vtkAttributeJoin $Revision: 2325 $\n";
}
