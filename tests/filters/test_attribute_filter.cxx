// vtkAttributeFilter: which cells pass for every kind of column (the readers'
// vtkStrArray, vtkDateArray, int, long long and double columns and plain VTK
// arrays), exact query values, the column list, the copied geometry, and the
// failures.
#include "AttributeTestSupport.h"

#include "vtkAttributeFilter.h"
#include "vtkBitArray.h"
#include "vtkCharArray.h"
#include "vtkDBaseReader.h"
#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFloatArray.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkLongLongArray.h"
#include "vtkMath.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkShortArray.h"
#include "vtkSignedCharArray.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkUnsignedCharArray.h"
#include "vtkUnsignedLongLongArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <sstream>
#include <limits>

using attribute_test::AddColumn;
using attribute_test::IntColumn;
using attribute_test::Vertices;

namespace
{
// The ORIG values of the cells that pass the queries added by addQueries.
std::vector<int> Passing(vtkPolyData* input, const std::function<void(vtkAttributeFilter*)>& addQueries)
{
  // A fresh filter for each call keeps the queries of one expectation out of the next. The queries
  // are added before Update, so the run sees all of them.
  vtkNew<vtkAttributeFilter> filter;
  filter->SetInputData(input);
  addQueries(filter);
  filter->Update();
  EXPECT_EQ(filter->GetErrorCode(), vtkErrorCode::NoError);
  // The result names the input records that passed, so the input must carry ORIG as Vertices
  // builds it. IntColumn also returns an empty list when the column is absent, and the error code
  // check above tells such a failed run from a query that no cell passes.
  return IntColumn(filter->GetOutput(), "ORIG");
}

using Ids = std::vector<int>;

// One cell for each row of year, month and day, with the row's date in the column WHEN. Cell i
// belongs to row i, so the ORIG values returned by Passing are row indices.
vtkSmartPointer<vtkPolyData> Dates(const std::vector<std::array<short, 3>>& ymd)
{
  auto data = Vertices(static_cast<int>(ymd.size()));
  auto* dates = AddColumn<vtkDateArray>(data, "WHEN");
  vtkNew<vtkDate> date;
  for (const auto& d : ymd)
  {
    // SetDate takes month, day, year while the rows start with the year: { 2009, 7, 4 } becomes
    // SetDate(7, 4, 2009).
    date->SetDate(d[1], d[2], d[0]);
    dates->InsertNextDate(date);
  }
  return data;
}
}

// Records 0, 1 and 2 hold 1, 2 and 3, so each expected id is one less than the value it stands
// for. The query value is given as a double, an int, a long and a text in turn.
TEST(AttributeFilter, IntegerColumnComparesQueryValuesExactly)
{
  auto data = Vertices(3);
  auto* pop = AddColumn<vtkIntArray>(data, "POP");
  for (int v : { 1, 2, 3 })
  {
    pop->InsertNextValue(v);
  }
  // 2.5 stays 2.5: "less than 2.5" keeps 1 and 2, "equal to 2.5" nothing.
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("POP", 5, 2.5); }), (Ids{ 0, 1 }));
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("POP", 1, 2.5); }), Ids{});
  // Greater than 2.5 leaves only the value 3. A query value rounded up to 3 would leave nothing
  // here, and one cut to 2 would already fail the two checks above.
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("POP", 3, 2.5); }), Ids{ 2 });
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("POP", 1, 2); }), Ids{ 1 });
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("POP", 2, 2L); }), (Ids{ 0, 2 }));
  // The text "2.0" is read as the number 2, so "at least 2" keeps the values 2 and 3.
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("POP", 4, "2.0"); }), (Ids{ 1, 2 }));
  // Text without a leading number compares as 0.
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("POP", 3, "abc"); }), (Ids{ 0, 1, 2 }));
}

