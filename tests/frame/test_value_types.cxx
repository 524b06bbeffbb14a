// String and date value types: width growth, truncation, replacement, lookup,
// conversion, validation and the date texts, plus their behaviour under
// VTK's own array and field data operations.
#include "vtkCallbackCommand.h"
#include "vtkCharArray.h"
#include "vtkCommand.h"
#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkCellData.h"
#include "vtkNew.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"
#include "vtkString.h"
#include "vtkUnsignedCharArray.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Collects the warning texts an object raises.
struct WarningLog
{
  std::vector<std::string> Messages;
  vtkNew<vtkCallbackCommand> Command;

  // The callback gets this object as a raw pointer, so the log must stay in place and alive for as
  // long as the watched object may raise warnings.
  explicit WarningLog(vtkObject* watched)
  {
    this->Command->SetClientData(this);
    this->Command->SetCallback([](vtkObject*, unsigned long, void* self, void* text) {
      // The text is copied because VTK's buffer lasts only for the duration of the event.
      static_cast<WarningLog*>(self)->Messages.emplace_back(static_cast<const char*>(text));
    });
    watched->AddObserver(vtkCommand::WarningEvent, this->Command);
  }
};

// Returns the full width of a tuple, zero padding included, where GetString would stop at the
// first zero. The width is read on each call because it can grow: tuple 1 starts at byte 8 with
// width 8 and at byte 16 with width 16.
std::string Raw(vtkStrArray* a, vtkIdType tuple)
{
  const int width = a->GetNumberOfComponents();
  return std::string(a->GetPointer(tuple * width), static_cast<size_t>(width));
}
}

TEST(StringValue, HoldsCopiesAndClears)
{
  vtkNew<vtkString> s;
  // A new string holds empty text, not null; null appears only after SetString(nullptr), as
  // checked below.
  ASSERT_NE(s->GetString(), nullptr);
  EXPECT_STREQ(s->GetString(), "");

  // A writable array, so that changing it after the call shows whether the text was copied.
  char text[] = "roads";
  s->SetString(text);
  text[0] = 'X';
  EXPECT_STREQ(s->GetString(), "roads");

  const vtkMTimeType before = s->GetMTime();
  s->SetString("roads");
  EXPECT_EQ(s->GetMTime(), before) << "setting the same text must not mark it modified";
  s->SetString("rivers");
  EXPECT_GT(s->GetMTime(), before);

  s->SetString(nullptr);
  EXPECT_EQ(s->GetString(), nullptr);

  std::ostringstream printed;
  s->SetString("abc");
  s->PrintSelf(printed, vtkIndent(2));
  EXPECT_EQ(printed.str(), "  abc\n");
}

TEST(StrArray, WidthGrowsInPowersOfTwoKeepingEveryString)
{
  vtkNew<vtkStrArray> a;
  EXPECT_EQ(a->GetNumberOfComponents(), 8);
  EXPECT_EQ(a->GetMaximumStringLength(), 8192);
  EXPECT_EQ(a->GetDataType(), VTK_CHAR);

  a->InsertNextStringValue("");
  EXPECT_EQ(a->GetNumberOfTuples(), 1);
  EXPECT_EQ(Raw(a, 0), std::string(8, '\0'));
  EXPECT_STREQ(a->GetString(0), "");

  a->InsertNextStringValue("abcdefgh"); // exactly the width: no terminator inside
  EXPECT_EQ(a->GetNumberOfComponents(), 8);
  EXPECT_EQ(Raw(a, 1), "abcdefgh");
  // The eight stored bytes have no terminator, so GetString has to provide one; the raw pointer
  // read as a C string would run past the tuple.
  EXPECT_STREQ(a->GetString(1), "abcdefgh");

  // Nine characters no longer fit in 8, so the width doubles and the earlier tuples move to new
  // offsets, padded with zeros.
  a->InsertNextStringValue("abcdefghi");
  EXPECT_EQ(a->GetNumberOfComponents(), 16);
  EXPECT_STREQ(a->GetString(0), "");
  EXPECT_STREQ(a->GetString(1), "abcdefgh");
  EXPECT_STREQ(a->GetString(2), "abcdefghi");
  EXPECT_EQ(Raw(a, 1), std::string("abcdefgh") + std::string(8, '\0'));

  // The width goes from 16 straight to 128, the first power of two that holds 100 characters.
  a->InsertNextStringValue(std::string(100, 'x').c_str());
  EXPECT_EQ(a->GetNumberOfComponents(), 128);
  EXPECT_EQ(a->GetNumberOfTuples(), 4);
  EXPECT_EQ(std::string(a->GetString(3)), std::string(100, 'x'));
  EXPECT_STREQ(a->GetString(2), "abcdefghi");
}

