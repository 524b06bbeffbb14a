// The values of dBASE fields as the table reader gives them, for one field
// at a time whatever the way of reading (record by record, or blocks of
// records on several threads). Plain C++, no VTK: the reader turns the
// values into its column arrays.
#ifndef DBaseFieldDecoder_h
#define DBaseFieldDecoder_h

#include <cstdint>
#include <string>
#include <string_view>

namespace kartovex::dbase
{
class TextDecoder;
}

namespace kartovex::dbase
{
/** The widths a numeric column's values take, narrowest first. */
enum class NumberWidth
{
  Int32,
  Int64,
  Real
};

/** A numeric field's value, in the width it needs. */
struct Number
{
  NumberWidth Width = NumberWidth::Int32;
  std::int64_t Integer = 0; // for Int32 and Int64
  double Real = 0.0;        // for Real
};

/**
 * A numeric (N or F) field's text for a column whose values are `column`
 * wide so far: never narrower than column. Blank or '*'-filled fields (what
 * dBASE writes for a value too wide for its field) hold no number and are
 * NaN reals, since integers have no missing value. Integers stay integers
 * while they fit (64 bits at most); a decimal point or an exponent makes a
 * real. Text is read as atoi/atof read it, so "1 234" is 1 and "1,5" is 1
 * (as an integer) or 1.0 (as a real).
 */
Number DecodeNumber(std::string_view text, NumberWidth column);

/** A logical field: 1 for T, t, Y or y, 0 for F, f, N or n, -1 (unknown) for anything else ('?', blank). */
signed char DecodeLogical(const char* field, int length);

/**
 * A date field: characters 0-3, 4-5 and 6-7 each read as atoi reads them.
 * True when they make a calendar date; else year, month and day are what
 * was read (and the value is the blank date).
 */
bool DecodeDate(const char* field, int length, int* year, int* month, int* day);

/**
 * A character field: its value without leading and trailing blanks, up to
 * its first zero byte, in UTF-8. With a decoder that converts (a table in
 * another encoding) the value is converted into scratch; otherwise it is
 * the field's own bytes, checked as UTF-8. *valid tells whether the bytes
 * were valid text (invalid ones are kept as they are).
 */
std::string_view DecodeText(const char* field, int length, kartovex::dbase::TextDecoder& decoder,
  std::string& scratch, bool* valid);
}

#endif
