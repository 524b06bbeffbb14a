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

namespace kartovex
{
namespace tiff
{
enum class WishedCompression
{
  None = 0,
  PackBits = 1,
  JPEG = 2,
  Deflate = 3,
  LZW = 4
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
  int JpegQuality = 75;
};

/**
 * The tags for an image of that sample type and count with the wished
 * compression. JPEG is only possible for 8-bit images of 1 or 3 samples;
 * otherwise the file is written uncompressed and warning says why.
 */
EncodeSettings ChooseEncoding(std::uint32_t width, std::uint32_t height, std::uint16_t samples,
  SampleType type, WishedCompression wished, std::string& warning);

class TiffImageEncoder
{
public:
  /** Creates the file and sets its tags. */
  bool Open(const std::string& path, const EncodeSettings& settings, std::string& error);

  /** The open file, for tags of others (GeoTIFF keys) before the first row. */
  TiffFileHandle& File() { return this->Handle; }

  /** Adds the next row (top first) of Width x Samples samples. */
  bool WriteRow(const void* row, std::string& error);

  /** Writes what is left, the directory, and closes the file. */
  bool Finish(std::string& error);

private:
  bool FlushStrip(std::string& error);

  TiffFileHandle Handle;
  EncodeSettings Settings;
  std::vector<std::uint8_t> Strip;
  std::size_t RowBytes = 0;
  std::uint32_t RowsPerStrip = 1;
  std::uint32_t RowsInStrip = 0;
  std::uint32_t NextStrip = 0;
  std::uint32_t RowsWritten = 0;
};
}
}

#endif