TEST(StrArray, TruncatesAtMaximumLengthWithOneWarning)
{
  vtkNew<vtkStrArray> a;
  WarningLog log(a);
  a->SetMaximumStringLength(10);
  a->InsertNextStringValue("abcdefghijkl");
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_NE(log.Messages[0].find("Truncating String \nabcdefghijklto \n10characters"), std::string::npos)
    << log.Messages[0];
  // Twelve characters are cut to the maximum of 10, and the width is the next power of two, 16,
  // not the maximum itself.
  EXPECT_STREQ(a->GetString(0), "abcdefghij");
  EXPECT_EQ(a->GetNumberOfComponents(), 16);

  a->InsertNextStringValue("0123456789"); // exactly the maximum: stored whole, no warning
  EXPECT_EQ(log.Messages.size(), 1u);
  EXPECT_STREQ(a->GetString(1), "0123456789");
}

TEST(StrArray, InsertReplacesWholeTupleAndGrowsPastTheEnd)
{
  vtkNew<vtkStrArray> a;
  a->InsertNextStringValue("longer");
  a->InsertStringValue(0, "ab");
  EXPECT_STREQ(a->GetString(0), "ab");
  // The tail of "longer" must be overwritten with zeros, or the tuple would still hold "nger"
  // after the new text.
  EXPECT_EQ(Raw(a, 0), std::string("ab") + std::string(6, '\0'));

  // Writing tuple 4 of a one-tuple array makes five tuples, so the next append lands at 5. The
  // contents of tuples 1 to 3 are not checked.
  a->InsertStringValue(4, "far");
  EXPECT_EQ(a->GetNumberOfTuples(), 5);
  EXPECT_STREQ(a->GetString(4), "far");
  a->InsertNextStringValue("next");
  EXPECT_STREQ(a->GetString(5), "next");

  vtkNew<vtkString> out;
  a->GetStringValue(0, out);
  EXPECT_STREQ(out->GetString(), "ab");
  // Both calls return the same object, so a later call replaces the text of an earlier one; copy
  // the text to keep it.
  EXPECT_EQ(a->GetStringValue(4), a->GetStringValue(5)) << "one scratch object per array";
  EXPECT_STREQ(a->GetStringValue(4)->GetString(), "far");
}

TEST(StrArray, IndexOf)
{
  vtkNew<vtkStrArray> a;
  EXPECT_EQ(a->IndexOf("abc", 0), -1);
  for (const char* s : { "xyz", "abc", "abcd", "abc" })
  {
    a->InsertNextStringValue(s);
  }
  struct Case
  {
    const char* Target;
    int IgnoreCase;
    int Expected;
  };
  // The strings sit at xyz 0, abc 1, abcd 2 and abc 3. "ABC" with case ignored fits both 1 and 3,
  // and the lower index is expected.
  const Case cases[] = {
    { "ABC", 1, 1 },  // case folded
    { "ABC", 0, -1 }, // exact
    { "abc", 0, 1 },  // lower index of two equal strings
    { "ab", 0, -1 },  // a prefix never matches
    { "ABCD", 1, 2 },
    { "", 0, -1 },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(a->IndexOf(c.Target, c.IgnoreCase), c.Expected) << c.Target << " " << c.IgnoreCase;
  }
}

