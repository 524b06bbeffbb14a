/*
 * Compares, parses and formats query numbers without losing integer precision. ParseNumber keeps a
 * digit run as sign and magnitude when it fits 64 bits and falls back to a double otherwise.
 * Compare handles integer and real pairs directly and sends mixed pairs through
 * CompareIntegerReal, which never rounds the integer to a double. The resulting Ordering is a
 * single bit, to be tested against the mask from PassingOrderings.
 */
#include "AttributeQueryValue.h"

#include <charconv>
#include <cmath>

namespace kartovex::filters
{
namespace
{
// Gives the order of b against a from that of a against b; Equal and Unordered are unchanged by
// the swap.
Ordering Reverse(Ordering o)
{
  switch (o)
  {
    case Ordering::Less:
      return Ordering::Greater;
    case Ordering::Greater:
      return Ordering::Less;
    default:
      return o;
  }
}

// Anything neither less nor greater counts as Equal, so NaN must be ruled out by the caller.
template <class T>
Ordering Order(const T& a, const T& b)
{
  return a < b ? Ordering::Less : (b < a ? Ordering::Greater : Ordering::Equal);
}

// Magnitude m against the non-negative, finite or infinite real r, exactly.
Ordering CompareMagnitude(std::uint64_t m, double r)
{
  // This has to come before the cast below, which is undefined for values that do not fit 64 bits.
  if (r >= 18446744073709551616.0) // 2^64 and above, infinity included
  {
    return Ordering::Less;
  }
  const double whole = std::floor(r);
  const auto w = static_cast<std::uint64_t>(whole);
  // Comparing whole parts as integers keeps neighbours apart that share a double: 9007199254740993
  // against 9007199254740992.0 is Greater, though converting the integer would make them equal.
  if (m != w)
  {
    return m < w ? Ordering::Less : Ordering::Greater;
  }
  // With equal whole parts a fraction decides: 2 against 2.5 is Less.
  return r > whole ? Ordering::Less : Ordering::Equal;
}

Ordering CompareIntegerReal(const Number& a, double r)
{
  if (std::isnan(r))
  {
    return Ordering::Unordered;
  }
  const bool aNegative = a.Negative && a.Magnitude != 0;
  // Zero is settled first because -0.0 is not below 0, so the sign test that follows could not
  // treat it properly.
  if (r == 0)
  {
    return a.Magnitude == 0 ? Ordering::Equal : (aNegative ? Ordering::Less : Ordering::Greater);
  }
  if (aNegative != (r < 0))
  {
    return aNegative ? Ordering::Less : Ordering::Greater;
  }
  const Ordering magnitude = CompareMagnitude(a.Magnitude, std::fabs(r));
  // Below zero the larger magnitude is the smaller number: for -3 against -2.5 the magnitudes give
  // Greater, reversed to Less.
  return aNegative ? Reverse(magnitude) : magnitude;
}

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}

Number Number::FromSigned(std::int64_t value)
{
  Number n;
  n.Negative = value < 0;
  // Two's complement negation in unsigned arithmetic keeps INT64_MIN exact.
  n.Magnitude = n.Negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return n;
}

Number Number::FromUnsigned(std::uint64_t value)
{
  Number n;
  n.Magnitude = value;
  return n;
}

Number Number::FromReal(double value)
{
  Number n;
  n.IsInteger = false;
  n.Real = value;
  return n;
}

Ordering Compare(const Number& a, const Number& b)
{
  if (a.IsInteger && b.IsInteger)
  {
    // A zero magnitude counts as non-negative even if Negative is set, so both forms of zero are
    // equal.
    const bool aNegative = a.Negative && a.Magnitude != 0;
    const bool bNegative = b.Negative && b.Magnitude != 0;
    if (aNegative != bNegative)
    {
      return aNegative ? Ordering::Less : Ordering::Greater;
    }
    const Ordering magnitude = Order(a.Magnitude, b.Magnitude);
    return aNegative ? Reverse(magnitude) : magnitude;
  }
  if (!a.IsInteger && !b.IsInteger)
  {
    if (std::isnan(a.Real) || std::isnan(b.Real))
    {
      return Ordering::Unordered;
    }
    return Order(a.Real, b.Real);
  }
  // CompareIntegerReal takes the integer first, so the result is turned round when b is the
  // integer.
  return a.IsInteger ? CompareIntegerReal(a, b.Real) : Reverse(CompareIntegerReal(b, a.Real));
}

Ordering CompareText(std::string_view a, std::string_view b)
{
  const int c = a.compare(b); // char_traits<char> compares bytes as unsigned
  return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

Number ParseNumber(std::string_view text)
{
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && IsSpace(*p))
  {
    ++p;
  }
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-'))
  {
    negative = *p == '-';
    ++p;
  }
  // from_chars takes a sign of its own: a second one is no number.
  if (p == end || *p == '-' || *p == '+')
  {
    return Number{};
  }
  double real = 0.0;
  // The double parse also finds where the number ends. When the value is out of range, parsed.ptr
  // still marks that end, so the steps below can use it.
  const std::from_chars_result parsed = std::from_chars(p, end, real, std::chars_format::general);
  if (parsed.ec == std::errc::invalid_argument)
  {
    return Number{};
  }
  bool digitsOnly = true;
  for (const char* q = p; q != parsed.ptr; ++q)
  {
    digitsOnly = digitsOnly && *q >= '0' && *q <= '9';
  }
  if (digitsOnly)
  {
    std::uint64_t magnitude = 0;
    // The digits are read again as an integer because doubles are exact for every integer only up
    // to 2^53. A run too large for 64 bits, such as 18446744073709551616, fails here and stays
    // real.
    const std::from_chars_result whole = std::from_chars(p, parsed.ptr, magnitude);
    if (whole.ec == std::errc() && whole.ptr == parsed.ptr)
    {
      Number n = Number::FromUnsigned(magnitude);
      n.Negative = negative && magnitude != 0;
      return n;
    }
  }
  if (parsed.ec == std::errc::result_out_of_range)
  {
    // Beyond the doubles: a negative exponent underflows to 0, anything else
    // overflows to infinity (what strtod gives, without its locale).
    const std::string_view span(p, static_cast<std::size_t>(parsed.ptr - p));
    const std::size_t e = span.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < span.size() && span[e + 1] == '-';
    real = tiny ? 0.0 : HUGE_VAL;
  }
  return Number::FromReal(negative ? -real : real);
}

std::string FormatReal(double value)
{
  char buffer[64];
  // The shortest form of a double needs about 24 characters at most, so the buffer cannot run out
  // and the error code is not checked.
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

// Each result is a union of Ordering bits: code 4 gives 1 | 2 = 3, which lets Less and Equal
// through Passes but not Greater, whose bit is 4.
unsigned PassingOrderings(int code)
{
  constexpr unsigned less = static_cast<unsigned>(Ordering::Less);
  constexpr unsigned equal = static_cast<unsigned>(Ordering::Equal);
  constexpr unsigned greater = static_cast<unsigned>(Ordering::Greater);
  switch (code)
  {
    case 1:
      return equal;
    case 2:
      return less | greater;
    case 3:
      return less;
    case 4:
      return less | equal;
    case 5:
      return greater;
    case 6:
      return greater | equal;
    default:
      return 0;
  }
}
}
