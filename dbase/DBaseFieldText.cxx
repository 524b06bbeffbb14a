#include "DBaseFieldText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kartovex::dbase
{
namespace
{
// White space as the C locale's isspace sees it.
inline bool IsSpace(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

std::size_t SkipSpace(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i]))
  {
    ++i;
  }
  return i;
}

// strtod over a terminated copy of the text, for the rare forms the fast
// path leaves to the C library (hexadecimal, inf, nan, out of range).
double LibraryReal(std::string_view text)
{
  char small[512];
  if (text.empty())
  {
    return 0.0;
  }
  if (text.size() < sizeof small)
  {
    std::memcpy(small, text.data(), text.size());
    small[text.size()] = 0;
    return std::strtod(small, nullptr);
  }
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

// Scientific text with k digits after the point; with k == 0 a point is
// still written after the leading digit, so the text reads back as a real.
std::size_t Scientific(double value, int k, char* out)
{
  char* end = std::to_chars(out, out + MaximumNumberText, value, std::chars_format::scientific, k).ptr;
  std::size_t length = static_cast<std::size_t>(end - out);
  if (k == 0)
  {
    const std::size_t digit = (out[0] == '-') ? 1 : 0;
    std::memmove(out + digit + 2, out + digit + 1, length - digit - 1);
    out[digit + 1] = '.';
    ++length;
  }
  return length;
}

// Significant digits of a number text: the digits from the first non-zero
// one up to the end of the mantissa (an exponent is not counted).
int SignificantDigits(const char* text, std::size_t length)
{
  int count = 0;
  bool started = false;
  for (std::size_t i = 0; i < length; ++i)
  {
    const char c = text[i];
    if (c == 'e' || c == 'E')
    {
      break;
    }
    if (IsDigit(c) && (started || c != '0'))
    {
      started = true;
      ++count;
    }
  }
  return count;
}

// Scientific text with as many digits after the point as fit fieldLength (at
// most maximumDecimals); the shortest text when not even one digit fits.
std::size_t FittingScientific(
  double value, int fieldLength, int maximumDecimals, char* out, bool singlePrecision)
{
  const std::size_t exact = ShortestScientific(value, singlePrecision, out);
  if (static_cast<int>(exact) <= fieldLength)
  {
    return exact;
  }
  const std::size_t shortest = Scientific(value, 0, out);
  maximumDecimals = maximumDecimals < 0 ? 0 : (maximumDecimals > 30 ? 30 : maximumDecimals);
  int k = fieldLength - static_cast<int>(shortest);
  k = k > maximumDecimals ? maximumDecimals : k;
  if (k <= 0)
  {
    return shortest;
  }
  // Rounding can lengthen the exponent (9.99e99 -> 1.0e+100): step down until it fits.
  for (; k > 0; --k)
  {
    const std::size_t length = Scientific(value, k, out);
    if (static_cast<int>(length) <= fieldLength)
    {
      return length;
    }
  }
  return Scientific(value, 0, out);
}
}

std::string_view FieldText(const char* field, int length)
{
  if (length <= 0)
  {
    return std::string_view();
  }
  const void* zero = std::memchr(field, 0, static_cast<std::size_t>(length));
  const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field)
                             : static_cast<std::size_t>(length);
  return std::string_view(field, n);
}

std::string_view CharacterValue(const char* field, int length)
{
  std::string_view text = FieldText(field, length);
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ')
  {
    ++first;
  }
  std::size_t last = text.size();
  while (last > first && text[last - 1] == ' ')
  {
    --last;
  }
  return text.substr(first, last - first);
}

IntegerRange ParseInteger(std::string_view text, std::int64_t* value)
{
  std::size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
  {
    negative = text[i] == '-';
    ++i;
  }
  // Magnitudes up to 2^63 (the most negative value) are representable.
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1u : 0u);
  std::uint64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i)
  {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > (limit - digit) / 10)
    {
      return IntegerRange::Beyond;
    }
    magnitude = magnitude * 10 + digit;
  }
  const std::int64_t result = negative
    ? (magnitude == (static_cast<std::uint64_t>(INT64_MAX) + 1u) ? INT64_MIN
                                                                  : -static_cast<std::int64_t>(magnitude))
    : static_cast<std::int64_t>(magnitude);
  *value = result;
  return (result >= INT32_MIN && result <= INT32_MAX) ? IntegerRange::Int32 : IntegerRange::Int64;
}

double ParseReal(std::string_view text)
{
  std::size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
  {
    negative = text[i] == '-';
    ++i;
  }
  const bool plain = i < text.size() && (IsDigit(text[i]) || text[i] == '.') &&
    !(text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'));
  if (plain)
  {
    double value = 0.0;
    const auto result =
      std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc())
    {
      return negative ? -value : value;
    }
  }
  return LibraryReal(text);
}

