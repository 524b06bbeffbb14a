// Numbers as an SVG document writes them, independent of the global C and
// C++ locales: coordinates and colours with six significant digits (as
// printf's "%g" in the "C" locale), integers in decimal, and label values
// through a caller's printf format that holds exactly one numeric
// conversion. No VTK types.
#ifndef SvgNumberFormat_h
#define SvgNumberFormat_h

#include <cstdint>
#include <string>

namespace kartovex::svg
{
// Appends value with six significant digits and no trailing zeros
// (255, 0.5, 1e+06), "." as the decimal point.
void AppendNumber(std::string& out, double value);

// Appends value in decimal.
void AppendInteger(std::string& out, long long value);
void AppendUnsigned(std::string& out, unsigned long long value);

// A printf format for one label value. Valid when it holds exactly one
// conversion, numeric (d i o u x X, or f F e E g G a A), with flags among
// "-+ #0", a width and a precision written as digits (at most 511 each) and
// any length modifier (ignored: integers are formatted as long long, reals as
// double); "%%" may appear anywhere. Everything else (%s, %n, %c, %p, "*",
// positional arguments, a second conversion) makes the format invalid.
class LabelNumberFormat
{
public:
  explicit LabelNumberFormat(const char* format);

  bool IsValid() const { return this->Valid; }
  // True when the conversion is a real one (f F e E g G a A).
  bool IsReal() const { return this->Real; }

  // The label text for a value, in the "C" locale. Integer conversions take
  // the value truncated towards zero (0 for NaN, clamped to the long long
  // range); unsigned ones its two's-complement bits, as printf would.
  std::string Format(double value) const;
  std::string Format(long long value) const;

private:
  std::string Prefix;     // literal text before the conversion, "%%" kept
  std::string Conversion; // the normalised conversion, e.g. "%-8.3lld"
  std::string Suffix;     // literal text after it
  bool Valid = false;
  bool Real = false;
};
}

#endif
