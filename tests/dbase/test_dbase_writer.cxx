// vtkDBaseWriter: the fields chosen for each kind of array, the text of
// values, overflow, failures, and the round trip through vtkDBaseReader.
#include "DBaseTestSupport.h"
#include "KartovexTestSupport.h"

#include "vtkBitArray.h"
#include "vtkCharArray.h"
#include "vtkDBaseReader.h"
#include "vtkDBaseWriter.h"
#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkFloatArray.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkIntArray.h"
#include "vtkLongArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkShortArray.h"
#include "vtkSignedCharArray.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkUnsignedCharArray.h"
#include "vtkUnsignedIntArray.h"
#include "vtkUnsignedLongArray.h"
#include "vtkUnsignedLongLongArray.h"
#include "vtkUnsignedShortArray.h"
#include "vtkVariantArray.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <filesystem>

using dbase_test::GetUInt16;
using dbase_test::GetUInt32;
using dbase_test::MessageCapture;
using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;

namespace
{
// One 32-byte field descriptor decoded from the header of a written table, so that tests compare
// plain values and not raw bytes. Length and Decimals are ints because the file keeps each in one
// unsigned byte.
struct Descriptor
{
  std::string Name;
  char Type;
  int Length;
  int Decimals;
  // Offset of the field among the field bytes of a record. The deletion flag that opens each
  // record is not counted, so the first column has 0, and a second column after a 16-byte one has
  // 16.
  std::uint32_t Displacement;
};

// Decodes the descriptor of a zero-based column from the whole file's bytes. The column must
// exist: nothing here compares the offset with the file size.
Descriptor DescriptorAt(const std::string& bytes, int column)
{
  // The fixed header takes 32 bytes and each descriptor another 32, so column 1 starts at 32 + 32
  // = 64.
  const size_t at = 32 + 32 * static_cast<size_t>(column);
  Descriptor d;
  // The name area is 11 bytes and ends at the first zero. The bound keeps the scan out of the type
  // byte when no zero is there.
  d.Name = std::string(bytes.c_str() + at, strnlen(bytes.c_str() + at, 11));
  d.Type = bytes[at + 11];
  d.Displacement = GetUInt32(bytes, at + 12);
  // Without the cast a length of 254 would come out as -2 where char is signed.
  d.Length = static_cast<unsigned char>(bytes[at + 16]);
  d.Decimals = static_cast<unsigned char>(bytes[at + 17]);
  return d;
}

// The temporary file beside name in dir that a write in progress fills.
std::string TemporaryOf(const ScratchDir& dir, const std::string& name)
{
  // Looks at the entries of the folder itself and does not go into subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(dir.GetPath()))
  {
    // Searching backwards from position 0 can match only at the start of the name, which makes
    // this a prefix test. What follows the prefix is left open.
    if (entry.path().filename().string().rfind(name + ".partial-", 0) == 0)
    {
      return entry.path().string();
    }
  }
  // No write is in progress for this name.
  return std::string();
}

// The text of field `column` of record `record` as the file holds it.
std::string FieldText(const std::string& bytes, int column, int record)
{
  // Both lengths come from the file's own header, so the text can be located only after Finalize:
  // until then the header holds zeros there.
  const unsigned headerLength = GetUInt16(bytes, 8);
  const unsigned recordLength = GetUInt16(bytes, 10);
  const Descriptor d = DescriptorAt(bytes, column);
  // The 1 skips the record's deletion flag. For column 1 of record 1 in a table with a 97-byte
  // header, 33-byte records and 16-byte fields, the text starts at 97 + 33 + 1 + 16 = 147.
  return bytes.substr(headerLength + recordLength * record + 1 + d.Displacement, d.Length);
}

// Gives the text as a field of that length holds it: at the left, with blanks after it. A text
// longer than length is cut by the resize, so callers pass the full field length.
std::string Padded(const std::string& text, size_t length)
{
  std::string padded = text;
  padded.resize(length, ' ');
  return padded;
}

// Builds a one-component array with one tuple per value. Callers name ValueT themselves, since the
// element type cannot be read off the array class here. A null name leaves the array unnamed,
// which makes the writer invent a field name.
template <class ArrayT, class ValueT>
vtkSmartPointer<ArrayT> Column(const char* name, std::initializer_list<ValueT> values)
{
  auto array = vtkSmartPointer<ArrayT>::New();
  if (name)
  {
    array->SetName(name);
  }
  for (ValueT v : values)
  {
    array->InsertNextValue(v);
  }
  return array;
}

// Text counterpart of Column. It is separate because vtkStrArray takes a whole string as one tuple
// through InsertNextStringValue, not one value at a time.
vtkSmartPointer<vtkStrArray> Strings(const char* name, std::initializer_list<const char*> values)
{
  auto array = vtkSmartPointer<vtkStrArray>::New();
  array->SetName(name);
  for (const char* v : values)
  {
    array->InsertNextStringValue(v);
  }
  return array;
}

// Each entry is year, month, day and becomes one tuple of three shorts, so tuple i occupies the
// flat values 3 * i to 3 * i + 2.
vtkSmartPointer<vtkDateArray> Dates(
  const char* name, std::initializer_list<std::array<short, 3>> values)
{
  auto array = vtkSmartPointer<vtkDateArray>::New();
  array->SetName(name);
  for (const auto& ymd : values)
  {
    array->InsertNextTypedTuple(ymd.data());
  }
  return array;
}
}

// Checks the layout byte by byte. Two numeric columns give a header of 32 + 2 * 32 + 1 = 97 bytes
// and records of 1 + 16 + 16 = 33 bytes, which the sizes and offsets below rest on.
TEST(DBaseWriter, HeaderAndDescriptorsOfANumericTable)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Column<vtkIntArray, int>(nullptr, { 42, -7 }));
  table->AddArray(Column<vtkDoubleArray, double>("ELEV", { 2.5, 1e20 }));
  const std::string path = dir.File("t.dbf");
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, path.c_str()), 1);
  const std::string bytes = ReadFile(path);

  EXPECT_EQ(bytes[0], 3);
  std::tm utc{};
  gmtime_r(&before, &utc); // the header date is the UTC date of writing
  // The year byte counts from 1900, as tm_year does. The cast matters from 2028 on, when the value
  // 128 no longer fits a signed char.
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), utc.tm_year);
  // tm_mon counts months from 0, the file from 1.
  EXPECT_EQ(bytes[2], utc.tm_mon + 1);
  EXPECT_EQ(bytes[3], utc.tm_mday);
  EXPECT_EQ(GetUInt32(bytes, 4), 2u);
  EXPECT_EQ(GetUInt16(bytes, 8), 97u);
  EXPECT_EQ(GetUInt16(bytes, 10), 33u);
  EXPECT_EQ(bytes.size(), 97u + 2 * 33u); // no end-of-file marker
  // The byte that ends the descriptor list is the last one of the header: 32 + 64 = 96.
  EXPECT_EQ(bytes[96], '\x0D');

  const Descriptor first = DescriptorAt(bytes, 0);
  // The first array was given no name, so its name is built from the column index 0.
  EXPECT_EQ(first.Name, "vtkfield0");
  EXPECT_EQ(first.Type, 'N');
  EXPECT_EQ(first.Length, 16);
  EXPECT_EQ(first.Decimals, 0);
  EXPECT_EQ(first.Displacement, 0u);
  const Descriptor second = DescriptorAt(bytes, 1);
  EXPECT_EQ(second.Name, "ELEV");
  EXPECT_EQ(second.Type, 'N');
  EXPECT_EQ(second.Length, 16);
  EXPECT_EQ(second.Decimals, 3);
  EXPECT_EQ(second.Displacement, 16u);

  // Byte 97 is the first after the header, the deletion flag of record 0. A blank marks the record
  // as not deleted.
  EXPECT_EQ(bytes[97], ' ');
  EXPECT_EQ(FieldText(bytes, 0, 0), Padded("42", 16));
  EXPECT_EQ(FieldText(bytes, 0, 1), Padded("-7", 16));
  // The three decimals are the writer's default, and they agree with the count in the descriptor.
  EXPECT_EQ(FieldText(bytes, 1, 0), Padded("2.500", 16));
  // 1e20 has no 16-character fixed form: scientific, the shortest digits
  // that read back exactly.
  EXPECT_EQ(FieldText(bytes, 1, 1), Padded("1e+20", 16));
}

