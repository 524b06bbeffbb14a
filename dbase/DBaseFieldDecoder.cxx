/*
 * Turns the raw bytes of one dBASE field into a typed value, using the text parsers for the
 * conversion. No state is kept between calls: the caller passes in the column width reached so far
 * and takes the returned width as the new one.
 */
#include "DBaseFieldDecoder.h"

#include "CalendarDate.h"
#include "DBaseFieldText.h"
#include "DBaseTextEncoding.h"

#include <limits>

namespace kartovex::dbase
{
namespace
{
// A numeric field that holds no number: blank, or filled with '*'.
bool IsMissingNumber(std::string_view text)
{
  // An empty text also counts as missing, since the loop finds nothing to reject.
  for (char c : text)
  {
    if (c != ' ' && c != '*')
    {
      return false;
    }
  }
  return true;
}

// True when a numeric text holds a real number rather than an integer.
bool IsRealText(std::string_view text)
{
  return text.find_first_of(".eE") != std::string_view::npos;
}
}

Number DecodeNumber(std::string_view text, NumberWidth column)
{
  Number number;
  if (IsMissingNumber(text))
  {
    number.Width = NumberWidth::Real;
    number.Real = std::numeric_limits<double>::quiet_NaN();
    return number;
  }
  if (column != NumberWidth::Real && !IsRealText(text))
  {
    const kartovex::dbase::IntegerRange range = kartovex::dbase::ParseInteger(text, &number.Integer);
    if (range == kartovex::dbase::IntegerRange::Int32)
    {
      // Takes the column's width, so a small value in an Int64 column stays Int64.
      number.Width = column;
      return number;
    }
    if (range == kartovex::dbase::IntegerRange::Int64)
    {
      // Widens an Int32 column: 2147483648 is one past its range. Integers beyond 64 bits fall
      // through to the real case.
      number.Width = NumberWidth::Int64;
      return number;
    }
  }
  number.Width = NumberWidth::Real;
  number.Real = kartovex::dbase::ParseReal(text);
  return number;
}

signed char DecodeLogical(const char* field, int length)
{
  const char c = length > 0 ? field[0] : ' ';
  return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1
    : (c == 'F' || c == 'f' || c == 'N' || c == 'n')    ? 0
                                                        : -1;
}

bool DecodeDate(const char* field, int length, int* year, int* month, int* day)
{
  kartovex::dbase::ParseDate(kartovex::dbase::FieldText(field, length), year, month, day);
  return kartovex::frame::IsCalendarDate(*year, *month, *day);
}

std::string_view DecodeText(const char* field, int length, kartovex::dbase::TextDecoder& decoder,
  std::string& scratch, bool* valid)
{
  const std::string_view value = kartovex::dbase::CharacterValue(field, length);
  if (decoder.PassesThrough())
  {
    *valid = kartovex::dbase::IsValidUtf8(value);
    // This view points into field, the one below into scratch, so it lasts only while that buffer
    // is unchanged.
    return value;
  }
  *valid = decoder.Decode(value, scratch);
  return scratch;
}
}
