/*
 * Turns numbers into text with "." as the decimal point, whatever locale the program has set.
 * Plain numbers go through std::to_chars, which ignores locales; label values need printf, which
 * runs with the calling thread switched to the "C" locale. LabelNumberFormat parses the caller's
 * format once into prefix, normalised conversion and suffix, and Format joins them again with an
 * argument of the matching type.
 */
#include "SvgNumberFormat.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <vector>

namespace kartovex::svg
{
namespace
{
// The "C" locale, made once; printf runs under it on the calling thread only.
locale_t ClassicLocale()
{
  // Null when the locale cannot be made; FormatClassic then formats under the thread's current
  // locale.
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return classic;
}

// Runs snprintf with the "C" locale as the calling thread's locale.
template<class T>
std::string FormatClassic(const std::string& format, T value)
{
  locale_t classic = ClassicLocale();
  locale_t previous = classic ? uselocale(classic) : static_cast<locale_t>(nullptr);
  char small[128];
  // The result is the full length even when the text was cut: 200 means a second run with 201
  // bytes, the last for the terminator. A negative result gives an empty text.
  int needed = std::snprintf(small, sizeof small, format.c_str(), value);
  std::string text;
  if (needed >= 0 && static_cast<size_t>(needed) < sizeof small)
  {
    text.assign(small, static_cast<size_t>(needed));
  }
  else if (needed >= 0)
  {
    std::vector<char> big(static_cast<size_t>(needed) + 1);
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    text.assign(big.data(), static_cast<size_t>(needed));
  }
  if (classic)
  {
    uselocale(previous);
  }
  return text;
}

// Reads up to 3 digits' worth of a decimal number at format[*i]; false when
// it exceeds 511.
bool ReadCount(const char* format, size_t* i, std::string& out)
{
  long value = 0;
  while (format[*i] >= '0' && format[*i] <= '9')
  {
    value = value * 10 + (format[*i] - '0');
    // Tested after each digit, so value cannot overflow: "5120" stops at 512. No digits at all is
    // accepted, as width and precision are optional.
    if (value > 511)
    {
      return false;
    }
    out.push_back(format[*i]);
    ++*i;
  }
  return true;
}
}

void AppendNumber(std::string& out, double value)
{
  char buffer[64];
  const auto result =
    std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

void AppendInteger(std::string& out, long long value)
{
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendUnsigned(std::string& out, unsigned long long value)
{
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

LabelNumberFormat::LabelNumberFormat(const char* format)
{
  if (!format)
  {
    return;
  }
  int conversions = 0;
  // Literal text goes to Prefix until the conversion is found, then to Suffix.
  std::string* literal = &this->Prefix;
  for (size_t i = 0; format[i];)
  {
    if (format[i] != '%')
    {
      literal->push_back(format[i]);
      ++i;
      continue;
    }
    // Kept doubled because the text passes through printf again, which makes it a single "%".
    if (format[i + 1] == '%')
    {
      *literal += "%%";
      i += 2;
      continue;
    }
    if (++conversions > 1)
    {
      return;
    }
    ++i;
    std::string conversionText = "%";
    // The test for the end of the format comes first because strchr also finds the terminating
    // null.
    while (format[i] && std::strchr("-+ #0", format[i]))
    {
      conversionText.push_back(format[i++]);
    }
    if (!ReadCount(format, &i, conversionText))
    {
      return;
    }
    if (format[i] == '.')
    {
      conversionText.push_back(format[i++]);
      if (!ReadCount(format, &i, conversionText))
      {
        return;
      }
    }
    // Length modifiers are dropped since Format fixes the argument's type: "%-8.3hd" becomes
    // "%-8.3lld".
    while (format[i] && std::strchr("hlLqjzt", format[i]))
    {
      ++i;
    }
    const char conversion = format[i];
    if (conversion && std::strchr("diouxX", conversion))
    {
      conversionText += "ll";
    }
    else if (conversion && std::strchr("fFeEgGaA", conversion))
    {
      this->Real = true;
    }
    else
    {
      return;
    }
    conversionText.push_back(conversion);
    ++i;
    this->Conversion = conversionText;
    literal = &this->Suffix;
  }
  this->Valid = conversions == 1;
}

std::string LabelNumberFormat::Format(double value) const
{
  if (!this->Valid)
  {
    return std::string();
  }
  if (this->Real)
  {
    return FormatClassic(this->Prefix + this->Conversion + this->Suffix, value);
  }
  long long whole = 0;
  // Casting NaN or an out-of-range double to an integer is undefined, so these cases are settled
  // first. The bound is 2^63, one above the largest long long, hence ">=".
  if (std::isnan(value))
  {
    whole = 0;
  }
  else if (value >= 9.2233720368547758e18)
  {
    whole = std::numeric_limits<long long>::max();
  }
  else if (value <= -9.2233720368547758e18)
  {
    whole = std::numeric_limits<long long>::min();
  }
  else
  {
    whole = static_cast<long long>(value);
  }
  return FormatClassic(this->Prefix + this->Conversion + this->Suffix, whole);
}

std::string LabelNumberFormat::Format(long long value) const
{
  if (!this->Valid)
  {
    return std::string();
  }
  // A real conversion makes printf fetch a double, so the integer must be converted before the
  // call.
  if (this->Real)
  {
    return FormatClassic(
      this->Prefix + this->Conversion + this->Suffix, static_cast<double>(value));
  }
  return FormatClassic(this->Prefix + this->Conversion + this->Suffix, value);
}
}