// Each case writes one column through the step-by-step interface and states the type letter, the
// width and the texts expected. The number of texts is also the number of records expected.
TEST(DBaseWriter, FieldTextOfEachKindOfColumn)
{
  struct Case
  {
    const char* Name;
    vtkSmartPointer<vtkAbstractArray> Array;
    // Called before Initialize, because the field widths and decimals are settled there and go
    // straight into the descriptors.
    std::function<void(vtkDBaseWriter*)> Configure;
    char Type;
    int Length;
    std::vector<std::string> Texts; // unpadded
  };
  auto none = [](vtkDBaseWriter*) {};
  // A character array with many components holds one string per tuple. This string of 300
  // characters is longer than a text field can be, so the expected text is its first 254.
  auto wide300 = vtkSmartPointer<vtkCharArray>::New();
  wide300->SetNumberOfComponents(300);
  wide300->SetNumberOfTuples(1);
  for (int i = 0; i < 300; ++i)
  {
    wide300->SetValue(i, static_cast<char>('a' + i % 26));
  }
  // The zero in third place ends the text although the tuple has four components, so 'z' must not
  // appear. Four components also fall short of the default text width, and the field stays at 8.
  auto bytes = vtkSmartPointer<vtkUnsignedCharArray>::New();
  bytes->SetNumberOfComponents(4);
  const unsigned char word[4] = { 'a', 'b', 0, 'z' };
  bytes->InsertNextTypedTuple(word);
  // Twelve components against a default text width of 8: the field takes the larger number.
  auto width12 = vtkSmartPointer<vtkStrArray>::New();
  width12->SetNumberOfComponents(12);
  width12->InsertNextStringValue("twelve chars");
  // vtkStringArray has no fixed width per tuple, so the field follows the longest value, "a longer
  // value" with 14 characters.
  auto stdStrings = vtkSmartPointer<vtkStringArray>::New();
  stdStrings->InsertNextValue("short");
  stdStrings->InsertNextValue("a longer value");
  // Ties round to the even digit, since these values are exact in binary: -0.125 gives -0.12, 2.5
  // gives 2 and 3.5 gives 4. The float nearest 123456.789 needs 10 characters with three decimals,
  // so the field of 8 grows to 10. In fixed form 3e15 would take 20 characters, more than 16, and
  // 1.5e-7 would shrink to 0.000; both go scientific. The year 812 is filled with a blank, not a
  // zero, to keep eight characters.
  const std::vector<Case> cases = {
    { "double, two decimals", Column<vtkDoubleArray, double>("D", { 2.5, -0.125 }),
      [](vtkDBaseWriter* w) { w->SetDecimalPlaces(2); }, 'N', 16, { "2.50", "-0.12" } },
    { "double, no decimals", Column<vtkDoubleArray, double>("D", { 2.5, 3.5 }),
      [](vtkDBaseWriter* w) { w->SetDecimalPlaces(0); }, 'N', 16, { "2", "4" } },
    // Too narrow for the value: widened, not cut.
    { "float in a narrow field", Column<vtkFloatArray, float>("F", { 123456.789f, 0.5f }),
      [](vtkDBaseWriter* w) { w->SetFloatFieldWidth(8); }, 'N', 10, { "123456.789", "0.500" } },
    { "float in scientific notation", Column<vtkFloatArray, float>("F", { 3e15f, 1.5e-7f }),
      none, 'N', 16, { "3e+15", "1.5e-07" } },
    { "double too large for fixed", Column<vtkDoubleArray, double>("D", { -1e300, 1e15, 1.5e-7 }),
      [](vtkDBaseWriter* w) { w->SetDoubleFieldWidth(10); }, 'N', 10,
      { "-1e+300", "1e+15", "1.5e-07" } },
    { "dates", Dates("W", { { 2009, 7, 4 }, { 0, 0, 0 }, { 812, 1, 2 } }), none, 'D', 8,
      { "20090704", "00000000", " 8120102" } }, // the blank date: null to GDAL
    { "string array of width 12, StringFieldWidth 8", width12, none, 'C', 12, { "twelve chars" } },
    { "string array, StringFieldWidth 20", Strings("S", { "abc" }),
      [](vtkDBaseWriter* w) { w->SetStringFieldWidth(20); }, 'C', 20, { "abc" } },
    { "char array of 300 components", wide300, none, 'C', 254,
      { std::string(wide300->GetPointer(0), 254) } },
    { "unsigned char array ends at zero", bytes, none, 'C', 8, { "ab" } },
    { "vtkStringArray", stdStrings, none, 'C', 14, { "short", "a longer value" } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    // A folder for each case, so the file read back can only come from this case.
    ScratchDir dir;
    vtkNew<vtkFieldData> table;
    table->AddArray(c.Array);
    vtkNew<vtkDBaseWriter> writer;
    c.Configure(writer);
    writer->SetFileName(dir.File("t.dbf").c_str());
    ASSERT_EQ(writer->Initialize(table), 1);
    // The writer keeps the position itself and returns 0 once the last tuple is written, which
    // ends the loop.
    while (writer->WriteNextTuple())
    {
    }
    writer->Finalize();
    const std::string file = ReadFile(dir.File("t.dbf"));
    const Descriptor d = DescriptorAt(file, 0);
    EXPECT_EQ(d.Type, c.Type);
    EXPECT_EQ(d.Length, c.Length);
    // Fatal on a mismatch, because FieldText on a record that is not in the file could start past
    // its end, where substr throws.
    ASSERT_EQ(GetUInt32(file, 4), c.Texts.size());
    for (size_t r = 0; r < c.Texts.size(); ++r)
    {
      EXPECT_EQ(FieldText(file, 0, static_cast<int>(r)), Padded(c.Texts[r], c.Length));
    }
  }
}

// Uses values at the edges of their types. 9007199254740993 is 2^53 + 1, the first whole number a
// double cannot hold, so a detour through double would show as a last digit of 2. The widths 11
// and 20 are just enough for -2147483648 and -9223372036854775808, sign included.
TEST(DBaseWriter, EveryIntegerTypeIsANumericField)
{
  struct Case
  {
    vtkSmartPointer<vtkDataArray> Array;
    int Length; // IntFieldWidth 11 for up to 32 bits, LongFieldWidth 20 for 64 bits
    std::string Text;
  };
  auto bits = vtkSmartPointer<vtkBitArray>::New();
  bits->InsertNextValue(1);
  // The cases for long and unsigned long expect the 20-wide field, so the table assumes a platform
  // where long has 64 bits.
  const std::vector<Case> cases = {
    { Column<vtkSignedCharArray, signed char>("I8", { -5 }), 11, "-5" },
    { Column<vtkShortArray, short>("I16", { -32768 }), 11, "-32768" },
    { Column<vtkUnsignedShortArray, unsigned short>("U16", { 65535 }), 11, "65535" },
    { Column<vtkIntArray, int>("I32", { -2147483647 - 1 }), 11, "-2147483648" },
    { Column<vtkUnsignedIntArray, unsigned>("U32", { 4294967295u }), 11, "4294967295" },
    { Column<vtkLongArray, long>("I64L", { -9007199254740993L }), 20, "-9007199254740993" },
    { Column<vtkUnsignedLongArray, unsigned long>("U64L", { 18446744073709551615UL }), 20,
      "18446744073709551615" },
    { Column<vtkLongLongArray, long long>("I64", { INT64_MIN }), 20, "-9223372036854775808" },
    { Column<vtkUnsignedLongLongArray, unsigned long long>("U64", { 12345678901ULL }), 20,
      "12345678901" },
    { Column<vtkIdTypeArray, vtkIdType>("ID", { 9007199254740993LL }), 20, "9007199254740993" },
    { bits, 11, "1" },
  };
  // All cases share one table of one record, added in order, so the index of a case is also its
  // column number in the file.
  vtkNew<vtkFieldData> table;
  for (const Case& c : cases)
  {
    table->AddArray(c.Array);
  }
  ScratchDir dir;
  vtkNew<vtkDBaseWriter> writer;
  // Set before Initialize, which plans the fields. Two different widths show which of the two
  // settings each array type follows.
  writer->SetIntFieldWidth(11);
  writer->SetLongFieldWidth(20);
  writer->SetFileName(dir.File("t.dbf").c_str());
  MessageCapture messages;
  ASSERT_EQ(writer->Initialize(table), 1);
  ASSERT_EQ(writer->WriteNextTuple(), 1);
  writer->Finalize();
  // Every value fits its field, so nothing is reported.
  EXPECT_EQ(messages.Text(), "");
  const std::string file = ReadFile(dir.File("t.dbf"));
  for (size_t i = 0; i < cases.size(); ++i)
  {
    SCOPED_TRACE(cases[i].Array->GetClassName());
    const Descriptor d = DescriptorAt(file, static_cast<int>(i));
    EXPECT_EQ(d.Type, 'N');
    EXPECT_EQ(d.Length, cases[i].Length);
    EXPECT_EQ(d.Decimals, 0);
    EXPECT_EQ(FieldText(file, static_cast<int>(i), 0), Padded(cases[i].Text, cases[i].Length));
  }
  // The 64-bit values come back exactly.
  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, dir.File("t.dbf").c_str()), 1);
  // The cast gives null for any other class, so it also checks that the reader chose 64-bit
  // integers and not reals for this column.
  auto* id = vtkLongLongArray::SafeDownCast(back->GetAbstractArray("ID"));
  ASSERT_TRUE(id);
  EXPECT_EQ(id->GetValue(0), 9007199254740993LL);
  // The reader picks the class by the values, not by the width of 11 that both fields share:
  // -2147483648 still fits an int, while 4294967295 is past 2147483647 and needs 64 bits.
  EXPECT_STREQ(back->GetAbstractArray("I32")->GetClassName(), "vtkIntArray");
  EXPECT_STREQ(back->GetAbstractArray("U32")->GetClassName(), "vtkLongLongArray");
}