TEST(AttributeFilter, OperatorCodes)
{
  auto data = Vertices(3);
  auto* pop = AddColumn<vtkLongLongArray>(data, "POP");
  // One value below, one equal to and one above the query value 1000, so that codes 1 to 6 each
  // give a different set of ids. As text "500" would sort after "1000", and code 3 would then
  // wrongly pass record 0 too.
  for (long long v : { 500LL, 1000LL, 1500LL })
  {
    pop->InsertNextValue(v);
  }
  // The codes mean 1 equal, 2 differs, 3 greater, 4 at least, 5 less and 6 at most. The codes 0
  // and 7 lie just outside and pass no cell, yet the run must still end without an error, which
  // Passing checks.
  const struct
  {
    int Code;
    Ids Expected;
  } cases[] = { { 0, {} }, { 1, { 1 } }, { 2, { 0, 2 } }, { 3, { 2 } }, { 4, { 1, 2 } },
    { 5, { 0 } }, { 6, { 0, 1 } }, { 7, {} } };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery("POP", c.Code, 1000); }),
      c.Expected)
      << "code " << c.Code;
  }
}

TEST(AttributeFilter, NumbersOfEveryTypeCompareExactly)
{
  auto data = Vertices(3);
  auto* real = AddColumn<vtkDoubleArray>(data, "REAL");
  auto* big = AddColumn<vtkLongLongArray>(data, "BIG");
  auto* ids = AddColumn<vtkIdTypeArray>(data, "IDS");
  auto* bytes = AddColumn<vtkUnsignedCharArray>(data, "BYTES");
  auto* huge = AddColumn<vtkUnsignedLongLongArray>(data, "HUGE");
  auto* floats = AddColumn<vtkFloatArray>(data, "FLOATS");
  // The NaN record 2 must stay out of every REAL result below, even "at most 1e300", which the
  // other two values pass.
  const double reals[] = { 1234567.0, 0.1, vtkMath::Nan() };
  // The first value is 2^53. The next integer has no double of its own and would round back to
  // 2^53, so comparing as doubles would make records 0 and 1 equal. The negative value does the
  // same below zero: -9007199254740993 is less than -9.007199254740992e15 only when the integer is
  // kept exact.
  const long long bigs[] = { 9007199254740992LL, 9007199254740993LL, -9007199254740993LL };
  // The first two values are 2^64 - 1 and 2^64 - 2. Both exceed the signed 64-bit range, and both
  // round to 2^64 as doubles, so only an exact unsigned comparison tells them apart. The query "at
  // most -1" must pass nothing: turned into an unsigned number, -1 would become 2^64 - 1 and let
  // all three through.
  const std::uint64_t huges[] = { 18446744073709551615ULL, 18446744073709551614ULL, 0 };
  // 0.1f widened to double is about 0.1000000015, not 0.1, so "equal to 0.1" holds only once the
  // query value is brought to float. The text "-1e999" is beyond the range of a double and must
  // still rank below all three values.
  const float singles[] = { 0.1f, 0.5f, -2.0f };
  for (int i = 0; i < 3; ++i)
  {
    real->InsertNextValue(reals[i]);
    big->InsertNextValue(bigs[i]);
    ids->InsertNextValue(bigs[i]);
    // The bytes 200, 201 and 202 are above 127; read as signed they would be negative, 200
    // becoming -56, and none would exceed 200.5.
    bytes->InsertNextValue(static_cast<unsigned char>(200 + i));
    huge->InsertNextValue(huges[i]);
    floats->InsertNextValue(singles[i]);
  }
  // Each row carries its own AddQuery call, because the C++ type of the value is part of the case:
  // a shared value member would turn ints, doubles and texts into one type before the filter saw
  // them.
  const struct
  {
    const char* Field;
    int Code;
    std::function<void(vtkAttributeFilter*, const char*, int)> Add;
    Ids Expected;
  } cases[] = {
    // 1234567.0 is not rounded to six digits.
    { "REAL", 1, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, 1234567.0); },
      { 0 } },
    { "REAL", 1, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, 0.1); }, { 1 } },
    // NaN is a missing value: not even "differs" holds.
    { "REAL", 2, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, 0.1); },
      { 0 } },
    { "REAL", 6, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, 1e300); },
      { 0, 1 } },
    // Beyond 2^53 integers stay exact, both as text and against a double.
    { "BIG", 1,
      [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, "9007199254740993"); },
      { 1 } },
    { "BIG", 1, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, 9007199254740992.0); },
      { 0 } },
    { "BIG", 5, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, -9.007199254740992e15); },
      { 2 } },
    { "IDS", 1,
      [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, "-9007199254740993"); },
      { 2 } },
    { "BYTES", 3, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, 200.5); },
      { 1, 2 } },
    { "HUGE", 1,
      [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, "18446744073709551615"); },
      { 0 } },
    { "HUGE", 6, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, -1); }, {} },
    // A real value against a float column is the float nearest to it.
    { "FLOATS", 1, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, 0.1); },
      { 0 } },
    { "FLOATS", 3, [](vtkAttributeFilter* f, const char* n, int c) { f->AddQuery(n, c, "-1e999"); },
      { 0, 1, 2 } },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { c.Add(f, c.Field, c.Code); }), c.Expected)
      << c.Field << " code " << c.Code;
  }
}

