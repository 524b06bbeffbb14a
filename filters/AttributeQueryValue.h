// Values of the attribute filter's queries, without VTK: the text a query
// value is kept as, the number read back from it, exact comparison of
// integers and reals, and which comparison outcomes each operator code lets
// pass. Driven by vtkAttributeFilter and usable on its own (fuzzers, benches).
#ifndef AttributeQueryValue_h
#define AttributeQueryValue_h

#include <cstdint>
#include <string>
#include <string_view>

namespace kartovex::filters
{
/** Outcome of comparing the query value v with a record value x. */
enum class Ordering : unsigned
{
  Less = 1,      // v < x
  Equal = 2,     // v = x
  Greater = 4,   // v > x
  Unordered = 8  // a NaN on either side
};

/**
 * A number as a query or a record holds it: an integer (sign and magnitude,
 * so every 64-bit signed and unsigned value is exact) or a double.
 */
struct Number
{
  bool IsInteger = true;
  bool Negative = false;
  std::uint64_t Magnitude = 0;
  double Real = 0.0;

  static Number FromSigned(std::int64_t value);
  static Number FromUnsigned(std::uint64_t value);
  static Number FromReal(double value);
};

/** Exact order of a against b (no rounding between integers and reals). */
Ordering Compare(const Number& a, const Number& b);

/** Byte-wise order of a against b (bytes as unsigned values, shorter prefix first). */
Ordering CompareText(std::string_view a, std::string_view b);

/**
 * The number at the start of text, in base 10: leading white space, an
 * optional sign, then the longest run forming a decimal number (digits with
 * an optional fraction and exponent, or inf / nan). Plain digit runs that fit
 * 64 bits stay exact integers. A text without a leading number gives 0.
 */
Number ParseNumber(std::string_view text);

/** The shortest text that reads back as exactly value (through ParseNumber or strtod). */
std::string FormatReal(double value);

/**
 * The orderings with which operator code passes (a mask of Ordering bits):
 * 1 v = x, 2 v != x, 3 v < x, 4 v <= x, 5 v > x, 6 v >= x; any other code
 * passes nothing. No code passes Unordered: a NaN, like SQL's NULL, makes
 * every comparison false, "differs" included.
 */
unsigned PassingOrderings(int code);

/** Whether ordering passes under mask (from PassingOrderings). */
inline bool Passes(unsigned mask, Ordering ordering)
{
  return (mask & static_cast<unsigned>(ordering)) != 0;
}

/** A date as the number YYYYMMDD (year * 10000 + month * 100 + day). */
inline Number DateNumber(int year, int month, int day)
{
  return Number::FromSigned(
    static_cast<std::int64_t>(year) * 10000 + static_cast<std::int64_t>(month) * 100 + day);
}
}

#endif