// The width set by the caller is a lower limit, not a cut: 123456 has six digits against a width
// of 4.
TEST(DBaseWriter, OverlongValueWidensItsField)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Column<vtkIntArray, int>("N", { 123456, 7 }));
  table->AddArray(Strings("S", { "abc", "def" }));
  vtkNew<vtkDBaseWriter> writer;
  // Four characters hold the 7 but not the 123456, so just one of the two values forces the wider
  // field.
  writer->SetIntFieldWidth(4);
  const std::string path = dir.File("t.dbf");
  writer->SetFileName(path.c_str());
  MessageCapture messages;
  ASSERT_EQ(writer->Initialize(table), 1);
  ASSERT_EQ(writer->WriteNextTuple(), 1);
  ASSERT_EQ(writer->WriteNextTuple(), 1);
  writer->Finalize();
  // Widening is normal work and gives no warning.
  EXPECT_EQ(messages.Text(), "");

  // The number field is as wide as its widest value; no digit is lost.
  const std::string file = ReadFile(path);
  EXPECT_EQ(DescriptorAt(file, 0).Length, 6);
  // A record is 1 + 6 + 8 = 15 bytes: the deletion flag, the widened number and the text at its
  // default width.
  EXPECT_EQ(file.size(), 97u + 2 * 15u);
  EXPECT_EQ(FieldText(file, 0, 0), "123456");
  EXPECT_EQ(FieldText(file, 1, 0), Padded("abc", 8));
  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, path.c_str()), 1);
  // The reader drops the blanks that pad the text to 8 characters.
  EXPECT_STREQ(vtkStrArray::SafeDownCast(back->GetAbstractArray(1))->GetString(0), "abc");
  EXPECT_STREQ(vtkStrArray::SafeDownCast(back->GetAbstractArray(1))->GetString(1), "def");
}

// Follows the order of calls the writer expects, Initialize, one call per record, Finalize, and
// looks at the file on disk between the steps.
TEST(DBaseWriter, RecordsInTurnThenCountsAtFinalize)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Column<vtkIntArray, int>("N", { 1, 2, 3 }));
  vtkNew<vtkDBaseWriter> writer;
  const std::string path = dir.File("t.dbf");
  writer->SetFileName(path.c_str());
  // Answers 0 and does not fail hard, so a loop over WriteNextTuple simply ends when there is no
  // table.
  EXPECT_EQ(writer->WriteNextTuple(), 0); // not initialized
  ASSERT_EQ(writer->Initialize(table), 1);
  // Until Finalize the header holds zero counts, so a table can be streamed;
  // the table is written beside its target, which it replaces at Finalize.
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::string early = ReadFile(TemporaryOf(dir, "t.dbf"));
  // The 65 bytes are 32 for the header, 32 for one descriptor and 1 terminator. They can be read
  // here because Initialize flushes the header before it returns.
  ASSERT_EQ(early.size(), 65u);
  EXPECT_EQ(GetUInt32(early, 4), 0u);
  EXPECT_EQ(GetUInt16(early, 8), 0u);
  EXPECT_EQ(GetUInt16(early, 10), 0u);
  EXPECT_EQ(writer->WriteNextTuple(), 1);
  EXPECT_EQ(writer->WriteNextTuple(), 1);
  EXPECT_EQ(writer->WriteNextTuple(), 1);
  // The table has three tuples, so the fourth call writes nothing. Finalize still has to follow to
  // fill in the counts.
  EXPECT_EQ(writer->WriteNextTuple(), 0);
  writer->Finalize();
  const std::string file = ReadFile(path);
  EXPECT_EQ(GetUInt32(file, 4), 3u);
  EXPECT_EQ(GetUInt16(file, 8), 65u);
  // One deletion flag and one field of the default width 16.
  EXPECT_EQ(GetUInt16(file, 10), 17u);
  EXPECT_EQ(FieldText(file, 0, 2), Padded("3", 16));

  // The same writer serves a second table.
  vtkNew<vtkFieldData> other;
  other->AddArray(Strings("S", { "x" }));
  // The file name is kept between tables, so the second table replaces the first at its Finalize.
  ASSERT_EQ(writer->Initialize(other), 1);
  EXPECT_EQ(writer->WriteNextTuple(), 1);
  writer->Finalize();
  // A count of 1 shows that the record counter and the tuple position started afresh with the
  // second Initialize.
  EXPECT_EQ(GetUInt32(ReadFile(path), 4), 1u);
}

