#include "TiffImageDecoder.h"

#include "GdalTiffTags.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kartovex::raster
{
namespace
{

bool TypeOf(std::uint16_t format, std::uint16_t bits, SampleType& type)
{
  switch (format)
  {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID:
      switch (bits)
      {
        case 8: type = SampleType::UInt8; return true;
        case 16: type = SampleType::UInt16; return true;
        case 32: type = SampleType::UInt32; return true;
        case 64: type = SampleType::UInt64; return true;
        default: return false;
      }
    case SAMPLEFORMAT_INT:
      switch (bits)
      {
        case 8: type = SampleType::Int8; return true;
        case 16: type = SampleType::Int16; return true;
        case 32: type = SampleType::Int32; return true;
        case 64: type = SampleType::Int64; return true;
        default: return false;
      }
    case SAMPLEFORMAT_IEEEFP:
      switch (bits)
      {
        case 32: type = SampleType::Float32; return true;
        case 64: type = SampleType::Float64; return true;
        default: return false;
      }
    default:
      return false;
  }
}

// a * b, false when it does not fit 64 bits (signed).
bool Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& result)
{
  if (a != 0 && b > static_cast<std::uint64_t>(INT64_MAX) / a)
  {
    return false;
  }
  result = a * b;
  return true;
}

// What a compressed image may decode to, from the bytes its strips or tiles
// cover: 65536 times them (far above what Deflate, LZW or ZSTD reach on real
// images), but at most the larger of 1 GiB and covered^2 / 1024 bytes. A
// damaged file of up to 1 MiB thus cannot make the reader allocate more than
// 1 GiB, while large, highly compressible images (a few MiB of Deflate over
// a constant mask) still read.
constexpr std::uint64_t MaxExpansion = 1u << 16;
constexpr std::uint64_t SmallFileDecodeLimit = std::uint64_t(1) << 30;

std::uint64_t ReachableBytes(std::uint64_t covered)
{
  std::uint64_t byRatio = 0;
  if (!Multiply(covered, MaxExpansion, byRatio))
  {
    return std::numeric_limits<std::uint64_t>::max();
  }
  std::uint64_t square = 0;
  if (!Multiply(covered, covered, square))
  {
    return byRatio;
  }
  return std::min(byRatio, std::max(SmallFileDecodeLimit, square / 1024));
}

// The bytes of the file that the sorted (offset, length) ranges cover, each
// counted once: strips or tiles may share their bytes.
std::uint64_t CoveredBytes(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges)
{
  std::uint64_t covered = 0, end = 0;
  for (const auto& [offset, length] : ranges)
  {
    const std::uint64_t start = std::max(offset, end);
    const std::uint64_t stop = offset + length;
    if (stop > start)
    {
      covered += stop - start;
      end = stop;
    }
  }
  return covered;
}

bool UseRGBA(TIFF* tif, TiffImageLayout& layout, std::string& error)
{
  char why[1024] = "";
  if (!TIFFRGBAImageOK(tif, why))
  {
    error = std::string("unsupported image layout: ") + why;
    return false;
  }
  layout.Mode = DecodeMode::RGBA;
  layout.Type = SampleType::UInt8;
  layout.Components = 4;
  return true;
}

// The block of stored rows y0.. (from the top), columns x0.. of one strip or
// tile, already decoded, written into the window.
struct Block
{
  const std::uint8_t* Data;
  std::int64_t RowBytes; // stride of the decoded block
  std::int64_t X0, Y0, Columns, Rows;
  int Plane; // sample index of a planar-separate block, -1 for all samples
};

class BlockWriter
{
public:
  BlockWriter(const TiffImageLayout& layout, const OutputWindow& window)
    : Layout(layout)
    , Window(window)
    , SampleSize(SampleBytes(layout.Type))
    , PixelSize(layout.PixelBytes())
  {
  }

  void Write(const Block& block) const
  {
    const std::int64_t height = this->Layout.Height;
    const std::int64_t first = std::max(block.X0, this->Window.X0);
    const std::int64_t last = std::min(block.X0 + block.Columns - 1, this->Window.X1);
    if (first > last)
    {
      return;
    }
    // Only the block's rows that fall in the window (a tall strip may hold
    // far more rows than a streamed piece needs).
    const std::int64_t lowStored =
      this->Layout.RowsBottomUp ? this->Window.Y0 : height - 1 - this->Window.Y1;
    const std::int64_t highStored =
      this->Layout.RowsBottomUp ? this->Window.Y1 : height - 1 - this->Window.Y0;
    const std::int64_t rowFirst = std::max<std::int64_t>(0, lowStored - block.Y0);
    const std::int64_t rowLast = std::min<std::int64_t>(block.Rows - 1, highStored - block.Y0);
    for (std::int64_t r = rowFirst; r <= rowLast; ++r)
    {
      const std::int64_t stored = block.Y0 + r;
      const std::int64_t outRow = this->Layout.RowsBottomUp ? stored : height - 1 - stored;
      std::uint8_t* out = this->Window.Data + (outRow - this->Window.Y0) * this->Window.RowStride +
        (first - this->Window.X0) * this->PixelSize;
      const std::uint8_t* in = block.Data + r * block.RowBytes;
      this->WriteRow(in, block.X0, first, last, block.Plane, out);
    }
  }

private:
  void WriteRow(const std::uint8_t* in, std::int64_t x0, std::int64_t first, std::int64_t last,
    int plane, std::uint8_t* out) const
  {
    const std::int64_t count = last - first + 1;
    const std::int64_t skip = first - x0;
    const int bits = this->Layout.BitsPerSample;
    if (this->Layout.Mode == DecodeMode::Palette || bits < 8)
    {
      // One sample per pixel, possibly packed below a byte.
      const std::uint8_t* colors = this->Layout.Colors.data();
      const int outBytes = this->PixelSize;
      for (std::int64_t i = 0; i < count; ++i)
      {
        const std::int64_t x = skip + i;
        unsigned value = 0;
        if (bits == 16)
        {
          std::uint16_t v;
          std::memcpy(&v, in + 2 * x, 2);
          value = v;
        }
        else if (bits == 8)
        {
          value = in[x];
        }
        else
        {
          const std::int64_t bit = x * bits;
          value = (in[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
        }
        if (this->Layout.Mode == DecodeMode::Palette)
        {
          std::memcpy(out + i * outBytes, colors + std::size_t(value) * outBytes, outBytes);
        }
        else
        {
          out[i] = static_cast<std::uint8_t>(
            this->Layout.InvertGray ? ((1u << bits) - 1) - value : value);
        }
      }
      return;
    }
    if (plane < 0)
    {
      std::memcpy(out, in + skip * this->PixelSize, static_cast<std::size_t>(count * this->PixelSize));
      if (this->Layout.InvertGray)
      {
        for (std::int64_t i = 0; i < count; ++i)
        {
          out[i] = static_cast<std::uint8_t>(255 - out[i]);
        }
      }
      return;
    }
    // One sample of a planar-separate file into its place in each pixel.
    const int size = this->SampleSize;
    const std::uint8_t* src = in + skip * size;
    std::uint8_t* dst = out + plane * size;
    for (std::int64_t i = 0; i < count; ++i)
    {
      std::memcpy(dst + i * this->PixelSize, src + i * size, size);
    }
  }

  const TiffImageLayout& Layout;
  const OutputWindow& Window;
  int SampleSize;
  int PixelSize;
};

// A strip or tile the file leaves out: no offset and no bytes (GDAL writes
// them so with SPARSE_OK and reads them as its no-data value, or 0).
bool IsSparse(TIFF* tif, const TiffImageLayout& layout, std::uint32_t strile)
{
  if (strile >= layout.ListedBlocks)
  {
    return false;
  }
  int failed = 0;
  const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, strile, &failed);
  const std::uint64_t length = failed ? 1 : TIFFGetStrileByteCountWithErr(tif, strile, &failed);
  return !failed && offset == 0 && length == 0;
}

// Fills a decoded block of a left-out strip or tile with the layout's
// sparse sample (packed samples of fewer than 8 bits stay 0).
void FillSparse(const TiffImageLayout& layout, std::uint8_t* data, std::size_t bytes)
{
  const std::vector<std::uint8_t>& sample = layout.SparseSample;
  if (sample.empty() || layout.BitsPerSample < 8)
  {
    std::memset(data, 0, bytes);
    return;
  }
  for (std::size_t at = 0; at < bytes; ++at)
  {
    data[at] = sample[at % sample.size()];
  }
}

std::string DecodeError(TiffFileHandle& file, const char* what, std::uint32_t index)
{
  std::string text = std::string("cannot decode ") + what + " " + std::to_string(index);
  const std::string last = file.LastError();
  return last.empty() ? text : text + ": " + last;
}

bool DecodeStrips(TiffFileHandle& file, const TiffImageLayout& layout, const BlockWriter& writer,
  const OutputWindow& window, std::string& error)
{
  TIFF* tif = file.Get();
  const std::int64_t height = layout.Height;
  const std::int64_t rowsPerStrip = std::max<std::int64_t>(1, std::min<std::int64_t>(layout.RowsPerStrip, height));
  const std::int64_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
  const bool separate = layout.Planar == PLANARCONFIG_SEPARATE && layout.SamplesPerPixel > 1;
  const int planes = separate ? layout.SamplesPerPixel : 1;
  const std::int64_t rowBytes = static_cast<std::int64_t>(TIFFScanlineSize64(tif));
  // The stored rows the window needs.
  const std::int64_t topRow = layout.RowsBottomUp ? window.Y0 : height - 1 - window.Y1;
  const std::int64_t bottomRow = layout.RowsBottomUp ? window.Y1 : height - 1 - window.Y0;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(rowsPerStrip * rowBytes));
  const bool direct = !separate && layout.Mode == DecodeMode::Direct && !layout.InvertGray &&
    layout.BitsPerSample >= 8 && window.X0 == 0 && window.X1 == std::int64_t(layout.Width) - 1 &&
    rowBytes == window.RowStride;
  for (int plane = 0; plane < planes; ++plane)
  {
    for (std::int64_t s = topRow / rowsPerStrip; s <= bottomRow / rowsPerStrip && s < stripsPerPlane; ++s)
    {
      const std::int64_t y0 = s * rowsPerStrip;
      const std::int64_t rows = std::min(rowsPerStrip, height - y0);
      const std::uint32_t strip = static_cast<std::uint32_t>(plane * stripsPerPlane + s);
      const tmsize_t wanted = static_cast<tmsize_t>(rows * rowBytes);
      // A one-row strip of whole rows as stored goes straight to its place.
      std::uint8_t* target = direct && rows == 1
        ? window.Data + ((layout.RowsBottomUp ? y0 : height - 1 - y0) - window.Y0) * window.RowStride
        : buffer.data();
      if (IsSparse(tif, layout, strip))
      {
        FillSparse(layout, target, static_cast<std::size_t>(wanted));
      }
      else if (TIFFReadEncodedStrip(tif, strip, target, wanted) < wanted)
      {
        error = DecodeError(file, "strip", strip);
        return false;
      }
      if (target == buffer.data())
      {
        writer.Write({ buffer.data(), rowBytes, 0, y0, layout.Width, rows, separate ? plane : -1 });
      }
    }
  }
  return true;
}

bool DecodeTiles(TiffFileHandle& file, const TiffImageLayout& layout, const BlockWriter& writer,
  const OutputWindow& window, std::string& error)
{
  TIFF* tif = file.Get();
  const std::int64_t width = layout.Width, height = layout.Height;
  const std::int64_t tw = layout.TileWidth, tl = layout.TileLength;
  const bool separate = layout.Planar == PLANARCONFIG_SEPARATE && layout.SamplesPerPixel > 1;
  const int planes = separate ? layout.SamplesPerPixel : 1;
  const std::int64_t tileRowBytes = static_cast<std::int64_t>(TIFFTileRowSize64(tif));
  const tmsize_t tileBytes = static_cast<tmsize_t>(TIFFTileSize64(tif));
  // The stored rows the window needs.
  const std::int64_t topRow = layout.RowsBottomUp ? window.Y0 : height - 1 - window.Y1;
  const std::int64_t bottomRow = layout.RowsBottomUp ? window.Y1 : height - 1 - window.Y0;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(tileBytes));
  for (int plane = 0; plane < planes; ++plane)
  {
    for (std::int64_t y = (topRow / tl) * tl; y <= bottomRow && y < height; y += tl)
    {
      for (std::int64_t x = (window.X0 / tw) * tw; x <= window.X1 && x < width; x += tw)
      {
        const std::uint32_t tile = TIFFComputeTile(tif, static_cast<std::uint32_t>(x),
          static_cast<std::uint32_t>(y), 0, static_cast<std::uint16_t>(plane));
        if (IsSparse(tif, layout, tile))
        {
          FillSparse(layout, buffer.data(), buffer.size());
        }
        else if (TIFFReadEncodedTile(tif, tile, buffer.data(), tileBytes) < tileBytes)
        {
          error = DecodeError(file, "tile", tile);
          return false;
        }
        writer.Write({ buffer.data(), tileRowBytes, x, y, std::min(tw, width - x),
          std::min(tl, height - y), separate ? plane : -1 });
      }
    }
  }
  return true;
}

