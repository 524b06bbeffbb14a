// vtkAttributeJoin: matched pairs in nested-loop order, the left outer join
// and its missing values, the secondary columns' classes and names, key
// equality for text, numbers and dates, and the failures.
#include "AttributeTestSupport.h"

#include "vtkAttributeJoin.h"
#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkLongLongArray.h"
#include "vtkMath.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkUnsignedLongLongArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using attribute_test::AddColumn;
using attribute_test::IntColumn;
using attribute_test::Vertices;

namespace
{
using Ints = std::vector<int>;

// Gives the data one vertex cell per key and stores the keys in a new column of class A, so the
// column has as many tuples as there are cells. V can't be deduced from a braced list, which is
// why callers spell out both template arguments.
template <class A, class V>
vtkSmartPointer<vtkPolyData> Keyed(const char* name, const std::vector<V>& keys)
{
  auto data = Vertices(static_cast<int>(keys.size()));
  auto* column = AddColumn<A>(data, name);
  for (const V& key : keys)
  {
    column->InsertNextValue(key);
  }
  return data;
}

// What outlives one run of the filter. Output holds a reference and Errors is a copy, because the
// filter and the message observer are both gone once Join returns.
struct Joined
{
  vtkSmartPointer<vtkPolyData> Output;
  std::vector<std::string> Errors;
};

// Runs a new filter for each call, so no state carries over between joins. With outer false the
// join type is left at its default, which the integer test expects to be the inner join.
Joined Join(vtkPolyData* primary, vtkPolyData* secondary, const char* field, bool outer = false)
{
  vtkNew<vtkAttributeJoin> join;
  vtkNew<attribute_test::Messages> messages;
  // Watching starts before Update, since the errors of interest are raised while the filter
  // executes.
  messages->Watch(join);
  join->SetPrimaryInput(primary);
  join->SetSecondaryInput(secondary);
  join->SetJoinField(field);
  if (outer)
  {
    join->SetJoinTypeToOuter();
  }
  join->Update();
  return Joined{ join->GetOutput(), messages->Errors };
}

// Lists the array names in column order, so comparing the result checks the order as well as the
// names. A null name is replaced, because a std::string can't be built from a null pointer.
std::vector<std::string> Names(vtkFieldData* data)
{
  std::vector<std::string> names;
  for (int a = 0; a < data->GetNumberOfArrays(); ++a)
  {
    names.emplace_back(data->GetArrayName(a) ? data->GetArrayName(a) : "(unnamed)");
  }
  return names;
}
}

// Primary row 1 (key 2) matches secondary rows 0 and 1, so the inner join gives the pairs (1,0)
// and (1,1). The outer join adds primary rows 0 and 2 in their places, giving primary rows 0, 1,
// 1, 2.
TEST(AttributeJoin, InnerAndOuterJoinOfIntegerKeys)
{
  auto primary = Keyed<vtkIntArray, int>("ID", { 1, 2, 3 });
  auto secondary = Keyed<vtkIntArray, int>("ID", { 2, 2, 5 });
  auto* val = AddColumn<vtkIntArray>(secondary, "VAL");
  for (int v : { 10, 20, 30 })
  {
    val->InsertNextValue(v);
  }
  Joined inner = Join(primary, secondary, "ID");
  ASSERT_TRUE(inner.Errors.empty());
  EXPECT_EQ(inner.Output->GetNumberOfCells(), 2);
  EXPECT_EQ(IntColumn(inner.Output, "VAL"), (Ints{ 10, 20 }));
  EXPECT_EQ(IntColumn(inner.Output, "ID"), (Ints{ 2, 2 }));
  // Primary ORIG, ID; secondary ORIG (renamed), VAL; the secondary ID is not repeated.
  EXPECT_EQ(Names(inner.Output->GetCellData()),
    (std::vector<std::string>{ "ORIG", "ID", "ORIG_2", "VAL" }));
  // ORIG and ORIG_2 read as row numbers in the two inputs, so together they spell out the matched
  // pairs. The later tests rely on this too.
  EXPECT_EQ(IntColumn(inner.Output, "ORIG"), (Ints{ 1, 1 }));
  EXPECT_EQ(IntColumn(inner.Output, "ORIG_2"), (Ints{ 0, 1 }));
  // Both output cells copy the same primary vertex, yet each brings its own point.
  EXPECT_EQ(inner.Output->GetNumberOfPoints(), 2);
  EXPECT_EQ(inner.Output->GetPoint(1)[0], 1.25);

  Joined outer = Join(primary, secondary, "ID", true);
  EXPECT_EQ(IntColumn(outer.Output, "ID"), (Ints{ 1, 2, 2, 3 }));
  // An integer column has no special missing value: the unmatched rows 0 and 3 get a plain 0. The
  // 30 beside the unmatched key 5 appears nowhere.
  EXPECT_EQ(IntColumn(outer.Output, "VAL"), (Ints{ 0, 10, 20, 0 }));
  EXPECT_EQ(IntColumn(outer.Output, "ORIG"), (Ints{ 0, 1, 1, 2 }));
}