// With no columns the header is its 32 fixed bytes and the terminator, 33 in all, and a record
// would be nothing but its deletion flag, hence the length of 1.
TEST(DBaseWriter, EmptyTableGivesAHeaderOnlyFile)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  const std::string path = dir.File("t.dbf");
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, path.c_str()), 1);
  const std::string file = ReadFile(path);
  ASSERT_EQ(file.size(), 33u);
  EXPECT_EQ(GetUInt32(file, 4), 0u);
  EXPECT_EQ(GetUInt16(file, 8), 33u);
  EXPECT_EQ(GetUInt16(file, 10), 1u);
  vtkNew<vtkDBaseReader> reader;
  vtkNew<vtkFieldData> back;
  reader->SetFileName(path.c_str());
  // The reader must accept a table without fields, not take it for a damaged file.
  EXPECT_EQ(reader->Initialize(back), 1);
  EXPECT_EQ(reader->GetNumberOfTuples(), 0);
}

// Goes through failures at the start of a write. Each must show in the return value, and the
// writer must stay usable afterwards, as the same object is pointed at another file below.
TEST(DBaseWriter, FailuresToCreateOrWriteAreReported)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Column<vtkIntArray, int>("N", { 1, 2, 3 }));
  MessageCapture messages;

  const std::string unreachable = dir.File("no/such/folder/t.dbf");
  vtkNew<vtkDBaseWriter> writer;
  writer->SetFileName(unreachable.c_str());
  // The file is created in Initialize, so a missing folder is found before a record is written.
  EXPECT_EQ(writer->Initialize(table), 0);
  EXPECT_NE(messages.Text().find("cannot create the file"), std::string::npos) << messages.Text();
  // After a failed Initialize the writer behaves as if none had been called, and Finalize has
  // nothing to complete.
  EXPECT_EQ(writer->WriteNextTuple(), 0);
  writer->Finalize();
  EXPECT_EQ(vtkDBaseWriter::SaveTable(table, unreachable.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(unreachable));
  // A null table is refused with 0 and is not dereferenced.
  EXPECT_EQ(vtkDBaseWriter::SaveTable(nullptr, dir.File("t.dbf").c_str()), 0);

  // On Linux each write to this device fails for lack of space. Systems without it skip this part.
  if (std::filesystem::exists("/dev/full"))
  {
    // A full disk: the header flush fails already.
    messages.Clear();
    writer->SetFileName("/dev/full");
    // A buffered write would succeed at first. The failure surfaces here because the header is
    // flushed before Initialize returns.
    EXPECT_EQ(writer->Initialize(table), 0);
    EXPECT_NE(messages.Text().find("is the disk full?"), std::string::npos) << messages.Text();
    EXPECT_EQ(vtkDBaseWriter::SaveTable(table, "/dev/full"), 0);
  }
}

// The disk fills up in the middle of the records (a file size limit stands in
// for it): the failure is reported and SaveTable returns 0. Runs in a child
// process, which exits 0 when that is so.
static void SaveIntoALimitedFile(const std::string& path)
{
  vtkNew<vtkFieldData> table;
  vtkNew<vtkIntArray> numbers;
  numbers->SetName("N");
  // 200000 records of 17 bytes make 3.4 million bytes, over three times the limit of 1048576 set
  // below. The limit is met after roughly 61,000 records, well past the header.
  for (int i = 0; i < 200000; ++i)
  {
    numbers->InsertNextValue(i);
  }
  table->AddArray(numbers);
  // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write call fails with an error, as it does on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  // The hard limit is lowered with the soft one, and an ordinary process cannot raise it again.
  limit.rlim_cur = limit.rlim_max = 1 << 20;
  setrlimit(RLIMIT_FSIZE, &limit);
  MessageCapture messages;
  const int saved = vtkDBaseWriter::SaveTable(table, path.c_str());
  const bool reported = messages.Text().find("is the disk full?") != std::string::npos;
  // Both conditions are folded into the exit code, the one thing the parent checks. std::exit does
  // not unwind the stack, so destructors of the callers' local objects do not run in the child.
  std::exit(saved == 0 && reported ? 0 : 1);
}

TEST(DBaseWriter, WriteFailureInTheMiddleIsReported)
{
  ScratchDir dir;
  // The size limit and the ignored signal end with the child, so later tests are not affected by
  // them.
  EXPECT_EXIT(SaveIntoALimitedFile(dir.File("t.dbf")), ::testing::ExitedWithCode(0), "");
}

// A write that fails anywhere leaves the earlier table (and .cpg) as they
// were and no temporary file; a write that succeeds replaces both.
TEST(DBaseWriter, FailedWriteKeepsTheEarlierTable)
{
  enum class Fault
  {
    None,
    DiskFullInTheRecords, // a file size limit stands in for a full disk
    CodePageInTheWay      // a folder where the .cpg goes: the table cannot replace its pair
  };
  struct Case
  {
    const char* Name;
    Fault What;
    // Part of the message expected on failure. The success case leaves the loop body before it is
    // looked at.
    const char* Message;
  };
  const std::vector<Case> cases = {
    { "success", Fault::None, "" },
    { "disk full", Fault::DiskFullInTheRecords, "is the disk full?" },
    { "code page in the way", Fault::CodePageInTheWay, "cannot replace" },
  };
  // The earlier table has another column and another number of records, so its bytes cannot be
  // mistaken for those of the new one.
  vtkNew<vtkFieldData> earlier;
  earlier->AddArray(Strings("OLD", { "kept", "as", "it", "was" }));
  vtkNew<vtkFieldData> table;
  vtkNew<vtkIntArray> numbers;
  numbers->SetName("N");
  for (int i = 0; i < 20000; ++i)
  {
    numbers->InsertNextValue(i);
  }
  table->AddArray(numbers);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    const std::string path = dir.File("t.dbf");
    // Writes the pair t.dbf and t.cpg that the second save has to replace or leave alone.
    ASSERT_EQ(vtkDBaseWriter::SaveTable(earlier, path.c_str()), 1);
    const std::string before = ReadFile(path);
    // Taken before the code page file is swapped for a folder. The folder has the same name, so
    // the listing stays valid for that case.
    std::vector<std::string> listing = kartovex::test::Listing(dir.GetPath());
    if (c.What == Fault::CodePageInTheWay)
    {
      // The file has to go first, since no folder can be created under a name that a file holds.
      std::filesystem::remove(dir.File("t.cpg"));
      // The inner folder keeps t.cpg from being empty, so a plain remove cannot clear it out of
      // the way.
      std::filesystem::create_directories(dir.File("t.cpg/inside"));
    }

    MessageCapture messages;
    // Neither of SaveTable's results, so a save that never ran cannot pass for a success or a
    // failure.
    int result = -1;
    // The table needs 20000 records of 17 bytes.
    kartovex::test::UnderFileSizeLimit(c.What == Fault::DiskFullInTheRecords ? 65536 : RLIM_INFINITY,
      [&]() { result = vtkDBaseWriter::SaveTable(table, path.c_str()); });

    // Equal names before and after mean that no ".partial-" file stays behind, whether the save
    // worked or not.
    EXPECT_EQ(kartovex::test::Listing(dir.GetPath()), listing);
    if (c.What == Fault::None)
    {
      EXPECT_EQ(result, 1);
      vtkNew<vtkFieldData> back;
      ASSERT_EQ(vtkDBaseReader::LoadTable(back, path.c_str()), 1);
      EXPECT_EQ(back->GetNumberOfTuples(), 20000);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_NE(messages.Text().find(c.Message), std::string::npos) << messages.Text();
    // In the code page case the records themselves could be written in full, yet the .dbf must
    // keep its old bytes: the two files are replaced together or not at all.
    EXPECT_EQ(ReadFile(path), before);
    if (c.What == Fault::CodePageInTheWay)
    {
      // The folder in the way and its content must survive the attempt too.
      EXPECT_TRUE(std::filesystem::is_directory(dir.File("t.cpg/inside")));
    }
  }
}

