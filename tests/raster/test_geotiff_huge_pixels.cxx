// Placements with pixels of 1e18 map units or more: the centre of the first
// pixel lies far from the image's corner, and the world file keeps every
// digit the placement has, so that the image reads back where it was.
#include "KartovexTestSupport.h"

#include "WorldFileText.h"
#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkTIFFWriterX.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using kartovex_test::ReadFile;
using kartovex_test::ScratchDir;

TEST(GeoTIFFHugePixels, TagsAndWorldFileKeepTheOrigin)
{
  for (double size : { 1e18, 3e19, 1e300 })
  {
    SCOPED_TRACE(size);
    ScratchDir dir;
    vtkNew<vtkImageData> image;
    image->SetDimensions(4, 3, 1);
    // The corner 9120768 (x) and 4000000 (y) plus half a pixel: origins as
    // exact as a double near the centre holds them.
    const double x = 9120768 + size / 2;
    const double y = 4000000 - 2.5 * size;
    image->SetOrigin(x, y, 0);
    image->SetSpacing(size, size, 1);
    image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
    vtkNew<vtkGeoTIFFWriter> writer;
    writer->SetInputData(image);
    const std::string path = dir.File("huge.tif");
    writer->SetFileName(path.c_str());
    writer->Write();
    ASSERT_EQ(writer->GetErrorCode(), 0u);

    double values[6];
    ASSERT_TRUE(kartovex::tiff::ParseWorldFile(ReadFile(dir.File("huge.tfw")), values));
    EXPECT_EQ(values[0], size);
    EXPECT_EQ(values[3], -size);
    EXPECT_EQ(values[4], x);
    EXPECT_EQ(values[5], y + 2 * size);

    // Placed by the tags, then by the world file beside a plain TIFF.
    vtkNew<vtkTIFFWriterX> plain;
    plain->SetInputData(image);
    const std::string other = dir.File("plain.tif");
    plain->SetFileName(other.c_str());
    plain->Write();
    std::filesystem::copy_file(dir.File("huge.tfw"), dir.File("plain.tfw"));
    for (const std::string& file : { path, other })
    {
      SCOPED_TRACE(file);
      vtkNew<vtkGeoTIFFReader> reader;
      reader->SetFileName(file.c_str());
      reader->Update();
      double origin[3];
      reader->GetOutput()->GetOrigin(origin);
      EXPECT_EQ(origin[0], x);
      EXPECT_EQ(origin[1], y);
    }
  }
}