TEST(AttributeFilter, TextColumnsOfEveryClass)
{
  // The names run in descending order, so record 0 sorts last and record 3 first among the texts;
  // record 4 is the missing one.
  const char* names[] = { "Oslo", "Ma", "M", "A", "" };
  auto data = Vertices(5);
  auto* str = AddColumn<vtkStrArray>(data, "NAME");
  auto* plain = AddColumn<vtkCharArray>(data, "PLAIN");
  auto* strings = AddColumn<vtkStringArray>(data, "STRINGS");
  plain->SetNumberOfComponents(4); // "Oslo" fills the width, without terminator
  for (const char* name : names)
  {
    str->InsertNextStringValue(name);
    // The tuple starts zeroed, so shorter names are padded with zeros, and the copy below leaves
    // out the terminator. Names must not exceed four characters, or the copy would run past the
    // tuple.
    char tuple[4] = { 0, 0, 0, 0 };
    std::memcpy(tuple, name, std::strlen(name));
    plain->InsertNextTypedTuple(tuple);
    strings->InsertNextValue(name);
  }
  // The three classes store the same texts in different ways, and each query must give the same
  // ids for all of them.
  for (const char* field : { "NAME", "PLAIN", "STRINGS" })
  {
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 1, "Oslo"); }), Ids{ 0 })
      << field;
    // Texts that sort after M: Oslo and Ma, not M itself.
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 3, "M"); }), (Ids{ 0, 1 }))
      << field;
    // A single character is a text of length one here; taken as its character code it would match
    // no name.
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 1, 'A'); }), Ids{ 3 })
      << field;
    // The empty text is a missing one: it neither equals nor differs from
    // any value, nor sorts before one.
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 1, ""); }), Ids{})
      << field;
    // With an empty query value the four real names differ from it, while the blank record 4 still
    // does not pass.
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 2, ""); }),
      (Ids{ 0, 1, 2, 3 }))
      << field;
    // Record 4 is not Oslo either, but being blank it does not count as different.
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 2, "Oslo"); }),
      (Ids{ 1, 2, 3 }))
      << field;
    // At most M keeps M and A. The blank text would come first in plain text order and has to be
    // held back.
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 6, "M"); }),
      (Ids{ 2, 3 }))
      << field;
    // A mere beginning of a name is not a match: comparing only as many characters as the query
    // has would pass record 0.
    EXPECT_EQ(Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(field, 1, "Osl"); }), Ids{})
      << field;
  }
}

TEST(AttributeFilter, DatesCompareAsYearMonthDay)
{
  // Record 3 is the blank date, with year, month and day all zero.
  auto data = Dates({ { 2009, 7, 4 }, { 2010, 1, 1 }, { 2008, 12, 31 }, { 0, 0, 0 } });
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("WHEN", 3, "20090101"); }),
    (Ids{ 0, 1 }));
  // As a number a date is year * 10000 + month * 100 + day, so 4 July 2009 is 20090704 and lies
  // after 20090101. An int query value must give the same cells as the text above.
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("WHEN", 3, 20090101); }),
    (Ids{ 0, 1 }));
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) { f->AddQuery("WHEN", 1, "20081231"); }),
    Ids{ 2 });
  // The blank date passes no operator, "differs" included.
  for (int code = 1; code <= 6; ++code)
  {
    // The query value 0 is what the blank date would amount to as a plain number, so codes 1, 4
    // and 6 would pass record 3 if it were compared like the others.
    const Ids got =
      Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery("WHEN", code, "0"); });
    EXPECT_EQ(std::count(got.begin(), got.end(), 3), 0) << "code " << code;
  }
  // Both bounds hold at once. Record 2 sits exactly on the lower bound and stays, and record 1,
  // 20100101, is past the upper one.
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) {
    f->AddQuery("WHEN", 4, "20081231");
    f->AddQuery("WHEN", 6, "20091231");
  }),
    (Ids{ 0, 2 }));
}

