// Writing a 4096 x 4096 image as TIFF: vtkTIFFWriterX's Write() against a
// raw libtiff loop that writes the same pixels, top row first, with
// TIFFWriteScanline and the same compression and predictor.
#include "BenchTiming.h"

#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkSmartPointer.h"
#include "vtkTIFFWriterX.h"

#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds one image in memory per case, times the VTK writer and a plain libtiff loop on it, and
// reports the two times. Both writers take the same vtkImageData, made once outside the timed
// calls, so the cost of filling it is not counted. Each timed call covers the file from opening to
// closing, and the output files are removed after the report.
constexpr int Size = 4096;

// Compression steers the VTK writer, while Tag and Predictor steer the libtiff loop. A new case
// must give both sides the same scheme, or the two times no longer compare equal work.
struct Case
{
  std::string Name;
  int ScalarType;
  int Components;
  int Compression; // vtkTIFFWriterX's setting
  std::uint16_t Tag, Predictor;
};

std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  return dir && *dir ? dir : "/tmp";
}

// Fills the image through the double-based setter, which is slow but runs outside the timing.
vtkSmartPointer<vtkImageData> MakeImage(const Case& c)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(Size, Size, 1);
  image->AllocateScalars(c.ScalarType, c.Components);
  for (int y = 0; y < Size; ++y)
  {
    for (int x = 0; x < Size; ++x)
    {
      for (int k = 0; k < c.Components; ++k)
      {
        const double v = 100.0 + 40.0 * std::sin(x * 0.01 + k) * std::cos(y * 0.013) + (x * 31 + y * 17) % 7;
        // Byte images get whole numbers: at x = 0, y = 0, k = 1 the value 133.66 becomes 133.
        // Values stay between 60 and 146, so none leaves the byte range.
        image->SetScalarComponentFromDouble(x, y, 0, k, c.ScalarType == VTK_FLOAT ? v : std::floor(v));
      }
    }
  }
  return image;
}

void WriteOurs(vtkImageData* image, const Case& c, const std::string& path)
{
  vtkNew<vtkTIFFWriterX> writer;
  writer->SetInputData(image);
  writer->SetFileName(path.c_str());
  writer->SetCompression(c.Compression);
  writer->Write();
}

void WriteLibtiff(vtkImageData* image, const Case& c, const std::string& path)
{
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  const bool isFloat = c.ScalarType == VTK_FLOAT;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Size);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Size);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.Components);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, isFloat ? 32 : 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, isFloat ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  // Must come before the predictor: libtiff accepts that tag only once a codec that supports it,
  // such as LZW or Deflate, has been chosen.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, c.Tag);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.Components >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  if (c.Predictor != PREDICTOR_NONE)
  {
    TIFFSetField(tif, TIFFTAG_PREDICTOR, c.Predictor);
  }
  // libtiff derives the strip height from the row size, so width, samples, bits and planar layout
  // have to be set by now.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  const std::size_t rowBytes = static_cast<std::size_t>(TIFFScanlineSize64(tif));
  // libtiff's predictor rewrites the row it is given: each row is copied.
  std::vector<unsigned char> row(rowBytes);
  for (int y = Size - 1, line = 0; y >= 0; --y, ++line)
  {
    // One copy takes the whole row because VTK stores the components of a pixel together and the
    // pixels of a row without gaps.
    std::memcpy(row.data(), image->GetScalarPointer(0, y, 0), rowBytes);
    TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(line), 0);
  }
  // Closing writes the last strip and the directory, so it belongs inside the timed call.
  TIFFClose(tif);
}
}

int main()
{
  const std::vector<Case> cases = {
    { "float32_none", VTK_FLOAT, 1, vtkTIFFWriterX::NoCompression, COMPRESSION_NONE, PREDICTOR_NONE },
    { "float32_deflate", VTK_FLOAT, 1, vtkTIFFWriterX::Deflate, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_FLOATINGPOINT },
    { "rgb_lzw", VTK_UNSIGNED_CHAR, 3, vtkTIFFWriterX::LZW, COMPRESSION_LZW, PREDICTOR_HORIZONTAL },
  };
  for (const Case& c : cases)
  {
    const vtkSmartPointer<vtkImageData> image = MakeImage(c);
    // Every case reuses these two names; the files are removed at the end of each pass.
    const std::string ours = WorkDir() + "/raster_write_ours.tif";
    const std::string peer = WorkDir() + "/raster_write_libtiff.tif";
    const double oursTime = bench::BestSeconds([&] { WriteOurs(image, c, ours); });
    const double peerTime = bench::BestSeconds([&] { WriteLibtiff(image, c, peer); });
    bench::Report("raster_write_" + c.Name, oursTime, { { "libtiff", peerTime } }, "target libtiff <= 1.2");
    std::remove(ours.c_str());
    std::remove(peer.c_str());
  }
  return 0;
}
