// The dBASE field decoding shared by every way of reading a table: numbers
// and the width they need, logicals, dates and text.
#include "DBaseFieldDecoder.h"
#include "DBaseTextEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using kartovex::dbase::NumberWidth;

// Calls the number, logical, date and text decoders directly on literal field texts, so no table
// file takes part. The tests walk rows of input and expected result. A number goes in with the
// width its column has so far and comes back with the width to go on with, plus an integer or a
// real value. The other decoders take a pointer and a length, and dates and text report validity
// apart from the value they give.
TEST(DBaseFieldDecoder, NumbersTakeTheNarrowestWidthTheirColumnAllows)
{
  struct Case
  {
    const char* Text;
    NumberWidth Column;
    NumberWidth Width;
    double Value; // NaN for none
  };
  const double nan = std::nan("");
  // The width returned is at least Column: "42" stays Int64 in an Int64 column, while 12345678901
  // exceeds 2147483647 and lifts Int32 to Int64. Parsing stops at the first character that cannot
  // continue the number, so "1 234" gives 1 without widening. Blank or starred fields give NaN,
  // which needs Real.
  const std::vector<Case> cases = {
    { "42", NumberWidth::Int32, NumberWidth::Int32, 42 },
    { "  -7", NumberWidth::Int32, NumberWidth::Int32, -7 },
    { "42", NumberWidth::Int64, NumberWidth::Int64, 42 },
    { "42", NumberWidth::Real, NumberWidth::Real, 42 },
    { "12345678901", NumberWidth::Int32, NumberWidth::Int64, 12345678901.0 },
    { "123456789012345678901", NumberWidth::Int32, NumberWidth::Real, 123456789012345678901.0 },
    { "2.5", NumberWidth::Int32, NumberWidth::Real, 2.5 },
    { "1e3", NumberWidth::Int64, NumberWidth::Real, 1000 },
    { "1 234", NumberWidth::Int32, NumberWidth::Int32, 1 },
    { "1,5", NumberWidth::Int32, NumberWidth::Int32, 1 },
    { "1,5", NumberWidth::Real, NumberWidth::Real, 1 },
    { "", NumberWidth::Int32, NumberWidth::Real, nan },
    { "      ", NumberWidth::Int64, NumberWidth::Real, nan },
    { "******", NumberWidth::Int32, NumberWidth::Real, nan },
    { " ** * ", NumberWidth::Real, NumberWidth::Real, nan },
    { "abc", NumberWidth::Int32, NumberWidth::Int32, 0 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    const kartovex::dbase::Number number = kartovex::dbase::DecodeNumber(c.Text, c.Column);
    EXPECT_EQ(number.Width, c.Width);
    // NaN equals nothing, itself included, so it is tested apart and before the Real branch, which
    // these rows would otherwise enter.
    if (std::isnan(c.Value))
    {
      EXPECT_TRUE(std::isnan(number.Real));
    }
    else if (c.Width == NumberWidth::Real)
    {
      EXPECT_EQ(number.Real, c.Value);
    }
    else
    {
      EXPECT_EQ(static_cast<double>(number.Integer), c.Value);
    }
  }
}

TEST(DBaseFieldDecoder, LogicalsAndDates)
{
  const std::vector<std::pair<const char*, signed char>> logicals = {
    { "T", 1 }, { "t", 1 }, { "Y", 1 }, { "y", 1 }, { "F", 0 }, { "f", 0 }, { "N", 0 }, { "n", 0 },
    { "?", -1 }, { " ", -1 }, { "x", -1 }, { "", -1 },
  };
  for (const auto& [text, value] : logicals)
  {
    EXPECT_EQ(kartovex::dbase::DecodeLogical(text, static_cast<int>(std::strlen(text))), value)
      << "\"" << text << "\"";
  }

  struct Date
  {
    const char* Text;
    bool Valid;
    int Year, Month, Day;
  };
  // The parts are reported even for a refused date: 2100 is no leap year, yet 2100, 2 and 29 come
  // out. Blanks stand for leading zeros, and parts beyond the end of a short text are 0.
  const std::vector<Date> dates = {
    { "20090704", true, 2009, 7, 4 },
    { "2009 7 4", true, 2009, 7, 4 },
    { "20240229", true, 2024, 2, 29 },
    { "21000229", false, 2100, 2, 29 },
    { "20090230", false, 2009, 2, 30 },
    { "20091301", false, 2009, 13, 1 },
    { "        ", false, 0, 0, 0 },
    { "2009", false, 2009, 0, 0 },
  };
  for (const Date& d : dates)
  {
    SCOPED_TRACE(std::string("\"") + d.Text + "\"");
    // No row expects -1, so a part left unwritten fails.
    int year = -1, month = -1, day = -1;
    EXPECT_EQ(kartovex::dbase::DecodeDate(d.Text, static_cast<int>(std::strlen(d.Text)), &year,
                &month, &day),
      d.Valid);
    EXPECT_EQ(year, d.Year);
    EXPECT_EQ(month, d.Month);
    EXPECT_EQ(day, d.Day);
  }
}

TEST(DBaseFieldDecoder, TextIsTrimmedAndGivenInUtf8)
{
  struct Case
  {
    const char* Name;
    const char* Encoding; // null: the table's text is UTF-8
    std::string Field;
    std::string Value;
    bool Valid;
  };
  // The explicit length 5 keeps the bytes after the zero, which a plain C string would lose.
  const std::vector<Case> cases = {
    { "blanks around", nullptr, "  abc  ", "abc", true },
    { "ends at a zero byte", nullptr, std::string("ab\0cd", 5), "ab", true },
    { "all blank", nullptr, "      ", "", true },
    { "UTF-8 kept", nullptr, "Na\xC3\xA7\xC3\xA3o ", "Na\xC3\xA7\xC3\xA3o", true },
    { "not UTF-8: bytes kept", nullptr, "Na\xE7\xE3o", "Na\xE7\xE3o", false },
    { "Latin-1 converted", "ISO-8859-1", " Na\xE7\xE3o", "Na\xC3\xA7\xC3\xA3o", true },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    kartovex::dbase::TextDecoder decoder;
    if (c.Encoding)
    {
      ASSERT_TRUE(decoder.Open(c.Encoding));
    }
    std::string scratch;
    // Starts as the opposite of what is expected, so a flag left unwritten fails.
    bool valid = !c.Valid;
    const std::string_view value = kartovex::dbase::DecodeText(
      c.Field.data(), static_cast<int>(c.Field.size()), decoder, scratch, &valid);
    EXPECT_EQ(std::string(value), c.Value);
    EXPECT_EQ(valid, c.Valid);
  }
}
