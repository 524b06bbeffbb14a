// vtkDBaseReader on hand-made tables: column arrays, value conversions,
// numeric promotion, sequential and indexed reading.
#include "DBaseTestSupport.h"
#include "KartovexTestSupport.h"

#include "vtkDBaseReader.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkNew.h"
#include "vtkSignedCharArray.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

using dbase_test::Field;
using dbase_test::MakeTable;
using dbase_test::MessageCapture;
using dbase_test::Record;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

namespace
{
// Writes small tables byte by byte into scratch directories and reads them back through
// vtkDBaseReader. Reading takes several routes: LoadTable for a whole file, or Initialize followed
// by GetNextTuple, GetTuple or ReadRecords, which append to the arrays Initialize set up. The
// tests check that these routes agree on values, on array classes that widen as larger or
// fractional numbers arrive, and on leaving out deleted records. The reader keeps state between
// calls (position, column layout, deleted records), and Initialize resets it for the current file
// name.
std::string Table(const ScratchDir& dir, const std::vector<Field>& fields,
  const std::vector<Record>& records, const std::string& name = "t.dbf")
{
  const std::string path = dir.File(name);
  WriteFile(path, MakeTable(fields, records));
  return path;
}

// A date tuple is three shorts in a row, so date 2 occupies values 6 to 8. The array must be a
// vtkDateArray, since the result of the cast is used directly.
std::array<short, 3> DateAt(vtkAbstractArray* array, vtkIdType i)
{
  auto* dates = vtkDateArray::SafeDownCast(array);
  return { dates->GetValue(3 * i), dates->GetValue(3 * i + 1), dates->GetValue(3 * i + 2) };
}
}

TEST(DBaseReader, MakesOneArrayPerReadableColumn)
{
  ScratchDir dir;
  const std::string path = Table(dir, { { "NAME", 'C', 10 }, { "FLAG", 'L', 1 }, { "COUNT", 'N', 5 } },
    { { { "first", "T", "12" } }, { { "second", "F", "-7" } }, { { "third", "?", "31000" } } });
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1);
  ASSERT_EQ(table->GetNumberOfArrays(), 3);
  auto* names = vtkStrArray::SafeDownCast(table->GetAbstractArray(0));
  auto* flags = vtkSignedCharArray::SafeDownCast(table->GetAbstractArray(1));
  auto* counts = vtkIntArray::SafeDownCast(table->GetAbstractArray(2));
  // A null here means a column got another array class. The uses below dereference all three
  // pointers, so the test has to stop.
  ASSERT_TRUE(names && flags && counts);
  // Logical fields: true, false, unknown.
  EXPECT_EQ(flags->GetValue(0), 1);
  EXPECT_EQ(flags->GetValue(1), 0);
  EXPECT_EQ(flags->GetValue(2), -1);
  // Each array carries its field's definition.
  EXPECT_EQ(flags->GetInformation()->Get(vtkDBaseReader::FIELD_TYPE()), 'L');
  EXPECT_EQ(counts->GetInformation()->Get(vtkDBaseReader::FIELD_TYPE()), 'N');
  EXPECT_EQ(counts->GetInformation()->Get(vtkDBaseReader::FIELD_LENGTH()), 5);
  EXPECT_EQ(names->GetInformation()->Get(vtkDBaseReader::FIELD_LENGTH()), 10);
  EXPECT_STREQ(names->GetName(), "NAME");
  EXPECT_STREQ(counts->GetName(), "COUNT");
  // One component more than the 10 characters of the field, which leaves room for a terminating
  // zero after a value that fills it.
  EXPECT_EQ(names->GetNumberOfComponents(), 11);
  ASSERT_EQ(counts->GetNumberOfTuples(), 3);
  EXPECT_STREQ(names->GetString(1), "second");
  EXPECT_EQ(counts->GetValue(0), 12);
  EXPECT_EQ(counts->GetValue(1), -7);
  EXPECT_EQ(counts->GetValue(2), 31000);
}

TEST(DBaseReader, CharacterValuesAreTrimmedAndEndAtZero)
{
  ScratchDir dir;
  // The explicit length in the zero-byte case passes all five bytes on to the file. Built from a
  // plain literal, the string would end at "ab" and the rule would go untested.
  const std::vector<std::pair<std::string, std::string>> cases = {
    { "  abc  ", "abc" },
    { "", "" },                    // all blanks
    { "abcdefghij", "abcdefghij" }, // the whole field
    { std::string("ab\0cd", 5), "ab" },
    { " a b ", "a b" },
    { "\tx\t", "\tx\t" },          // only blanks are stripped
  };
  std::vector<Record> records;
  for (const auto& c : cases)
  {
    records.push_back({ { c.first } });
  }
  const std::string path = Table(dir, { { "TEXT", 'C', 10 } }, records);
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1);
  auto* text = vtkStrArray::SafeDownCast(table->GetAbstractArray(0));
  ASSERT_EQ(text->GetNumberOfTuples(), static_cast<vtkIdType>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i)
  {
    // GetString gives a C string, and comparing it with a std::string compares the text, not the
    // pointers.
    EXPECT_EQ(text->GetString(static_cast<vtkIdType>(i)), cases[i].second) << "case " << i;
  }
}

