// The codec's field-text conversions: reading agrees with the C library's
// atoi/atof (without their overflow), and real numbers always fit their field
// unless no digit can.
#include "DBaseFieldText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace kartovex::dbase;

TEST(DBaseFieldText, NumbersReadAsTheCLibraryReadsThem)
{
  const char* texts[] = { "42", "  -17  ", "+8", "12abc", "abc", "", " ", "3.75", "-0.5e2", ".5",
    "5.", "1e", "1e+", "  +.25", "-", "+-3", "0x1A", "1_000", "\t9", "007", "-0", "inf", "-nan",
    "1.7976931348623157e308", "4.9e-324", "2147483647", "-2147483648", "123456789012345678" };
  for (const char* text : texts)
  {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const std::string_view view(text);
    const double expected = std::atof(text);
    const double got = ParseReal(view);
    if (std::isnan(expected))
    {
      EXPECT_TRUE(std::isnan(got));
    }
    else
    {
      EXPECT_EQ(got, expected);
    }
    std::int64_t value = -1;
    const IntegerRange range = ParseInteger(view, &value);
    EXPECT_EQ(value, std::strtoll(text, nullptr, 10));
    if (range == IntegerRange::Int32)
    {
      EXPECT_EQ(value, std::atoi(text));
    }
  }
}

TEST(DBaseFieldText, IntegerRanges)
{
  struct Case
  {
    const char* Text;
    IntegerRange Range;
  };
  const Case cases[] = {
    { "2147483647", IntegerRange::Int32 },
    { "2147483648", IntegerRange::Int64 },
    { "-2147483649", IntegerRange::Int64 },
    { "9223372036854775807", IntegerRange::Int64 },
    { "-9223372036854775808", IntegerRange::Int64 },
    { "9223372036854775808", IntegerRange::Beyond },
    { "-9223372036854775809", IntegerRange::Beyond },
    { "000000000000000000000000012", IntegerRange::Int32 },
  };
  for (const Case& c : cases)
  {
    std::int64_t value = 0;
    EXPECT_EQ(ParseInteger(c.Text, &value), c.Range) << c.Text;
  }
}

TEST(DBaseFieldText, FieldTextStopsAtTheFieldOrItsFirstZero)
{
  const char field[] = { 'a', 'b', 'c', 'd' }; // no terminator
  EXPECT_EQ(FieldText(field, 3), "abc");
  const char zero[] = { '1', '2', 0, '9' };
  EXPECT_EQ(FieldText(zero, 4), "12");
  EXPECT_EQ(CharacterValue("  a b   ", 8), "a b");
  int year, month, day;
  ParseDate(FieldText("2009", 4), &year, &month, &day); // a short date field
  EXPECT_EQ(year, 2009);
  EXPECT_EQ(month, 0);
  EXPECT_EQ(day, 0);
}

