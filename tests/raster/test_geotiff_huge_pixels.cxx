// Placements with pixels of 1e18 map units or more: the centre of the first
// pixel lies far from the image's corner, and the world file keeps every
// digit the placement has, so that the image reads back where it was.
#include "KartovexTestSupport.h"

#include "WorldFileText.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkSmartPointer.h"
#include "vtkTIFFWriterX.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;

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
    ASSERT_TRUE(kartovex::raster::ParseWorldFile(ReadFile(dir.File("huge.tfw")), values));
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

namespace
{
vtkSmartPointer<vtkImageData> ImageWithStatedTransform(
  const double origin[2], const double spacing[2], const double transform[6])
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(4, 3, 1);
  image->SetOrigin(origin[0], origin[1], 0);
  image->SetSpacing(spacing[0], spacing[1], 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  vtkNew<vtkDoubleArray> stated;
  stated->SetName("GeoTransform");
  stated->SetNumberOfComponents(6);
  stated->InsertNextTuple(transform);
  image->GetFieldData()->AddArray(stated);
  return image;
}

// Writes the image as GeoTIFF and reads it back: the reader's GeoTransform.
std::vector<double> WrittenTransform(vtkImageData* image, const std::string& path)
{
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetInputData(image);
  writer->SetFileName(path.c_str());
  writer->Write();
  EXPECT_EQ(writer->GetErrorCode(), 0u);
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkDataArray* read = reader->GetOutput()->GetFieldData()->GetArray("GeoTransform");
  if (!read || read->GetNumberOfComponents() != 6 || read->GetNumberOfTuples() != 1)
  {
    ADD_FAILURE() << "no GeoTransform read from " << path;
    return {};
  }
  std::vector<double> values(6);
  read->GetTuple(0, values.data());
  return values;
}
}

TEST(GeoTIFFHugePixels, TheStatedCornerTravelsWhileTheImageStaysInPlace)
{
  ScratchDir dir;
  // A corner that corner + half a pixel (a multiple of 64 near 5e17) cannot hold.
  const double size = 1e18;
  const double stated[6] = { 9120760.75, size, 0, 4000000.25, 0, -size };
  const double origin[2] = { stated[0] + size / 2, stated[3] - 2.5 * size };
  const double spacing[2] = { size, size };
  vtkSmartPointer<vtkImageData> image = ImageWithStatedTransform(origin, spacing, stated);
  const std::vector<double> first = WrittenTransform(image, dir.File("first.tif"));
  EXPECT_EQ(first, std::vector<double>(stated, stated + 6));

  // Read, written again: still the same corner.
  vtkNew<vtkGeoTIFFReader> reader;
  const std::string firstPath = dir.File("first.tif");
  reader->SetFileName(firstPath.c_str());
  reader->Update();
  EXPECT_EQ(WrittenTransform(reader->GetOutput(), dir.File("again.tif")), first);

  // Moved, rescaled or not: the image's own placement, not the stale corner.
  struct Moved
  {
    const char* What;
    double Origin[2];
    double Spacing[2];
  };
  const Moved cases[] = {
    { "a pixel to the east", { origin[0] + size, origin[1] }, { size, size } },
    { "a pixel to the north", { origin[0], origin[1] + size }, { size, size } },
    { "a tenth of a pixel", { origin[0] + size / 10, origin[1] }, { size, size } },
    { "pixels twice as large", { origin[0], origin[1] }, { 2 * size, 2 * size } },
  };
  for (const Moved& moved : cases)
  {
    SCOPED_TRACE(moved.What);
    vtkSmartPointer<vtkImageData> other = ImageWithStatedTransform(moved.Origin, moved.Spacing, stated);
    const std::vector<double> written = WrittenTransform(other, dir.File("moved.tif"));
    ASSERT_EQ(written.size(), 6u);
    EXPECT_EQ(written[1], moved.Spacing[0]);
    EXPECT_EQ(written[5], -moved.Spacing[1]);
    // Within the rounding of the origin, a tiny part of a pixel.
    EXPECT_NEAR(written[0], moved.Origin[0] - moved.Spacing[0] / 2, 1e4);
    EXPECT_NEAR(written[3], moved.Origin[1] + 2.5 * moved.Spacing[1], 1e4);
    EXPECT_FALSE(written[0] == stated[0] && written[3] == stated[3]);
  }

  // An ordinary image moved by a pixel does not pick up its old corner either.
  const double small[6] = { 500000, 30, 0, 4200000, 0, -30 };
  const double shifted[2] = { 500000 + 15 + 30, 4200000 - 75 };
  const double thirty[2] = { 30, 30 };
  vtkSmartPointer<vtkImageData> ordinary = ImageWithStatedTransform(shifted, thirty, small);
  const std::vector<double> expected = { 500030, 30, 0, 4200000, 0, -30 };
  EXPECT_EQ(WrittenTransform(ordinary, dir.File("ordinary.tif")), expected);
}