TEST(AttributeFilter, QueriesFormARangeAndNoQueriesPassAll)
{
  auto data = Vertices(5);
  auto* area = AddColumn<vtkDoubleArray>(data, "AREA");
  for (double v : { 5.0, 10.0, 15.0, 20.0, 25.0 })
  {
    area->InsertNextValue(v);
  }
  // A record must pass every query, also when two name the same column. Codes 4 and 6 include
  // their bounds, so 10 and 20 stay along with 15.
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter* f) {
    f->AddQuery("AREA", 4, 10.0);
    f->AddQuery("AREA", 6, 20.0);
  }),
    (Ids{ 1, 2, 3 }));
  EXPECT_EQ(Passing(data, [](vtkAttributeFilter*) {}), (Ids{ 0, 1, 2, 3, 4 }));
}

TEST(AttributeFilter, MissingColumnIsAnErrorWithAnEmptyOutput)
{
  auto data = Vertices(4);
  auto* pop = AddColumn<vtkIntArray>(data, "POP");
  for (int v : { 1, 2, 3, 4 })
  {
    pop->InsertNextValue(v);
  }
  // Wherever the query stands, even behind one that no record passes.
  const std::function<void(vtkAttributeFilter*)> orders[] = {
    [](vtkAttributeFilter* f) { f->AddQuery("NOPE", 1, 1); },
    [](vtkAttributeFilter* f) {
      // The first query passes the values 1 and 2, so a partial result exists that must not reach
      // the output.
      f->AddQuery("POP", 5, 3);
      f->AddQuery("NOPE", 2, 1);
    },
    [](vtkAttributeFilter* f) {
      // No value is 99, so nothing is left to compare when NOPE comes up. The missing column must
      // be reported all the same, unlike the unsuitable columns in BadColumnsAreErrorsWhenReached.
      f->AddQuery("POP", 1, 99);
      f->AddQuery("NOPE", 2, 1);
    },
  };
  for (const auto& addQueries : orders)
  {
    // The filter is built here and not through Passing, which expects a run without errors.
    vtkNew<vtkAttributeFilter> filter;
    vtkNew<attribute_test::Messages> messages;
    // The recorder must be attached before Update, since it receives only events raised from then
    // on.
    messages->Watch(filter);
    filter->SetInputData(data);
    addQueries(filter);
    filter->Update();
    EXPECT_EQ(filter->GetErrorCode(), vtkErrorCode::UnknownError);
    EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 0);
    EXPECT_EQ(filter->GetOutput()->GetNumberOfPoints(), 0);
    // One message for the run, not one for each of the four records. The text is searched for
    // literally, so it has to match the filter's wording to the letter.
    EXPECT_EQ(attribute_test::Messages::Count(messages->Errors, "Array NOPE does not exists."), 1);
    EXPECT_TRUE(messages->Warnings.empty());
  }
}

TEST(AttributeFilter, MissingValuesPassNoOperator)
{
  // Record 0 has values, record 1 misses all of them, as vtkDBaseReader
  // reads blank fields: NaN, the empty text, the blank date and a logical
  // field's unknown -1.
  auto data = Vertices(2);
  auto* real = AddColumn<vtkDoubleArray>(data, "REAL");
  auto* text = AddColumn<vtkStrArray>(data, "TEXT");
  auto* flag = AddColumn<vtkSignedCharArray>(data, "FLAG");
  // The field type L makes this a logical column. As a plain number, -1 is less than the query
  // value 0 and would pass codes 2, 5 and 6.
  flag->GetInformation()->Set(vtkDBaseReader::FIELD_TYPE(), 'L');
  auto* when = AddColumn<vtkDateArray>(data, "WHEN");
  real->InsertNextValue(5);
  real->InsertNextValue(vtkMath::Nan());
  text->InsertNextStringValue("m");
  text->InsertNextStringValue("");
  flag->InsertNextValue(1);
  flag->InsertNextValue(-1);
  vtkNew<vtkDate> date;
  date->SetDate(7, 4, 2009);
  when->InsertNextDate(date);
  date->SetDate(0, 0, 0);
  when->InsertNextDate(date);
  // In each column record 0 is greater than the value: 5 against 4, m against a, 1 against 0,
  // 20090704 against 20090101.
  const struct
  {
    const char* Field;
    const char* Value; // compares so that record 0 passes codes 2, 3 and 4
  } columns[] = { { "REAL", "4" }, { "TEXT", "a" }, { "FLAG", "0" }, { "WHEN", "20090101" } };
  for (const auto& c : columns)
  {
    for (int code = 1; code <= 6; ++code)
    {
      const Ids got = Passing(data, [&](vtkAttributeFilter* f) { f->AddQuery(c.Field, code, c.Value); });
      EXPECT_EQ(std::count(got.begin(), got.end(), 1), 0) << c.Field << " code " << code;
      // Record 0 alone passes "differs", "greater" and "at least". With record 1 ruled out by the
      // check above, the other three codes must give an empty result.
      EXPECT_EQ(got == Ids{ 0 }, code >= 2 && code <= 4) << c.Field << " code " << code;
    }
  }
}

