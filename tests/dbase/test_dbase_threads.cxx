// Records parsed on several threads give what one thread gives, bit for bit,
// and what record-by-record reading gives: the same array types, changed
// at the same records (integers that turn into 64-bit integers or reals part
// way through a block or in a later block), the same values.
#include "DBaseTestSupport.h"
#include "KartovexTestSupport.h"
#include "vtkAbstractArray.h"
#include "vtkDBaseReader.h"
#include "vtkDataArray.h"
#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkSMPTools.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using dbase_test::Field;
using dbase_test::Record;

// Records enough for several read blocks; integers that outgrow 32 and 64
// bits and a missing number late in the table; text in Windows-1252, some of
// it longer in UTF-8 than its field (the array widens part way through).
std::string ManyRecords(int count)
{
  const std::vector<Field> fields = { { "ID", 'N', 20 }, { "BIG", 'N', 22 }, { "REAL", 'N', 14, 4 },
    { "F", 'F', 16, 6 }, { "NAME", 'C', 220 }, { "WHEN", 'D', 8 }, { "OK", 'L', 1 },
    { "CODE", 'C', 4 } };
  std::vector<Record> records;
  records.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
  {
    Record r;
    const std::string big = i == count / 2 ? "5000000000"
      : i == count - 10                    ? "123456789012345678901"
                                           : std::to_string(i * 7);
    r.Values = { i == count - 3 ? "" : std::to_string(i), big,
      std::to_string(i % 1000) + "." + std::to_string(i % 10000 + 1000),
      i % 5 == 0 ? "*****" : std::to_string(i * 0.001), "caf\xE9 " + std::to_string(i % 331),
      i % 17 == 0 ? "        " : "2021" + std::string(i % 12 < 9 ? "0" : "") +
        std::to_string(i % 12 + 1) + "15",
      i % 3 == 0 ? "T" : i % 3 == 1 ? "f" : "?",
      i == count / 3 ? "\x80\x80\x80" : i % 7 == 3 ? "\x80\x80" : "ab" };
    records.push_back(r);
  }
  return dbase_test::MakeTable(fields, records);
}

void ExpectSameArrays(vtkFieldData* a, vtkFieldData* b)
{
  ASSERT_EQ(a->GetNumberOfArrays(), b->GetNumberOfArrays());
  for (int i = 0; i < a->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* x = a->GetAbstractArray(i);
    vtkAbstractArray* y = b->GetAbstractArray(i);
    SCOPED_TRACE(x->GetName() ? x->GetName() : "(unnamed)");
    ASSERT_STREQ(x->GetClassName(), y->GetClassName());
    ASSERT_EQ(x->GetNumberOfTuples(), y->GetNumberOfTuples());
    ASSERT_EQ(x->GetNumberOfComponents(), y->GetNumberOfComponents());
    const std::size_t bytes = static_cast<std::size_t>(x->GetNumberOfValues()) *
      static_cast<std::size_t>(x->GetDataTypeSize());
    EXPECT_EQ(std::memcmp(x->GetVoidPointer(0), y->GetVoidPointer(0), bytes), 0);
  }
}
}

TEST(DBaseThreads, ThreadsAndRecordByRecordReadingAgree)
{
  ScratchDir dir;
  const int count = 90000; // about 260 bytes a record: three read blocks
  WriteFile(dir.File("t.dbf"), ManyRecords(count));
  WriteFile(dir.File("t.cpg"), "1252");

  auto readAll = [&](int threads, vtkFieldData* table) {
    vtkSMPTools::Initialize(threads);
    EXPECT_EQ(vtkDBaseReader::LoadTable(table, dir.File("t.dbf").c_str()), 1);
  };
  vtkNew<vtkFieldData> one;
  vtkNew<vtkFieldData> all;
  readAll(1, one);
  readAll(0, all);
  vtkSMPTools::Initialize(0);
  ASSERT_EQ(one->GetNumberOfTuples(), count);
  ExpectSameArrays(one, all);
  EXPECT_STREQ(one->GetAbstractArray("ID")->GetClassName(), "vtkDoubleArray");
  EXPECT_STREQ(one->GetAbstractArray("BIG")->GetClassName(), "vtkDoubleArray");
  EXPECT_STREQ(vtkStrArray::SafeDownCast(one->GetAbstractArray("NAME"))->GetString(5), "caf\xC3\xA9 5");
  EXPECT_STREQ(vtkStrArray::SafeDownCast(one->GetAbstractArray("CODE"))->GetString(count / 3),
    "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");

  // Record by record, through GetNextTuple.
  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(dir.File("t.dbf").c_str());
  vtkNew<vtkFieldData> sequential;
  ASSERT_EQ(reader->Initialize(sequential), 1);
  while (reader->GetNextTuple(sequential))
  {
  }
  ExpectSameArrays(one, sequential);

  // A range of records from the middle, as the Shapefile reader asks for a
  // piece's rows: the records GetTuple gives one by one.
  vtkNew<vtkFieldData> range;
  vtkNew<vtkFieldData> tuples;
  ASSERT_EQ(reader->Initialize(range), 1);
  EXPECT_EQ(reader->ReadRecords(40000, 30000, range), 30000);
  ASSERT_EQ(reader->Initialize(tuples), 1);
  for (int r = 40000; r < 70000; ++r)
  {
    ASSERT_EQ(reader->GetTuple(r, tuples), 1);
  }
  ExpectSameArrays(range, tuples);
}