// A column starts as narrow as it can and moves to 64-bit integers or doubles when a value
// requires it, taking the values already read along.
TEST(DBaseReader, NumericColumnsWidenOnlyAsFarAsTheirValuesNeed)
{
  struct Case
  {
    std::vector<std::string> Values;
    const char* ArrayClass;
    std::vector<double> Expected;
  };
  // The class depends on the whole column: "5" alone would fit an int, but 2147483648 is one past
  // the 32-bit limit and makes both values long long. With "5", "-12345678901" and "2.5" the
  // column ends as doubles. Twenty nines exceed the 64-bit range and read as the nearest double,
  // 1e20. Trailing letters do not widen: "12abc" is 12 and "abc" is 0.
  const std::vector<Case> cases = {
    { { "12", "7" }, "vtkIntArray", { 12, 7 } },
    { { "12", "7", "3.5" }, "vtkDoubleArray", { 12, 7, 3.5 } },
    // Blank and '*'-filled fields are missing: NaN, in a real column.
    { { "" }, "vtkDoubleArray", { NAN } },
    { { "3", "*****", "-2" }, "vtkDoubleArray", { 3, NAN, -2 } },
    { { "3e5" }, "vtkDoubleArray", { 3e5 } },
    { { "2147483647", "-2147483648" }, "vtkIntArray", { 2147483647.0, -2147483648.0 } },
    { { "5", "2147483648" }, "vtkLongLongArray", { 5, 2147483648.0 } },
    { { "12345678901", " -98765432109" }, "vtkLongLongArray", { 12345678901.0, -98765432109.0 } },
    { { "5", "-12345678901", "2.5" }, "vtkDoubleArray", { 5, -12345678901.0, 2.5 } },
    { { "99999999999999999999" }, "vtkDoubleArray", { 1e20 } },
    { { "12abc", "+8", "abc" }, "vtkIntArray", { 12, 8, 0 } },
    { { "1.e+20", "-4" }, "vtkDoubleArray", { 1e20, -4 } },
  };
  for (size_t k = 0; k < cases.size(); ++k)
  {
    const Case& c = cases[k];
    ScratchDir dir;
    std::vector<Record> records;
    for (const std::string& v : c.Values)
    {
      // The text columns on either side show that replacing the array of the middle column by a
      // wider one leaves its neighbours in place.
      records.push_back({ { "x", v, "y" } });
    }
    const std::string path =
      Table(dir, { { "BEFORE", 'C', 2 }, { "VALUE", 'N', 20 }, { "AFTER", 'C', 2 } }, records);
    vtkNew<vtkFieldData> table;
    ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1) << "case " << k;
    ASSERT_EQ(table->GetNumberOfArrays(), 3);
    // The column keeps its position and name among the others.
    vtkDataArray* values = table->GetArray(1);
    ASSERT_TRUE(values);
    EXPECT_STREQ(values->GetClassName(), c.ArrayClass) << "case " << k;
    EXPECT_STREQ(values->GetName(), "VALUE");
    EXPECT_STREQ(table->GetAbstractArray(2)->GetName(), "AFTER");
    ASSERT_EQ(values->GetNumberOfTuples(), static_cast<vtkIdType>(c.Expected.size()));
    for (size_t i = 0; i < c.Expected.size(); ++i)
    {
      const double got = values->GetComponent(static_cast<vtkIdType>(i), 0);
      // NaN needs its own test because EXPECT_EQ on two NaN values fails.
      if (std::isnan(c.Expected[i]))
      {
        EXPECT_TRUE(std::isnan(got)) << "case " << k << " value " << i;
      }
      else
      {
        EXPECT_EQ(got, c.Expected[i]) << "case " << k << " value " << i;
      }
    }
  }
}

TEST(DBaseReader, SixtyFourBitIdentifiersAreKeptExactly)
{
  ScratchDir dir;
  // The field is 20 wide because -9223372036854775808 takes a sign and 19 digits. The last two
  // values are the ends of the 64-bit range, where a column must still not turn into doubles.
  const std::string path = Table(dir, { { "ID", 'N', 20 } },
    { { { "1" } }, { { "9007199254740993" } }, { { "-9223372036854775808" } },
      { { "9223372036854775807" } } });
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1);
  auto* ids = vtkLongLongArray::SafeDownCast(table->GetAbstractArray(0));
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->GetValue(0), 1);
  // This is 2 to the power 53 plus 1. A detour through double would give 9007199254740992.
  EXPECT_EQ(ids->GetValue(1), 9007199254740993LL); // not representable as a double
  EXPECT_EQ(ids->GetValue(2), INT64_MIN);
  EXPECT_EQ(ids->GetValue(3), INT64_MAX);
}

TEST(DBaseReader, FloatingAndDateFields)
{
  ScratchDir dir;
  // Impossible dates are stored as 0, 0, 0, the same as a blank field. Leap years follow the
  // century rule: 2000 is divisible by 400 and has a 29 February, 1900 is not and has none.
  const std::vector<std::pair<std::string, std::array<short, 3>>> dates = {
    { "20090704", { 2009, 7, 4 } },
    { "20090230", { 0, 0, 0 } },
    { "", { 0, 0, 0 } },
    { "2009 7 4", { 2009, 7, 4 } },
    { "20000229", { 2000, 2, 29 } },
    { "19000229", { 0, 0, 0 } },
    { "20091304", { 0, 0, 0 } },
  };
  // Paired by index with the dates above, so this list must hold at least as many entries. An 'F'
  // field takes the forms atof takes, hexadecimal and infinity included, and a blank one is NaN.
  const std::vector<std::pair<std::string, double>> reals = { { "1.5e3", 1500 }, { " -2.25", -2.25 },
    { "", NAN }, { "7", 7 }, { ".5", 0.5 }, { "0x10", 16 }, { "-inf", -HUGE_VAL } };
  std::vector<Record> records;
  for (size_t i = 0; i < dates.size(); ++i)
  {
    records.push_back({ { dates[i].first, reals[i].first } });
  }
  const std::string path = Table(dir, { { "WHEN", 'D', 8 }, { "SIZE", 'F', 12 } }, records);
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1);
  ASSERT_TRUE(vtkDateArray::SafeDownCast(table->GetAbstractArray(0)));
  auto* sizes = vtkDoubleArray::SafeDownCast(table->GetAbstractArray(1));
  ASSERT_TRUE(sizes);
  for (size_t i = 0; i < dates.size(); ++i)
  {
    EXPECT_EQ(DateAt(table->GetAbstractArray(0), static_cast<vtkIdType>(i)), dates[i].second)
      << dates[i].first;
    const double got = sizes->GetValue(static_cast<vtkIdType>(i));
    // Plain equality covers the infinity as well. The second half accepts NaN when NaN is
    // expected.
    EXPECT_TRUE(got == reals[i].second || (std::isnan(got) && std::isnan(reals[i].second)))
      << reals[i].first;
  }
}