TEST(AttributeFilter, ListOperationsMarkModifiedAndCutColumns)
{
  auto data = Vertices(3);
  auto* pop = AddColumn<vtkIntArray>(data, "POP");
  auto* name = AddColumn<vtkStrArray>(data, "NAME");
  // Built by hand because AddColumn always sets a name. With ORIG, POP and NAME it makes four
  // columns.
  vtkNew<vtkDoubleArray> unnamed;
  data->GetCellData()->AddArray(unnamed);
  for (int v : { 1, 2, 3 })
  {
    pop->InsertNextValue(v);
    name->InsertNextStringValue(v == 2 ? "two" : "other");
    unnamed->InsertNextValue(v);
  }
  // The same filter serves the whole test, because Update runs the filter again only if it was
  // marked modified. A list operation that failed to do so would leave the previous output in
  // place, and the check after it would fail.
  vtkNew<vtkAttributeFilter> filter;
  filter->SetInputData(data);
  filter->Update();
  EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 3);
  EXPECT_EQ(filter->GetOutput()->GetCellData()->GetNumberOfArrays(), 4);

  // This query stays for the rest of the test, so later outputs hold only records 0 and 1.
  filter->AddQuery("POP", 5, 3);
  filter->Update();
  EXPECT_EQ(IntColumn(filter->GetOutput(), "ORIG"), (Ids{ 0, 1 }));

  // Listed are NAME, ORIG twice and a name the input lacks. The output follows the input's column
  // order, so ORIG comes first; the repeat adds no second copy, and the unknown name is passed
  // over without a column.
  filter->AddColumn("NAME");
  filter->AddColumn("ORIG");
  filter->AddColumn("ORIG");
  filter->AddColumn("NOT THERE");
  filter->Update();
  vtkCellData* out = filter->GetOutput()->GetCellData();
  ASSERT_EQ(out->GetNumberOfArrays(), 2);
  EXPECT_STREQ(out->GetArrayName(0), "ORIG");
  EXPECT_STREQ(out->GetArrayName(1), "NAME");
  auto* names = vtkStrArray::SafeDownCast(out->GetAbstractArray("NAME"));
  ASSERT_NE(names, nullptr);
  // Record 1 has POP 2 and passed the query, so its text shows that NAME was copied row by row
  // along with the cells.
  EXPECT_STREQ(names->GetString(1), "two");

  filter->RemoveColumn("ORIG"); // listed twice: both go
  filter->Update();
  ASSERT_EQ(filter->GetOutput()->GetCellData()->GetNumberOfArrays(), 1);
  EXPECT_STREQ(filter->GetOutput()->GetCellData()->GetArrayName(0), "NAME");

  // An empty list again means all columns, the unnamed one included.
  filter->RemoveAllColumns();
  filter->Update();
  EXPECT_EQ(filter->GetOutput()->GetCellData()->GetNumberOfArrays(), 4);
}

