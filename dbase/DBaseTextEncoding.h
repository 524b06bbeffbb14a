// The text encoding of a dBASE table and its conversion to UTF-8. Plain C++,
// no VTK. The encoding is found as GDAL finds it: the .cpg file beside the
// table, else the language driver byte of the header, else ISO-8859-1.
#ifndef DBaseTextEncoding_h
#define DBaseTextEncoding_h

#include <string>
#include <string_view>

namespace kartovex::dbase
{
/**
 * The iconv name of the encoding a .cpg text names ("UTF-8", "1252",
 * "ISO-8859-1", "8859-1", "LATIN1", "CP1251", ...), empty when the text is
 * empty.
 */
std::string EncodingOfCodePageText(std::string_view text);

/** The iconv name of a language driver byte's code page, empty for 0 or one unknown. */
std::string EncodingOfLanguageDriver(unsigned char driver);

/**
 * The encoding of the table at dbfPath: its .cpg (the path up to its last
 * "." with ".cpg", in any letter case, the table's own first), else languageDriver, else ISO-8859-1.
 */
std::string FindTableEncoding(const std::string& dbfPath, unsigned char languageDriver);

/**
 * The .cpg path a writer gives a table: dbfPath up to its last "." (in the
 * file name) + ".cpg", in upper case for a table whose extension is (NC.DBF: NC.CPG).
 */
std::string CodePagePath(const std::string& dbfPath);

/** True when the encoding names UTF-8 (or plain ASCII): text needs no conversion. */
bool IsUtf8Encoding(const std::string& encoding);

/** Converts text of one encoding to UTF-8 with iconv. */
class TextDecoder
{
public:
  TextDecoder() = default;
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  /** Prepares to convert from `encoding`; false when iconv does not know it. */
  bool Open(const std::string& encoding);

  /** True when values pass unchanged (UTF-8 tables, or Open not called). */
  bool PassesThrough() const { return this->Handle == nullptr; }

  /**
   * Converts in to UTF-8 into out. False when the bytes are not valid text of
   * the encoding; out then holds the bytes as they are.
   */
  bool Decode(std::string_view in, std::string& out);

private:
  void* Handle = nullptr;
  bool Utf8Check = false; // UTF-8 input: only checked
};

/** True when text is valid UTF-8. */
bool IsValidUtf8(std::string_view text);

/** The longest prefix of text of at most `bytes` bytes that does not end inside a UTF-8 character. */
std::size_t Utf8Prefix(std::string_view text, std::size_t bytes);
}

#endif
