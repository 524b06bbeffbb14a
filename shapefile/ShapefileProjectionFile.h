// Reading and writing the projection file (.prj) beside a Shapefile: one
// well-known text. Plain C++, free of VTK types.
#ifndef ShapefileProjectionFile_h
#define ShapefileProjectionFile_h

#include <string>

namespace kartovex::shapefile
{
/**
 * The whole text of a .prj, trimmed of surrounding white space, with its
 * lines joined so that texts written over several lines come back as one
 * line: a line break with the white space around it becomes one blank inside
 * a quoted name (a name wrapped at a blank) and between two words, and is
 * dropped next to the brackets, commas and quotes of the text. A missing or
 * unreadable file, or one that is not a regular file, gives the empty text; at most MaxProjectionBytes are read.
 */
std::string ReadProjectionText(const std::string& path);

constexpr std::size_t MaxProjectionBytes = std::size_t(1) << 20;

/**
 * Writes text followed by one line end. Returns 0, or the errno of the first
 * failure (creating, writing, flushing or closing the file).
 */
int WriteProjectionText(const std::string& path, const std::string& text);
}

#endif
