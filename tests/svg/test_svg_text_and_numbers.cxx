// The exporter's VTK-free helpers: XML escaping of text from data and
// callers, locale-independent numbers and label formats.
#include "SvgNumberFormat.h"
#include "SvgXmlEscape.h"

#include <gtest/gtest.h>

#include <cmath>

using kartovex::svg::EscapeXml;

TEST(SvgXmlEscape, EntitiesControlsAndEncodings)
{
  // The control-character case is split into adjacent literals because a hex escape takes every
  // hex digit after it: "\x01b" would be read as one escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
    { "plain", "plain" },
    { "<script>alert(1)</script> & \"q\"",
      "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;" },
    { "it's", "it&apos;s" },
    { "a\x01"
      "b\x1f"
      "c\td\ne\rf\x7f",
      "abc\td\ne\rf\x7f" },
    { "Li\xc3\xa8ge", "Li\xc3\xa8ge" },                                   // UTF-8 kept
    { "Li\xe8ge", "Li\xc3\xa8ge" },                                       // Latin-1 read as such
    { "\xe2\x82\xac \xf0\x9f\x97\xba", "\xe2\x82\xac \xf0\x9f\x97\xba" }, // 3- and 4-byte forms
    { "\xc0\xaf", "\xc3\x80\xc2\xaf" },             // overlong: two Latin-1 bytes
    { "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80" }, // surrogate: three Latin-1 bytes
    { "\xef\xbf\xbe|\xef\xbf\xbf", "|" },           // U+FFFE, U+FFFF dropped
    { "cut \xe2\x82", "cut \xc3\xa2\xc2\x82" },     // truncated sequence
  };
  for (const auto& c : cases)
  {
    // Input goes in as a C string, so each case ends at its first NUL byte.
    EXPECT_EQ(EscapeXml(c.first.c_str()), c.second) << c.first;
  }
  EXPECT_EQ(EscapeXml(nullptr), "");
}

TEST(SvgXmlEscape, CutFallsOnCharactersBeforeEscaping)
{
  // The limit counts input characters, not output bytes: 511 ampersands survive and each grows to
  // the five bytes of "&amp;", giving 2555.
  EXPECT_EQ(EscapeXml(std::string(600, '&').c_str(), 511).size(), 511u * 5);
  std::string euros;
  for (int i = 0; i < 600; ++i)
  {
    // Three bytes per character, so a cut at 511 bytes would split a sequence (170 * 3 + 1), while
    // 511 characters end cleanly at byte 1533.
    euros += "\xe2\x82\xac";
  }
  const std::string cut = EscapeXml(euros.c_str(), 511);
  EXPECT_EQ(cut, euros.substr(0, 511 * 3));
  // Dropped characters do not count.
  EXPECT_EQ(EscapeXml("\x01\x02"
                      "abc",
              2),
    "ab");
}

TEST(SvgNumberFormat, SixSignificantDigitsWithAPoint)
{
  // As with printf's %g, the exponent form starts at 1e6 and below 1e-4, so 123456 stays plain.
  // Negative zero keeps its sign.
  const std::vector<std::pair<double, std::string>> cases = { { 255, "255" },
    { 0.5, "0.5" },
    { 120, "120" },
    { -0.0, "-0" },
    { 1234.5678, "1234.57" },
    { 1e6, "1e+06" },
    { 123456, "123456" },
    { 1e-5, "1e-05" },
    { 2.0 / 3.0, "0.666667" } };
  for (const auto& c : cases)
  {
    std::string out;
    kartovex::svg::AppendNumber(out, c.first);
    EXPECT_EQ(out, c.second);
  }
  std::string whole;
  // The minimum is spelled as -max - 1 because 9223372036854775808 does not fit in a long long;
  // negating the value would overflow too.
  kartovex::svg::AppendInteger(whole, -9223372036854775807LL - 1);
  EXPECT_EQ(whole, "-9223372036854775808");
}

TEST(SvgNumberFormat, LabelFormatsHoldOneNumericConversion)
{
  struct Case
  {
    const char* Format;
    bool Valid;
    bool Real;
  };
  // "%%" is literal text and does not count as a conversion, so "%%%E" holds one and "%%" none. A
  // '*' would consume an extra argument.
  const std::vector<Case> cases = { { "%d", true, false },
    { "%lld", true, false },
    { "%hhu", true, false },
    { "%-+ #08.3f", true, true },
    { "x=%g%%", true, true },
    { "%%%E", true, true },
    { "%a", true, true },
    { "%s", false, false },
    { "%n", false, false },
    { "%d%d", false, false },
    { "%*d", false, false },
    { "%.*f", false, false },
    { "%2$d", false, false },
    { "%", false, false },
    { "plain", false, false },
    { "%%", false, false },
    { "%'d", false, false },
    { "%512d", false, false },
    { "%.511f", true, true },
    { "", false, false } };
  for (const Case& c : cases)
  {
    const kartovex::svg::LabelNumberFormat format(c.Format);
    EXPECT_EQ(format.IsValid(), c.Valid) << c.Format;
    // Real carries no expectation in the invalid rows.
    if (c.Valid)
    {
      EXPECT_EQ(format.IsReal(), c.Real) << c.Format;
    }
  }
  EXPECT_FALSE(kartovex::svg::LabelNumberFormat(nullptr).IsValid());
  const kartovex::svg::LabelNumberFormat integer("[%hd]");
  // Honouring the "h" would narrow 70000 to 4464 (70000 - 65536).
  EXPECT_EQ(integer.Format(70000LL), "[70000]"); // formatted as long long
  // Doubles are truncated toward zero, not rounded or floored.
  EXPECT_EQ(integer.Format(-2.9), "[-2]");
  // C++ leaves converting NaN or an out-of-range double to an integer undefined, so the results
  // are pinned: NaN gives 0, and 1e300 the largest long long.
  EXPECT_EQ(integer.Format(std::nan("")), "[0]");
  EXPECT_EQ(integer.Format(1e300), "[9223372036854775807]");
  // The reverse case: an integer reaches a real conversion as a double.
  EXPECT_EQ(kartovex::svg::LabelNumberFormat("%.1f%%").Format(42LL), "42.0%");
}
