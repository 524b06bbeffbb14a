/*
 * Turns a pixel layout and a wished compression into TIFF tag values, then writes the image
 * through libtiff strip by strip. ChooseEncoding makes the settings that Open takes; Open sets the
 * tags and sizes the strip buffer, WriteRow copies rows into it, and FlushStrip passes it to
 * libtiff whenever a strip or the image is complete. The calls must come in the order Open,
 * WriteRow once for each row of the image, Finish. RowsInStrip counts the rows waiting in the
 * buffer, RowsWritten those taken so far, and NextStrip the strip they belong to.
 */
#include "TiffImageEncoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace kartovex
{
namespace tiff
{
namespace
{
// The unsigned types take the default branch, so a signed or floating-point type added later needs
// a case of its own here.
std::uint16_t SampleFormatOf(SampleType type)
{
  switch (type)
  {
    case SampleType::Int8:
    case SampleType::Int16:
    case SampleType::Int32:
    case SampleType::Int64:
      return SAMPLEFORMAT_INT;
    case SampleType::Float32:
    case SampleType::Float64:
      return SAMPLEFORMAT_IEEEFP;
    default:
      return SAMPLEFORMAT_UINT;
  }
}

bool IsFloat(SampleType type)
{
  return type == SampleType::Float32 || type == SampleType::Float64;
}

// Above this the classic TIFF's 32-bit offsets may not reach the end.
constexpr std::uint64_t ClassicTiffLimit = 0xF0000000u;
}

EncodeSettings ChooseEncoding(std::uint32_t width, std::uint32_t height, std::uint16_t samples,
  SampleType type, WishedCompression wished, std::string& warning)
{
  EncodeSettings s;
  s.Width = width;
  s.Height = height;
  s.Samples = samples;
  s.Type = type;
  const bool jpegable = type == SampleType::UInt8 && (samples == 1 || samples == 3);
  if (wished == WishedCompression::JPEG && !jpegable)
  {
    warning = "JPEG compression needs 8-bit unsigned images of 1 or 3 components; this image of " +
      std::to_string(samples) + " components of " + std::to_string(8 * SampleBytes(type)) +
      " bits is written without compression";
    // Changing the wish makes the switch below choose no compression, while the photometric stays
    // the one picked from the samples: 4 UInt8 samples are still written as RGB plus alpha.
    wished = WishedCompression::None;
  }
  // Float samples never count as colour: 3 Float32 samples become one gray sample and two
  // unspecified extras.
  const bool rgb = samples >= 3 && !IsFloat(type);
  s.Photometric = rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  switch (wished)
  {
    case WishedCompression::None:
      s.Compression = COMPRESSION_NONE;
      break;
    case WishedCompression::PackBits:
      s.Compression = COMPRESSION_PACKBITS;
      break;
    case WishedCompression::JPEG:
      s.Compression = COMPRESSION_JPEG;
      s.Photometric = samples == 3 ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_MINISBLACK;
      break;
    case WishedCompression::Deflate:
      // Tag 8, which libtiff 4.5 and GDAL write; the older 32946 draws
      // libtiff's "legacy codec identifier" warning.
      s.Compression = COMPRESSION_ADOBE_DEFLATE;
      break;
    case WishedCompression::LZW:
      s.Compression = COMPRESSION_LZW;
      break;
  }
  if (s.Compression == COMPRESSION_ADOBE_DEFLATE || s.Compression == COMPRESSION_LZW)
  {
    // Only these two codecs use a predictor here; for the others the default of 1 stays, and Open
    // then leaves the tag out.
    s.Predictor = IsFloat(type) ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL;
  }
  // Samples beyond the colour ones: the first of an RGB or gray image is its
  // alpha (associated), the others unspecified.
  const int colour = rgb ? 3 : 1;
  // For example, 5 UInt16 samples give one associated alpha and one unspecified extra, and 2
  // Float32 samples give one unspecified extra.
  for (int i = colour; i < samples; ++i)
  {
    s.ExtraSamples.push_back(i == colour && !IsFloat(type) ? EXTRASAMPLE_ASSOCALPHA
                                                           : EXTRASAMPLE_UNSPECIFIED);
  }
  return s;
}

bool TiffImageEncoder::Open(const std::string& path, const EncodeSettings& settings, std::string& error)
{
  this->Settings = settings;
  // The cast comes first so that the whole product is computed in size_t; 1000 pixels of 3 16-bit
  // samples make 6000 bytes.
  this->RowBytes = std::size_t(settings.Width) * settings.Samples * SampleBytes(settings.Type);
  // The uncompressed size decides, because the compressed one is not known before the rows arrive.
  // The limit lies 256 MiB below 4 GiB, which leaves room for what is not pixel data.
  const std::uint64_t total = std::uint64_t(this->RowBytes) * settings.Height;
  if (!this->Handle.OpenForWriting(path, total > ClassicTiffLimit))
  {
    error = this->Handle.LastError();
    return false;
  }
  TIFF* tif = this->Handle.Get();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, settings.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, settings.Height);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, settings.Samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8 * SampleBytes(settings.Type));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SampleFormatOf(settings.Type));
  if (!settings.ExtraSamples.empty())
  {
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(settings.ExtraSamples.size()),
      settings.ExtraSamples.data());
  }
  // The compression goes before the JPEG and predictor tags: those belong to the codec, and
  // libtiff knows them only once the codec is set.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, settings.Compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, settings.Photometric);
  if (settings.Compression == COMPRESSION_JPEG)
  {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, settings.JpegQuality);
    if (settings.Photometric == PHOTOMETRIC_YCBCR)
    {
      // RGB rows in, YCbCr in the file.
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
  }
  if (settings.Predictor != 1)
  {
    TIFFSetField(tif, TIFFTAG_PREDICTOR, settings.Predictor);
  }
  // libtiff's own choice (strips of about 8 KiB, whole MCUs for JPEG).
  this->RowsPerStrip = std::min(TIFFDefaultStripSize(tif, 0), std::max<std::uint32_t>(1, settings.Height));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, this->RowsPerStrip);
  this->Strip.assign(this->RowBytes * this->RowsPerStrip, 0);
  this->RowsInStrip = 0;
  this->NextStrip = 0;
  this->RowsWritten = 0;
  // One check for all the tags above: whatever the handle has collected as an error makes Open
  // fail.
  if (!this->Handle.Errors().empty())
  {
    error = this->Handle.LastError();
    return false;
  }
  return true;
}