// Key 7 matches and key 8 does not, so in the outer join row 0 shows copied values and row 1 the
// missing value of each column class.
TEST(AttributeJoin, SecondaryColumnsKeepClassWidthAndMissingValues)
{
  auto primary = Keyed<vtkIntArray, int>("ID", { 7, 8 });
  auto* pname = AddColumn<vtkStrArray>(primary, "NAME");
  pname->InsertNextStringValue("p7");
  pname->InsertNextStringValue("p8");
  auto secondary = Keyed<vtkIntArray, int>("ID", { 7 });
  auto* name = AddColumn<vtkStrArray>(secondary, "NAME");
  // These 26 characters need more than 16 components, and the joined column is expected to be 32
  // wide. A copy at a narrower width would cut the text.
  name->InsertNextStringValue("a name longer than sixteen");
  auto* when = AddColumn<vtkDateArray>(secondary, "WHEN");
  vtkNew<vtkDate> date;
  // The arguments are month, day, year, as the expected string 20090704 confirms.
  date->SetDate(7, 4, 2009);
  when->InsertNextDate(date);
  auto* real = AddColumn<vtkDoubleArray>(secondary, "REAL");
  real->InsertNextValue(2.5);
  auto* text = AddColumn<vtkStringArray>(secondary, "TEXT");
  text->InsertNextValue("string");
  auto* pair = AddColumn<vtkDoubleArray>(secondary, "PAIR");
  // The component count has to be set before the insertion, so that the two values form one tuple.
  pair->SetNumberOfComponents(2);
  pair->SetComponentName(1, "second");
  pair->InsertNextTuple2(1, 2);

  Joined outer = Join(primary, secondary, "ID", true);
  ASSERT_TRUE(outer.Errors.empty());
  vtkCellData* out = outer.Output->GetCellData();
  EXPECT_EQ(Names(out), (std::vector<std::string>{ "ORIG", "ID", "NAME", "ORIG_2", "NAME_2",
                          "WHEN", "REAL", "TEXT", "PAIR" }));
  auto* joinedName = vtkStrArray::SafeDownCast(out->GetAbstractArray("NAME_2"));
  ASSERT_NE(joinedName, nullptr);
  EXPECT_EQ(joinedName->GetNumberOfComponents(), 32);
  EXPECT_STREQ(joinedName->GetString(0), "a name longer than sixteen");
  EXPECT_STREQ(joinedName->GetString(1), "");
  // An unmatched row loses only the secondary values; its primary columns are copied as usual.
  EXPECT_STREQ(vtkStrArray::SafeDownCast(out->GetAbstractArray("NAME"))->GetString(1), "p8");
  auto* joinedWhen = vtkDateArray::SafeDownCast(out->GetAbstractArray("WHEN"));
  ASSERT_NE(joinedWhen, nullptr);
  EXPECT_STREQ(joinedWhen->GetDate(0)->GetDateString2(), "20090704");
  // A missing date is a blank one, recognised here by year 0.
  EXPECT_EQ(joinedWhen->GetDate(1)->GetYear(), 0);
  auto* joinedReal = vtkDoubleArray::SafeDownCast(out->GetAbstractArray("REAL"));
  ASSERT_NE(joinedReal, nullptr);
  EXPECT_EQ(joinedReal->GetValue(0), 2.5);
  // Real columns can mark a missing value with NaN, unlike the integer ones, which fall back to 0.
  EXPECT_TRUE(std::isnan(joinedReal->GetValue(1)));
  auto* joinedText = vtkStringArray::SafeDownCast(out->GetAbstractArray("TEXT"));
  ASSERT_NE(joinedText, nullptr);
  EXPECT_EQ(joinedText->GetValue(0), "string");
  EXPECT_EQ(joinedText->GetValue(1), "");
  auto* joinedPair = vtkDoubleArray::SafeDownCast(out->GetAbstractArray("PAIR"));
  ASSERT_NE(joinedPair, nullptr);
  // Checked with ASSERT because the lines below read component 1, which a one-component array
  // would not have.
  ASSERT_EQ(joinedPair->GetNumberOfComponents(), 2);
  EXPECT_STREQ(joinedPair->GetComponentName(1), "second");
  EXPECT_EQ(joinedPair->GetComponent(0, 1), 2.0);
  EXPECT_TRUE(std::isnan(joinedPair->GetComponent(1, 0)));
}