TEST(DBaseFieldText, RealsFitTheirField)
{
  struct Case
  {
    double Value;
    int Length;
    int Decimals;
    const char* Text;
  };
  const Case cases[] = {
    { 2.5, 16, 3, "2.500" },
    { -7, 16, 3, "-7.000" },
    { 2.5, 16, 0, "2" },
    { 12345.678, 9, 3, "12345.678" },     // fixed, exactly the field
    { 12345.678, 8, 3, "1.23e+04" },      // scientific as soon as fixed does not fit
    { 1e20, 16, 3, "1e+20" },             // the shortest digits that read back exactly
    { -1e20, 16, 3, "-1e+20" },
    { 1.5e-7, 16, 3, "1.5e-07" },
    { 1e300, 5, 3, "1.e+300" },           // no digit fits: the shortest text, longer than the field
    { 9.99e99, 8, 3, "9.99e+99" },
    { 9.999e99, 8, 3, "1.0e+100" },       // fewer digits: rounding lengthens the exponent
    { 1.0 / 3.0, 40, 3, "0.333" },
    { 123456789012345.0, 16, 3, "1.2345678901e+14" },
    { 0.1, 30, 3, "0.100" },
    // Small values with 15 decimals or more: scientific when fixed notation
    // keeps fewer than 15 significant digits and does not read back exactly.
    // With fewer decimals: scientific only when fixed shows no digit at all.
    { 1e-20, 16, 3, "1e-20" },                   // fixed keeps nothing of it
    { 1e-20, 24, 15, "1e-20" },                  // the shortest text of the double
    { -0.000123456789012345, 24, 15, "-1.23456789012345e-04" }, // fixed keeps 12 digits
    { 0.05, 24, 15, "0.050000000000000" },        // reads back exactly
    { 0.0625, 24, 15, "0.062500000000000" },
    { 3.25, 24, 15, "3.250000000000000" },
    { 0.123456789012345678, 24, 15, "0.123456789012346" }, // 15 digits kept
    { -0.0123, 16, 3, "-0.012" },                 // the decimals asked for, though 2 digits
    { 0.000123456789, 16, 8, "0.00012346" },      // 5 of 8 digits: still fixed
    { 0.0001234, 16, 3, "1.234e-04" },            // "0.000" would lose the magnitude
    { -0.0004, 16, 3, "-4e-04" },
    { 0.0006, 16, 3, "0.001" },                   // rounds to a shown digit
    { 0.0123, 6, 3, "0.012" },                    // scientific fits fewer digits
    { 1.0 / 3.0, 40, 3, "0.333" },                // the 3 digits the decimals ask for
    { 1e-20, 5, 3, "1e-20" },                     // the shortest scientific text fits
    { 1.5e-20, 5, 3, "0.000" },                   // scientific does not fit: fixed stays
    { 2e-30, 24, 20, "2e-30" },                   // past 15 decimals: 15 digits wanted
    { 1.25e-6, 24, 20, "0.00000125000000000000" },
  };
  for (const Case& c : cases)
  {
    char out[MaximumNumberText];
    const size_t n = FormatReal(c.Value, c.Length, c.Decimals, 16, out);
    EXPECT_EQ(std::string(out, n), c.Text) << c.Value << " in " << c.Length;
    // Whatever the notation, the text reads back to the value's magnitude
    // (within the rounding of its decimals).
    EXPECT_NEAR(ParseReal(std::string_view(out, n)), c.Value,
      std::max(std::fabs(c.Value) * 1e-2, 0.5 * std::pow(10.0, -c.Decimals)));
  }
  char out[MaximumNumberText];
  EXPECT_EQ(std::string(out, FormatReal(1e20, 30, 3, 16, out)), "100000000000000000000.000");
  // Fewer digits than read back exactly: at most maximumDecimals of them.
  EXPECT_EQ(std::string(out, FormatReal(1.2345678901234e20, 14, 3, 4, out)), "1.2346e+20");
  // A float's shortest text.
  EXPECT_EQ(std::string(out, FormatReal(3e15f, 16, 3, 8, out, true)), "3e+15");
}

TEST(DBaseFieldText, DateAndIntegerTexts)
{
  char out[MaximumNumberText];
  EXPECT_EQ(std::string(out, FormatDate(2009, 7, 4, out)), "20090704");
  EXPECT_EQ(std::string(out, FormatDate(0, 0, 0, out)), "   00000");
  EXPECT_EQ(std::string(out, FormatDate(99, 12, 31, out)), "  991231");
  EXPECT_EQ(std::string(out, FormatDate(2009, 13, 40, out)), "20091340");
  EXPECT_EQ(std::string(out, FormatDate(-5, 1, 1, out)), "  -50101");
  EXPECT_EQ(std::string(out, FormatDate(12345, 1, 1, out)), "123450101");
  EXPECT_EQ(std::string(out, FormatInteger(std::int64_t(INT64_MIN), out)), "-9223372036854775808");
  EXPECT_EQ(std::string(out, FormatInteger(std::uint64_t(UINT64_MAX), out)), "18446744073709551615");
}