TEST(StrArray, ReallocateNarrowsAndCuts)
{
  vtkNew<vtkStrArray> a;
  a->ReallocateArray(16);
  a->InsertNextStringValue("abcdefgh");
  a->InsertNextStringValue("z");
  // A request for 3 is rounded up to 4, so "abcdefgh" keeps its first four characters; the number
  // of tuples does not change.
  a->ReallocateArray(3);
  EXPECT_EQ(a->GetNumberOfComponents(), 4);
  EXPECT_EQ(a->GetNumberOfTuples(), 2);
  EXPECT_STREQ(a->GetString(0), "abcd");
  EXPECT_STREQ(a->GetString(1), "z");

  // Requests round up to a power of two, with 2 as the smallest width: 9 gives 16, while 0 and 1
  // give 2.
  const std::pair<int, int> widths[] = { { 9, 16 }, { 8192, 8192 }, { 0, 2 }, { 1, 2 }, { 2, 2 } };
  for (const auto& w : widths)
  {
    a->ReallocateArray(w.first);
    EXPECT_EQ(a->GetNumberOfComponents(), w.second) << w.first;
  }
}

TEST(StrArray, ConvertsCharacterArrays)
{
  vtkNew<vtkCharArray> chars;
  chars->SetNumberOfComponents(3);
  // The first tuple fills its three places with no terminator; the second has a zero, after which
  // the x must be dropped.
  const char data[] = { 'a', 'b', 'c', 'd', '\0', 'x' };
  for (int t = 0; t < 2; ++t)
  {
    chars->InsertNextTypedTuple(data + 3 * t);
  }
  vtkNew<vtkStrArray> out;
  vtkStrArray::CharArrayToStringArray(chars, out);
  ASSERT_EQ(out->GetNumberOfTuples(), 2);
  EXPECT_STREQ(out->GetString(0), "abc");
  EXPECT_STREQ(out->GetString(1), "d") << "a string ends at its first zero";

  vtkNew<vtkUnsignedCharArray> bytes;
  bytes->SetNumberOfComponents(10);
  // Ten bytes without a zero: the converter must take the length from the component count. The
  // result needs width 16.
  const unsigned char word[10] = { 'm', 'e', 'r', 'i', 'd', 'i', 'a', 'n', 's', '!' };
  bytes->InsertNextTypedTuple(word);
  vtkNew<vtkStrArray> out2;
  vtkStrArray::UnsignedCharArrayToStringArray(bytes, out2);
  ASSERT_EQ(out2->GetNumberOfTuples(), 1);
  EXPECT_STREQ(out2->GetString(0), "meridians!");
  EXPECT_EQ(out2->GetNumberOfComponents(), 16);
}

TEST(StrArray, StaysAStrArrayThroughVtkArrayOperations)
{
  vtkNew<vtkStrArray> names;
  names->SetName("NAME");
  names->InsertNextStringValue("Amsterdam");
  names->InsertNextStringValue("Oslo");

  // NewInstance returns a reference the caller owns, hence Take. VTK copies arrays through such
  // new instances, so the type must survive here.
  vtkSmartPointer<vtkDataArray> twin = vtkSmartPointer<vtkDataArray>::Take(names->NewInstance());
  EXPECT_TRUE(twin->IsA("vtkStrArray"));
  twin->DeepCopy(names);
  auto* copy = vtkStrArray::SafeDownCast(twin);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetString(0), "Amsterdam");
  EXPECT_STREQ(copy->GetString(1), "Oslo");

  vtkNew<vtkCellData> source;
  source->AddArray(names);
  vtkNew<vtkCellData> target;
  target->CopyAllocate(source, 2);
  // The arguments are source tuple, then target tuple, so the two names change places.
  target->CopyData(source, 1, 0);
  target->CopyData(source, 0, 1);
  // The cast gives null if the target holds a plain character array; the failure message then
  // names the class it found.
  auto* copied = vtkStrArray::SafeDownCast(target->GetAbstractArray("NAME"));
  ASSERT_NE(copied, nullptr) << target->GetAbstractArray("NAME")->GetClassName();
  EXPECT_STREQ(copied->GetString(0), "Oslo");
  EXPECT_STREQ(copied->GetString(1), "Amsterdam");
}

TEST(StrArray, PrintsItsStrings)
{
  vtkNew<vtkStrArray> a;
  a->InsertNextStringValue("one");
  a->InsertNextStringValue("two");
  std::ostringstream out;
  a->PrintSelf(out, vtkIndent(0));
  const std::string text = out.str();
  EXPECT_NE(text.find("Maximum String Length : 8192\n"), std::string::npos);
  EXPECT_NE(text.find("0 : one\n1 : two\n"), std::string::npos);
}