TEST(AttributeJoin, KeyEquality)
{
  // Text at different widths, numbers beyond 2^53, -0 and NaN, blank dates.
  {
    auto primary = Vertices(3);
    auto* p = AddColumn<vtkStrArray>(primary, "K");
    auto secondary = Vertices(3);
    auto* s = AddColumn<vtkStrArray>(secondary, "K");
    // Widens the column before any text goes in, so the same keys are stored 16 wide here and 8
    // wide in the primary. The two width checks below make sure the setup really differs.
    s->ReallocateArray(16);
    for (const char* key : { "Ghent", "Oslo", "Osl" })
    {
      p->InsertNextStringValue(key);
    }
    for (const char* key : { "Oslo", "Ghent", "Oslo " })
    {
      s->InsertNextStringValue(key);
    }
    EXPECT_EQ(p->GetNumberOfComponents(), 8);
    EXPECT_EQ(s->GetNumberOfComponents(), 16);
    Joined joined = Join(primary, secondary, "K");
    // Ghent pairs rows (0,1) and Oslo pairs rows (1,0). "Osl" matches nothing, being only a
    // prefix, and the trailing space keeps "Oslo " apart from "Oslo".
    EXPECT_EQ(IntColumn(joined.Output, "ORIG"), (Ints{ 0, 1 }));
    EXPECT_EQ(IntColumn(joined.Output, "ORIG_2"), (Ints{ 1, 0 }));
  }
  {
    // vtkStringArray keys, and a vtkStrArray primary against them.
    auto primary = Keyed<vtkStringArray, std::string>("K", { "b", "a", "" });
    auto secondary = Keyed<vtkStringArray, std::string>("K", { "a", "", "b", "a" });
    Joined joined = Join(primary, secondary, "K");
    // Key b of primary row 0 finds secondary row 2; key a of row 1 finds rows 0 and 3, in
    // ascending order.
    EXPECT_EQ(IntColumn(joined.Output, "ORIG"), (Ints{ 0, 1, 1, 2 }));
    EXPECT_EQ(IntColumn(joined.Output, "ORIG_2"), (Ints{ 2, 0, 3, 1 }));
  }
  {
    // The first key is 2^53 + 1, which rounds to 2^53 as a double. Keys compared as doubles would
    // pair row 0 as well and give 0, 1, 2 instead of 1, 2.
    auto primary = Keyed<vtkLongLongArray, long long>(
      "K", { 9007199254740993LL, 9007199254740992LL, -1 });
    auto secondary = Keyed<vtkLongLongArray, long long>("K", { 9007199254740992LL, -1 });
    EXPECT_EQ(IntColumn(Join(primary, secondary, "K").Output, "ORIG"), (Ints{ 1, 2 }));
    // Integer columns of different classes join.
    auto wide = Keyed<vtkUnsignedLongLongArray, unsigned long long>(
      "K", { 18446744073709551615ULL, 9007199254740993ULL });
    // The unsigned key 2^64 - 1 has the same 64 bits as the signed -1 in the primary. They must
    // not match, so only 2^53 + 1 at row 1 is found.
    EXPECT_EQ(IntColumn(Join(primary, wide, "K").Output, "ORIG_2"), Ints{ 1 });
    auto ints = Keyed<vtkIntArray, int>("K", { -1 });
    Joined mixed = Join(primary, ints, "K");
    EXPECT_TRUE(mixed.Errors.empty());
    EXPECT_EQ(IntColumn(mixed.Output, "ORIG"), Ints{ 2 });
  }
  {
    auto primary = Keyed<vtkDoubleArray, double>("K", { -0.0, vtkMath::Nan(), 1.5 });
    auto secondary = Keyed<vtkDoubleArray, double>("K", { vtkMath::Nan(), 1.5, 0.0 });
    // Joined as outer so that the NaN row stays visible. -0.0 pairs with 0.0 at secondary row 2,
    // and 1.5 with row 1.
    Joined joined = Join(primary, secondary, "K", true);
    EXPECT_EQ(IntColumn(joined.Output, "ORIG"), (Ints{ 0, 1, 2 }));
    EXPECT_EQ(IntColumn(joined.Output, "ORIG_2"), (Ints{ 2, 0, 1 })); // NaN: no match, ORIG_2 0
  }
  {
    auto primary = Vertices(3);
    auto* p = AddColumn<vtkDateArray>(primary, "D");
    auto secondary = Vertices(2);
    auto* s = AddColumn<vtkDateArray>(secondary, "D");
    vtkNew<vtkDate> date;
    // Both columns start with the same two rows, a real date and a blank one, so a blank meets a
    // blank at row 1.
    for (auto* column : { p, s })
    {
      date->SetDate(7, 4, 2009);
      column->InsertNextDate(date);
      date->SetDate(13, 1, 2009); // blank
      column->InsertNextDate(date);
    }
    date->SetDate(7, 4, 2009);
    p->InsertNextDate(date);
    // Primary rows 0 and 2 match secondary row 0. Row 1 is absent because blank dates don't equal
    // each other.
    EXPECT_EQ(IntColumn(Join(primary, secondary, "D").Output, "ORIG"), (Ints{ 0, 2 }));
  }
}