TEST(AttributeFilter, CopiesCellsWithOwnPointsAndPointData)
{
  // A vertex, a line and a triangle sharing points, with point data.
  vtkNew<vtkPolyData> data;
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  for (int i = 0; i < 4; ++i)
  {
    // A float cannot hold this coordinate: near 1000000 floats are 0.0625 apart and it would
    // become 1000000.125. The exact comparison below therefore shows that the output points kept
    // double precision.
    points->InsertNextPoint(1000000.123456789 + i, 2.0 * i, 0.5);
  }
  data->SetPoints(points);
  vtkNew<vtkCellArray> verts, lines, polys;
  const vtkIdType v[] = { 3 }, l[] = { 0, 1 }, t[] = { 1, 2, 3 };
  verts->InsertNextCell(1, v);
  lines->InsertNextCell(2, l);
  polys->InsertNextCell(3, t);
  data->SetVerts(verts);
  data->SetLines(lines);
  data->SetPolys(polys);
  vtkNew<vtkIntArray> weight;
  weight->SetName("W");
  for (int i = 0; i < 4; ++i)
  {
    weight->InsertNextValue(10 * i);
  }
  data->GetPointData()->AddArray(weight);
  vtkNew<vtkIntArray> kind;
  kind->SetName("KIND");
  for (int i = 0; i < 3; ++i)
  {
    kind->InsertNextValue(i);
  }
  data->GetCellData()->AddArray(kind);

  vtkNew<vtkAttributeFilter> filter;
  filter->SetInputData(data);
  filter->AddQuery("KIND", 5, 5); // every cell
  filter->Update();
  vtkPolyData* out = filter->GetOutput();
  EXPECT_EQ(out->GetNumberOfVerts(), 1);
  EXPECT_EQ(out->GetNumberOfLines(), 1);
  EXPECT_EQ(out->GetNumberOfPolys(), 1);
  ASSERT_EQ(out->GetNumberOfPoints(), 6); // points are not shared
  EXPECT_EQ(out->GetPoints()->GetDataType(), VTK_DOUBLE);
  // The input point behind each output point, cell by cell: 3 for the vertex, 0 and 1 for the
  // line, 1, 2 and 3 for the triangle. That makes 1 + 2 + 3 = 6 points from an input of 4.
  const int source[] = { 3, 0, 1, 1, 2, 3 };
  auto* w = vtkIntArray::SafeDownCast(out->GetPointData()->GetArray("W"));
  ASSERT_NE(w, nullptr);
  for (int p = 0; p < 6; ++p)
  {
    // Equality without a tolerance works because the expected value is computed by the same sum
    // that built the input point.
    EXPECT_EQ(out->GetPoint(p)[0], 1000000.123456789 + source[p]);
    EXPECT_EQ(w->GetValue(p), 10 * source[p]);
  }
  EXPECT_EQ(IntColumn(out, "KIND"), (Ids{ 0, 1, 2 }));

  // Added to the earlier query, not replacing it: KIND less than 5 and equal to 1 leaves the line,
  // and only its two points come along.
  filter->AddQuery("KIND", 1, 1);
  filter->Update();
  out = filter->GetOutput();
  EXPECT_EQ(out->GetNumberOfCells(), 1);
  EXPECT_EQ(out->GetNumberOfLines(), 1);
  EXPECT_EQ(out->GetNumberOfPoints(), 2);
}

TEST(AttributeFilter, CellsInsertedOneByOneKeepTheirOrder)
{
  // Inserted through the poly data, a line comes before a vertex: cell ids
  // (and so the cell data) follow the insertion, not the kinds.
  vtkNew<vtkPolyData> data;
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 3; ++i)
  {
    points->InsertNextPoint(i, 0, 0);
  }
  data->SetPoints(points);
  // Poly data needs its cell storage allocated before InsertNextCell; the estimate is three cells
  // of at most two points.
  data->AllocateEstimate(3, 2);
  const vtkIdType line[] = { 0, 1 }, vertex[] = { 2 };
  data->InsertNextCell(VTK_LINE, 2, line);
  data->InsertNextCell(VTK_VERTEX, 1, vertex);
  data->InsertNextCell(VTK_LINE, 2, line);
  vtkNew<vtkIntArray> id;
  id->SetName("ID");
  for (int i = 0; i < 3; ++i)
  {
    id->InsertNextValue(i);
  }
  data->GetCellData()->AddArray(id);

  vtkNew<vtkAttributeFilter> filter;
  filter->SetInputData(data);
  filter->AddQuery("ID", 2, 2);
  filter->Update();
  vtkPolyData* out = filter->GetOutput();
  ASSERT_EQ(out->GetNumberOfCells(), 2);
  EXPECT_EQ(out->GetCellType(0), VTK_LINE);
  EXPECT_EQ(out->GetCellType(1), VTK_VERTEX);
  EXPECT_EQ(IntColumn(out, "ID"), (Ids{ 0, 1 }));
  // Output points 0 and 1 belong to the line, so point 2 is the vertex's, copied from the input
  // point at x = 2.
  EXPECT_EQ(out->GetPoint(2)[0], 2.0);
}