TEST(DBaseReader, RepeatedNamesLeaveLaterArraysUnnamed)
{
  ScratchDir dir;
  const std::string path =
    Table(dir, { { "A", 'N', 3 }, { "A", 'C', 3 }, { "B", 'N', 3 } }, { { { "1", "x", "2" } } });
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1);
  ASSERT_EQ(table->GetNumberOfArrays(), 3);
  EXPECT_STREQ(table->GetAbstractArray(0)->GetName(), "A");
  // vtkFieldData replaces an array when another of the same name is added, so a second "A" would
  // push out the first. Unnamed, the later column keeps its position and values and is reached by
  // index.
  EXPECT_EQ(table->GetAbstractArray(1)->GetName(), nullptr);
  EXPECT_STREQ(vtkStrArray::SafeDownCast(table->GetAbstractArray(1))->GetString(0), "x");
  EXPECT_STREQ(table->GetAbstractArray(2)->GetName(), "B");
}

TEST(DBaseReader, FieldNamesListEveryColumn)
{
  ScratchDir dir;
  const std::string path = Table(dir,
    { { "NAME", 'C', 4 }, { "ISOK", 'L', 1 }, { "NOTES_LONG1", 'M', 10 } }, { { { "a", "T", "" } } });
  vtkNew<vtkStrArray> names;
  // An entry from before the call must be gone afterwards, since the names are counted from 0
  // below.
  names->InsertNextStringValue("stale");
  ASSERT_EQ(vtkDBaseReader::GetFieldNames(names, path.c_str()), 1);
  ASSERT_EQ(names->GetNumberOfTuples(), 3);
  EXPECT_STREQ(names->GetString(0), "NAME");
  EXPECT_STREQ(names->GetString(1), "ISOK");
  EXPECT_STREQ(names->GetString(2), "NOTES_LONG1"); // all 11 name bytes

  // A failed call also empties the list, so the caller does not keep the names of the earlier
  // file.
  EXPECT_EQ(vtkDBaseReader::GetFieldNames(names, dir.File("missing.dbf").c_str()), 0);
  EXPECT_EQ(names->GetNumberOfTuples(), 0);
}

// The column layout covers every column in file order, the skipped logical,
// memo and unknown ones included, and follows the reader through failures.
TEST(DBaseReader, FieldLayoutDescribesEveryColumn)
{
  ScratchDir dir;
  const std::vector<Field> fields = { { "NAME", 'C', 12 }, { "ISOK", 'L', 1 },
    { "COUNT", 'N', 9 }, { "RATIO", 'N', 19, 11 }, { "SCALE", 'F', 13, 4 },
    { "WHEN", 'D', 8 }, { "NOTES_LONG1", 'M', 10 }, { "ODD", 'X', 3 } };
  const std::string path = Table(dir, fields, { { { "a", "T", "1", "0.5", "2", "20090704", "", "" } } });
  MessageCapture messages; // the unknown type's report
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  // Before Initialize there is no layout, and asking for a field by index is still allowed.
  EXPECT_EQ(reader->GetNumberOfFields(), 0);
  EXPECT_EQ(reader->GetFieldName(0), nullptr);

  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  ASSERT_EQ(reader->GetNumberOfFields(), static_cast<int>(fields.size()));
  for (int i = 0; i < static_cast<int>(fields.size()); ++i)
  {
    SCOPED_TRACE(fields[i].Name);
    EXPECT_STREQ(reader->GetFieldName(i), fields[i].Name.c_str());
    EXPECT_EQ(reader->GetFieldType(i), fields[i].Type);
    EXPECT_EQ(reader->GetFieldLength(i), fields[i].Length);
    EXPECT_EQ(reader->GetFieldDecimals(i), fields[i].Decimals);
  }
  // Tries one index below the range and one past its end. These give null, a zero character or 0,
  // so a caller can ask without checking the index first.
  for (int outside : { -1, static_cast<int>(fields.size()) })
  {
    EXPECT_EQ(reader->GetFieldName(outside), nullptr);
    EXPECT_EQ(reader->GetFieldType(outside), '\0');
    EXPECT_EQ(reader->GetFieldLength(outside), 0);
    EXPECT_EQ(reader->GetFieldDecimals(outside), 0);
  }

  // A failed Initialize leaves no layout of the earlier file behind.
  reader->SetFileName(dir.File("missing.dbf").c_str());
  // The reader held a valid layout of eight fields until this call, so the zero count shows that
  // the failure cleared it.
  EXPECT_EQ(reader->Initialize(table), 0);
  EXPECT_EQ(reader->GetNumberOfFields(), 0);
  EXPECT_EQ(reader->GetFieldName(0), nullptr);
}

