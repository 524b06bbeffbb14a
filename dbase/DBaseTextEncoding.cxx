/*
 * Finds out which character encoding a table's text uses and converts that text to UTF-8.
 * FindTableEncoding asks the .cpg side file first, then the language driver byte of the table
 * header, and falls back to ISO-8859-1. The name it returns goes to TextDecoder::Open, which
 * prepares either an iconv handle or a plain UTF-8 check; Decode then works by whichever was set.
 * A decoder reuses its handle and the conversion state in it, so threads need one each.
 */
#include "DBaseTextEncoding.h"

#include "SideFileLookup.h"
#include "RegularFileOpen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace kartovex::dbase
{
namespace
{
// Dropping all white space removes the line end of a .cpg file and also makes "ANSI 1252" and
// "ansi1252" the same text.
std::string Upper(std::string_view text)
{
  std::string out;
  for (char c : text)
  {
    if (!std::isspace(static_cast<unsigned char>(c)))
    {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

bool AllDigits(const std::string& text)
{
  return !text.empty() &&
    std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}

// Tests run from special to general: 65001, 28591 and 88592 are all digits too and would otherwise
// become CP names. Text that fits no rule is returned in its normalized form, for iconv to accept
// or refuse.
std::string EncodingOfCodePageText(std::string_view text)
{
  const std::string code = Upper(text);
  if (code.empty())
  {
    return std::string();
  }
  if (code == "UTF-8" || code == "UTF8" || code == "65001")
  {
    return "UTF-8";
  }
  if (code == "8859-1" || code == "88591" || code == "ISO88591" || code == "ISO-8859-1" ||
    code == "LATIN1" || code == "28591")
  {
    return "ISO-8859-1";
  }
  if (code.compare(0, 4, "8859") == 0 && code.size() > 4)
  {
    // 8859-2, 88592, ...
    const std::string part = code.substr(code[4] == '-' ? 5 : 4);
    // Both spellings lose their prefix: "8859-15" and "885915" give ISO-8859-15.
    return "ISO-8859-" + part;
  }
  if (code.compare(0, 3, "285") == 0 && code.size() == 5)
  {
    // The fifth digit is the part number: 28592 gives ISO-8859-2.
    return "ISO-8859-" + code.substr(4);
  }
  if (AllDigits(code))
  {
    // Windows and DOS code pages by number: 1252, 437, 850, 932 ...
    return "CP" + code;
  }
  // "ANSI1252" gives CP1252. A bare "ANSI" leaves no digits, which AllDigits rejects, and is
  // returned as it is.
  if (code.compare(0, 4, "ANSI") == 0 && AllDigits(code.substr(code.size() > 5 && code[4] == ' ' ? 5 : 4)))
  {
    return "CP" + code.substr(4);
  }
  return code;
}

// Yields names meant for iconv_open. A driver byte not listed, 0 among them, gives an empty
// string, which FindTableEncoding takes as no answer.
std::string EncodingOfLanguageDriver(unsigned char driver)
{
  switch (driver)
  {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18:
    case 0x19: case 0x1B:
      return "CP437";
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A:
    case 0x1D: case 0x25: case 0x37:
      return "CP850";
    case 0x03:
      return "CP1252";
    case 0x04:
      return "MACINTOSH";
    case 0x08: case 0x17:
      return "CP865";
    case 0x13: case 0x7B:
      return "CP932";
    case 0x1C:
      return "CP863";
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64:
      return "CP852";
    case 0x24:
      return "CP860";
    case 0x26: case 0x65:
      return "CP866";
    case 0x4D: case 0x7A:
      return "CP936";
    case 0x4E: case 0x79:
      return "CP949";
    case 0x4F: case 0x78:
      return "CP950";
    case 0x50: case 0x7C:
      return "CP874";
    case 0x57:
      return "ISO-8859-1";
    case 0x58: case 0x59:
      return "CP1252";
    case 0x66:
      return "CP865";
    case 0x67:
      return "CP861";
    case 0x6A:
      return "CP737";
    case 0x6B:
      return "CP857";
    case 0x7D:
      return "CP1255";
    case 0x7E:
      return "CP1256";
    case 0x87:
      return "CP852";
    case 0x88:
      return "CP857";
    case 0xC8:
      return "CP1250";
    case 0xC9:
      return "CP1251";
    case 0xCA:
      return "CP1254";
    case 0xCB:
      return "CP1253";
    case 0xCC:
      return "CP1257";
    default:
      return std::string();
  }
}

// CodePageToRead looks up the same extension with the same base rule; change both together, or a
// written .cpg may not be found again.
std::string CodePagePath(const std::string& dbfPath)
{
  return kartovex::frame::SideFileToWrite(dbfPath, ".cpg", kartovex::frame::SideFileBase::LastDotInName);
}

namespace
{
// The .cpg a read of the table uses: in any letter case, the table's own first.
std::string CodePageToRead(const std::string& dbfPath)
{
  return kartovex::frame::FindSideFile(dbfPath, ".cpg", kartovex::frame::SideFileBase::LastDotInName);
}
}

std::string FindTableEncoding(const std::string& dbfPath, unsigned char languageDriver)
{
  // The safe opener: a .cpg that is a FIFO or device is no .cpg.
  if (std::FILE* cpg = kartovex::frame::OpenRegularFileForReading(CodePageToRead(dbfPath)))
  {
    char buffer[256];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, cpg);
    std::fclose(cpg);
    // Built with the count read, since fread adds no terminating zero.
    const std::string text(buffer, got);
    const std::string encoding = EncodingOfCodePageText(text);
    // A .cpg that is empty or blank decides nothing, and the language driver gets its turn.
    if (!encoding.empty())
    {
      return encoding;
    }
  }
  const std::string fromDriver = EncodingOfLanguageDriver(languageDriver);
  return fromDriver.empty() ? "ISO-8859-1" : fromDriver;
}

bool IsUtf8Encoding(const std::string& encoding)
{
  // ASCII text is valid UTF-8 already, so it needs checking but no conversion. The comparison is
  // exact, which suits the upper-case names produced above.
  return encoding == "UTF-8" || encoding == "ASCII" || encoding == "US-ASCII";
}

TextDecoder::~TextDecoder()
{
  if (this->Handle)
  {
    iconv_close(static_cast<iconv_t>(this->Handle));
  }
}

// May be called again to change the encoding; the old handle is closed first. After a failure
// neither handle nor check is set, and Decode copies bytes unchanged and returns true, so the
// result here matters.
bool TextDecoder::Open(const std::string& encoding)
{
  if (this->Handle)
  {
    iconv_close(static_cast<iconv_t>(this->Handle));
    this->Handle = nullptr;
  }
  this->Utf8Check = IsUtf8Encoding(encoding);
  if (this->Utf8Check)
  {
    return true;
  }
  iconv_t handle = iconv_open("UTF-8", encoding.c_str());
  // iconv_open reports failure as -1, not null. It is not stored, because the destructor closes
  // any handle that is not null.
  if (handle == reinterpret_cast<iconv_t>(-1))
  {
    return false;
  }
  this->Handle = handle;
  return true;
}

// Goes by the lead byte and the number of continuation bytes it calls for. Empty text is valid.
bool IsValidUtf8(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size())
  {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    if (c < 0x80)
    {
      ++i;
      continue;
    }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters;
    // leads above F4 would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF)
    {
      more = 1;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
      more = 2;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
      more = 3;
    }
    else
    {
      return false;
    }
    // i + more is the index of the character's last byte. A lone C3 at the end gives 0 + 1 >= 1
    // and is refused before the loop could read past the text.
    if (i + more >= text.size())
    {
      return false;
    }
    for (std::size_t k = 1; k <= more; ++k)
    {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
      {
        return false;
      }
    }
    i += more + 1;
  }
  return true;
}

// Gives the longest length up to bytes that does not split a character. For 61 C3 A9 and a limit
// of 2, text[2] is a continuation byte, so n steps back to 1, where C3 begins the character left
// out.
std::size_t Utf8Prefix(std::string_view text, std::size_t bytes)
{
  if (bytes >= text.size())
  {
    return text.size();
  }
  std::size_t n = bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
  {
    --n;
  }
  return n;
}

// On failure out holds the input bytes unconverted and the result is false. The input must not
// point into out, which is resized before it is read.
bool TextDecoder::Decode(std::string_view in, std::string& out)
{
  if (!this->Handle)
  {
    out.assign(in.data(), in.size());
    return !this->Utf8Check || IsValidUtf8(in);
  }
  // Spares plain text the conversion. This relies on bytes below 0x80 meaning ASCII in the source
  // encoding.
  const bool ascii = std::all_of(
    in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii)
  {
    out.assign(in.data(), in.size());
    return true;
  }
  iconv_t handle = static_cast<iconv_t>(this->Handle);
  // Returns the handle to its initial state, so that a value that broke off earlier cannot affect
  // this one.
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  // A UTF-8 character takes at most 4 bytes, so this leaves ample room. The single CP1252 byte E9
  // gets 8 bytes and uses 2.
  out.resize(4 * in.size() + 4);
  char* source = const_cast<char*>(in.data());
  std::size_t sourceLeft = in.size();
  char* target = &out[0];
  std::size_t targetLeft = out.size();
  const std::size_t result = iconv(handle, &source, &sourceLeft, &target, &targetLeft);
  // Unconverted input also counts as failure. What iconv had written so far is replaced by the
  // original bytes.
  if (result == static_cast<std::size_t>(-1) || sourceLeft != 0)
  {
    out.assign(in.data(), in.size());
    return false;
  }
  // Cuts off the unused room: 8 - 6 = 2 bytes remain for E9.
  out.resize(out.size() - targetLeft);
  return true;
}
}
