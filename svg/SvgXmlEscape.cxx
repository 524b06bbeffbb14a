/*
 * Copies C text into XML as UTF-8, escaping the five markup characters and dropping those XML 1.0
 * forbids. Each turn of the main loop decodes one character, taking an undecodable byte as
 * Latin-1, then filters, counts and encodes it again. Input in either encoding, or a mix,
 * therefore comes out as well-formed UTF-8.
 */
#include "SvgXmlEscape.h"

#include <cstdint>

namespace kartovex::svg
{
namespace
{
// Length of the well-formed UTF-8 sequence at p (at most `left` bytes), with
// its code point in *cp; 0 when the bytes there are not well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeUtf8(const unsigned char* p, std::size_t left, std::uint32_t* cp)
{
  const unsigned char b0 = p[0];
  std::size_t length;
  std::uint32_t value;
  std::uint32_t minimum;
  if (b0 < 0x80)
  {
    *cp = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0)
  {
    length = 2;
    value = b0 & 0x1F;
    minimum = 0x80;
  }
  else if ((b0 & 0xF0) == 0xE0)
  {
    length = 3;
    value = b0 & 0x0F;
    minimum = 0x800;
  }
  else if ((b0 & 0xF8) == 0xF0)
  {
    length = 4;
    value = b0 & 0x07;
    minimum = 0x10000;
  }
  else
  {
    return 0;
  }
  // Checked before the following bytes are read, so a sequence cut off by the end of the text is
  // never read past it.
  if (length > left)
  {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i)
  {
    if ((p[i] & 0xC0) != 0x80)
    {
      return 0;
    }
    // Each following byte adds six bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9.
    value = (value << 6) | (p[i] & 0x3F);
  }
  // The minimum catches overlong forms: C0 AF decodes to 0x2F, below 0x80.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
  {
    return 0;
  }
  *cp = value;
  return length;
}

// XML 1.0's Char production.
bool IsXmlChar(std::uint32_t cp)
{
  if (cp < 0x20)
  {
    return cp == 0x9 || cp == 0xA || cp == 0xD;
  }
  // Surrogates need no test here: the decoder refuses them, and a Latin-1 byte is at most 0xFF.
  return cp != 0xFFFE && cp != 0xFFFF;
}

void AppendUtf8(std::string& out, std::uint32_t cp)
{
  if (cp < 0x80)
  {
    out.push_back(static_cast<char>(cp));
  }
  else if (cp < 0x800)
  {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  else if (cp < 0x10000)
  {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  else
  {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
}

void AppendEscapedXml(std::string& out, const char* text, std::size_t maximumCharacters)
{
  if (!text)
  {
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t left = 0;
  while (p[left])
  {
    ++left;
  }
  std::size_t kept = 0;
  // The limit counts source characters, not output bytes, so an escaped ampersand counts once; 0
  // means no limit.
  while (left > 0 && (maximumCharacters == 0 || kept < maximumCharacters))
  {
    std::uint32_t cp = 0;
    std::size_t used = DecodeUtf8(p, left, &cp);
    // Only one byte is consumed, so decoding resumes at the next: E9 74 gives U+00E9, then "t".
    if (used == 0)
    {
      // Not UTF-8: the byte is a Latin-1 character.
      cp = *p;
      used = 1;
    }
    p += used;
    left -= used;
    // Skipped before the count, so dropped characters do not use up the limit.
    if (!IsXmlChar(cp))
    {
      continue;
    }
    ++kept;
    switch (cp)
    {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        AppendUtf8(out, cp);
    }
  }
}

std::string EscapeXml(const char* text, std::size_t maximumCharacters)
{
  std::string out;
  AppendEscapedXml(out, text, maximumCharacters);
  return out;
}
}
