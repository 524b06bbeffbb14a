// The .tfw world file: six numbers, one a line, A D B E C F (pixel size in
// x, the two rotation terms, pixel size in y, and the map position of the
// centre of the upper-left pixel). Plain C++, free of VTK types.
#ifndef WorldFileText_h
#define WorldFileText_h

#include <string>

namespace kartovex::raster
{
/**
 * The world file beside an image: its name up to the last "." of the file
 * name (a "." in a folder name does not count) followed by ".tfw".
 */
std::string WorldFileName(const std::string& imageName);

/**
 * The six values A, D, B, E, C, F, each on its own line, in default
 * floating-point notation with 10 significant digits, or 17 for a value
 * that 10 do not give back exactly.
 */
std::string FormatWorldFile(const double values[6]);

/**
 * Reads six numbers separated by white space; false when the text ends or
 * holds something else before six numbers were read.
 */
bool ParseWorldFile(const std::string& text, double values[6]);

/**
 * Reads the world file of that name (at most a few KiB of it); false when it
 * does not open or does not hold six numbers.
 */
bool ReadWorldFile(const std::string& path, double values[6]);
}

#endif