TEST(DBaseReader, SequentialAndIndexedReading)
{
  ScratchDir dir;
  const std::string path = Table(dir, { { "N", 'N', 4 }, { "S", 'C', 4 } },
    { { { "0", "a" } }, { { "1", "b" }, '*' }, { { "2", "c" } } });
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  // With no file opened, the count is 0 and reading reports that nothing was read.
  EXPECT_EQ(reader->GetNumberOfTuples(), 0);
  EXPECT_EQ(reader->GetNextTuple(table), 0); // nothing before Initialize
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  EXPECT_EQ(reader->GetNumberOfTuples(), 3);

  // GetTuple appends the record asked for and leaves the position alone; a
  // record marked deleted is not read, and GetNextTuple passes over it.
  ASSERT_EQ(reader->GetTuple(2, table), 1);
  EXPECT_EQ(reader->GetTuple(1, table), 0);
  int reads = 0;
  // Starts at record 0 although record 2 was already read by index, so the table ends up with the
  // records 2, 0, 2 in that order.
  while (reader->GetNextTuple(table))
  {
    ++reads;
  }
  EXPECT_EQ(reads, 2);
  // Record 1 was met twice, by GetTuple(1) and by the loop above, but counts once.
  EXPECT_EQ(reader->GetNumberOfDeletedRecords(), 1);
  EXPECT_EQ(reader->IsRecordDeleted(1), 1);
  EXPECT_EQ(reader->IsRecordDeleted(0), 0);
  auto* n = vtkIntArray::SafeDownCast(table->GetAbstractArray(0));
  auto* s = vtkStrArray::SafeDownCast(table->GetAbstractArray(1));
  ASSERT_EQ(n->GetNumberOfTuples(), 3);
  const int expected[] = { 2, 0, 2 };
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(n->GetValue(i), expected[i]);
    // The text column must have grown in step with the numbers: value 2 goes with "c", the third
    // letter.
    EXPECT_EQ(s->GetString(i), std::string(1, static_cast<char>('a' + expected[i])));
  }
  // Once the position has reached the end, GetTuple reads nothing either.
  EXPECT_EQ(reader->GetTuple(0, table), 0);
  EXPECT_EQ(n->GetNumberOfTuples(), 3);
}

TEST(DBaseReader, DeletedRecordsAreLeftOutOfEveryWayOfReading)
{
  // Enough records for blocks read on several threads; deleted ones at the
  // ends, in runs and alone, one of them holding a real number and a blank
  // that would turn the integer column into reals.
  ScratchDir dir;
  const int count = 20000;
  std::vector<Record> records;
  std::vector<int> live;
  for (int i = 0; i < count; ++i)
  {
    // The marked records are the first, the last, one in each group of seven, and the run 5000 to
    // 5099. Records 3 and 10 fall under the rule of seven, as 3 % 7 and 10 % 7 are both 3.
    const bool deleted = i == 0 || i == count - 1 || i % 7 == 3 || (i >= 5000 && i < 5100);
    const std::string number = i == 3 ? "2.5" : i == 10 ? "" : std::to_string(i);
    records.push_back({ { number, "r" + std::to_string(i % 100) }, deleted ? '*' : ' ' });
    if (!deleted)
    {
      live.push_back(i);
    }
  }
  const std::string path = Table(dir, { { "N", 'N', 6 }, { "S", 'C', 4 } }, records);
  // Compares a table with the record numbers that should be in it. The number of each record
  // equals its index, so a record lost or added shifts the values and shows up at once. A failed
  // ASSERT leaves this lambda but not the test around it.
  auto check = [&](vtkFieldData* table, const std::vector<int>& want) {
    auto* n = vtkIntArray::SafeDownCast(table->GetAbstractArray(0));
    auto* s = vtkStrArray::SafeDownCast(table->GetAbstractArray(1));
    ASSERT_NE(n, nullptr); // no deleted value decided the column's type
    ASSERT_EQ(n->GetNumberOfTuples(), static_cast<vtkIdType>(want.size()));
    for (std::size_t k = 0; k < want.size(); ++k)
    {
      ASSERT_EQ(n->GetValue(static_cast<vtkIdType>(k)), want[k]);
      ASSERT_EQ(s->GetString(static_cast<vtkIdType>(k)), "r" + std::to_string(want[k] % 100));
    }
  };
  ASSERT_EQ(records[3].Flag, '*'); // the 2.5 and the blank are in deleted records
  ASSERT_EQ(records[10].Flag, '*');

  vtkNew<vtkFieldData> loaded;
  ASSERT_EQ(vtkDBaseReader::LoadTable(loaded, path.c_str()), 1);
  check(loaded, live);

  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(path.c_str());
  vtkNew<vtkFieldData> range;
  ASSERT_EQ(reader->Initialize(range), 1);
  EXPECT_EQ(reader->GetNumberOfTuples(), count);
  // Covers records 4990 to 5189, a range that contains the whole deleted run. The return value
  // counts records gone through, while the arrays receive the live ones.
  EXPECT_EQ(reader->ReadRecords(4990, 200, range), 200); // records read, deleted ones included
  std::vector<int> inRange;
  for (int i : live)
  {
    if (i >= 4990 && i < 5190)
    {
      inRange.push_back(i);
    }
  }
  check(range, inRange);
  vtkNew<vtkIdList> deleted;
  reader->GetDeletedRecords(deleted);
  // The list covers what has been read since Initialize, here the 200 records of the range, so
  // live and deleted ones together make up 200.
  ASSERT_EQ(deleted->GetNumberOfIds(), 200 - static_cast<vtkIdType>(inRange.size()));
  EXPECT_EQ(deleted->GetId(0), 4994); // 4994 % 7 == 3
  // 5099 is the last record of the run and 5100 the first after it. 5100 % 7 is 4, so the other
  // rule does not mark it either.
  EXPECT_EQ(reader->IsRecordDeleted(5099), 1);
  EXPECT_EQ(reader->IsRecordDeleted(5100), 0);

  vtkNew<vtkFieldData> sequence;
  ASSERT_EQ(reader->Initialize(sequence), 1);
  EXPECT_EQ(reader->GetNumberOfDeletedRecords(), 0); // a new table starts over
  int reads = 0;
  while (reader->GetNextTuple(sequence))
  {
    ++reads;
  }
  EXPECT_EQ(reads, static_cast<int>(live.size()));
  // Stepping to the end passes over each deleted record, the first and the last included, so the
  // count now covers the whole file.
  EXPECT_EQ(reader->GetNumberOfDeletedRecords(), count - static_cast<vtkIdType>(live.size()));
  check(sequence, live);
}