// An array type the writer has no field for does not stop the table. Its column keeps its place
// with a width of 0, so the numbers of the columns after it do not shift.
TEST(DBaseWriter, UnexpectedColumnGetsAnEmptyField)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Column<vtkIntArray, int>("A", { 1, 2 }));
  auto variants = vtkSmartPointer<vtkVariantArray>::New();
  variants->SetName("V");
  variants->InsertNextValue(vtkVariant(1));
  variants->InsertNextValue(vtkVariant("two"));
  table->AddArray(variants);
  table->AddArray(Column<vtkIntArray, int>("B", { 3, 4 }));
  MessageCapture messages;
  const std::string path = dir.File("t.dbf");
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, path.c_str()), 1);
  // Once when the descriptors are written and once per record.
  EXPECT_EQ(messages.Count("Unexpected type :" + std::to_string(VTK_VARIANT)), 3u);
  const std::string file = ReadFile(path);
  EXPECT_EQ(DescriptorAt(file, 1).Length, 0);
  // The record is 1 + 16 + 0 + 16 bytes: the variant column adds a descriptor to the header but
  // nothing to a record.
  EXPECT_EQ(GetUInt16(file, 10), 33u);
  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, path.c_str()), 1);
  // B lies behind the empty field, so the right value here shows that the reader steps over a
  // field of no width.
  EXPECT_EQ(vtkIntArray::SafeDownCast(back->GetAbstractArray("B"))->GetValue(1), 4);
}

// A field name holds ten bytes, so POPULATION_2009 loses its last five. An empty name counts as no
// name, and the invented names carry the column's own index, which is why the first of them ends
// in 1 and not 0.
TEST(DBaseWriter, NamesAreCutOrMadeUp)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Column<vtkIntArray, int>("POPULATION_2009", { 1 }));
  table->AddArray(Column<vtkIntArray, int>("", { 2 }));
  table->AddArray(Column<vtkIntArray, int>(nullptr, { 3 }));
  const std::string path = dir.File("t.dbf");
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, path.c_str()), 1);
  const std::string file = ReadFile(path);
  EXPECT_EQ(DescriptorAt(file, 0).Name, "POPULATION");
  EXPECT_EQ(DescriptorAt(file, 1).Name, "vtkfield1");
  EXPECT_EQ(DescriptorAt(file, 2).Name, "vtkfield2");
}

// The number of records is that of the longer column, three. SHORT has a value for the first
// record alone, and the other two get blanks.
TEST(DBaseWriter, ShortColumnIsLeftBlankInsteadOfReadPastItsEnd)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Column<vtkIntArray, int>("LONG", { 1, 2, 3 }));
  table->AddArray(Strings("SHORT", { "a" }));
  MessageCapture messages;
  const std::string path = dir.File("t.dbf");
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, path.c_str()), 1);
  // Two records lack a value, but the column is reported once.
  EXPECT_EQ(messages.Count("holds fewer tuples than the table"), 1u);
  const std::string file = ReadFile(path);
  EXPECT_EQ(GetUInt32(file, 4), 3u);
  EXPECT_EQ(FieldText(file, 1, 0), Padded("a", 8));
  EXPECT_EQ(FieldText(file, 1, 2), Padded("", 8));
}

// Values are picked for the ways they could be changed: an empty string, the largest int, a number
// past 32 bits, a real that needs scientific form, the blank date and a leap day. -1234.125 is
// exact with the default three decimals.
TEST(DBaseWriter, RoundTripThroughTheReader)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Strings("NAME", { "Main Street", "", "x" }));
  table->AddArray(Column<vtkIntArray, int>("COUNT", { 0, -12, 2147483647 }));
  table->AddArray(Column<vtkLongLongArray, long long>("BIG", { 12345678901LL, -1, 0 }));
  table->AddArray(Column<vtkDoubleArray, double>("ELEV", { 2.5, -1234.125, 1e20 }));
  table->AddArray(Dates("WHEN", { { 2009, 7, 4 }, { 0, 0, 0 }, { 2000, 2, 29 } }));
  const std::string path = dir.File("t.dbf");
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, path.c_str()), 1);

  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, path.c_str()), 1);
  ASSERT_EQ(back->GetNumberOfArrays(), 5);
  auto* name = vtkStrArray::SafeDownCast(back->GetAbstractArray("NAME"));
  auto* count = vtkIntArray::SafeDownCast(back->GetAbstractArray("COUNT"));
  // One value past 32 bits makes the whole column 64-bit, including the -1 and 0 that would fit an
  // int.
  auto* big = vtkLongLongArray::SafeDownCast(back->GetAbstractArray("BIG"));
  auto* elev = vtkDoubleArray::SafeDownCast(back->GetAbstractArray("ELEV"));
  auto* when = vtkDateArray::SafeDownCast(back->GetAbstractArray("WHEN"));
  // A null means the reader chose another class for that column. The test has to stop here because
  // the loop below uses all five pointers.
  ASSERT_TRUE(name && count && big && elev && when);
  for (vtkIdType i = 0; i < 3; ++i)
  {
    EXPECT_STREQ(name->GetString(i), vtkStrArray::SafeDownCast(table->GetAbstractArray(0))->GetString(i));
    EXPECT_EQ(count->GetValue(i), vtkIntArray::SafeDownCast(table->GetAbstractArray(1))->GetValue(i));
    EXPECT_EQ(big->GetValue(i), vtkLongLongArray::SafeDownCast(table->GetAbstractArray(2))->GetValue(i));
    EXPECT_DOUBLE_EQ(elev->GetValue(i), vtkDoubleArray::SafeDownCast(table->GetAbstractArray(3))->GetValue(i));
    for (int k = 0; k < 3; ++k)
    {
      // Dates are compared value by value in the flat array: the day of row 2 is value 3 * 2 + 2 =
      // 8.
      EXPECT_EQ(when->GetValue(3 * i + k), vtkDateArray::SafeDownCast(table->GetAbstractArray(4))->GetValue(3 * i + k));
    }
  }
}

