// The TIFF decoder alone, without VTK, reading straight from the input in
// memory: every directory's layout, the plausibility checks, the decoding
// (the whole image when small, else a window of it) and the GeoTIFF keys.
#include "FuzzProjLog.h"
#include "GeoTiffPlacement.h"
#include "TiffFileHandle.h"
#include "TiffImageDecoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Decoded bytes one input may ask for: enough for every small image whole
// (larger ones decode a window; clearing a bigger buffer for every input
// would cost more than the decoding).
constexpr std::int64_t MaxDecodedBytes = std::int64_t(1) << 20;
constexpr int MaxDirectories = 4;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  namespace kt = kartovex::raster;
  kartovex::fuzz::FailOnProjDefaultLog();
  kt::TiffFileHandle file;
  if (!file.OpenMemoryForReading(data, size, "fuzz.tif"))
  {
    return 0;
  }
  {
    kt::GeoKeys keys(file);
    kt::RasterPlacement placement;
    keys.ReadPlacement(placement);
    keys.ReadProjText();
  }
  std::vector<std::uint8_t> pixels;
  for (int directory = 0; directory < MaxDirectories; ++directory)
  {
    kt::TiffImageLayout layout;
    std::string error;
    if (kt::ReadLayout(file.Get(), layout, error) && kt::CheckPlausible(file, layout, error))
    {
      const std::int64_t pixelBytes = layout.PixelBytes();
      kt::OutputWindow window;
      window.X1 = static_cast<std::int64_t>(layout.Width) - 1;
      window.Y1 = static_cast<std::int64_t>(layout.Height) - 1;
      if (static_cast<std::int64_t>(layout.Width) * layout.Height * pixelBytes > MaxDecodedBytes)
      {
        // A window in the middle, at most 256 x 256 pixels.
        window.X0 = layout.Width / 2;
        window.Y0 = layout.Height / 2;
        window.X1 = std::min<std::int64_t>(window.X1, window.X0 + 255);
        window.Y1 = std::min<std::int64_t>(window.Y1, window.Y0 + 255);
      }
      window.RowStride = (window.X1 - window.X0 + 1) * pixelBytes;
      pixels.assign(static_cast<size_t>(window.RowStride * (window.Y1 - window.Y0 + 1)), 0);
      window.Data = pixels.data();
      kt::DecodeBottomUp(file, layout, window, error);
    }
    if (!TIFFReadDirectory(file.Get()))
    {
      break;
    }
  }
  return 0;
}
