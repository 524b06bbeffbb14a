/*
 * Writes an image as a TIFF made of strips, in a fixed order of calls. ChooseEncoding first turns
 * the sample type, the wished compression and what is known of the samples into settings; Open
 * stores these as tags and sizes a buffer for one strip. WriteRow then takes the rows one at a
 * time, top row first, packing or copying each into that buffer, and FlushStrip hands the buffer
 * to libtiff when it is full or the image is complete. Finish accepts the file once the row count
 * matches the height, and closes it.
 */
#include "TiffImageEncoder.h"

#include "GdalTiffTags.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace kartovex::raster
{
namespace
{
// The unsigned types share the default branch; samples packed to fewer than 8 bits start as UInt8
// and are tagged unsigned too.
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

// Decides in dependent steps: colour model, packed bits, extra samples, compression, then
// predictor. Each step reads what the earlier ones set, so their order matters. The warning is
// written when JPEG has to be replaced, and is left untouched otherwise.
EncodeSettings ChooseEncoding(std::uint32_t width, std::uint32_t height, std::uint16_t samples,
  SampleType type, WishedCompression wished, const SampleMeaning& meaning, std::string& warning)
{
  EncodeSettings s;
  s.Width = width;
  s.Height = height;
  s.Samples = samples;
  s.Type = type;
  s.HasNoData = meaning.HasNoData;
  s.NoData = meaning.NoData;
  s.Metadata = meaning.Metadata;
  const int bits = 8 * SampleBytes(type);
  const bool integer = !IsFloat(type);

  // The colour model the samples had.
  const std::size_t entries = std::size_t(1) << std::min(bits, 16);
  // The three channels must be equally long and no longer than the type can index: 300 entries
  // with UInt8 samples exceed 256, so that image is written as gray instead.
  const bool palette = meaning.Photometric == PHOTOMETRIC_PALETTE && samples == 1 &&
    (type == SampleType::UInt8 || type == SampleType::UInt16) && !meaning.Red.empty() &&
    meaning.Red.size() <= entries && meaning.Green.size() == meaning.Red.size() &&
    meaning.Blue.size() == meaning.Red.size();
  // A negative photometric means the meaning is unknown, and then only byte images of 3 or 4
  // samples are taken for RGB. Three 16-bit samples of unknown meaning become gray with two extra
  // samples.
  const bool rgb = integer &&
    ((meaning.Photometric == PHOTOMETRIC_RGB && samples >= 3) ||
      (meaning.Photometric < 0 && type == SampleType::UInt8 && (samples == 3 || samples == 4)));
  const bool cmyk = meaning.Photometric == PHOTOMETRIC_SEPARATED && samples >= 4 && integer;
  int colour = 1;
  if (palette)
  {
    s.Photometric = PHOTOMETRIC_PALETTE;
    s.Red = meaning.Red;
    s.Green = meaning.Green;
    s.Blue = meaning.Blue;
    // TIFF's colour map has 2^bits entries: a palette that fits 1, 2 or 4
    // bits is written so; otherwise the entries past it are black.
    const std::size_t size = meaning.Red.size();
    // Only these exact sizes are packed. A palette of 3 entries stays at 8 bits and is padded to
    // 256.
    if (type == SampleType::UInt8 && (size == 2 || size == 4 || size == 16))
    {
      s.PackedBits = size == 2 ? 1 : size == 4 ? 2 : 4;
    }
    const std::size_t stored = s.PackedBits ? std::size_t(1) << s.PackedBits : entries;
    s.Red.resize(stored, 0);
    s.Green.resize(stored, 0);
    s.Blue.resize(stored, 0);
  }
  else if (rgb)
  {
    s.Photometric = PHOTOMETRIC_RGB;
    colour = 3;
  }
  else if (cmyk)
  {
    s.Photometric = PHOTOMETRIC_SEPARATED;
    colour = 4;
  }
  else
  {
    s.Photometric =
      meaning.Photometric == PHOTOMETRIC_MINISWHITE ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  }
  // Gray bytes that had fewer bits get them back.
  const bool subByte = meaning.Bits == 1 || meaning.Bits == 2 || meaning.Bits == 4;
  // A palette image is left out because its packed width was settled above from the palette's
  // size, whatever bit depth it had before.
  if (subByte && type == SampleType::UInt8 && samples == 1 && !palette &&
    (s.Photometric == PHOTOMETRIC_MINISBLACK || s.Photometric == PHOTOMETRIC_MINISWHITE))
  {
    s.PackedBits = static_cast<std::uint16_t>(meaning.Bits);
  }

  // The samples beyond the colour ones keep their codes when they are known
  // for all of them; the fourth of an RGB image of unknown meaning is its
  // (associated) alpha.
  const std::size_t extra = samples > colour ? std::size_t(samples - colour) : 0;
  // Codes for a different number of samples cannot be matched up, so they are dropped as a whole.
  // Both counts being 0 also ends here and leaves the list empty.
  if (meaning.ExtraSamples.size() == extra)
  {
    s.ExtraSamples = meaning.ExtraSamples;
  }
  else
  {
    s.ExtraSamples.assign(extra, EXTRASAMPLE_UNSPECIFIED);
    if (rgb && extra == 1 && meaning.Photometric < 0)
    {
      s.ExtraSamples[0] = EXTRASAMPLE_ASSOCALPHA;
    }
  }

  // Sub-byte images are excluded as well, so this test has to follow the choice of PackedBits.
  const bool jpegable = type == SampleType::UInt8 && !palette && !s.PackedBits &&
    ((samples == 1 && s.Photometric == PHOTOMETRIC_MINISBLACK) || (samples == 3 && rgb));
  if (wished == WishedCompression::JPEG && !jpegable)
  {
    warning = "JPEG compression needs 8-bit unsigned gray or RGB images; this image of " +
      std::to_string(samples) + " components of " + std::to_string(bits) +
      " bits is written without compression";
    wished = WishedCompression::None;
  }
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
  // Differences of palette indices mean nothing; of samples they compress
  // (libtiff's predictors take whole bytes).
  if ((s.Compression == COMPRESSION_ADOBE_DEFLATE || s.Compression == COMPRESSION_LZW) && !palette &&
    !s.PackedBits)
  {
    s.Predictor = IsFloat(type) ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL;
  }
  return s;
}

bool TiffImageEncoder::Open(const std::string& path, const EncodeSettings& settings, std::string& error)
{
  this->Settings = settings;
  this->InputBytes = std::size_t(settings.Width) * settings.Samples * SampleBytes(settings.Type);
  // Packed rows are rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The
  // formula counts one sample per pixel, the only case in which ChooseEncoding sets PackedBits.
  this->RowBytes = settings.PackedBits
    ? (std::size_t(settings.Width) * settings.PackedBits + 7) / 8
    : this->InputBytes;
  // This is the size before compression, as the compressed size is not known when the file's form
  // has to be chosen.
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
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE,
    settings.PackedBits ? settings.PackedBits : 8 * SampleBytes(settings.Type));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SampleFormatOf(settings.Type));
  if (!settings.ExtraSamples.empty())
  {
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(settings.ExtraSamples.size()),
      settings.ExtraSamples.data());
  }
  // The compression comes before the JPEG and predictor tags because libtiff only knows those once
  // their codec is selected.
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
  if (settings.Photometric == PHOTOMETRIC_PALETTE)
  {
    // libtiff reads 2^BitsPerSample entries from each array, so the bit depth must already be set
    // and the arrays must have been filled up to that length, as ChooseEncoding does.
    TIFFSetField(tif, TIFFTAG_COLORMAP, settings.Red.data(), settings.Green.data(),
      settings.Blue.data());
  }
  if (settings.HasNoData)
  {
    WriteNoData(tif, settings.NoData);
  }
  if (!settings.Metadata.empty())
  {
    WriteMetadata(tif, settings.Metadata);
  }
  // libtiff's own choice (strips of about 8 KiB, whole MCUs for JPEG).
  this->RowsPerStrip = std::min(TIFFDefaultStripSize(tif, 0), std::max<std::uint32_t>(1, settings.Height));
  // The tag has to agree with the number of rows WriteRow gathers, since libtiff derives the size
  // of each strip from it. The value is at least 1 even for a height of 0.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, this->RowsPerStrip);
  this->Strip.assign(this->RowBytes * this->RowsPerStrip, 0);
  this->RowsInStrip = 0;
  this->NextStrip = 0;
  this->RowsWritten = 0;
  // The results of the calls above are not looked at one by one; errors the handle has gathered
  // are checked here together.
  if (!this->Handle.Errors().empty())
  {
    error = this->Handle.LastError();
    return false;
  }
  return true;
}

