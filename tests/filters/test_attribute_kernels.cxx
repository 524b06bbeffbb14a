// The VTK-free kernels of the attribute filter and join: query value text and
// numbers, exact comparison across integers and reals, and the hash join
// against the nested loops it replaces.
#include "AttributeKeyJoin.h"
#include "AttributeQueryValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace attr = kartovex::filters;
using attr::Ordering;

// Covers the split between integers, kept as sign and magnitude, and reals. Leading blanks and
// trailing text are tolerated, and text without a leading number gives integer 0.
TEST(AttributeKernels, ParseNumberReadsTheLeadingDecimalNumber)
{
  const struct
  {
    const char* Text;
    bool Integer;
    double Value; // the real, or the integer as a double
  } cases[] = {
    { "2.5", false, 2.5 },
    { "  -17xyz", true, -17 },
    { "+3", true, 3 },
    { "abc", true, 0 },
    { "", true, 0 },
    { "--5", true, 0 },
    { "0x10", true, 0 }, // base 10 only
    { "1e3", false, 1000 },
    { "20090101", true, 20090101 },
    { "1e999", false, HUGE_VAL },
    { "-1e999", false, -HUGE_VAL },
    { "1e-999", false, 0 },
    { "18446744073709551616", false, 18446744073709551616.0 }, // past 64 bits: a real
    { "1234567", true, 1234567 },
  };
  for (const auto& c : cases)
  {
    const attr::Number n = attr::ParseNumber(c.Text);
    EXPECT_EQ(n.IsInteger, c.Integer) << c.Text;
    // Joins the sign and magnitude of an integer into a double so that one column of expected
    // values serves both kinds.
    const double value =
      n.IsInteger ? (n.Negative ? -1.0 : 1.0) * static_cast<double>(n.Magnitude) : n.Real;
    EXPECT_EQ(value, c.Value) << c.Text;
  }
  EXPECT_TRUE(std::isnan(attr::ParseNumber("nan").Real));
  // 2^64 - 1 is the largest magnitude that stays an integer. It is checked on the magnitude
  // itself, as a double would round it to 2^64.
  const attr::Number top = attr::ParseNumber("18446744073709551615");
  EXPECT_TRUE(top.IsInteger);
  EXPECT_EQ(top.Magnitude, std::numeric_limits<std::uint64_t>::max());
}

TEST(AttributeKernels, FormatRealRoundTripsExactly)
{
  EXPECT_EQ(attr::FormatReal(1234567.0), "1234567");
  EXPECT_EQ(attr::FormatReal(0.5), "0.5");
  EXPECT_EQ(attr::FormatReal(2.5), "2.5");
  // Values that short output would spoil: fractions without an exact binary form, the smallest
  // subnormal, the largest finite double and the negative normal nearest zero. The literal
  // 9007199254740993.0 is already rounded to 2^53 when compiled.
  for (double v : { 0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -2.2250738585072014e-308,
         9007199254740993.0, 123456789012.345 })
  {
    const std::string text = attr::FormatReal(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    const attr::Number back = attr::ParseNumber(text);
    // A whole value may be written without point or exponent and then parses back as an integer,
    // so both forms are accepted.
    EXPECT_EQ(back.IsInteger ? (back.Negative ? -1.0 : 1.0) * static_cast<double>(back.Magnitude)
                             : back.Real,
      v)
      << text;
  }
}

// Turning the integer into a double would make 2^53 + 1 equal to 2^53, and 2^64 - 1 equal to 2^64.
// The table expects Greater and Less for those pairs.
TEST(AttributeKernels, CompareIsExactAcrossIntegersAndReals)
{
  using N = attr::Number;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    N A, B;
    Ordering Expected;
  } cases[] = {
    { N::FromSigned(9007199254740993LL), N::FromReal(9007199254740992.0), Ordering::Greater },
    { N::FromReal(9007199254740992.0), N::FromSigned(9007199254740993LL), Ordering::Less },
    { N::FromSigned(9007199254740992LL), N::FromReal(9007199254740992.0), Ordering::Equal },
    { N::FromSigned(std::numeric_limits<std::int64_t>::min()), N::FromReal(-9.223372036854775808e18),
      Ordering::Equal },
    { N::FromUnsigned(std::numeric_limits<std::uint64_t>::max()), N::FromReal(1.8446744073709552e19),
      Ordering::Less },
    { N::FromUnsigned(std::numeric_limits<std::uint64_t>::max()), N::FromSigned(-1), Ordering::Greater },
    { N::FromSigned(2), N::FromReal(2.5), Ordering::Less },
    { N::FromSigned(-2), N::FromReal(-2.5), Ordering::Greater },
    { N::FromSigned(0), N::FromReal(-0.0), Ordering::Equal },
    { N::FromSigned(0), N::FromReal(-0.5), Ordering::Greater },
    { N::FromSigned(0), N::FromReal(0.5), Ordering::Less },
    { N::FromSigned(5), N::FromReal(HUGE_VAL), Ordering::Less },
    { N::FromSigned(5), N::FromReal(-HUGE_VAL), Ordering::Greater },
    { N::FromSigned(5), N::FromReal(nan), Ordering::Unordered },
    { N::FromReal(nan), N::FromReal(1), Ordering::Unordered },
    { N::FromReal(-0.0), N::FromReal(0.0), Ordering::Equal },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(attr::Compare(c.A, c.B), c.Expected);
  }
  EXPECT_EQ(attr::CompareText("M", "Ma"), Ordering::Less);
  // 0xE9 is 233 and z is 122; read as a signed char, 0xE9 would be -23 and sort first.
  EXPECT_EQ(attr::CompareText("\xE9", "z"), Ordering::Greater); // bytes are unsigned
  // A NaN passes no operator, "differs" included.
  for (int code = 1; code <= 6; ++code)
  {
    EXPECT_FALSE(attr::Passes(attr::PassingOrderings(code), Ordering::Unordered)) << code;
  }
  EXPECT_TRUE(attr::Passes(attr::PassingOrderings(2), Ordering::Less));
  // Codes outside 1 to 6 give an empty mask, which no ordering can pass.
  EXPECT_EQ(attr::PassingOrderings(0), 0u);
  EXPECT_EQ(attr::PassingOrderings(7), 0u);
}