TEST(DBaseReader, IndexOutsideTheRecordsAppendsNothing)
{
  ScratchDir dir;
  const std::string path = Table(dir, { { "N", 'N', 4 } }, { { { "1" } }, { { "2" } } });
  MessageCapture messages;
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  // The two records have indices 0 and 1, so 2 is the first index outside. The three bad requests
  // produce one message between them.
  EXPECT_EQ(reader->GetTuple(2, table), 0);
  EXPECT_EQ(reader->GetTuple(-1, table), 0);
  EXPECT_EQ(reader->GetTuple(5, table), 0);
  EXPECT_EQ(table->GetAbstractArray(0)->GetNumberOfTuples(), 0);
  EXPECT_EQ(messages.Count("lies outside its 2 records"), 1u); // reported once
  // A refused index does not spoil the reader: a valid request still works afterwards.
  EXPECT_EQ(reader->GetTuple(1, table), 1);
}

TEST(DBaseReader, HeaderWithoutFields)
{
  ScratchDir dir;
  std::string bytes = MakeTable({}, {});
  // Without fields a record is its deletion flag alone, and a blank means not deleted.
  bytes += "   "; // three one-byte records (deletion flags only)
  // A dBASE header keeps the record count in the four bytes from offset 4. It must be set to match
  // the bytes just appended.
  dbase_test::PutUInt32(bytes, 4, 3);
  WriteFile(dir.File("t.dbf"), bytes);
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(dir.File("t.dbf").c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  EXPECT_EQ(table->GetNumberOfArrays(), 0);
  // The count comes from the file and not from an array, as there is no array to take it from.
  EXPECT_EQ(reader->GetNumberOfTuples(), 3);
  int reads = 0;
  while (reader->GetNextTuple(table))
  {
    ++reads;
  }
  EXPECT_EQ(reads, 3);
}

TEST(DBaseReader, UnknownFieldTypeIsReportedAndSkipped)
{
  ScratchDir dir;
  const std::string path = Table(
    dir, { { "ODD", 'X', 3 }, { "N", 'N', 3 } }, { { { "abc", "42" } }, { { "def", "43" } } });
  MessageCapture messages;
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1);
  // The message concerns the column and not its values: two records hold such a field, yet it
  // appears once.
  EXPECT_EQ(messages.Count("Unrecognized type : X"), 1u);
  ASSERT_EQ(table->GetNumberOfArrays(), 1);
  // The skipped column still takes up its three bytes in the record. If its length were left out,
  // N would be read from the text "def".
  EXPECT_EQ(vtkIntArray::SafeDownCast(table->GetAbstractArray(0))->GetValue(1), 43);
}

TEST(DBaseReader, MissingFileLeavesTheTableAlone)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  vtkNew<vtkIntArray> kept;
  kept->SetName("kept");
  // An array that belongs to the caller. A failed open must leave it there, so the table may be
  // changed only after the file has been opened.
  table->AddArray(kept);
  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(dir.File("missing.dbf").c_str());
  EXPECT_EQ(reader->Initialize(table), 0);
  EXPECT_EQ(vtkDBaseReader::LoadTable(table, dir.File("missing.dbf").c_str()), 0);
  // A null file name is reported as a failure like a missing file.
  EXPECT_EQ(vtkDBaseReader::LoadTable(table, nullptr), 0);
  ASSERT_EQ(table->GetNumberOfArrays(), 1);
  EXPECT_STREQ(table->GetAbstractArray(0)->GetName(), "kept");
  EXPECT_EQ(reader->GetNumberOfTuples(), 0);
}

