// Decoding a TIFF image into rows that run bottom-up (the first output row is
// the file's last row), as VTK images store them. Whole strips or tiles are
// decoded, only those that meet the requested window (so memory follows the
// window), and every compression libtiff knows works the same way; samples
// keep their stored type (SampleFormat and bit depth), planar-separate
// files come out interleaved, alpha is kept as stored. Palette images come
// out as the palette's colours, sub-byte gray images as one byte per pixel,
// and what has no direct form (CIE Lab, raw YCbCr, ...) as RGBA bytes
// through libtiff's RGBA decoder. Plain C++, free of VTK types.
#ifndef TiffImageDecoder_h
#define TiffImageDecoder_h

#include "TiffFileHandle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kartovex::raster
{
enum class SampleType
{
  UInt8,
  Int8,
  UInt16,
  Int16,
  UInt32,
  Int32,
  UInt64,
  Int64,
  Float32,
  Float64
};

int SampleBytes(SampleType type);

enum class DecodeMode
{
  Direct,   // samples as stored (1/2/4-bit gray unpacked to bytes)
  Palette,  // palette indices replaced by the palette's high bytes
  RGBA      // libtiff's RGBA decoder, 4 bytes per pixel
};

struct TiffImageLayout
{
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint16_t SamplesPerPixel = 1;
  std::uint16_t BitsPerSample = 1;
  std::uint16_t SampleFormat = 1;
  std::uint16_t Photometric = 1;
  int FilePhotometric = -1;          // the Photometric tag as stored, -1 without one
  std::uint16_t Planar = 1;
  std::uint16_t Compression = 1;
  bool RowsBottomUp = false;         // Orientation 4: the first stored row is the bottom one
  bool Tiled = false;
  std::uint32_t TileWidth = 0;
  std::uint32_t TileLength = 0;
  std::uint32_t RowsPerStrip = 0;

  std::vector<std::uint16_t> ExtraSamples; // as stored (ExtraSamples tag)
  bool HasNoData = false;                   // GDAL_NODATA
  double NoData = 0;
  std::string Metadata;                     // GDAL_METADATA (XML)

  DecodeMode Mode = DecodeMode::Direct;
  SampleType Type = SampleType::UInt8;
  int Components = 1;
  bool InvertGray = false;          // min-is-white gray of up to 8 bits
  std::vector<std::uint8_t> Colors; // palette: 3 bytes (or 1 for gray) per entry
  // One stored sample (native byte order) of GDAL's no-data value (its tag
  // 42113), or zeros without one: the value of the strips or tiles a file
  // leaves out (offset and byte count 0, as GDAL's SPARSE_OK writes them).
  std::vector<std::uint8_t> SparseSample;
  // How many strips or tiles the file's own offset and byte count lists
  // hold (libtiff pads shorter lists with zeros, which are no left-out blocks).
  std::uint64_t ListedBlocks = 0;

  /** Bytes of one output pixel. */
  int PixelBytes() const { return this->Components * SampleBytes(this->Type); }
};

/**
 * Reads the tags that decide how the current directory is decoded. False,
 * with the reason in error, for what cannot be read (old-style JPEG,
 * complex samples, odd bit depths without an RGBA form, missing tags).
 * With expandPalette off, a palette image of up to 8 bits (or 16) decodes
 * to its indices as unsigned 8-bit (16-bit) samples instead of colours.
 */
bool ReadLayout(TIFF* tif, TiffImageLayout& layout, std::string& error, bool expandPalette = true);

/**
 * What the decoded samples stand for, in TIFF's terms: the photometric
 * interpretation (palette indices 3, gray 1 after min-is-white gray was
 * inverted, colours decoded from palette, YCbCr or the RGBA decoder RGB 2)
 * and the ExtraSamples codes of the samples beyond the colour ones.
 */
std::uint16_t DecodedPhotometric(const TiffImageLayout& layout);
std::vector<std::uint16_t> DecodedExtraSamples(const TiffImageLayout& layout);

/**
 * Checks the decoded size against the limits (the image must fit int
 * extents and a 64-bit byte count) and the strips or tiles against the
 * file: each must lie inside it, an uncompressed one must hold its whole
 * data, and the decoded size must be reachable from the stored bytes.
 * Done before anything large is allocated.
 */
bool CheckPlausible(const TiffFileHandle& file, const TiffImageLayout& layout, std::string& error);

/** Where decoded pixels go: the rectangle X0..X1, Y0..Y1 (Y counted from the bottom row). */
struct OutputWindow
{
  std::uint8_t* Data = nullptr; // pixel (X0, Y0)
  std::int64_t X0 = 0, X1 = -1, Y0 = 0, Y1 = -1;
  std::int64_t RowStride = 0; // bytes between output rows
};

/**
 * Decodes the strips or tiles that meet the window into it (the RGBA decoder
 * reads whole strips or tile rows of the window's rows, in bands of bounded
 * size). False on the first decoding failure,
 * with libtiff's message in error; rows decoded before it stay written.
 */
bool DecodeBottomUp(TiffFileHandle& file, const TiffImageLayout& layout,
  const OutputWindow& window, std::string& error);
}

#endif