// Header and record lengths are 16-bit unsigned: tables past 32767 bytes of
// either still round-trip, and a table that cannot be described is refused.
TEST(DBaseWriter, WideTablesUseTheFullSixteenBits)
{
  // One table shape. Text columns make the records long, number columns make the header long, so
  // each limit is tried apart from the other.
  struct Case
  {
    const char* Name;
    int Columns;
    bool Text; // 254-character text columns, else 2-digit numbers
    int Written;
  };
  // The sizes in the names follow from the counts: 130 * 254 + 1 = 33021 for a record, 32 + 32 *
  // 1100 + 1 = 35233 and 32 + 32 * 2100 + 1 = 67233 for a header. The first two would turn
  // negative in a signed 16-bit number, the third does not fit 16 bits at all.
  const Case cases[] = {
    { "record length 33021", 130, true, 1 },
    { "header length 35233", 1100, false, 1 },
    { "header length 67233 is refused", 2100, false, 0 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    vtkNew<vtkFieldData> table;
    for (int i = 0; i < c.Columns; ++i)
    {
      if (c.Text)
      {
        // The temporary string lives until the end of this statement, so its pointer is valid
        // while Strings reads it. The letter changes with the column, so a field read at a wrong
        // offset shows up.
        auto text = Strings(nullptr, { std::string(254, static_cast<char>('a' + i % 26)).c_str() });
        table->AddArray(text);
      }
      else
      {
        // The remainder keeps each number within the two digits set as the width below, so no
        // column widens and the record stays short.
        table->AddArray(Column<vtkIntArray, int>(nullptr, { i % 100 }));
      }
    }
    vtkNew<vtkDBaseWriter> writer;
    writer->SetIntFieldWidth(2);
    const std::string path = dir.File("wide.dbf");
    writer->SetFileName(path.c_str());
    MessageCapture messages;
    // The refusal comes from Initialize, before any record is written, and leaves no file under
    // the target name.
    ASSERT_EQ(writer->Initialize(table), c.Written);
    if (!c.Written)
    {
      EXPECT_NE(messages.Text().find("a dBASE table holds at most 65535"), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    EXPECT_EQ(writer->WriteNextTuple(), 1);
    writer->Finalize();
    EXPECT_EQ(messages.Text(), "");
    vtkNew<vtkFieldData> back;
    ASSERT_EQ(vtkDBaseReader::LoadTable(back, path.c_str()), 1);
    // From column 100 on, "vtkfield" and the index exceed ten bytes, so the names must stay
    // distinct some other way. vtkFieldData replaces an array when another of the same name is
    // added, and repeated names would lower this count.
    ASSERT_EQ(back->GetNumberOfArrays(), c.Columns);
    // The last column lies farthest out: the last text starts 129 * 254 = 32766 bytes into the
    // fields, and the last number's descriptor starts at byte 32 + 32 * 1099 = 35200.
    const int last = c.Columns - 1;
    if (c.Text)
    {
      EXPECT_EQ(std::string(vtkStrArray::SafeDownCast(back->GetAbstractArray(last))->GetString(0)),
        std::string(254, static_cast<char>('a' + last % 26)));
    }
    else
    {
      EXPECT_EQ(vtkIntArray::SafeDownCast(back->GetAbstractArray(last))->GetValue(0), last % 100);
    }
  }
}

TEST(DBaseWriter, ColumnsKeepTheDefinitionsTheirArraysCarry)
{
  // A table read back and written again keeps type letters, widths and
  // decimals: text 80 stays 80, N 18.0 stays 18 wide, N 10.4 keeps its
  // decimals, F stays F, L is written back as L.
  ScratchDir dir;
  const std::string source = dir.File("in.dbf");
  // The second record leaves fields blank and has '?' for the logical, to see that missing values
  // are not turned into zeros or "F".
  kartovex::test::WriteFile(source,
    dbase_test::MakeTable({ { "NAME", 'C', 80 }, { "CODE", 'C', 3 }, { "POP", 'N', 18 },
                            { "RATE", 'N', 10, 4 }, { "FRAC", 'F', 12, 5 }, { "OK", 'L', 1 } },
      { { { "Lakeside", "ab", "123456789012345678", "1.2345", "0.50000", "T" } },
        { { "", "", "7", "", "", "?" } } }));
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, source.c_str()), 1);
  const std::string copy = dir.File("copy.dbf");
  const std::string again = dir.File("again.dbf");
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, copy.c_str()), 1);
  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, copy.c_str()), 1);
  // A second generation, written from the copy: the definitions must survive each trip and not
  // just the first.
  ASSERT_EQ(vtkDBaseWriter::SaveTable(back, again.c_str()), 1);
  const std::string in = ReadFile(source);
  for (const std::string& path : { copy, again })
  {
    SCOPED_TRACE(path);
    const std::string out = ReadFile(path);
    for (int c = 0; c < 6; ++c)
    {
      const Descriptor want = DescriptorAt(in, c);
      // Compared with the source file and not with the first copy, so a slow drift from one
      // generation to the next would be found too.
      const Descriptor got = DescriptorAt(out, c);
      EXPECT_EQ(got.Name, want.Name);
      EXPECT_EQ(got.Type, want.Type);
      EXPECT_EQ(got.Length, want.Length);
      EXPECT_EQ(got.Decimals, want.Decimals);
    }
    // The number is above 2^53, so it would lose its last digits if it passed through a double.
    EXPECT_EQ(FieldText(out, 2, 0), "123456789012345678"); // not a digit lost
    EXPECT_EQ(FieldText(out, 3, 0), "1.2345    ");
    EXPECT_EQ(FieldText(out, 5, 0), "T");
    // Missing numbers stay blank; the unknown logical is blank, as GDAL writes it.
    EXPECT_EQ(FieldText(out, 3, 1), std::string(10, ' '));
    EXPECT_EQ(FieldText(out, 4, 1), std::string(12, ' '));
    EXPECT_EQ(FieldText(out, 5, 1), " ");
    // The last four characters, ".dbf", give way to the extension of the code page file beside the
    // table.
    EXPECT_EQ(ReadFile(path.substr(0, path.size() - 4) + ".cpg"), "UTF-8");
  }

  // Marks set by a caller choose the field too.
  vtkNew<vtkFieldData> own;
  auto ratio = Column<vtkDoubleArray, double>("RATIO", { 0.25 });
  // The keys the reader sets on its arrays are the ones the writer looks up, so an array that
  // never came from a file can ask for a field type in the same way.
  ratio->GetInformation()->Set(vtkDBaseReader::FIELD_TYPE(), 'F');
  ratio->GetInformation()->Set(vtkDBaseReader::FIELD_LENGTH(), 6);
  ratio->GetInformation()->Set(vtkDBaseReader::FIELD_DECIMALS(), 2);
  own->AddArray(ratio);
  ASSERT_EQ(vtkDBaseWriter::SaveTable(own, dir.File("own.dbf").c_str()), 1);
  const std::string ownBytes = ReadFile(dir.File("own.dbf"));
  EXPECT_EQ(DescriptorAt(ownBytes, 0).Type, 'F');
  EXPECT_EQ(DescriptorAt(ownBytes, 0).Length, 6);
  // Six characters with two decimals in place of the default 16 with three.
  EXPECT_EQ(FieldText(ownBytes, 0, 0), "0.25  ");
}