// RGBA decoding goes through bands of full rows of about this many bytes.
constexpr std::int64_t RGBABandBytes = std::int64_t(32) << 20;

// libtiff's RGBA decoder on the stored rows the window needs, a band of whole
// strips or tile rows at a time (as TIFFReadRGBAStrip and TIFFReadRGBATile
// start them, which subsampled YCbCr needs): only the strips or tiles of
// those rows are decoded.
bool DecodeRGBA(TiffFileHandle& file, const TiffImageLayout& layout, const OutputWindow& window,
  std::string& error)
{
  TIFF* tif = file.Get();
  char why[1024] = "";
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tif, 1, why))
  {
    error = std::string("Problem reading RGB image: ") + why;
    return false;
  }
  // Asking for the bottom row first puts a band's last stored row first in
  // the raster when the file stores the top row first, and its first stored
  // row first when the file stores the bottom row first.
  image.req_orientation = ORIENTATION_BOTLEFT;
  const std::uint16_t o = image.orientation;
  const bool bottomFirst = o == ORIENTATION_BOTLEFT || o == ORIENTATION_BOTRIGHT ||
    o == ORIENTATION_LEFTBOT || o == ORIENTATION_RIGHTBOT;
  const std::int64_t width = layout.Width, height = layout.Height;
  const std::int64_t block = std::max<std::int64_t>(1,
    std::min<std::int64_t>(layout.Tiled ? layout.TileLength : layout.RowsPerStrip, height));
  // The stored rows the window needs, widened to whole blocks.
  const std::int64_t first = bottomFirst ? window.Y0 : height - 1 - window.Y1;
  const std::int64_t last = bottomFirst ? window.Y1 : height - 1 - window.Y0;
  const std::int64_t start = first / block * block;
  const std::int64_t end = std::min(height, (last / block + 1) * block);
  const std::int64_t bandRows =
    std::min(end - start, std::max<std::int64_t>(1, RGBABandBytes / (4 * width * block)) * block);
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(bandRows * width));
  bool ok = true;
  for (std::int64_t r0 = start; r0 < end; r0 += bandRows)
  {
    const std::int64_t rows = std::min(bandRows, end - r0);
    image.row_offset = static_cast<int>(r0);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster.data(), layout.Width, static_cast<std::uint32_t>(rows)))
    {
      const std::string text = file.LastError();
      error = text.empty() ? "Problem reading RGB image" : "Problem reading RGB image: " + text;
      ok = false;
      break;
    }
    // Raster row j is output row base + j.
    const std::int64_t base = bottomFirst ? r0 : height - r0 - rows;
    for (std::int64_t j = 0; j < rows; ++j)
    {
      const std::int64_t y = base + j;
      if (y < window.Y0 || y > window.Y1)
      {
        continue;
      }
      std::uint8_t* out = window.Data + (y - window.Y0) * window.RowStride;
      const std::uint32_t* in = raster.data() + j * width;
      for (std::int64_t x = window.X0; x <= window.X1; ++x, out += 4)
      {
        const std::uint32_t p = in[x];
        out[0] = static_cast<std::uint8_t>(TIFFGetR(p));
        out[1] = static_cast<std::uint8_t>(TIFFGetG(p));
        out[2] = static_cast<std::uint8_t>(TIFFGetB(p));
        out[3] = static_cast<std::uint8_t>(TIFFGetA(p));
      }
    }
  }
  TIFFRGBAImageEnd(&image);
  return ok;
}
}