// Takes one row of unpacked samples, one byte per pixel when PackedBits is set. The row must hold
// the full width, as its length is not passed.
bool TiffImageEncoder::WriteRow(const void* row, std::string& error)
{
  if (this->RowsWritten >= this->Settings.Height)
  {
    error = "more rows than the image holds";
    return false;
  }
  std::uint8_t* target = this->Strip.data() + this->RowsInStrip * this->RowBytes;
  if (this->Settings.PackedBits)
  {
    // Indices packed from the high bits of each byte down, as TIFF stores them.
    const unsigned bits = this->Settings.PackedBits;
    const auto* indices = static_cast<const std::uint8_t*>(row);
    // The buffer is reused from strip to strip and pixels are ORed in, so old bits must be cleared
    // first.
    std::memset(target, 0, this->RowBytes);
    for (std::size_t x = 0; x < this->Settings.Width; ++x)
    {
      // A larger value would spill into the neighbouring pixel's bits. The row counters have not
      // moved yet, so a refused row does not count as written.
      if (indices[x] >> bits)
      {
        this->Refused = true;
        error = this->Settings.Photometric == PHOTOMETRIC_PALETTE
          ? "palette index " + std::to_string(indices[x]) + " does not fit the " +
            std::to_string(this->Settings.Red.size()) + " entries of the colour map"
          : "value " + std::to_string(indices[x]) + " does not fit the image's " +
            std::to_string(bits) + "-bit samples";
        return false;
      }
      const std::size_t bit = x * bits;
      // With 2 bits and x = 5, bit is 10: byte 1, shifted left by 8 - 2 - 2 = 4, which puts the
      // value into bits 5 and 4 of that byte.
      target[bit >> 3] |= static_cast<std::uint8_t>(indices[x] << (8 - bits - (bit & 7)));
    }
  }
  else
  {
    std::memcpy(target, row, this->RowBytes);
  }
  ++this->RowsInStrip;
  ++this->RowsWritten;
  // The last strip may be short: 20 rows at 8 per strip are flushed as 8, 8 and 4.
  if (this->RowsInStrip == this->RowsPerStrip || this->RowsWritten == this->Settings.Height)
  {
    return this->FlushStrip(error);
  }
  return true;
}

// Does nothing when no rows are waiting, so Finish can call it after WriteRow has already flushed
// the last strip. The strip number and row count move on only after a successful write.
bool TiffImageEncoder::FlushStrip(std::string& error)
{
  if (this->RowsInStrip == 0)
  {
    return true;
  }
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
  if (!this->FlushStrip(error))
  {
    this->Handle.Close();
    return false;
  }
  // libtiff writes out what is still pending, including the directory, on closing, so a failure
  // here means the file is incomplete even though every strip was accepted.
  if (!this->Handle.Close())
  {
    error = this->Handle.LastError();
    return false;
  }
  return true;
}
}
