// How many line work elements (lines, line strings and shapes that are not
// deleted, or complex chains and shapes in place of their members) a design file holds, counted from the element headers alone, so a
// reader can divide them into pieces before it decodes any. Plain C++, free
// of VTK types.
#ifndef DgnLineWorkCount_h
#define DgnLineWorkCount_h

#include <cstdint>
#include <cstdio>

namespace kartovex::dgn
{
/** Complex headers shorter than this hold no member count (and are taken to have none). */
constexpr std::int64_t ComplexHeaderMinimumBytes = 40;

/**
 * Walks the element headers of an open design file of fileSize bytes from its
 * start to the 0xFFFF end word, a header cut short or an element running past
 * the end of the file (where GDAL's DGN library stops too), and counts the
 * elements of type 3 (line), 4 (line string) or 6 (shape) without the deleted
 * bit, on `level` (-1: on every level). With joinComplex, a complex chain or
 * shape header (type 12 or 14) counts once in their place, and the members
 * it announces that follow it with the complex bit set count not at all, as
 * the reader joins them into one cell.
 */
std::int64_t CountLineWorkElements(
  std::FILE* file, std::int64_t fileSize, int level, bool joinComplex);
}

#endif