int SampleBytes(SampleType type)
{
  switch (type)
  {
    case SampleType::UInt8:
    case SampleType::Int8:
      return 1;
    case SampleType::UInt16:
    case SampleType::Int16:
      return 2;
    case SampleType::UInt32:
    case SampleType::Int32:
    case SampleType::Float32:
      return 4;
    default:
      return 8;
  }
}

namespace
{
template <class T>
void PutSample(double value, std::vector<std::uint8_t>& sample)
{
  T stored = 0;
  if (std::is_floating_point<T>::value)
  {
    stored = static_cast<T>(value);
  }
  else if (std::isfinite(value))
  {
    const double low = static_cast<double>(std::numeric_limits<T>::lowest());
    const double high = static_cast<double>(std::numeric_limits<T>::max());
    stored = value <= low ? std::numeric_limits<T>::lowest()
      : value >= high     ? std::numeric_limits<T>::max()
                          : static_cast<T>(value);
  }
  sample.resize(sizeof(T));
  std::memcpy(sample.data(), &stored, sizeof(T));
}

// The number of values the current directory's own entry for tag holds
// (read from the file, not from libtiff's padded list); 0 without one.
std::uint64_t ListedCount(TIFF* tif, std::uint16_t tag)
{
  TIFFReadWriteProc read = TIFFGetReadProc(tif);
  TIFFSeekProc seek = TIFFGetSeekProc(tif);
  thandle_t client = TIFFClientdata(tif);
  const bool big = TIFFIsBigTIFF(tif) != 0;
  const bool swapped = TIFFIsByteSwapped(tif) != 0;
  auto value = [swapped](const unsigned char* bytes, int size) {
    std::uint64_t v = 0;
    for (int k = 0; k < size; ++k)
    {
      v |= std::uint64_t(bytes[swapped ? size - 1 - k : k]) << (8 * k);
    }
    return v;
  };
  const toff_t at = TIFFCurrentDirOffset(tif);
  unsigned char head[8];
  const int headBytes = big ? 8 : 2;
  if (!read || !seek || seek(client, at, SEEK_SET) != at ||
    read(client, head, headBytes) != headBytes)
  {
    return 0;
  }
  // Entries are sorted by tag, the strip and tile tags lie early.
  const std::uint64_t entries = std::min<std::uint64_t>(value(head, headBytes), 4096);
  const int entryBytes = big ? 20 : 12;
  const int countBytes = big ? 8 : 4;
  std::vector<unsigned char> table(static_cast<std::size_t>(entries * entryBytes));
  if (table.empty() || read(client, table.data(), static_cast<tmsize_t>(table.size())) !=
      static_cast<tmsize_t>(table.size()))
  {
    return 0;
  }
  for (std::uint64_t e = 0; e < entries; ++e)
  {
    const unsigned char* entry = table.data() + e * entryBytes;
    if (value(entry, 2) == tag)
    {
      return value(entry + 4, countBytes);
    }
  }
  return 0;
}

// One stored sample of the no-data value, empty without one.
std::vector<std::uint8_t> SparseSampleOf(bool hasNoData, double value, int bits, int format)
{
  std::vector<std::uint8_t> sample;
  if (!hasNoData)
  {
    return sample;
  }
  const bool real = format == SAMPLEFORMAT_IEEEFP;
  const bool sign = format == SAMPLEFORMAT_INT;
  if (bits == 8)
  {
    sign ? PutSample<std::int8_t>(value, sample) : PutSample<std::uint8_t>(value, sample);
  }
  else if (bits == 16)
  {
    sign ? PutSample<std::int16_t>(value, sample) : PutSample<std::uint16_t>(value, sample);
  }
  else if (bits == 32 && real)
  {
    PutSample<float>(value, sample);
  }
  else if (bits == 32)
  {
    sign ? PutSample<std::int32_t>(value, sample) : PutSample<std::uint32_t>(value, sample);
  }
  else if (bits == 64 && real)
  {
    PutSample<double>(value, sample);
  }
  else if (bits == 64)
  {
    sign ? PutSample<std::int64_t>(value, sample) : PutSample<std::uint64_t>(value, sample);
  }
  return sample;
}
}