// Cut to ten bytes, the first three names would be the same to a reader that ignores case. Later
// ones give up two more bytes for a suffix: eight of the name and two of "_1" make ten again.
TEST(DBaseWriter, FieldNamesStayUniqueInTenBytes)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  for (const char* name : { "population_2010", "population_2020", "POPULATION", "short",
         "abcdefghi\xC3\xA1" /* abcdefghiá: 11 bytes, cut before the á */ })
  {
    table->AddArray(Column<vtkIntArray, int>(name, { 1 }));
  }
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, dir.File("n.dbf").c_str()), 1);
  const std::string bytes = ReadFile(dir.File("n.dbf"));
  EXPECT_EQ(DescriptorAt(bytes, 0).Name, "population");
  EXPECT_EQ(DescriptorAt(bytes, 1).Name, "populati_1");
  EXPECT_EQ(DescriptorAt(bytes, 2).Name, "POPULATI_2"); // names are not told apart by case
  EXPECT_EQ(DescriptorAt(bytes, 3).Name, "short");
  // Names that fit and clash with nothing are left as they are.
  EXPECT_EQ(DescriptorAt(bytes, 4).Name, "abcdefghi");
  // The accented letter takes two bytes, and ten bytes would keep the first of them alone, which
  // is not valid UTF-8. The name therefore ends after nine.
  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, dir.File("n.dbf").c_str()), 1);
  // Five arrays come back, so no column has replaced another of the same name.
  EXPECT_EQ(back->GetNumberOfArrays(), 5);
  EXPECT_NE(back->GetAbstractArray("populati_1"), nullptr);
}

// Records are appended in the order of the calls, whatever tuple each one takes, so the file holds
// tuple 2, a blank record and tuple 0.
TEST(DBaseWriter, WritesChosenTuplesAndEmptyRecords)
{
  ScratchDir dir;
  vtkNew<vtkDBaseWriter> writer;
  writer->SetFileName(dir.File("t.dbf").c_str());
  {
    // The writer holds the table: one the caller lets go of stays usable.
    vtkNew<vtkFieldData> table;
    table->AddArray(Column<vtkIntArray, int>("N", { 10, 20, 30 }));
    ASSERT_EQ(writer->Initialize(table), 1);
  }
  // Tuple numbers count from 0, so this writes the value 30.
  EXPECT_EQ(writer->WriteTuple(2), 1);
  EXPECT_EQ(writer->WriteEmptyRecord(), 1);
  EXPECT_EQ(writer->WriteTuple(0), 1);
  MessageCapture messages;
  // The valid numbers are 0 to 2. The refused call adds no record, as the count of 3 in the header
  // confirms.
  EXPECT_EQ(writer->WriteTuple(3), 0); // past the table, with an error
  EXPECT_EQ(writer->WriteNextTuple(), 0); // 3 records written: the sequence is done
  writer->Finalize();
  const std::string bytes = ReadFile(dir.File("t.dbf"));
  ASSERT_EQ(GetUInt32(bytes, 4), 3u);
  EXPECT_EQ(FieldText(bytes, 0, 0), Padded("30", 16));
  // Blanks, not a zero: a reader takes the number as missing.
  EXPECT_EQ(FieldText(bytes, 0, 1), std::string(16, ' '));
  EXPECT_EQ(FieldText(bytes, 0, 2), Padded("10", 16));
}

// Writes the same rows once as a single table and once as two pieces, and expects equal files. The
// order is a survey of every piece, Initialize with the first, its records, then ContinueWith and
// the records of the next, and Finalize at the end.
TEST(DBaseWriter, PiecesSurveyedFirstGiveTheRecordsOfTheWholeTable)
{
  // The second piece needs wider fields than the first: a longer number and
  // text, and a real that fixed notation does not hold in the default width.
  ScratchDir dir;
  auto piece = [](std::initializer_list<int> n, std::initializer_list<const char*> s,
                 std::initializer_list<double> d) {
    vtkNew<vtkFieldData> table;
    table->AddArray(Column<vtkIntArray, int>("N", n));
    table->AddArray(Strings("S", s));
    table->AddArray(Column<vtkDoubleArray, double>("D", d));
    // The smart pointer takes its own reference before the vtkNew releases its one, so the table
    // outlives the lambda.
    return vtkSmartPointer<vtkFieldData>(table.Get());
  };
  const auto first = piece({ 1, 2 }, { "ab", "c" }, { 0.5, -2.25 });
  const auto second = piece({ 1234567 }, { "a much longer text" }, { 1.5e300 });
  const auto whole = piece({ 1, 2, 1234567 }, { "ab", "c", "a much longer text" },
    { 0.5, -2.25, 1.5e300 });
  // Both writers get the same settings, since a difference in width or decimals would change the
  // bytes compared at the end.
  auto configure = [](vtkDBaseWriter* writer, const std::string& path) {
    writer->SetFileName(path.c_str());
    writer->SetIntFieldWidth(4);
    writer->SetDoubleFieldWidth(12);
    writer->SetDecimalPlaces(4);
    writer->WriteCodePageOff();
  };
  vtkNew<vtkDBaseWriter> once;
  configure(once, dir.File("whole.dbf"));
  ASSERT_EQ(once->Initialize(whole), 1);
  while (once->WriteNextTuple())
  {
  }
  once->Finalize();

  vtkNew<vtkDBaseWriter> streamed;
  configure(streamed, dir.File("pieces.dbf"));
  // Without a survey the second piece does not fit the first's fields.
  ASSERT_EQ(streamed->Initialize(first), 1);
  // The fields were planned from the first piece alone: N is 4 wide while 1234567 needs 7, and S
  // is 8 wide while the longer text needs 18. The header is already written, so the fields cannot
  // grow any more.
  EXPECT_EQ(streamed->ContinueWith(second), 0);
  streamed->Finalize();
  // The survey collects the widths each piece needs and has to come before Initialize, which fixes
  // the fields for all pieces.
  EXPECT_EQ(streamed->SurveyPiece(first), 1);
  EXPECT_EQ(streamed->SurveyPiece(second), 1);
  ASSERT_EQ(streamed->Initialize(first), 1);
  EXPECT_EQ(streamed->WriteTuple(0), 1);
  EXPECT_EQ(streamed->WriteTuple(1), 1);
  ASSERT_EQ(streamed->ContinueWith(second), 1);
  // Tuple numbers refer to the current piece, so 0 is now the row with 1234567.
  EXPECT_EQ(streamed->WriteTuple(0), 1);
  streamed->Finalize();
  EXPECT_EQ(ReadFile(dir.File("pieces.dbf")), ReadFile(dir.File("whole.dbf")));

  // A piece of other columns ends the survey; the next write plans alone.
  vtkNew<vtkFieldData> other;
  other->AddArray(Strings("N", { "x" }));
  EXPECT_EQ(streamed->SurveyPiece(second), 1);
  // One text column does not match the three columns surveyed so far.
  EXPECT_EQ(streamed->SurveyPiece(other), 0);
  ASSERT_EQ(streamed->Initialize(first), 1);
  // Refused again, because the widths learned from the second piece were dropped with the survey
  // and the plan rests on the first piece alone.
  EXPECT_EQ(streamed->ContinueWith(second), 0);
  streamed->Finalize();
}

