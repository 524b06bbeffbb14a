// Opening input files that are safe to read: used by the format codecs so that
// a FIFO or device given as a data file is refused instead of blocking.
#ifndef RegularFileOpen_h
#define RegularFileOpen_h

#include <cstdio>
#include <string>

namespace kartovex::frame
{
/**
 * Opens a file for binary reading only if it is a regular file, without
 * waiting on a FIFO or device on the way. Null (errno set; EINVAL or EISDIR
 * for what is not a regular file) when it cannot be opened.
 */
std::FILE* OpenRegularFileForReading(const std::string& path);
}

#endif