bool ReadLayout(TIFF* tif, TiffImageLayout& layout, std::string& error, bool expandPalette)
{
  layout = TiffImageLayout();
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.Width) ||
    !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.Height))
  {
    error = "the image has no width or length";
    return false;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.SamplesPerPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.BitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &layout.SampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &layout.Planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &layout.Compression);
  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra)
  {
    layout.ExtraSamples.assign(extra, extra + extraCount);
  }
  layout.HasNoData = ReadNoData(tif, layout.NoData);
  layout.Metadata = ReadMetadata(tif);
  layout.SparseSample =
    SparseSampleOf(layout.HasNoData, layout.NoData, layout.BitsPerSample, layout.SampleFormat);
  const bool tiled = TIFFIsTiled(tif) != 0;
  layout.ListedBlocks =
    std::min(ListedCount(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS),
      ListedCount(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS));
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.Photometric))
  {
    layout.FilePhotometric = layout.Photometric;
  }
  else
  {
    layout.Photometric = layout.SamplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  }
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  layout.RowsBottomUp = orientation == ORIENTATION_BOTLEFT;
  layout.Tiled = TIFFIsTiled(tif) != 0;
  if (layout.Tiled)
  {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &layout.TileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &layout.TileLength);
    if (layout.TileWidth == 0 || layout.TileLength == 0)
    {
      error = "the tiles have no size";
      return false;
    }
  }
  else
  {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &layout.RowsPerStrip);
    if (layout.RowsPerStrip == 0)
    {
      error = "RowsPerStrip is 0";
      return false;
    }
  }
  if (layout.Width == 0 || layout.Height == 0 || layout.SamplesPerPixel == 0)
  {
    error = "the image is empty (width, length or samples per pixel 0)";
    return false;
  }
  if (layout.Compression == COMPRESSION_OJPEG)
  {
    error = "This reader cannot read old JPEG compression";
    return false;
  }
  if (!TIFFIsCODECConfigured(layout.Compression))
  {
    error = "compression " + std::to_string(layout.Compression) + " is not available";
    return false;
  }
  if (orientation != ORIENTATION_TOPLEFT && orientation != ORIENTATION_BOTLEFT)
  {
    // Mirrored or transposed rows: libtiff's RGBA decoder puts them right.
    return UseRGBA(tif, layout, error);
  }

  const std::uint16_t bits = layout.BitsPerSample;
  const std::uint16_t photometric = layout.Photometric;
  if (photometric == PHOTOMETRIC_PALETTE && layout.SamplesPerPixel == 1 &&
    (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16))
  {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
    {
      error = "Missing required \"Colormap\" tag";
      return false;
    }
    const std::size_t entries = std::size_t(1) << bits;
    if (!expandPalette)
    {
      // The indices themselves, one byte each up to 8 bits.
      layout.Mode = DecodeMode::Direct;
      layout.Type = bits == 16 ? SampleType::UInt16 : SampleType::UInt8;
      layout.Components = 1;
      return true;
    }
    // libtiff holds 2^bits entries; every one of them decides gray or colour.
    bool color = false;
    for (std::size_t i = 0; i < entries && !color; ++i)
    {
      color = red[i] != green[i] || red[i] != blue[i];
    }
    layout.Mode = DecodeMode::Palette;
    layout.Type = SampleType::UInt8;
    layout.Components = color ? 3 : 1;
    layout.Colors.resize(entries * layout.Components);
    for (std::size_t i = 0; i < entries; ++i)
    {
      if (color)
      {
        layout.Colors[3 * i] = static_cast<std::uint8_t>(red[i] >> 8);
        layout.Colors[3 * i + 1] = static_cast<std::uint8_t>(green[i] >> 8);
        layout.Colors[3 * i + 2] = static_cast<std::uint8_t>(blue[i] >> 8);
      }
      else
      {
        layout.Colors[i] = static_cast<std::uint8_t>(red[i] >> 8);
      }
    }
    return true;
  }
  if (photometric == PHOTOMETRIC_YCBCR && layout.Compression == COMPRESSION_JPEG && bits == 8 &&
    layout.SamplesPerPixel == 3)
  {
    // libjpeg converts to RGB while decoding.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    layout.Photometric = PHOTOMETRIC_RGB;
    layout.Mode = DecodeMode::Direct;
    layout.Type = SampleType::UInt8;
    layout.Components = 3;
    return true;
  }
  const bool plainModel = photometric == PHOTOMETRIC_MINISBLACK ||
    photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_RGB ||
    photometric == PHOTOMETRIC_SEPARATED;
  if (plainModel && bits < 8 && (bits == 1 || bits == 2 || bits == 4) &&
    layout.SamplesPerPixel == 1 && layout.SampleFormat != SAMPLEFORMAT_IEEEFP)
  {
    layout.Mode = DecodeMode::Direct;
    layout.Type = SampleType::UInt8;
    layout.Components = 1;
    layout.InvertGray = photometric == PHOTOMETRIC_MINISWHITE;
    return true;
  }
  SampleType type;
  if (plainModel && TypeOf(layout.SampleFormat, bits, type))
  {
    layout.Mode = DecodeMode::Direct;
    layout.Type = type;
    layout.Components = layout.SamplesPerPixel;
    layout.InvertGray = photometric == PHOTOMETRIC_MINISWHITE && type == SampleType::UInt8 &&
      layout.SamplesPerPixel == 1;
    return true;
  }
  if (layout.SampleFormat == SAMPLEFORMAT_COMPLEXINT ||
    layout.SampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP)
  {
    error = "complex samples are not supported";
    return false;
  }
  return UseRGBA(tif, layout, error);
}

