// Damaged .dbf files: every one ends with a clear error or a clean partial
// read, never a read outside the file or an allocation from a count the file
// does not back (the sanitizer build runs these too).
#include "DBaseTestSupport.h"
#include "KartovexTestSupport.h"

#include "vtkDBaseReader.h"
#include "vtkFieldData.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include <sys/stat.h>

using dbase_test::Field;
using dbase_test::MakeTable;
using dbase_test::MessageCapture;
using dbase_test::PutUInt16;
using dbase_test::PutUInt32;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

namespace
{
// Three records of a text and a number field: header 97 bytes, records of 10.
std::string SoundTable()
{
  return MakeTable({ { "NAME", 'C', 5 }, { "N", 'N', 4 } },
    { { { "alpha", "1" } }, { { "beta", "22" } }, { { "gamma", "333" } } });
}

struct DamageCase
{
  const char* Name;
  std::function<void(std::string&)> Damage;
  int Initialized;        // what Initialize returns
  int Records;            // records read by LoadTable
  const char* Message;    // part of the error reported
  int FieldNamesListed;   // what GetFieldNames returns
};
}

TEST(DBaseDamaged, EachDamageEndsInAClearErrorOrACleanPartialRead)
{
  const std::vector<DamageCase> cases = {
    { "empty file", [](std::string& b) { b.clear(); }, 0, 0, "holds 0 bytes, fewer than the 32", 0 },
    { "cut inside the header", [](std::string& b) { b.resize(20); }, 0, 0,
      "holds 20 bytes, fewer than the 32", 0 },
    { "header length 0", [](std::string& b) { PutUInt16(b, 8, 0); }, 0, 0,
      "header length 0 is below 33", 0 },
    { "header length 32", [](std::string& b) { PutUInt16(b, 8, 32); }, 0, 0,
      "header length 32 is below 33", 0 },
    { "header length past the end", [](std::string& b) { PutUInt16(b, 8, 60000); }, 0, 0,
      "header length 60000 runs past the end of the file (127 bytes)", 0 },
    { "cut inside the descriptors", [](std::string& b) { b.resize(50); }, 0, 0,
      "header length 97 runs past the end of the file (50 bytes)", 0 },
    { "record length too long", [](std::string& b) { PutUInt16(b, 10, 11); }, 0, 0,
      "record length 11 does not match the field lengths (1 + 9 = 10)", 1 },
    { "record length too short", [](std::string& b) { PutUInt16(b, 10, 4); }, 0, 0,
      "record length 4 does not match", 1 },
    { "record length 0", [](std::string& b) { PutUInt16(b, 10, 0); }, 0, 0,
      "record length 0 does not match", 1 },
    { "field length changed", [](std::string& b) { b[32 + 32 + 16] = static_cast<char>(200); },
      0, 0, "record length 10 does not match the field lengths (1 + 205 = 206)", 1 },
    { "more records claimed than present", [](std::string& b) { PutUInt32(b, 4, 10); }, 1, 3,
      "the file ends before record 4 of the 10 records its header claims; reading the 3", 1 },
    { "record count 2^32 - 1", [](std::string& b) { PutUInt32(b, 4, 0xFFFFFFFFu); }, 1, 3,
      "the file ends before record 4 of the 4294967295 records its header claims", 1 },
    { "last record cut short", [](std::string& b) { b.resize(b.size() - 2); }, 1, 2,
      "the file ends inside record 3 of the 3 records its header claims; reading the 2", 1 },
    { "records missing entirely", [](std::string& b) { b.resize(97); }, 1, 0,
      "the file ends before record 1 of the 3 records its header claims", 1 },
    // Zero bytes where records should be (a file extended by truncate -s):
    // the records end at the first of them.
    { "zero bytes after the records", [](std::string& b) { b.resize(b.size() + 3 * 10, '\0'); PutUInt32(b, 4, 6); },
      1, 3, "the records end at record 4 of 6 (from there on the file holds zero bytes)", 1 },
  };
  for (const DamageCase& c : cases)
  {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    std::string bytes = SoundTable();
    ASSERT_EQ(bytes.size(), 127u);
    c.Damage(bytes);
    const std::string path = dir.File("damaged.dbf");
    WriteFile(path, bytes);

    MessageCapture messages;
    vtkNew<vtkDBaseReader> reader;
    vtkNew<vtkFieldData> table;
    vtkNew<vtkIntArray> before;
    table->AddArray(before);
    reader->SetFileName(path.c_str());
    EXPECT_EQ(reader->Initialize(table), c.Initialized);
    EXPECT_NE(messages.Text().find(c.Message), std::string::npos) << messages.Text();
    if (!c.Initialized)
    {
      // A refused file leaves the table untouched and the reader empty.
      EXPECT_EQ(table->GetNumberOfArrays(), 1);
      EXPECT_EQ(table->GetAbstractArray(0), before.Get());
      EXPECT_EQ(reader->GetNumberOfTuples(), 0);
      EXPECT_EQ(reader->GetNextTuple(table), 0);
    }
    else
    {
      EXPECT_EQ(reader->GetNumberOfTuples(), c.Records);
    }

    // LoadTable reports the damage as a failure but keeps the sound records.
    vtkNew<vtkFieldData> loaded;
    EXPECT_EQ(vtkDBaseReader::LoadTable(loaded, path.c_str()), 0);
    if (c.Initialized)
    {
      ASSERT_EQ(loaded->GetNumberOfArrays(), 2);
      EXPECT_EQ(loaded->GetAbstractArray(0)->GetNumberOfTuples(), c.Records);
      EXPECT_EQ(loaded->GetAbstractArray(1)->GetNumberOfTuples(), c.Records);
      if (c.Records >= 2)
      {
        EXPECT_STREQ(vtkStrArray::SafeDownCast(loaded->GetAbstractArray(0))->GetString(1), "beta");
        EXPECT_EQ(vtkIntArray::SafeDownCast(loaded->GetAbstractArray(1))->GetValue(1), 22);
      }
    }

    vtkNew<vtkStrArray> names;
    EXPECT_EQ(vtkDBaseReader::GetFieldNames(names, path.c_str()), c.FieldNamesListed);
    EXPECT_EQ(names->GetNumberOfTuples(), c.FieldNamesListed ? 2 : 0);
  }
}