// Each case must report its message exactly once and leave an output without cells.
TEST(AttributeJoin, Failures)
{
  auto ints = Keyed<vtkIntArray, int>("K", { 1, 2 });
  // The values equal those of ints, so the conflict comes from the column classes alone.
  auto reals = Keyed<vtkDoubleArray, double>("K", { 1, 2 });
  auto texts = Vertices(1);
  AddColumn<vtkStrArray>(texts, "K")->InsertNextStringValue("1");
  auto shortKey = Vertices(3);
  // One key for three cells. The last two cases put this column on either side, as both inputs are
  // checked for length.
  AddColumn<vtkIntArray>(shortKey, "K")->InsertNextValue(1);
  const struct
  {
    // Plain pointers borrowed from the smart pointers above, which outlive the table.
    vtkPolyData* Primary;
    vtkPolyData* Secondary;
    const char* Field;
    const char* Message;
  } cases[] = {
    { ints, reals, "K", "Conflicting Join Field Types" },
    { reals, ints, "K", "Conflicting Join Field Types" },
    { texts, ints, "K", "Conflicting Join Field Types" },
    { ints, ints, "", "Join Field Not Found" },
    { ints, ints, "NOPE", "Join Field Not Found" },
    { ints, shortKey, "K", "Array K has 1 tuples for 3 cells." },
    { shortKey, ints, "K", "Array K has 1 tuples for 3 cells." },
  };
  for (const auto& c : cases)
  {
    Joined joined = Join(c.Primary, c.Secondary, c.Field);
    EXPECT_EQ(attribute_test::Messages::Count(joined.Errors, c.Message), 1) << c.Message;
    EXPECT_EQ(joined.Output->GetNumberOfCells(), 0) << c.Message;
  }
}