std::uint16_t DecodedPhotometric(const TiffImageLayout& layout)
{
  switch (layout.Mode)
  {
    case DecodeMode::RGBA:
      return PHOTOMETRIC_RGB;
    case DecodeMode::Palette:
      return layout.Components == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    case DecodeMode::Direct:
      break;
  }
  if (layout.InvertGray)
  {
    return PHOTOMETRIC_MINISBLACK;
  }
  return layout.Photometric == PHOTOMETRIC_YCBCR ? PHOTOMETRIC_RGB : layout.Photometric;
}

std::vector<std::uint16_t> DecodedExtraSamples(const TiffImageLayout& layout)
{
  if (layout.Mode == DecodeMode::RGBA)
  {
    // libtiff's RGBA decoder gives premultiplied (associated) alpha.
    return { EXTRASAMPLE_ASSOCALPHA };
  }
  if (layout.Mode == DecodeMode::Palette || layout.Photometric == PHOTOMETRIC_PALETTE)
  {
    return {};
  }
  const int colour = layout.Photometric == PHOTOMETRIC_RGB ||
      layout.Photometric == PHOTOMETRIC_YCBCR
    ? 3
    : layout.Photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
  std::vector<std::uint16_t> extra;
  for (int i = colour; i < layout.Components; ++i)
  {
    const std::size_t k = static_cast<std::size_t>(i - colour);
    extra.push_back(k < layout.ExtraSamples.size() ? layout.ExtraSamples[k]
                                                  : std::uint16_t(EXTRASAMPLE_UNSPECIFIED));
  }
  return extra;
}

