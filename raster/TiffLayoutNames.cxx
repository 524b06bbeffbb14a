/*
 * Turns the numeric tags of an already decoded TIFF layout into the words gdalinfo prints.
 * NameLayout is the entry point: it sends the compression, bit depth and sample format through
 * small lookups, then asks for a colour name band by band. No state is kept, so the result depends
 * only on the layout and the entry count passed in.
 */
#include "TiffLayoutNames.h"

#include <tiffio.h>

namespace kartovex::raster
{
namespace
{
// GDAL's names of the TIFF compressions (gdalinfo's COMPRESSION item).
std::string CompressionName(int code)
{
  switch (code)
  {
    case COMPRESSION_NONE: return "NONE";
    case COMPRESSION_CCITTRLE: return "CCITTRLE";
    case COMPRESSION_CCITTFAX3: return "CCITTFAX3";
    case COMPRESSION_CCITTFAX4: return "CCITTFAX4";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_OJPEG: return "OJPEG";
    case COMPRESSION_JPEG: return "JPEG";
    // Both codes mean zlib data, so they share a name and the result does not tell which one the
    // file holds.
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return "DEFLATE";
    case COMPRESSION_PACKBITS: return "PACKBITS";
    case COMPRESSION_LZMA: return "LZMA";
    case COMPRESSION_ZSTD: return "ZSTD";
    case COMPRESSION_WEBP: return "WEBP";
    case COMPRESSION_LERC: return "LERC";
    // An unlisted code stays readable by its number: 12345 gives "code 12345".
    default: return "code " + std::to_string(code);
  }
}

// GDAL's name of the band type.
std::string TypeName(int bits, int sampleFormat)
{
  switch (sampleFormat)
  {
    case SAMPLEFORMAT_IEEEFP:
      return bits == 32 ? "Float32" : bits == 64 ? "Float64" : "Float" + std::to_string(bits);
    case SAMPLEFORMAT_INT:
      return bits == 8 ? "Int8" : "Int" + std::to_string(bits);
    case SAMPLEFORMAT_COMPLEXINT: return "CInt" + std::to_string(bits);
    case SAMPLEFORMAT_COMPLEXIEEEFP: return "CFloat" + std::to_string(bits);
    // Unsigned, untyped and unknown formats end here; 1 bit gives "Byte", 12 bits give "UInt12".
    default:
      return bits <= 8 ? "Byte" : "UInt" + std::to_string(bits);
  }
}

// gdalinfo's band colour interpretation: the colour model's names for its
// bands (the Photometric tag as stored; without one a gray image), then
// Alpha or Undefined by the ExtraSamples codes.
std::string ColorInterpretation(const raster::TiffImageLayout& layout, int band)
{
  static const char* const rgb[] = { "Red", "Green", "Blue" };
  static const char* const cmyk[] = { "Cyan", "Magenta", "Yellow", "Black" };
  const int samples = layout.SamplesPerPixel;
  // Number of leading bands that belong to the colour model; bands from this index on are extra
  // samples.
  int colour = 1;
  std::string name = "Undefined";
  switch (layout.FilePhotometric)
  {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case -1:
      name = "Gray";
      break;
    case PHOTOMETRIC_PALETTE:
      name = "Palette";
      break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
      // With fewer than 3 samples the model cannot be complete, so band 0 becomes "Undefined" and
      // the rest count as extras.
      colour = samples >= 3 ? 3 : 1;
      name = colour == 3 && band < 3 ? rgb[band] : "Undefined";
      break;
    case PHOTOMETRIC_SEPARATED:
      colour = samples >= 4 ? 4 : 1;
      name = colour == 4 && band < 4 ? cmyk[band] : "Undefined";
      break;
    default:
      break;
  }
  if (band < colour)
  {
    return band == 0 || colour > 1 ? name : "Undefined";
  }
  // For RGB with 4 samples, band 3 gives 3 - 3 = 0, the first ExtraSamples code.
  const std::size_t extra = static_cast<std::size_t>(band - colour);
  // The tag may list fewer codes than there are extra bands; the bounds test makes those
  // "Undefined".
  const int code =
    extra < layout.ExtraSamples.size() ? layout.ExtraSamples[extra] : EXTRASAMPLE_UNSPECIFIED;
  return code == EXTRASAMPLE_ASSOCALPHA || code == EXTRASAMPLE_UNASSALPHA ? "Alpha" : "Undefined";
}
}

TiffLayoutNames NameLayout(const raster::TiffImageLayout& layout, int colorTableEntries)
{
  TiffLayoutNames names;
  names.Bands = layout.SamplesPerPixel;
  names.BandType = TypeName(layout.BitsPerSample, layout.SampleFormat);
  names.Compression = CompressionName(layout.Compression);
  // A single band has nothing to interleave, so it is "BAND" whatever its planar tag says.
  names.Interleave =
    layout.SamplesPerPixel > 1 && layout.Planar != PLANARCONFIG_SEPARATE ? "PIXEL" : "BAND";
  names.Tiled = layout.Tiled;
  for (int b = 0; b < names.Bands; ++b)
  {
    names.ColorInterpretation.push_back(ColorInterpretation(layout, b));
  }
  names.ColorTableEntries = colorTableEntries;
  return names;
}
}
