// How many line work elements (lines, line strings and shapes that are not
// deleted) a design file holds, counted from the element headers alone, so a
// reader can divide them into pieces before it decodes any. Plain C++, free
// of VTK types.
#ifndef DgnLineWorkCount_h
#define DgnLineWorkCount_h

#include <cstdint>
#include <cstdio>

namespace kartovex
{
namespace dgn
{
/**
 * Walks the element headers of an open design file of fileSize bytes from its
 * start to the 0xFFFF end word, a header cut short or an element running past
 * the end of the file (where GDAL's DGN library stops too), and counts the
 * elements of type 3 (line), 4 (line string) or 6 (shape) without the deleted
 * bit, on `level` (-1: on every level).
 */
std::int64_t CountLineWorkElements(std::FILE* file, std::int64_t fileSize, int level);
}
}

#endif
