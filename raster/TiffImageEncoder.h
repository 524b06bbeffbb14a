// Writing an image as a TIFF file through libtiff: the tags chosen from the
// samples and the wished compression, then the rows top first, gathered
// into whole strips in a buffer of the encoder's own (libtiff's predictor
// rewrites the buffer it is given, so the caller's rows are never touched).
// Plain C++, free of VTK types.
#ifndef TiffImageEncoder_h
#define TiffImageEncoder_h

#include "TiffFileHandle.h"
#include "TiffImageDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kartovex::raster
{
enum class WishedCompression
{
  None = 0,
  PackBits = 1,
  JPEG = 2,
  Deflate = 3,
  LZW = 4
};

/**
 * What the samples stand for, as a reader found it (TIFF's codes); an
 * unknown Photometric (-1) leaves the choice to the sample layout.
 */
struct SampleMeaning
{
  int Photometric = -1;
  std::vector<std::uint16_t> ExtraSamples;
  std::vector<std::uint16_t> Red, Green, Blue; // the colour map of palette indices
  bool HasNoData = false;
  double NoData = 0;
  std::string Metadata; // GDAL's metadata XML
  int Bits = 0;         // 1, 2 or 4: samples stored in that many bits; 0 as the type has
};

struct EncodeSettings
{
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint16_t Samples = 1;
  SampleType Type = SampleType::UInt8;
  std::uint16_t Compression = 1; // libtiff code
  std::uint16_t Predictor = 1;
  std::uint16_t Photometric = 1;
  std::vector<std::uint16_t> ExtraSamples;
  std::vector<std::uint16_t> Red, Green, Blue; // 2^bits entries for a palette image
  std::uint16_t PackedBits = 0; // 1, 2 or 4: byte indices packed to that many bits
  bool HasNoData = false;
  double NoData = 0;
  std::string Metadata;
  int JpegQuality = 75;
};

/**
 * The tags for an image of that sample type and count with the wished
 * compression. JPEG is only possible for 8-bit images of 1 or 3 samples;
 * otherwise the file is written uncompressed and warning says why.
 *
 * The photometric interpretation keeps the meaning the samples had: RGB
 * only for samples that were RGB (with their extra samples) or, of unknown
 * meaning, 3 or 4 unsigned bytes (VTK's colour images), palette for one 8 or 16-bit sample
 * with a colour map that fits, CMYK for separated samples, and otherwise
 * min-is-black with the extra samples as they were (unspecified when
 * unknown), so that no band becomes an alpha band that was none. Gray and
 * palette bytes that had 1, 2 or 4 bits (meaning.Bits), and palettes of 2,
 * 4 or 16 entries, are written with samples of that many bits.
 */
EncodeSettings ChooseEncoding(std::uint32_t width, std::uint32_t height, std::uint16_t samples,
  SampleType type, WishedCompression wished, const SampleMeaning& meaning, std::string& warning);

class TiffImageEncoder
{
public:
  /** Creates the file and sets its tags. */
  bool Open(const std::string& path, const EncodeSettings& settings, std::string& error);

  /** The open file, for tags of others (GeoTIFF keys) before the first row. */
  TiffFileHandle& File() { return this->Handle; }

  /**
   * Adds the next row (top first) of Width x Samples samples; false for a
   * palette index beyond a packed palette.
   */
  bool WriteRow(const void* row, std::string& error);

  /** True when the last failure was a value the file cannot hold, not a failed write. */
  bool ValueRefused() const { return this->Refused; }

  /** Writes what is left, the directory, and closes the file. */
  bool Finish(std::string& error);

private:
  bool FlushStrip(std::string& error);

  TiffFileHandle Handle;
  EncodeSettings Settings;
  std::vector<std::uint8_t> Strip;
  std::size_t RowBytes = 0;   // of a row in the file
  std::size_t InputBytes = 0; // of a row handed to WriteRow
  std::uint32_t RowsPerStrip = 1;
  std::uint32_t RowsInStrip = 0;
  std::uint32_t NextStrip = 0;
  std::uint32_t RowsWritten = 0;
  bool Refused = false;
};
}

#endif
