// Reading bytes at a given place of an open file without moving its stream,
// so that several threads can read one file at once, each its own bytes.
#ifndef PositionedFileRead_h
#define PositionedFileRead_h

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kartovex::frame
{
/**
 * Reads up to `bytes` bytes from byte `offset` of file into buffer; the
 * stream's position and buffer are not used or changed. Returns the bytes
 * read: fewer at the end of the file or on a read error.
 */
std::size_t ReadFileAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t bytes);
}

#endif