bool CheckPlausible(const TiffFileHandle& file, const TiffImageLayout& layout, std::string& error)
{
  if (layout.Width > static_cast<std::uint32_t>(INT_MAX) ||
    layout.Height > static_cast<std::uint32_t>(INT_MAX))
  {
    error = "the image is too large (" + std::to_string(layout.Width) + " x " +
      std::to_string(layout.Height) + " pixels)";
    return false;
  }
  std::uint64_t pixels = 0, bytes = 0;
  if (!Multiply(layout.Width, layout.Height, pixels) ||
    !Multiply(pixels, static_cast<std::uint64_t>(layout.PixelBytes()), bytes))
  {
    error = "the image is too large (" + std::to_string(layout.Width) + " x " +
      std::to_string(layout.Height) + " pixels of " + std::to_string(layout.PixelBytes()) +
      " bytes)";
    return false;
  }
  TIFF* tif = file.Get();
  const std::uint32_t count = layout.Tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (count == 0)
  {
    error = "the image has no strips or tiles";
    return false;
  }
  if (layout.Tiled ? (layout.TileWidth == 0 || layout.TileLength == 0) : layout.RowsPerStrip == 0)
  {
    error = "the strips or tiles have no size";
    return false;
  }
  // The strips or tiles the layout needs must all be listed.
  std::uint64_t needed = 0;
  const std::uint64_t planes = layout.Planar == PLANARCONFIG_SEPARATE ? layout.SamplesPerPixel : 1;
  if (layout.Tiled)
  {
    needed = planes * ((std::uint64_t(layout.Width) + layout.TileWidth - 1) / layout.TileWidth) *
      ((std::uint64_t(layout.Height) + layout.TileLength - 1) / layout.TileLength);
  }
  else
  {
    const std::uint64_t rows = std::min<std::uint64_t>(layout.RowsPerStrip, layout.Height);
    needed = planes * ((std::uint64_t(layout.Height) + rows - 1) / rows);
  }
  if (count < needed)
  {
    error = "the image lists " + std::to_string(count) + " strips or tiles where it needs " +
      std::to_string(needed);
    return false;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(file.GetFileSize());
  // Each strip or tile has its offset stored in the file, two bytes at the
  // least. libtiff fills a shorter list up itself, which would let a file of
  // a few bytes list millions of blocks that all read the same bytes.
  if (needed > size / 2)
  {
    error = "the image needs " + std::to_string(needed) +
      " strips or tiles, more than a file of " + std::to_string(size) + " bytes can list";
    return false;
  }
  const bool raw = layout.Compression == COMPRESSION_NONE;
  const std::uint64_t rowBytes = layout.Tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif);
  const std::uint64_t blockRows = layout.Tiled ? layout.TileLength
                                               : std::min<std::uint64_t>(layout.RowsPerStrip, layout.Height);
  const std::uint64_t stripsPerPlane = needed / planes;
  // The bytes of compressed strips or tiles bound what they may decode to.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  if (!raw)
  {
    ranges.reserve(static_cast<std::size_t>(needed));
  }
  std::uint64_t sum = 0, longest = 0;
  std::uint64_t sparse = 0; // left out, read as the sparse sample
  bool ordered = true;
  for (std::uint32_t i = 0; i < needed; ++i)
  {
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &failed);
    const std::uint64_t length = failed ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &failed);
    if (!failed && offset == 0 && length == 0 && i < layout.ListedBlocks)
    {
      ++sparse;
      continue;
    }
    if (failed || offset > size || length > size - offset)
    {
      error = "strip or tile " + std::to_string(i) + " lies outside the file (offset " +
        std::to_string(offset) + ", " + std::to_string(length) + " bytes, file of " +
        std::to_string(size) + " bytes)";
      return false;
    }
    if (raw)
    {
      // An uncompressed strip or tile holds all its rows; the last strip of
      // a plane may hold fewer rows than the others.
      std::uint64_t rows = blockRows;
      if (!layout.Tiled && (i % stripsPerPlane) + 1 == stripsPerPlane)
      {
        rows = layout.Height - (stripsPerPlane - 1) * blockRows;
      }
      if (length < rows * rowBytes)
      {
        error = "strip or tile " + std::to_string(i) + " is truncated (" + std::to_string(length) +
          " of " + std::to_string(rows * rowBytes) + " bytes)";
        return false;
      }
    }
    else
    {
      const std::pair<std::uint64_t, std::uint64_t> range(offset, length);
      ordered = ordered && (ranges.empty() || !(range < ranges.back()));
      ranges.push_back(range);
    }
    sum = std::min(sum + length, size); // each length is at most the size
    longest = std::max(longest, length);
  }
  // One strip or tile is decoded whole into a buffer of its own size.
  const std::uint64_t blockBytes = layout.Tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  if (blockBytes == 0 || blockBytes > static_cast<std::uint64_t>(MaxLibtiffAllocation))
  {
    error = "a strip or tile of " + std::to_string(blockBytes) + " bytes is too large for the " +
      std::to_string(sum) + " bytes stored in the file";
    return false;
  }
  if (raw)
  {
    return true;
  }
  // The bytes the strips or tiles cover lie between the longest one and
  // their sum; they are counted exactly (a sort when the file lists them out
  // of order) only when the answer depends on it.
  // Left-out blocks decode nothing: the stored ones need only their share.
  const std::uint64_t storedShare = sparse == 0 ? bytes : bytes / needed * (needed - sparse);
  const std::uint64_t demand = std::max(storedShare, blockBytes);
  std::uint64_t stored = sum;
  if (ordered || (ReachableBytes(sum) >= demand && ReachableBytes(longest) < demand))
  {
    if (!ordered)
    {
      std::sort(ranges.begin(), ranges.end());
    }
    stored = CoveredBytes(ranges);
  }
  const std::uint64_t reachable = ReachableBytes(stored);
  if (sparse == needed)
  {
    return true; // nothing is decoded
  }
  if (blockBytes > reachable)
  {
    error = "a strip or tile of " + std::to_string(blockBytes) + " bytes is too large for the " +
      std::to_string(stored) + " bytes stored in the file";
    return false;
  }
  if (storedShare > reachable)
  {
    error = "the image's " + std::to_string(bytes) + " bytes cannot come from the " +
      std::to_string(stored) + " bytes stored in the file";
    return false;
  }
  return true;
}

bool DecodeBottomUp(
  TiffFileHandle& file, const TiffImageLayout& layout, const OutputWindow& window, std::string& error)
{
  if (window.X0 > window.X1 || window.Y0 > window.Y1)
  {
    return true;
  }
  if (window.X0 < 0 || window.Y0 < 0 || window.X1 >= layout.Width || window.Y1 >= layout.Height)
  {
    error = "the requested extent lies outside the image";
    return false;
  }
  if (layout.Mode == DecodeMode::RGBA)
  {
    return DecodeRGBA(file, layout, window, error);
  }
  const BlockWriter writer(layout, window);
  return layout.Tiled ? DecodeTiles(file, layout, writer, window, error)
                      : DecodeStrips(file, layout, writer, window, error);
}
}