// A single filter is updated again after each setter. An Update re-executes only if something is
// newer than the last run, so the cell counts 1, 2, 1, 0 show that the setters mark the filter
// modified.
TEST(AttributeJoin, SettersMarkModified)
{
  auto primary = Keyed<vtkIntArray, int>("K", { 1, 2 });
  auto secondary = Keyed<vtkIntArray, int>("K", { 2 });
  AddColumn<vtkIntArray>(secondary, "L")->InsertNextValue(1);
  vtkNew<vtkAttributeJoin> join;
  EXPECT_STREQ(join->GetJoinField(), "");
  EXPECT_EQ(join->GetPrimaryInput(), nullptr);
  join->SetPrimaryInput(primary);
  join->SetSecondaryInput(secondary);
  EXPECT_EQ(join->GetPrimaryInput(), primary.Get());
  EXPECT_EQ(join->GetSecondaryInput(), secondary.Get());
  join->SetJoinField("K");
  join->Update();
  EXPECT_EQ(join->GetOutput()->GetNumberOfCells(), 1);
  join->SetJoinTypeToOuter();
  join->Update();
  EXPECT_EQ(join->GetOutput()->GetNumberOfCells(), 2);
  join->SetJoinTypeToInner();
  join->Update();
  EXPECT_EQ(join->GetOutput()->GetNumberOfCells(), 1);
  // L exists only in the secondary, so this join has to fail and empty the output.
  join->SetJoinField("L");
  // The switch is global to the process, so it is turned back on right after the one Update
  // expected to fail.
  vtkObject::GlobalWarningDisplayOff();
  join->Update();
  vtkObject::GlobalWarningDisplayOn();
  EXPECT_EQ(join->GetOutput()->GetNumberOfCells(), 0);

  vtkNew<vtkFieldData> table;
  join->SetSecondaryInputTable(table);
  EXPECT_EQ(join->GetSecondaryInputTable(), table.Get());
  std::ostringstream revisions;
  join->CollectRevisions(revisions);
  // The whole text is compared, so a line added by a superclass would fail here.
  EXPECT_EQ(revisions.str(), "vtkAttributeJoin $Revision: 2325 $\n");
}

TEST(AttributeJoin, OneFilterJoinsSeveralPrimariesAndSeesSecondaryChanges)
{
  // The pieces of a primary joined one after another by one filter, and the
  // secondary changed in place, replaced, and joined on another field.
  auto secondary = Keyed<vtkIntArray, int>("ID", { 2, 2, 5 });
  auto* other = AddColumn<vtkIntArray>(secondary, "OTHER");
  for (int v : { 5, 1, 2 })
  {
    other->InsertNextValue(v);
  }
  vtkNew<vtkAttributeJoin> join;
  join->SetSecondaryInput(secondary);
  join->SetJoinField("ID");
  // Captures the filter by reference, so its secondary and join field persist from call to call
  // and only the primary changes.
  auto run = [&join](vtkPolyData* primary) {
    join->SetPrimaryInput(primary);
    join->Update();
    return IntColumn(join->GetOutput(), "ID");
  };
  auto piece1 = Keyed<vtkIntArray, int>("ID", { 1, 2 });
  auto piece2 = Keyed<vtkIntArray, int>("ID", { 5, 2 });
  EXPECT_EQ(run(piece1), (Ints{ 2, 2 }));
  // Rows follow the primary's order: key 5 first, then key 2 with its two matches.
  EXPECT_EQ(run(piece2), (Ints{ 5, 2, 2 }));
  EXPECT_EQ(run(piece1), (Ints{ 2, 2 })) << "the first piece again";

  auto* keys = vtkIntArray::SafeDownCast(secondary->GetCellData()->GetArray("ID"));
  keys->SetValue(0, 1);
  // SetValue does not update the array's modification time, so Modified must be called for the
  // change to be noticed. The keys are now 1, 2, 5, and piece1 matches once for each of its keys.
  keys->Modified();
  EXPECT_EQ(run(piece1), (Ints{ 1, 2 })) << "a key changed in place";

  join->SetSecondaryInput(Keyed<vtkIntArray, int>("ID", { 5 }));
  EXPECT_EQ(run(piece2), (Ints{ 5 })) << "another secondary";

  auto byOther = Keyed<vtkIntArray, int>("OTHER", { 1, 2 });
  join->SetSecondaryInput(secondary);
  join->SetJoinField("OTHER");
  join->SetPrimaryInput(byOther);
  join->Update();
  // OTHER holds 5, 1, 2, so keys 1 and 2 find secondary rows 1 and 2. Matches still looked up by
  // ID would pair rows 0 and 1.
  EXPECT_EQ(IntColumn(join->GetOutput(), "OTHER"), (Ints{ 1, 2 })) << "another join field";
}