TEST(DBaseDamaged, FileCutAfterInitializeFailsTheReadCleanly)
{
  ScratchDir dir;
  std::vector<dbase_test::Record> records;
  for (int i = 0; i < 2000; ++i)
  {
    records.push_back({ { "r" + std::to_string(i), std::to_string(i) } });
  }
  const std::string path = dir.File("shrinking.dbf");
  WriteFile(path, MakeTable({ { "NAME", 'C', 5 }, { "N", 'N', 4 } }, records));
  MessageCapture messages;
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  ASSERT_EQ(reader->GetNextTuple(table), 1);
  std::filesystem::resize_file(path, 97 + 10 * 1000 + 5); // record 1000 is cut in half
  EXPECT_EQ(reader->GetTuple(1999, table), 0);
  EXPECT_EQ(reader->GetTuple(1000, table), 0);
  EXPECT_NE(messages.Text().find("cannot read record 1999"), std::string::npos) << messages.Text();
  EXPECT_NE(messages.Text().find("cannot read record 1000"), std::string::npos) << messages.Text();
  // Nothing of the missing records was appended; what is there still reads.
  EXPECT_EQ(table->GetAbstractArray(0)->GetNumberOfTuples(), 1);
  EXPECT_EQ(table->GetAbstractArray(1)->GetNumberOfTuples(), 1);
  ASSERT_EQ(reader->GetTuple(999, table), 1);
  EXPECT_EQ(vtkIntArray::SafeDownCast(table->GetAbstractArray(1))->GetValue(1), 999);
}

// Cut while records are read in sequence (in blocks read ahead): the read
// ends cleanly at the cut, with every whole record before it.
TEST(DBaseDamaged, FileCutDuringSequentialReadingEndsAtTheCut)
{
  ScratchDir dir;
  std::vector<dbase_test::Record> records;
  for (int i = 0; i < 20000; ++i)
  {
    records.push_back({ { std::to_string(i) } });
  }
  const std::string path = dir.File("cut.dbf");
  WriteFile(path, MakeTable({ { "N", 'N', 8 } }, records));
  const std::uintmax_t header = 32 + 32 + 1;
  MessageCapture messages;
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  for (int i = 0; i < 10; ++i)
  {
    ASSERT_EQ(reader->GetNextTuple(table), 1);
  }
  std::filesystem::resize_file(path, header + 9 * 15000 + 4); // record 15000 is cut in half
  int reads = 10;
  while (reader->GetNextTuple(table))
  {
    ++reads;
  }
  EXPECT_EQ(reads, 15000);
  EXPECT_NE(messages.Text().find("cannot read record 15000"), std::string::npos) << messages.Text();
  auto* n = vtkIntArray::SafeDownCast(table->GetAbstractArray(0));
  ASSERT_EQ(n->GetNumberOfTuples(), 15000);
  for (vtkIdType i = 0; i < 15000; ++i)
  {
    ASSERT_EQ(n->GetValue(i), i);
  }
}

// Cut while each record is asked for twice: the records read before the cut
// still come back, the read ends at the cut.
TEST(DBaseDamaged, FileCutDuringRepeatedRequestsEndsAtTheCut)
{
  ScratchDir dir;
  std::vector<dbase_test::Record> records;
  for (int i = 0; i < 20000; ++i)
  {
    records.push_back({ { std::to_string(i) } });
  }
  const std::string path = dir.File("cut.dbf");
  WriteFile(path, MakeTable({ { "N", 'N', 8 } }, records));
  const std::uintmax_t header = 32 + 32 + 1;
  MessageCapture messages;
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  int i = 0;
  for (; i < 10; ++i)
  {
    ASSERT_EQ(reader->GetTuple(i, table), 1);
    ASSERT_EQ(reader->GetTuple(i, table), 1);
  }
  std::filesystem::resize_file(path, header + 9 * 15000 + 4); // record 15000 is cut in half
  ASSERT_EQ(reader->GetTuple(5, table), 1); // still in the block read before the cut
  while (reader->GetTuple(i, table) && reader->GetTuple(i, table))
  {
    ++i;
  }
  EXPECT_EQ(i, 15000);
  EXPECT_NE(messages.Text().find("cannot read record 15000"), std::string::npos) << messages.Text();
  auto* n = vtkIntArray::SafeDownCast(table->GetAbstractArray(0));
  ASSERT_EQ(n->GetNumberOfTuples(), 2 * 15000 + 1);
  for (vtkIdType k = 0; k < 20; ++k)
  {
    ASSERT_EQ(n->GetValue(k), k / 2);
  }
  EXPECT_EQ(n->GetValue(20), 5);
  for (vtkIdType k = 21; k < n->GetNumberOfTuples(); ++k)
  {
    ASSERT_EQ(n->GetValue(k), 10 + (k - 21) / 2) << k;
  }
}