void ParseDate(std::string_view text, int* year, int* month, int* day)
{
  auto part = [&text](std::size_t start, std::size_t count) {
    std::int64_t value = 0;
    if (start < text.size())
    {
      ParseInteger(text.substr(start, count), &value);
    }
    return static_cast<int>(value);
  };
  *year = part(0, 4);
  *month = part(4, 2);
  *day = part(6, 2);
}

std::size_t FormatInteger(std::int64_t value, char* out)
{
  return static_cast<std::size_t>(std::to_chars(out, out + MaximumNumberText, value).ptr - out);
}

std::size_t FormatInteger(std::uint64_t value, char* out)
{
  return static_cast<std::size_t>(std::to_chars(out, out + MaximumNumberText, value).ptr - out);
}

std::size_t ShortestScientific(double value, bool singlePrecision, char* out)
{
  const auto done = singlePrecision
    ? std::to_chars(out, out + MaximumNumberText, static_cast<float>(value), std::chars_format::scientific)
    : std::to_chars(out, out + MaximumNumberText, value, std::chars_format::scientific);
  return done.ec == std::errc() ? static_cast<std::size_t>(done.ptr - out) : 0;
}

std::size_t ShortestExact(double value, bool singlePrecision, char* out)
{
  if (!std::isfinite(value))
  {
    return 0;
  }
  const auto done = singlePrecision
    ? std::to_chars(out, out + MaximumNumberText, static_cast<float>(value))
    : std::to_chars(out, out + MaximumNumberText, value);
  return done.ec == std::errc() ? static_cast<std::size_t>(done.ptr - out) : 0;
}

bool ReadsBackExactly(std::string_view text, double value, bool singlePrecision)
{
  const double read = ParseReal(text);
  return singlePrecision ? static_cast<float>(read) == static_cast<float>(value) : read == value;
}

std::size_t FormatReal(double value, int fieldLength, int decimals, int maximumDecimals,
  char* out, bool singlePrecision)
{
  if (!std::isfinite(value))
  {
    const char* text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
  }
  decimals = decimals < 0 ? 0 : (decimals > 30 ? 30 : decimals);
  // Fixed notation when it fits: a text longer than the buffer cannot fit
  // any field, so to_chars failing for want of room means "does not fit".
  const auto fixed = std::to_chars(
    out, out + MaximumNumberText, value, std::chars_format::fixed, decimals);
  if (fixed.ec != std::errc() || fixed.ptr - out > fieldLength)
  {
    return FittingScientific(value, fieldLength, maximumDecimals, out, singlePrecision);
  }
  const std::size_t fixedLength = static_cast<std::size_t>(fixed.ptr - out);
  // Fixed notation keeps `decimals` significant digits of values from 0.1
  // up, and more for larger ones; smaller values lose digits to the leading
  // zeros (1e-20 keeps none). With fewer than 15 decimals the field's
  // decimals are what was asked for, and scientific notation is used only
  // when the fixed text shows no digit of a non-zero value. With 15 decimals
  // or more (what a double holds for sure), scientific is used when the fixed
  // text keeps fewer than 15 significant digits and does not read back to the
  // value exactly. Either way only when the scientific text keeps more digits.
  constexpr int wantedDigits = 15;
  const double checkBelow =
    decimals <= wantedDigits ? 0.1 : std::pow(10.0, wantedDigits - 1 - decimals);
  if (decimals == 0 || value == 0 || std::fabs(value) >= checkBelow)
  {
    return fixedLength;
  }
  const int fixedDigits = SignificantDigits(out, fixedLength);
  const bool lost = decimals < wantedDigits
    ? fixedDigits == 0
    : fixedDigits < wantedDigits && ParseReal(std::string_view(out, fixedLength)) != value;
  if (!lost)
  {
    return fixedLength;
  }
  char scientific[MaximumNumberText];
  const std::size_t length =
    FittingScientific(value, fieldLength, maximumDecimals, scientific, singlePrecision);
  if (static_cast<int>(length) > fieldLength || SignificantDigits(scientific, length) <= fixedDigits)
  {
    return fixedLength;
  }
  std::memcpy(out, scientific, length);
  return length;
}

std::size_t FormatDate(int year, int month, int day, char* out)
{
  if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99)
  {
    // "%4d": the year right-aligned in four characters, blank-padded.
    int y = year;
    for (int i = 3; i >= 0; --i)
    {
      if (y == 0 && i < 3)
      {
        out[i] = ' ';
      }
      else
      {
        out[i] = static_cast<char>('0' + y % 10);
        y /= 10;
      }
    }
    out[4] = static_cast<char>('0' + month / 10);
    out[5] = static_cast<char>('0' + month % 10);
    out[6] = static_cast<char>('0' + day / 10);
    out[7] = static_cast<char>('0' + day % 10);
    return 8;
  }
  const int n = std::snprintf(out, MaximumNumberText, "%4d%02d%02d", year, month, day);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}
}