TEST(AttributeFilter, BadColumnsAreErrorsWhenReached)
{
  // Each case adds a column BAD that the filter cannot use, and Message is the part of the error
  // text that must appear exactly once.
  const struct
  {
    const char* Name;
    std::function<void(vtkPolyData*)> Add;
    const char* Message;
  } cases[] = {
    { "short column",
      [](vtkPolyData* d) {
        auto* c = AddColumn<vtkIntArray>(d, "BAD");
        c->InsertNextValue(1);
      },
      "Array BAD has 1 tuples for 3 cells." },
    { "bit column",
      [](vtkPolyData* d) {
        // The column has a value for each cell, so only its class is at fault; the 1 in the
        // message is VTK's type number for bit arrays.
        auto* c = AddColumn<vtkBitArray>(d, "BAD");
        for (int i = 0; i < 3; ++i)
        {
          c->InsertNextValue(1);
        }
      },
      "Invalid data field type: 1" },
    { "two numbers per record",
      [](vtkPolyData* d) {
        // The component count is set before the tuple count, so that storage is made for three
        // records of two numbers. The length fits the cells and only the width is wrong.
        auto* c = AddColumn<vtkDoubleArray>(d, "BAD");
        c->SetNumberOfComponents(2);
        c->SetNumberOfTuples(3);
        c->Fill(1);
      },
      "Array BAD has 2 components" },
  };
  for (const auto& c : cases)
  {
    auto data = Vertices(3);
    c.Add(data);
    vtkNew<vtkAttributeFilter> filter;
    vtkNew<attribute_test::Messages> messages;
    messages->Watch(filter);
    filter->SetInputData(data);
    filter->AddQuery("BAD", 1, 1);
    filter->Update();
    EXPECT_EQ(filter->GetErrorCode(), vtkErrorCode::UnknownError) << c.Name;
    EXPECT_EQ(attribute_test::Messages::Count(messages->Errors, c.Message), 1) << c.Name;
    EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 0) << c.Name;

    // Behind a query no record passes, the column is never looked at; a
    // short column is still refused when its records would be copied.
    vtkNew<vtkAttributeFilter> guarded;
    vtkNew<attribute_test::Messages> quiet;
    quiet->Watch(guarded);
    guarded->SetInputData(data);
    // ORIG holds 0, 1 and 2, so nothing is below -1 and no record is left for the query on BAD.
    guarded->AddQuery("ORIG", 5, -1);
    guarded->AddQuery("BAD", 1, 1);
    guarded->Update();
    EXPECT_EQ(guarded->GetOutput()->GetNumberOfCells(), 0) << c.Name;
    // The expected count hangs on the case name, so renaming "short column" in the table would
    // change what is checked here.
    EXPECT_EQ(quiet->Errors.size(), std::string(c.Name) == "short column" ? 1u : 0u) << c.Name;
  }
}

TEST(AttributeFilter, DamagedGeometryIsRefused)
{
  auto data = Vertices(2);
  // The input has only points 0 and 1, so the third vertex refers to a point that does not exist.
  const vtkIdType outside = 7;
  data->GetVerts()->InsertNextCell(1, &outside);
  // A third ORIG value keeps the column as long as the cell list. Without it the column would be
  // too short, and that could be refused instead of the geometry.
  data->GetCellData()->GetArray("ORIG")->InsertNextTuple1(2);
  vtkNew<vtkAttributeFilter> filter;
  vtkNew<attribute_test::Messages> messages;
  messages->Watch(filter);
  filter->SetInputData(data);
  // No query is set, so every cell passes and the damaged one is due to be copied.
  filter->Update();
  EXPECT_EQ(filter->GetErrorCode(), vtkErrorCode::UnknownError);
  EXPECT_EQ(attribute_test::Messages::Count(messages->Errors, "refers to point 7"), 1);
  EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 0);
}

TEST(AttributeFilter, RevisionLine)
{
  vtkNew<vtkAttributeFilter> filter;
  std::ostringstream revisions;
  filter->CollectRevisions(revisions);
  // The whole stream is compared, so a line from a superclass or a missing line end would fail the
  // test.
  EXPECT_EQ(revisions.str(), "vtkAttributeFilter $Revision: 3692 $\n");
}
