// Conversions between dBASE field text and values, both ways. Plain C++, no
// VTK: the table reader and writer use these, and so do the benchmarks.
//
// Reading follows the C library's conversions (the text of a field ends at
// its first zero byte; numbers as atoi/atof read them) but never needs a
// terminated copy of the field and never overflows: integers report whether
// they fit 32 or 64 bits so that a column can be widened instead of wrapped.
#ifndef DBaseFieldText_h
#define DBaseFieldText_h

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kartovex::dbase
{
/** The text of a field: its bytes up to the first zero byte. */
std::string_view FieldText(const char* field, int length);

/** A character value: the field text without leading and trailing blanks (0x20). */
std::string_view CharacterValue(const char* field, int length);

/** True when the text holds a decimal point. */
inline bool HasDecimalPoint(std::string_view text)
{
  return text.find('.') != std::string_view::npos;
}

/** How far an integer text reaches. */
enum class IntegerRange
{
  Int32, // the value fits a 32-bit signed integer
  Int64, // it fits 64 bits but not 32
  Beyond // it does not fit 64 bits; value is not set
};

/**
 * Reads an integer as atoi does (leading white space, an optional sign, the
 * digits up to the first other character; no digits give 0), without overflow.
 */
IntegerRange ParseInteger(std::string_view text, std::int64_t* value);

/** Reads a real number as atof does in the C locale (no digits give 0). */
double ParseReal(std::string_view text);

/**
 * Reads a date field: characters 0-3, 4-5 and 6-7 of the text, each read on
 * its own as atoi does, into year, month and day.
 */
void ParseDate(std::string_view text, int* year, int* month, int* day);

/** Longest text the formatting functions below produce. */
constexpr std::size_t MaximumNumberText = 40;

/** Decimal text of an integer; out holds MaximumNumberText bytes. Returns the length. */
std::size_t FormatInteger(std::int64_t value, char* out);
std::size_t FormatInteger(std::uint64_t value, char* out);

/**
 * Text of a real number for a field of fieldLength characters: fixed notation
 * with `decimals` digits after the point (no point when decimals is 0) when that
 * text fits the field; otherwise scientific notation with as many digits after
 * the point as fit (at most maximumDecimals): the shortest text that reads
 * back exactly (ShortestScientific) when it fits, else fewer digits. When
 * not even one digit fits, the shortest scientific text is returned (longer
 * than the field).
 *
 * A small non-zero value is written in scientific notation too, when that
 * keeps more digits, in two cases: with fewer than 15 decimals when its fixed
 * text shows no significant digit (0.0001234 with 3 decimals as 0.000;
 * -0.0123 stays -0.012); with 15 decimals or more when its fixed text keeps
 * fewer than 15 significant digits and does not read back exactly
 * (-0.000123456789012345 as -0.000123456789012; 0.05 stays 0.050000000000000).
 * out holds MaximumNumberText bytes; decimals is at most 30. Returns the length.
 */
std::size_t FormatReal(double value, int fieldLength, int decimals, int maximumDecimals,
  char* out, bool singlePrecision = false);

/**
 * The shortest scientific text that reads back to value exactly (1.5e-07,
 * 3e+15), as a float when singlePrecision. out holds MaximumNumberText bytes.
 */
std::size_t ShortestScientific(double value, bool singlePrecision, char* out);

/**
 * The shortest text that reads back to value exactly, in fixed or scientific
 * notation, whichever is shorter (0.1122711, 1429.48681360561, 1e-20), as a
 * float when singlePrecision. out holds MaximumNumberText bytes. Returns the
 * length (0 for a value that is not finite).
 */
std::size_t ShortestExact(double value, bool singlePrecision, char* out);

/** Whether text reads back (as ParseReal reads it) to value, as a float when singlePrecision. */
bool ReadsBackExactly(std::string_view text, double value, bool singlePrecision);

/**
 * Date field text "%4d%02d%02d" over year, month and day (20090704; the blank
 * date 0, 0, 0 gives three blanks and 00000). out holds MaximumNumberText
 * bytes. Returns the length (8 for years 0 to 9999 and months and days 0 to 99).
 */
std::size_t FormatDate(int year, int month, int day, char* out);
}

#endif