TEST(DBaseReader, InitializeAgainStartsOver)
{
  ScratchDir dir;
  const std::string first = Table(dir, { { "A", 'N', 2 } }, { { { "1" } }, { { "2" } } }, "a.dbf");
  const std::string second = Table(dir, { { "B", 'C', 2 } }, { { { "x" } } }, "b.dbf");
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(first.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  // Moves the position to 1 before the file changes. If that position were kept, the second table,
  // with its single record, would seem to be at its end.
  ASSERT_EQ(reader->GetNextTuple(table), 1);
  reader->SetFileName(second.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  EXPECT_EQ(reader->GetNumberOfTuples(), 1);
  // The array "A" of the first file is gone. Initialize replaces the arrays it made earlier and
  // does not add to them.
  ASSERT_EQ(table->GetNumberOfArrays(), 1);
  EXPECT_STREQ(table->GetAbstractArray(0)->GetName(), "B");
  ASSERT_EQ(reader->GetNextTuple(table), 1);
  EXPECT_EQ(reader->GetNextTuple(table), 0);
}

// LoadTable reads many records at a time and fills arrays in place; it must
// give exactly what record-by-record reading gives.
TEST(DBaseReader, LoadTableMatchesRecordByRecordReading)
{
  ScratchDir dir;
  std::vector<Record> records;
  for (int i = 0; i < 30000; ++i)
  {
    // BIG starts with -100 and fits an int for 20000 records, then needs 64 bits, and from record
    // 25000 on is real. Both widenings happen late, when many values are already stored and have
    // to be converted.
    const std::string n = i == 20000 ? "12345678901" : (i == 25000 ? "2.5" : std::to_string(i - 100));
    // Where i is a multiple of 7 the day is 30 to 39 of February, which is refused, so valid and
    // zero dates are mixed throughout. SMALL stays below 13 and must remain an int column while
    // BIG widens.
    records.push_back({ { "name" + std::to_string(i % 97), n, std::to_string(i % 13),
      i % 7 ? "20090704" : "2009023" + std::to_string(i % 10), std::to_string(i * 0.25) } });
  }
  const std::string path = Table(dir,
    { { "NAME", 'C', 9 }, { "BIG", 'N', 12 }, { "SMALL", 'N', 3 }, { "WHEN", 'D', 8 },
      { "REAL", 'F', 14 } },
    records);
  vtkNew<vtkFieldData> loaded;
  ASSERT_EQ(vtkDBaseReader::LoadTable(loaded, path.c_str()), 1);
  vtkNew<vtkFieldData> stepped;
  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(stepped), 1);
  while (reader->GetNextTuple(stepped))
  {
  }
  ASSERT_EQ(loaded->GetNumberOfArrays(), stepped->GetNumberOfArrays());
  EXPECT_STREQ(loaded->GetAbstractArray(1)->GetClassName(), "vtkDoubleArray");
  EXPECT_STREQ(loaded->GetAbstractArray(2)->GetClassName(), "vtkIntArray");
  for (int a = 0; a < loaded->GetNumberOfArrays(); ++a)
  {
    vtkDataArray* x = loaded->GetArray(a);
    vtkDataArray* y = stepped->GetArray(a);
    ASSERT_STREQ(x->GetClassName(), y->GetClassName());
    ASSERT_EQ(x->GetNumberOfTuples(), 30000);
    // Values are counted across components, so dates and texts are compared piece by piece in the
    // loop below.
    ASSERT_EQ(x->GetNumberOfValues(), y->GetNumberOfValues());
    for (vtkIdType v = 0; v < x->GetNumberOfValues(); ++v)
    {
      // Exact comparison works because no number here is blank: a NaN would differ from itself.
      // ASSERT stops at the first difference instead of printing thousands.
      ASSERT_EQ(x->GetVariantValue(v), y->GetVariantValue(v)) << "array " << a << " value " << v;
    }
  }
}

// Records asked for in sequence come from blocks read ahead; every other
// request reads its own record. Any mix of the two, across block ends, must
// give the records asked for.
TEST(DBaseReader, MixedSequentialAndIndexedRequestsAcrossBlocks)
{
  ScratchDir dir;
  std::vector<Record> records;
  const int count = 20000; // records of 9 bytes: several blocks
  for (int i = 0; i < count; ++i)
  {
    records.push_back({ { std::to_string(i) } });
  }
  const std::string path = Table(dir, { { "N", 'N', 8 } }, records);
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  std::vector<int> wanted;
  // Adds n consecutive record numbers starting at first, so run(7300, 3) adds 7300, 7301 and 7302.
  auto run = [&wanted](int first, int n) {
    for (int i = first; i < first + n; ++i)
    {
      wanted.push_back(i);
    }
  };
  run(0, 7300);           // past the end of the first block
  wanted.push_back(7299); // the same record again
  run(7300, 3);
  run(100, 5);            // back into an earlier block
  run(19990, 10);         // up to the last record
  wanted.push_back(19999);
  run(7303, 10);          // on where the sequence left off
  // The sequence before stopped at 7312, so 7313 and 7314 are left out.
  wanted.push_back(7315); // a skip forward
  // 8000 records of 9 bytes are more than one block of 7281, so this run has to cross a block end
  // while reading on from a skip.
  run(7316, 8000);
  for (int index : wanted)
  {
    ASSERT_EQ(reader->GetTuple(index, table), 1) << index;
  }
  auto* n = vtkIntArray::SafeDownCast(table->GetAbstractArray(0));
  ASSERT_EQ(n->GetNumberOfTuples(), static_cast<vtkIdType>(wanted.size()));
  for (std::size_t i = 0; i < wanted.size(); ++i)
  {
    // Each record holds its own index as its number, so the values must repeat the list of
    // requests in order. A record served from the wrong place in a block shows up as a wrong
    // number.
    ASSERT_EQ(n->GetValue(static_cast<vtkIdType>(i)), wanted[i]) << "request " << i;
  }
  // GetNextTuple, between indexed requests, keeps its own position.
  ASSERT_EQ(reader->GetNextTuple(table), 1);
  ASSERT_EQ(reader->GetTuple(5000, table), 1);
  ASSERT_EQ(reader->GetNextTuple(table), 1);
  // The first GetNextTuple gives record 0 even after thousands of GetTuple calls, and the second
  // gives record 1 although 5000 was read in between.
  EXPECT_EQ(n->GetValue(n->GetNumberOfTuples() - 3), 0);
  EXPECT_EQ(n->GetValue(n->GetNumberOfTuples() - 2), 5000);
  EXPECT_EQ(n->GetValue(n->GetNumberOfTuples() - 1), 1);
}

// Requests that repeat a record, step back or skip, around the ends of the
// blocks read ahead: each gives the record asked for.
TEST(DBaseReader, RepeatedAndBackwardRequestsAcrossBlocks)
{
  ScratchDir dir;
  std::vector<Record> records;
  // Each record is the 8-character field plus its flag byte. 7281 of them make 65529 bytes, and
  // one more would pass 65536.
  const int count = 20000; // records of 9 bytes: 7281 to a block
  for (int i = 0; i < count; ++i)
  {
    records.push_back({ { std::to_string(i) } });
  }
  const std::string path = Table(dir, { { "N", 'N', 8 } }, records);
  std::vector<int> wanted;
  // Asking twice means the second request does not continue the sequence, yet the third does. This
  // must not lose the place in the block, and 7400 carries the pattern past the first block end at
  // 7281.
  for (int i = 0; i < 7400; ++i) // each record twice, past the first block
  {
    wanted.insert(wanted.end(), { i, i });
  }
  for (int i = 7400; i > 7200; --i) // backwards over the block end
  {
    wanted.push_back(i);
  }
  // Runs around 14562, twice 7281, where a second full block would end.
  for (int i = 14500; i < 14700; i += 2) // every other record
  {
    wanted.push_back(i);
  }
  // Each step back is followed by a return to the newer record, up to 19999, the last record of
  // the file, beyond which nothing can be read ahead.
  for (int i = 19990; i < count; ++i) // a record and the one before, to the last
  {
    wanted.insert(wanted.end(), { i, i - 1, i });
  }
  // Far jumps alternate with short sequences: 3, 4, 5 and 12000, 12001 each go on from a lone
  // request.
  wanted.insert(wanted.end(), { 3, 12000, 3, 4, 5, 12000, 12001 }); // lone requests between
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  for (int index : wanted)
  {
    ASSERT_EQ(reader->GetTuple(index, table), 1) << index;
  }
  auto* n = vtkIntArray::SafeDownCast(table->GetAbstractArray(0));
  ASSERT_EQ(n->GetNumberOfTuples(), static_cast<vtkIdType>(wanted.size()));
  for (std::size_t i = 0; i < wanted.size(); ++i)
  {
    ASSERT_EQ(n->GetValue(static_cast<vtkIdType>(i)), wanted[i]) << "request " << i;
  }
}

TEST(DBaseReader, TextIsDecodedToUtf8FromTheTablesEncoding)
{
  // "Nação" and a field name "AÇÃO" in Latin-1; 0x80 is the euro sign in
  // Windows-1252 and a control character in ISO-8859-1.
  struct Case
  {
    const char* Name;
    const char* CodePage; // .cpg contents, null for none
    unsigned char LanguageDriver;
    std::string Value;    // as stored
    std::string Expected; // in UTF-8
    bool Warned;
    const char* Table = "t.dbf";
    const char* CodePageFile = "t.cpg"; // found in any case, the table's own first
  };
  // The .cpg contents win over the language driver byte, and a line end after the code page is
  // ignored. Byte 0x80 tells the two encodings apart, since only Windows-1252 turns it into the
  // euro sign, E2 82 AC in UTF-8. With neither source the text is taken as ISO-8859-1. Text that
  // is not valid UTF-8 in a UTF-8 table is kept unchanged and reported.
  const std::vector<Case> cases = {
    { ".cpg ISO-8859-1", "ISO-8859-1", 0, "Na\xE7\xE3o", "Na\xC3\xA7\xC3\xA3o", false },
    { "language driver 87 only", nullptr, 87, "Na\xE7\xE3o", "Na\xC3\xA7\xC3\xA3o", false },
    { "neither: ISO-8859-1", nullptr, 0, "Na\xE7\xE3o", "Na\xC3\xA7\xC3\xA3o", false },
    { ".cpg 1252 before the driver byte", "1252\r\n", 87, "\x80", "\xE2\x82\xAC", false },
    { "language driver 3 (Windows-1252)", nullptr, 3, "\x80", "\xE2\x82\xAC", false },
    { ".cpg UTF-8", "UTF-8", 0, "Na\xC3\xA7\xC3\xA3o", "Na\xC3\xA7\xC3\xA3o", false },
    { "not UTF-8 after all: bytes kept", "UTF-8", 0, "Na\xE7\xE3o", "Na\xE7\xE3o", true },
    { "T.CPG beside T.DBF", "1252", 0, "\x80", "\xE2\x82\xAC", false, "T.DBF", "T.CPG" },
    { "t.CPG beside t.dbf", "1252", 0, "\x80", "\xE2\x82\xAC", false, "t.dbf", "t.CPG" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    // Both records hold the same value, so a warning given per value would be counted twice below,
    // where one is expected.
    std::string bytes = MakeTable({ { "A\xC7\xC3O", 'C', 12 } }, { { { c.Value } }, { { c.Value } } });
    // Byte 29 of a dBASE header is the language driver. It is set in the finished bytes before
    // they are written out.
    bytes[29] = static_cast<char>(c.LanguageDriver);
    const std::string path = dir.File(c.Table);
    WriteFile(path, bytes);
    // The file is written only for cases that name a code page. For the others the reader has to
    // settle the encoding without one.
    if (c.CodePage)
    {
      WriteFile(dir.File(c.CodePageFile), c.CodePage);
    }
    dbase_test::MessageCapture messages;
    vtkNew<vtkFieldData> table;
    ASSERT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 1);
    auto* text = vtkStrArray::SafeDownCast(table->GetAbstractArray(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->GetString(0)), c.Expected);
    EXPECT_EQ(std::string(text->GetString(1)), c.Expected);
    EXPECT_EQ(messages.Count("is kept as its bytes"), c.Warned ? 1u : 0u) << messages.Text();
    // The field name is stored in Latin-1 bytes in each case. Where the table claims UTF-8 those
    // bytes are not valid, so the converted name cannot be expected there.
    if (!c.Warned && std::string(c.Name) != ".cpg UTF-8")
    {
      EXPECT_STREQ(text->GetName(), "A\xC3\x87\xC3\x83O"); // names too
    }
  }
}

// Records read one by one and records read in blocks (on several threads)
// give the same values, for every kind of field text a table may hold.
TEST(DBaseReader, RecordByRecordAndBlockReadingAgreeOnEveryFieldText)
{
  ScratchDir dir;
  const double nan = std::nan("");
  struct Row
  {
    const char* Case;
    Record Stored;                 // NAME, INT, MISS, REAL, WHEN, OK
    // Null marks a deleted record, for which no values are expected.
    const char* Name;              // the values read
    long long Int;
    double Miss;
    double Real;
    std::array<short, 3> When;
    signed char Ok;
  };
  // INT must end as 64-bit integers: 12345678901 comes in the last row, after narrower values are
  // stored, and the deleted 2.5 must not count. MISS becomes real through its blank and starred
  // fields. In the F column too, "1,5" stops at the comma and gives 1.
  const std::vector<Row> rows = {
    { "plain values", { { "a", "7", "5", "2.5", "20090704", "T" } }, "a", 7, 5, 2.5, { 2009, 7, 4 }, 1 },
    { "blanks; an impossible date; logical '?'", { { "  b  ", "1 234", "", "", "20090230", "?" } },
      "b", 1, nan, nan, { 0, 0, 0 }, -1 },
    { "a deleted record (its 2.5 would make INT reals)",
      { { "gone", "2.5", "2.5", "2.5", "20090704", "T" }, '*' }, nullptr, 0, 0, 0, { 0, 0, 0 }, 0 },
    { "commas; '*' overflow; blanks for leading zeros", { { "", "1,5", "******", "1,5", "2009 7 4", " " } },
      "", 1, nan, 1.0, { 2009, 7, 4 }, -1 },
    { "sign after blanks; '*' overflow; blank date", { { "c", "  -3", "5", "********", "        ", "n" } },
      "c", -3, 5, nan, { 0, 0, 0 }, 0 },
    { "beyond 32 bits; an exponent; a leap day", { { "d", "12345678901", "7", " 1e3", "20240229", "Y" } },
      "d", 12345678901LL, 7, 1000.0, { 2024, 2, 29 }, 1 },
  };
  std::vector<Record> records;
  for (const Row& row : rows)
  {
    records.push_back(row.Stored);
  }
  const std::string path = Table(dir,
    { { "NAME", 'C', 6 }, { "INT", 'N', 11 }, { "MISS", 'N', 6 }, { "REAL", 'F', 8 },
      { "WHEN", 'D', 8 }, { "OK", 'L', 1 } },
    records);

  vtkNew<vtkFieldData> stepped;
  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(stepped), 1);
  while (reader->GetNextTuple(stepped))
  {
  }
  vtkNew<vtkFieldData> loaded;
  ASSERT_EQ(vtkDBaseReader::LoadTable(loaded, path.c_str()), 1);

  // The same expectations are applied to both tables, so the two ways of reading are compared
  // through the rows and not directly with each other.
  for (vtkFieldData* table : { stepped.Get(), loaded.Get() })
  {
    SCOPED_TRACE(table == stepped.Get() ? "record by record" : "in blocks");
    ASSERT_EQ(table->GetNumberOfArrays(), 6);
    auto* names = vtkStrArray::SafeDownCast(table->GetAbstractArray(0));
    auto* ints = vtkLongLongArray::SafeDownCast(table->GetAbstractArray(1));
    auto* missing = vtkDoubleArray::SafeDownCast(table->GetAbstractArray(2));
    auto* reals = vtkDoubleArray::SafeDownCast(table->GetAbstractArray(3));
    auto* logicals = vtkSignedCharArray::SafeDownCast(table->GetAbstractArray(5));
    // The cast of INT to 64-bit integers fails if the deleted 2.5 widened the column to reals, or
    // if 12345678901 did not widen it at all.
    ASSERT_TRUE(names && ints && missing && reals && logicals);
    // Six rows less the deleted one.
    ASSERT_EQ(table->GetNumberOfTuples(), 5);
    // Counts tuples, not rows. It stands still for the deleted row, so from there on the tuple
    // index is one behind the row index.
    vtkIdType t = 0;
    for (const Row& row : rows)
    {
      if (!row.Name)
      {
        continue;
      }
      SCOPED_TRACE(row.Case);
      EXPECT_STREQ(names->GetString(t), row.Name);
      EXPECT_EQ(ints->GetValue(t), row.Int);
      // First both sides must agree on whether the value is missing. The values are compared only
      // when a number is expected, since NaN would fail the equality.
      EXPECT_EQ(std::isnan(missing->GetValue(t)), std::isnan(row.Miss));
      if (!std::isnan(row.Miss))
      {
        EXPECT_EQ(missing->GetValue(t), row.Miss);
      }
      EXPECT_EQ(std::isnan(reals->GetValue(t)), std::isnan(row.Real));
      if (!std::isnan(row.Real))
      {
        EXPECT_EQ(reals->GetValue(t), row.Real);
      }
      EXPECT_EQ(DateAt(table->GetAbstractArray(4), t), row.When);
      EXPECT_EQ(logicals->GetValue(t), row.Ok);
      ++t;
    }
  }
}
