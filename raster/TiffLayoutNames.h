// GDAL's names for what the first image of a TIFF file holds, as gdalinfo
// shows them: the band type, the compression, the interleave and each band's
// colour interpretation, from the layout tags as the file stores them.
// Plain C++, no VTK.
#ifndef TiffLayoutNames_h
#define TiffLayoutNames_h

#include "TiffImageDecoder.h"

#include <string>
#include <vector>

namespace kartovex::raster
{
struct TiffLayoutNames
{
  int Bands = 0;               // samples per pixel
  std::string BandType;        // "Byte", "UInt16", "Int16", "Float32", "CInt16", ...
  std::string Compression;     // "NONE", "LZW", "DEFLATE", ..., "code N" for others
  std::string Interleave;      // "PIXEL" for samples stored together, else "BAND"
  bool Tiled = false;
  std::vector<std::string> ColorInterpretation; // per band: "Gray", "Red", "Alpha", ...
  int ColorTableEntries = 0;   // of a palette image, 0 without a colour table
};

/**
 * The names of layout (as ReadLayout read it), whose colour table holds
 * colorTableEntries entries.
 */
TiffLayoutNames NameLayout(const raster::TiffImageLayout& layout, int colorTableEntries);
}

#endif
