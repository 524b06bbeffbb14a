// The TIFF writers refuse what a file cannot carry and say so in the error
// code: a GeoTIFF placement without a usable pixel size (NaN, infinite or
// zero spacing), and an image without pixels. No file is left behind.
#include "KartovexTestSupport.h"
#include "RasterTestSupport.h"

#include "vtkErrorCode.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageData.h"
#include "vtkKartovexErrorCode.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkTIFFWriterX.h"
#include "vtkUnsignedCharArray.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

using kartovex::test::ScratchDir;
using raster_test::CapturedMessages;

namespace
{
// Builds a single-slice image with every pixel 7. The spacing is passed on unchecked, so NaN,
// infinity or zero reaches the writer as given. The array must hold one value per point: 4 by 3
// needs 12.
vtkSmartPointer<vtkImageData> Image(int nx, int ny, double sx, double sy)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(nx, ny, 1);
  image->SetSpacing(sx, sy, 1);
  image->SetOrigin(500000, 4200000, 0);
  vtkNew<vtkUnsignedCharArray> values;
  values->SetNumberOfTuples(static_cast<vtkIdType>(nx) * ny);
  values->FillValue(7);
  image->GetPointData()->SetScalars(values);
  return image;
}
}

TEST(TiffWriterRefusals, SpacingsWithoutAPixelSizeAreRefused)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One bad axis is enough for a refusal, so the first four pairs spoil x or y alone; the last
  // spoils both, with a negative sign.
  const std::vector<std::pair<double, double>> spacings = { { nan, 30 }, { 30, inf }, { 0, 30 },
    { 30, 0 }, { -inf, -inf } };
  for (const auto& spacing : spacings)
  {
    SCOPED_TRACE(std::to_string(spacing.first) + " " + std::to_string(spacing.second));
    // A new directory for each pair, so that the emptiness check below sees only what this write
    // left.
    ScratchDir dir;
    CapturedMessages messages;
    vtkNew<vtkGeoTIFFWriter> writer;
    writer->SetInputData(Image(4, 3, spacing.first, spacing.second));
    const std::string out = dir.File("out.tif");
    writer->SetFileName(out.c_str());
    writer->Write();
    EXPECT_EQ(writer->GetErrorCode(), static_cast<unsigned long>(vtkErrorCode::FileFormatError));
    EXPECT_NE(messages.Text().find("is not a finite, non-zero size"), std::string::npos)
      << messages.Text();
    // Checking the whole directory, not just out.tif, also catches a leftover .tfw beside it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.GetPath()));
  }
  // Negative and tiny sizes are sizes.
  ScratchDir dir;
  vtkNew<vtkGeoTIFFWriter> writer;
  // -1e-300 is still a non-zero double, so this write fails if the check becomes a tolerance
  // around zero or a test for positive sizes.
  writer->SetInputData(Image(4, 3, -1e-300, 30));
  const std::string out = dir.File("out.tif");
  writer->SetFileName(out.c_str());
  writer->Write();
  EXPECT_EQ(writer->GetErrorCode(), static_cast<unsigned long>(vtkErrorCode::NoError));
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(TiffWriterRefusals, AnImageWithoutPixelsSetsTheErrorCode)
{
  for (bool geo : { false, true })
  {
    SCOPED_TRACE(geo);
    ScratchDir dir;
    CapturedMessages messages;
    // Both branches give raw pointers, so the conditional has the common type vtkTIFFWriterX*. The
    // temporary smart pointers last until the end of this statement, by which time writer holds
    // its own reference.
    vtkSmartPointer<vtkTIFFWriterX> writer = geo ? vtkSmartPointer<vtkGeoTIFFWriter>::New().Get()
                                                 : vtkSmartPointer<vtkTIFFWriterX>::New().Get();
    vtkNew<vtkImageData> empty; // no extent, no scalars
    writer->SetInputData(empty);
    const std::string out = dir.File("out.tif");
    writer->SetFileName(out.c_str());
    writer->Write();
    EXPECT_EQ(writer->GetErrorCode(),
      static_cast<unsigned long>(vtkKartovexErrorCode::EmptyInputDatasetError));
    EXPECT_TRUE(std::filesystem::is_empty(dir.GetPath()));
  }
}
