// Text from data or callers made safe for an XML document written in UTF-8:
// bytes that are not well-formed UTF-8 are read as Latin-1, characters XML
// does not allow are dropped, and & < > " ' become entities, so the value is
// safe both as element content and inside a double- or single-quoted
// attribute. No VTK types.
#ifndef SvgXmlEscape_h
#define SvgXmlEscape_h

#include <cstddef>
#include <string>

namespace kartovex::svg
{
// Appends the escaped form of the NUL-terminated `text` (null: nothing) to
// `out`. With maximumCharacters > 0 only the first maximumCharacters
// characters (after dropping illegal ones) are kept; the cut falls on a
// character boundary and is made before escaping, so an entity is never cut.
void AppendEscapedXml(std::string& out, const char* text, std::size_t maximumCharacters = 0);

// The same, returned as a new string.
std::string EscapeXml(const char* text, std::size_t maximumCharacters = 0);
}

#endif