TEST(DateValue, TextsAndArgumentOrder)
{
  vtkNew<vtkDate> d;
  d->SetDate(7, 4, 2009); // month, day, year
  EXPECT_EQ(d->GetMonth(), 7);
  EXPECT_EQ(d->GetDay(), 4);
  EXPECT_EQ(d->GetYear(), 2009);
  EXPECT_STREQ(d->GetDateString1(), "7-4-2009");
  EXPECT_STREQ(d->GetDateString2(), "20090704");
  char buffer[21];
  d->GetDateString2(buffer);
  EXPECT_STREQ(buffer, "20090704");

  d->SetDate(0, 0, 0);
  EXPECT_STREQ(d->GetDateString1(), "0-0-0");
  // The year is padded to four places with blanks, month and day to two with zeros: 0, 0, 0 gives
  // three blanks and 00000, and the year 812 below gives one blank before 8120309.
  EXPECT_STREQ(d->GetDateString2(), "   00000");
  d->SetDate(3, 9, 812);
  EXPECT_STREQ(d->GetDateString2(), " 8120309");

  const vtkMTimeType before = d->GetMTime();
  d->SetDate(1, 1, 2000);
  EXPECT_EQ(d->GetMTime(), before) << "SetDate does not mark the date modified";
  d->SetDay(2);
  EXPECT_GT(d->GetMTime(), before);
}

TEST(DateArray, ValidatesOnAppendOnly)
{
  vtkNew<vtkDateArray> dates;
  EXPECT_EQ(dates->GetNumberOfComponents(), 3);
  EXPECT_EQ(dates->GetDataType(), VTK_SHORT);

  struct Case
  {
    // Input order is month, day, year, while the array stores year, month, day.
    short Month, Day, Year;
    short Stored[3]; // year, month, day
  };
  const Case cases[] = {
    { 2, 29, 2000, { 2000, 2, 29 } }, // divisible by 400: leap
    { 2, 29, 1900, { 0, 0, 0 } },     // divisible by 100 only: not leap
    { 2, 29, 2024, { 2024, 2, 29 } },
    { 2, 29, 2023, { 0, 0, 0 } },
    { 13, 1, 2009, { 0, 0, 0 } },
    { 1, 0, 2009, { 0, 0, 0 } },
    { 4, 31, 2009, { 0, 0, 0 } },
    { 12, 31, 2009, { 2009, 12, 31 } },
  };
  vtkNew<vtkDate> d;
  for (const Case& c : cases)
  {
    d->SetDate(c.Month, c.Day, c.Year);
    // An invalid date is appended as 0, 0, 0 instead of being skipped, so tuple i still belongs to
    // case i in the loop below.
    dates->InsertNextDate(d);
  }
  ASSERT_EQ(dates->GetNumberOfTuples(), static_cast<vtkIdType>(std::size(cases)));
  for (vtkIdType i = 0; i < dates->GetNumberOfTuples(); ++i)
  {
    short stored[3];
    dates->GetTypedTuple(i, stored);
    const Case& c = cases[i];
    EXPECT_EQ(stored[0], c.Stored[0]) << c.Month << "/" << c.Day << "/" << c.Year;
    EXPECT_EQ(stored[1], c.Stored[1]) << c.Month << "/" << c.Day << "/" << c.Year;
    EXPECT_EQ(stored[2], c.Stored[2]) << c.Month << "/" << c.Day << "/" << c.Year;
  }

  d->SetDate(13, 40, 2009);
  // Replaces the zeros stored for 29 February 1900. Unlike InsertNextDate, this call does not
  // check the date, so month 13 and day 40 go in unchanged.
  dates->InsertDate(1, d); // stored as given
  vtkDate* back = dates->GetDate(1);
  EXPECT_EQ(back->GetYear(), 2009);
  EXPECT_EQ(back->GetMonth(), 13);
  EXPECT_EQ(back->GetDay(), 40);
  // Reading tuple 0 refills the date that back points to, so this must come after the checks on
  // back.
  EXPECT_EQ(dates->GetDate(0), back) << "one scratch date per array";

  vtkSmartPointer<vtkDataArray> twin = vtkSmartPointer<vtkDataArray>::Take(dates->NewInstance());
  EXPECT_TRUE(twin->IsA("vtkDateArray"));
}
