// The rows of records without geometry joined after a table's own rows:
// values of another number type than their column are converted exactly,
// and reals that no integer column can hold refuse the join.
#include "NullRecordRows.h"

#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkSmartPointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Appends to the array it is given, so each call needs a fresh, empty one. Both sides of a join
// get the same column name, and the doubles are converted to the array's own type on insertion.
vtkSmartPointer<vtkFieldData> OneColumn(vtkDataArray* column, const std::vector<double>& values)
{
  column->SetName("BIG");
  for (double value : values)
  {
    column->InsertNextTuple1(value);
  }
  auto table = vtkSmartPointer<vtkFieldData>::New();
  table->AddArray(column);
  return table;
}
}

TEST(NullRecordRows, RowsOfAnotherNumberTypeAreConvertedExactly)
{
  vtkNew<vtkLongLongArray> big;
  big->SetName("BIG");
  // Above 2^53, where neighbouring doubles are 16 apart here: a detour through double would give
  // 123456789012345680 and fail the check of row 0.
  big->InsertNextValue(123456789012345678LL);
  big->InsertNextValue(-7);
  vtkNew<vtkFieldData> table;
  table->AddArray(big);

  struct Case
  {
    const char* Name;
    vtkSmartPointer<vtkDataArray> Rows;
    std::vector<double> Values;
  };
  const std::vector<Case> cases = {
    { "int", vtkSmartPointer<vtkIntArray>::New(), { 5, 2147483647 } },
    { "integral doubles", vtkSmartPointer<vtkDoubleArray>::New(), { 5, -6 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    vtkSmartPointer<vtkFieldData> rows = OneColumn(c.Rows, c.Values);
    // The table has 2 rows, so the joined ones land at 2 and 3. Both cases reuse it: had the first
    // join grown it in place, the second would not count 4.
    vtkSmartPointer<vtkFieldData> joined = kartovex::dbase::AppendRows(table, 2, rows);
    ASSERT_NE(joined, nullptr);
    // The cast gives null for another array type, so the column must stay long long.
    auto* column = vtkLongLongArray::SafeDownCast(joined->GetAbstractArray("BIG"));
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->GetNumberOfTuples(), 4);
    EXPECT_EQ(column->GetValue(0), 123456789012345678LL);
    EXPECT_EQ(column->GetValue(1), -7);
    EXPECT_EQ(column->GetValue(2), static_cast<long long>(c.Values[0]));
    EXPECT_EQ(column->GetValue(3), static_cast<long long>(c.Values[1]));
  }
}

TEST(NullRecordRows, RealsNoIntegerColumnHoldsRefuseTheJoin)
{
  // Not a number, a fraction, a value out of range and an infinity. Each follows a 3 that would
  // fit, so looking at the first row alone is not enough.
  for (double odd : { std::nan(""), 2.5, 1e300, -HUGE_VAL })
  {
    SCOPED_TRACE(odd);
    vtkSmartPointer<vtkFieldData> table = OneColumn(vtkSmartPointer<vtkIntArray>::New(), { 1, 2 });
    vtkSmartPointer<vtkFieldData> rows =
      OneColumn(vtkSmartPointer<vtkDoubleArray>::New(), { 3, odd });
    EXPECT_EQ(kartovex::dbase::AppendRows(table, 2, rows), nullptr);
  }
  // Reals join a real column whatever they are.
  vtkSmartPointer<vtkFieldData> reals = OneColumn(vtkSmartPointer<vtkDoubleArray>::New(), { 1.5 });
  vtkSmartPointer<vtkFieldData> ints = OneColumn(vtkSmartPointer<vtkIntArray>::New(), { 4 });
  vtkSmartPointer<vtkFieldData> joined = kartovex::dbase::AppendRows(reals, 1, ints);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->GetArray("BIG")->GetTuple1(1), 4.0);
}