bool TiffImageEncoder::WriteRow(const void* row, std::string& error)
{
  if (this->RowsWritten >= this->Settings.Height)
  {
    error = "more rows than the image holds";
    return false;
  }
  std::memcpy(this->Strip.data() + this->RowsInStrip * this->RowBytes, row, this->RowBytes);
  ++this->RowsInStrip;
  ++this->RowsWritten;
  // The last strip may be short: with 100 rows and 32 in a strip, strips go out after rows 32, 64,
  // 96 and 100.
  if (this->RowsInStrip == this->RowsPerStrip || this->RowsWritten == this->Settings.Height)
  {
    return this->FlushStrip(error);
  }
  return true;
}

bool TiffImageEncoder::FlushStrip(std::string& error)
{
  if (this->RowsInStrip == 0)
  {
    return true;
  }
  // Only the filled rows are passed on, so a short last strip does not carry old rows from the
  // strip before.
  const tmsize_t bytes = static_cast<tmsize_t>(this->RowsInStrip * this->RowBytes);
  if (TIFFWriteEncodedStrip(this->Handle.Get(), this->NextStrip, this->Strip.data(), bytes) < 0)
  {
    error = this->Handle.LastError();
    if (error.empty())
    {
      error = "cannot write strip " + std::to_string(this->NextStrip);
    }
    return false;
  }
  ++this->NextStrip;
  this->RowsInStrip = 0;
  return true;
}

bool TiffImageEncoder::Finish(std::string& error)
{
  if (this->RowsWritten != this->Settings.Height)
  {
    error = "the image got " + std::to_string(this->RowsWritten) + " of its " +
      std::to_string(this->Settings.Height) + " rows";
    this->Handle.Close();
    return false;
  }
  // WriteRow has normally flushed the last strip already, so this finds no waiting rows and
  // returns true; it writes only when that earlier flush failed.
  if (!this->FlushStrip(error))
  {
    this->Handle.Close();
    return false;
  }
  if (!this->Handle.Close())
  {
    error = this->Handle.LastError();
    return false;
  }
  return true;
}
}
}
