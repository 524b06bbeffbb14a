/*
 * Writes JSON piece by piece, with a stack of open containers as the only record of the structure.
 * Each value or key first goes through BeforeValue, which uses the top of the stack to decide on a
 * comma and the stack's depth for the indentation. A key sets a flag that lets the next value
 * follow on the same line. Callers must close containers in the order they nest, and give a key
 * before each value in an object.
 */
#include "kartovex_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace kartovex
{
// Only a reference is kept, so os must outlive the writer.
JsonWriter::JsonWriter(std::ostream& os)
  : Out(os)
{
}

void JsonWriter::Indent()
{
  this->Out << '\n' << std::string(2 * this->HasValue.size(), ' ');
}

void JsonWriter::BeforeValue()
{
  // Key has already written the comma and indentation for this pair, so the flag is used up and
  // nothing is added.
  if (this->AfterKey)
  {
    this->AfterKey = false;
    return;
  }
  if (!this->HasValue.empty())
  {
    if (this->HasValue.back())
    {
      this->Out << ',';
    }
    this->HasValue.back() = true;
    this->Indent();
  }
}

void JsonWriter::BeginObject()
{
  this->BeforeValue();
  this->Out << '{';
  this->HasValue.push_back(false);
}

void JsonWriter::EndObject()
{
  // Needs an open container. The pop comes before Indent so that the brace lines up with the outer
  // level; an empty object stays "{}".
  bool any = this->HasValue.back();
  this->HasValue.pop_back();
  if (any)
  {
    this->Indent();
  }
  this->Out << '}';
  if (this->HasValue.empty())
  {
    this->Out << '\n';
  }
}

void JsonWriter::BeginArray()
{
  this->BeforeValue();
  this->Out << '[';
  this->HasValue.push_back(false);
}

void JsonWriter::EndArray()
{
  bool any = this->HasValue.back();
  this->HasValue.pop_back();
  if (any)
  {
    this->Indent();
  }
  this->Out << ']';
}

void JsonWriter::Key(const std::string& key)
{
  // Must run before AfterKey is set, or it would use up the flag meant for the value.
  this->BeforeValue();
  this->Out << Quote(key) << ": ";
  this->AfterKey = true;
}

void JsonWriter::String(const std::string& value)
{
  this->BeforeValue();
  this->Out << Quote(value);
}

void JsonWriter::Number(double value)
{
  this->BeforeValue();
  if (!std::isfinite(value))
  {
    this->Out << "null";
    return;
  }
  // The shortest form that reads back as the same double.
  std::string shortest;
  // 0.1 reads back at 15 digits and stays "0.1"; the sum 0.1 + 0.2 needs 17, which is enough for
  // any double.
  for (int digits = 15; digits <= std::numeric_limits<double>::max_digits10; ++digits)
  {
    std::ostringstream text;
    text.precision(digits);
    text << value;
    shortest = text.str();
    if (std::strtod(shortest.c_str(), nullptr) == value)
    {
      break;
    }
  }
  this->Out << shortest;
}

void JsonWriter::Integer(long long value)
{
  this->BeforeValue();
  this->Out << value;
}

void JsonWriter::Null()
{
  this->BeforeValue();
  this->Out << "null";
}

namespace
{
// Length of the valid UTF-8 sequence starting at text[i], or 0 when there is none.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // Bytes 0x80 to 0xC1 and those above 0xF4 cannot start a sequence; 0xC3 announces two bytes,
  // 0xE2 three.
  std::size_t length = lead >= 0xF0 ? (lead <= 0xF4 ? 4 : 0)
    : lead >= 0xE0                  ? 3
    : lead >= 0xC2                  ? 2
                                    : 0;
  // A sequence cut off by the end of the text counts as none, which also keeps the loop inside the
  // text.
  if (length == 0 || i + length > text.size())
  {
    return 0;
  }
  for (std::size_t k = i + 1; k < i + length; ++k)
  {
    if ((byte(k) & 0xC0) != 0x80)
    {
      return 0;
    }
  }
  return length;
}
}

std::string JsonWriter::Quote(const std::string& text)
{
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char escape[8];
    switch (c)
    {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (c >= 0x20 && c < 0x80)
        {
          quoted += static_cast<char>(c);
        }
        else if (std::size_t length = c >= 0x80 ? Utf8Length(text, i) : 0)
        {
          quoted.append(text, i, length);
          // The loop's own increment takes the last step: for three bytes, 2 is added here.
          i += length - 1;
        }
        else
        {
          // Control characters, and bytes of other encodings (dBASE tables
          // are often Latin-1), which are read as Latin-1.
          std::snprintf(escape, sizeof(escape), "\\u%04x", c);
          quoted += escape;
        }
    }
  }
  return quoted + "\"";
}
}