// Fields of length 0 cost memory but no file bytes: a small file with many
// of them and many one-byte records must not make the reader allocate
// gigabytes.
TEST(DBaseDamaged, FieldsOfLengthZeroCannotInflateMemory)
{
  ScratchDir dir;
  std::vector<Field> fields(2000, Field{ "Z", 'N', 0 });
  std::string bytes = MakeTable(fields, {});
  const std::uint32_t records = 200000;
  PutUInt32(bytes, 4, records);
  bytes.append(records, ' ');
  const std::string path = dir.File("zero.dbf");
  WriteFile(path, bytes);
  MessageCapture messages;
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> table;
  reader->SetFileName(path.c_str());
  ASSERT_EQ(reader->Initialize(table), 1);
  EXPECT_NE(messages.Text().find("bytes of memory for a file of"), std::string::npos)
    << messages.Text();
  const int limited = reader->GetNumberOfTuples();
  EXPECT_GT(limited, 0);
  EXPECT_LT(limited, 10000); // 2000 arrays x 8 bytes a record against a 264 KB file
  vtkNew<vtkFieldData> loaded;
  EXPECT_EQ(vtkDBaseReader::LoadTable(loaded, path.c_str()), 0);
  ASSERT_EQ(loaded->GetNumberOfArrays(), 2000);
  EXPECT_EQ(loaded->GetAbstractArray(1999)->GetNumberOfTuples(), limited);
}

// Random damage to header, descriptors and records: whatever the reader
// accepts, it reads within the file and keeps its columns of equal length.
TEST(DBaseDamaged, RandomDamageNeverBreaksTheReader)
{
  ScratchDir dir;
  const std::string sound = MakeTable(
    { { "NAME", 'C', 5 }, { "N", 'N', 7 }, { "WHEN", 'D', 8 }, { "F", 'F', 6 }, { "L", 'L', 1 } },
    { { { "alpha", "1", "20090704", "1.5", "T" } }, { { "beta", "2.5", "20000229", "x", "F" } },
      { { "gamma", "1234567", "", "-3", "?" } } });
  const std::string path = dir.File("fuzzed.dbf");
  std::mt19937 random(20091);
  MessageCapture messages;
  for (int round = 0; round < 1500; ++round)
  {
    std::string bytes = sound;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e)
    {
      // Mostly the header and descriptors, where damage matters most.
      const size_t at = (random() % 3) ? random() % 200 : random() % bytes.size();
      if (at < bytes.size())
      {
        bytes[at] = static_cast<char>(random() % 256);
      }
    }
    if (random() % 4 == 0)
    {
      bytes.resize(random() % (bytes.size() + 1));
    }
    WriteFile(path, bytes);

    vtkNew<vtkFieldData> table;
    vtkDBaseReader::LoadTable(table, path.c_str());
    vtkIdType tuples = -1;
    for (int a = 0; a < table->GetNumberOfArrays(); ++a)
    {
      const vtkIdType n = table->GetAbstractArray(a)->GetNumberOfTuples();
      EXPECT_TRUE(tuples < 0 || n == tuples) << "round " << round;
      tuples = n;
    }
    EXPECT_LE(tuples, static_cast<vtkIdType>(bytes.size())) << "round " << round;
    vtkNew<vtkStrArray> names;
    vtkDBaseReader::GetFieldNames(names, path.c_str());
    messages.Clear();
  }
}

TEST(DBaseDamaged, FifoIsRefusedWithoutWaiting)
{
  // Opening a FIFO for reading would wait for a writer; it must fail at once
  // like a file that cannot be opened.
  ScratchDir dir;
  const std::string path = dir.File("fifo.dbf");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  vtkNew<vtkFieldData> table;
  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(path.c_str());
  EXPECT_EQ(reader->Initialize(table), 0);
  EXPECT_EQ(reader->GetNumberOfTuples(), 0);
  EXPECT_EQ(vtkDBaseReader::LoadTable(table, path.c_str()), 0);
  vtkNew<vtkStrArray> names;
  EXPECT_EQ(vtkDBaseReader::GetFieldNames(names, path.c_str()), 0);
  EXPECT_EQ(table->GetNumberOfArrays(), 0);
}