// The field has eight characters, four of them for the year, so 9999 is the last year that fits:
// 10000-01-01 would need nine. Negative years have no form in it either.
TEST(DBaseWriter, YearsADateFieldCannotHoldAreWrittenBlankWithOneWarning)
{
  ScratchDir dir;
  vtkNew<vtkFieldData> table;
  table->AddArray(Dates("WHEN", { { -5, 1, 1 }, { 32767, 12, 31 }, { 10000, 1, 1 }, { 9999, 12, 31 },
                                  { 2024, 2, 29 }, { -1, 6, 1 } }));
  vtkNew<vtkDBaseWriter> writer;
  const std::string path = dir.File("t.dbf");
  writer->SetFileName(path.c_str());
  MessageCapture messages;
  ASSERT_EQ(writer->Initialize(table), 1);
  while (writer->WriteNextTuple())
  {
  }
  writer->Finalize();
  // One warning, naming the first such date, its column and record; no
  // error and no overflow, since nothing was cut.
  EXPECT_EQ(messages.Count("Warning"), 1u) << messages.Text();
  EXPECT_EQ(messages.Count("ERROR"), 0u) << messages.Text();
  EXPECT_EQ(messages.Count("overflow"), 0u) << messages.Text();
  // The record is counted from 1 in the message, though the date is tuple 0 of the array.
  EXPECT_NE(messages.Text().find("the date -5-1-1 of column WHEN in record 1"), std::string::npos)
    << messages.Text();

  const std::string file = ReadFile(path);
  EXPECT_EQ(DescriptorAt(file, 0).Type, 'D');
  EXPECT_EQ(DescriptorAt(file, 0).Length, 8);
  // A date that does not fit takes the same text as the blank date 0-0-0, and the dates around it
  // keep their places.
  const char* expected[] = { "00000000", "00000000", "00000000", "99991231", "20240229", "00000000" };
  for (int r = 0; r < 6; ++r)
  {
    EXPECT_EQ(FieldText(file, 0, r), expected[r]) << r;
  }
  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, path.c_str()), 1);
  auto* when = vtkDateArray::SafeDownCast(back->GetAbstractArray("WHEN"));
  ASSERT_TRUE(when);
  EXPECT_EQ(when->GetValue(0), 0);
  // Three values per date, so 3 * 3 is the year of the fourth record.
  EXPECT_EQ(when->GetValue(3 * 3), 9999);
}

// The declared decimals are a form to prefer, not a limit. A value is written with them when that
// loses nothing, else with its shortest exact text if the field has room for it, and is rounded
// only when neither works.
TEST(DBaseWriter, DeclaredDecimalsNeverCutDigitsOfValuesReadFromTheFile)
{
  // Values holding more digits than their field's declared decimals (as R's
  // co37_d90 and fylk-val hold them) come back exactly, as their shortest
  // exact text; values that already fit the decimals keep the file's form.
  ScratchDir dir;
  const std::string source = dir.File("in.dbf");
  kartovex::test::WriteFile(source,
    dbase_test::MakeTable({ { "AREA", 'N', 12, 3 }, { "LEN", 'F', 20, 5 }, { "TINY", 'N', 8, 2 } },
      { { { "1.122711E-01", "1.42948681360561E+03", "1.5E-7" } },
        { { "       0.250", "            12.50000", "    2.00" } },
        { { "-3.1E+02", "-0.000012345678", "" } } }));
  vtkNew<vtkFieldData> table;
  ASSERT_EQ(vtkDBaseReader::LoadTable(table, source.c_str()), 1);
  dbase_test::MessageCapture messages;
  const std::string copy = dir.File("copy.dbf");
  ASSERT_EQ(vtkDBaseWriter::SaveTable(table, copy.c_str()), 1);
  EXPECT_EQ(messages.Text(), "");
  const std::string out = ReadFile(copy);
  const std::string in = ReadFile(source);
  for (int c = 0; c < 3; ++c)
  {
    // The longer texts must fit the declared widths, so the descriptors stay equal to those of the
    // source.
    EXPECT_EQ(DescriptorAt(out, c).Length, DescriptorAt(in, c).Length);
    EXPECT_EQ(DescriptorAt(out, c).Decimals, DescriptorAt(in, c).Decimals);
  }
  // Three decimals would leave 0.112. The exact text takes 9 of the 12 characters, so it is used.
  EXPECT_EQ(FieldText(out, 0, 0), Padded("0.1122711", 12));
  EXPECT_EQ(FieldText(out, 1, 0), Padded("1429.48681360561", 20));
  EXPECT_EQ(FieldText(out, 2, 0), Padded("1.5e-07", 8));
  // The text is made anew from the value: the number keeps its three decimals but moves to the
  // left edge of the field.
  EXPECT_EQ(FieldText(out, 0, 1), Padded("0.250", 12));
  EXPECT_EQ(FieldText(out, 1, 1), Padded("12.50000", 20));
  EXPECT_EQ(FieldText(out, 2, 1), Padded("2.00", 8));
  // The exponent of the source is not kept either. -310 is exact with three decimals, so it gets
  // the declared form.
  EXPECT_EQ(FieldText(out, 0, 2), Padded("-310.000", 12));
  // Five decimals would leave -0.00001. The shortest exact text is scientific and takes 14 of the
  // 20 characters.
  EXPECT_EQ(FieldText(out, 1, 2), Padded("-1.2345678e-05", 20));
  vtkNew<vtkFieldData> back;
  ASSERT_EQ(vtkDBaseReader::LoadTable(back, copy.c_str()), 1);
  for (int c = 0; c < 3; ++c)
  {
    auto* want = vtkDoubleArray::SafeDownCast(table->GetAbstractArray(c));
    auto* got = vtkDoubleArray::SafeDownCast(back->GetAbstractArray(c));
    ASSERT_TRUE(want && got);
    // Covers the first two records. The third has no number in TINY, and its other two texts are
    // checked above.
    for (vtkIdType r = 0; r < 2; ++r)
    {
      // Exact equality and not a tolerance, since no digit may change on the way.
      EXPECT_EQ(got->GetValue(r), want->GetValue(r)) << c << " " << r;
    }
  }

  // A value no text of the declared width holds exactly is rounded to the
  // decimals, with one warning for its column however many such values.
  vtkNew<vtkFieldData> own;
  // No text of six characters holds a third or two thirds exactly, so both are rounded to two
  // decimals. 0.5 is exact as 0.50 and has no part in the warning.
  auto third = Column<vtkDoubleArray, double>("THIRD", { 1.0 / 3, 2.0 / 3, 0.5 });
  third->GetInformation()->Set(vtkDBaseReader::FIELD_TYPE(), 'N');
  third->GetInformation()->Set(vtkDBaseReader::FIELD_LENGTH(), 6);
  third->GetInformation()->Set(vtkDBaseReader::FIELD_DECIMALS(), 2);
  own->AddArray(third);
  // Drops what was captured before, so the count below belongs to this save.
  messages.Clear();
  ASSERT_EQ(vtkDBaseWriter::SaveTable(own, dir.File("own.dbf").c_str()), 1);
  // Two values are rounded, but the column is named in a single warning.
  EXPECT_EQ(messages.Count("values of column THIRD hold more digits than its 2 declared decimals"), 1u);
  const std::string ownBytes = ReadFile(dir.File("own.dbf"));
  EXPECT_EQ(FieldText(ownBytes, 0, 0), "0.33  ");
  EXPECT_EQ(FieldText(ownBytes, 0, 1), "0.67  ");
  EXPECT_EQ(FieldText(ownBytes, 0, 2), "0.50  ");
}