// Compares HashJoin with a plain double loop on random keys, for inner and outer joins. Order
// matters: pairs ascend by primary row, then by secondary row.
TEST(AttributeKernels, HashJoinEqualsNestedLoops)
{
  // A fixed seed and plain remainders, rather than library distributions, keep the rounds the same
  // from run to run.
  std::mt19937 random(14);
  for (int round = 0; round < 20; ++round)
  {
    // Sizes run from 0 to 199, so an empty side is allowed.
    const std::size_t n = random() % 200, m = random() % 200;
    // At most 40 distinct keys, so with larger sizes duplicates on both sides are common.
    const int range = 1 + static_cast<int>(random() % 40);
    attr::KeyColumn a = attr::KeyColumn::Words(n, 2), b = attr::KeyColumn::Words(m, 2);
    std::vector<int> av(n), bv(m);
    for (std::size_t i = 0; i < n; ++i)
    {
      // Centres the keys on zero to include negative ones: a range of 40 gives -20 to 19.
      av[i] = static_cast<int>(random() % range) - range / 2;
      attr::EncodeSigned(av[i], a.RowWords(i));
      if (av[i] == 0)
      {
        // Zero is marked missing in the primary only. The secondary keeps its zeros as ordinary
        // keys, so a mark on one side must be enough to prevent a match.
        a.SetMissing(i);
      }
    }
    for (std::size_t j = 0; j < m; ++j)
    {
      bv[j] = static_cast<int>(random() % range) - range / 2;
      attr::EncodeSigned(bv[j], b.RowWords(j));
    }
    for (bool outer : { false, true })
    {
      attr::JoinPairs expected;
      for (std::size_t i = 0; i < n; ++i)
      {
        bool matched = false;
        for (std::size_t j = 0; j < m; ++j)
        {
          if (av[i] != 0 && av[i] == bv[j])
          {
            expected.Primary.push_back(static_cast<std::int64_t>(i));
            expected.Secondary.push_back(static_cast<std::int64_t>(j));
            matched = true;
          }
        }
        if (outer && !matched)
        {
          expected.Primary.push_back(static_cast<std::int64_t>(i));
          // -1 stands for no secondary row, and an outer join writes it once per unmatched primary
          // row.
          expected.Secondary.push_back(-1);
        }
      }
      const attr::JoinPairs got = attr::HashJoin(a, b, outer);
      EXPECT_EQ(got.Primary, expected.Primary) << "round " << round;
      EXPECT_EQ(got.Secondary, expected.Secondary) << "round " << round;
    }
  }
  // Columns of different kinds or widths share no key.
  attr::KeyColumn words = attr::KeyColumn::Words(1, 2);
  attr::KeyColumn wider = attr::KeyColumn::Words(1, 6);
  attr::KeyColumn texts = attr::KeyColumn::Texts(1);
  EXPECT_TRUE(attr::HashJoin(words, wider, false).Primary.empty());
  EXPECT_TRUE(attr::HashJoin(texts, words, false).Primary.empty());
  // The same text column does match itself, so the empty results above come from the differing
  // kinds and widths.
  EXPECT_EQ(attr::HashJoin(texts, texts, false).Primary.size(), 1u);
}
