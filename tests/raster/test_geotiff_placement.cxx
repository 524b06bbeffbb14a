// World-file text and names, and the placement of images between world
// files, GeoTIFF tags and VTK's origin / spacing / direction.
#include "GeoTiffPlacement.h"
#include "KartovexTestSupport.h"
#include "WorldFileText.h"

#include "vtkGeoTIFFReader.h"
#include "vtkErrorCode.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkUTMCoordinateSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kt = kartovex::raster;
using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

// Checks how a raster's place on the map passes between three forms: the six numbers of a world
// file, a kt::RasterPlacement, and VTK's origin, spacing and direction. The first tests call the
// text and placement functions directly; the later ones run vtkGeoTIFFWriter and vtkGeoTIFFReader
// on files in a scratch folder. World files count from the centre of the top-left pixel with a
// negative row step, while VTK counts from the bottom row with positive spacing, so conversions
// need the image height. The last two tests cover failed writes and requests that lack a file
// name.
TEST(WorldFile, NamesTextAndParsing)
{
  // Just the last extension is replaced, whatever its case, and a dot in a folder name such as
  // v1.2 does not count as one.
  EXPECT_EQ(kt::WorldFileName("scene.old.tif"), "scene.old.tfw");
  EXPECT_EQ(kt::WorldFileName("scene"), "scene.tfw");
  EXPECT_EQ(kt::WorldFileName("/data/v1.2/scene"), "/data/v1.2/scene.tfw");
  EXPECT_EQ(kt::WorldFileName("/data/v1.2/scene.TIF"), "/data/v1.2/scene.tfw");

  const double values[6] = { 30, 0, 0, -30, 500015, 4199985.5 };
  // The order is x and y step per column, x and y step per row, then the first pixel's centre.
  // Whole numbers are written without a decimal point.
  EXPECT_EQ(kt::FormatWorldFile(values), "30\n0\n0\n-30\n500015\n4199985.5\n");

  double parsed[6];
  // Any white space separates the numbers, so blanks, CRLF and two numbers on one line all parse.
  ASSERT_TRUE(kt::ParseWorldFile("  30\r\n0\n0 -30\n500015\n4199985\n", parsed));
  EXPECT_EQ(parsed[3], -30);
  EXPECT_EQ(parsed[5], 4199985);
  // Fewer than six numbers, a word in place of a number, and a value that is not finite are each
  // refused.
  EXPECT_FALSE(kt::ParseWorldFile("30\n0\n0\n-30\n500015\n", parsed));
  EXPECT_FALSE(kt::ParseWorldFile("30\n0\n0\n-30\nabc\n4199985\n", parsed));
  EXPECT_FALSE(kt::ParseWorldFile("30\n0\n0\n-30\n500015\nnan\n", parsed));
}

TEST(Placement, PixelCentresAndBack)
{
  // 100 x 50 pixels of 30 m, upper-left corner (500000, 4200000).
  const double world[6] = { 30, 0, 0, -30, 500015, 4199985 };
  // The centre is half a pixel inside the corner: 500000 + 15 and 4200000 - 15.
  const kt::RasterPlacement p = kt::PlacementFromWorldFile(world);
  EXPECT_TRUE(p.IsNorthUp());
  const kt::ImageGeometry g = kt::GeometryFromPlacement(p, 50);
  EXPECT_DOUBLE_EQ(g.Origin[0], 500015);
  // VTK's origin is the centre of the bottom row, 49 steps below the top one: 4199985 - 49 * 30 =
  // 4198515.
  EXPECT_DOUBLE_EQ(g.Origin[1], 4198515);
  EXPECT_DOUBLE_EQ(g.Spacing[0], 30);
  EXPECT_DOUBLE_EQ(g.Spacing[1], 30);
  EXPECT_EQ(g.Direction[0], 1);
  EXPECT_EQ(g.Direction[3], 1);
  double back[6];
  // The height must be the same 50 as before, since the top row is found again from the bottom
  // one.
  kt::PlacementToWorldFile(kt::PlacementFromGeometry(g, 50), back);
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_DOUBLE_EQ(back[i], world[i]) << i;
  }

  // Rotated by a 3-4-5 triangle: spacing keeps the step length.
  const double rotated[6] = { 8, 6, 6, -8, 1000, 2000 };
  // The column step (8, 6) and the row step (6, -8) are perpendicular and each sqrt(64 + 36) = 10
  // long. The spacing takes that length and the direction the rest.
  const kt::RasterPlacement r = kt::PlacementFromWorldFile(rotated);
  EXPECT_FALSE(r.IsNorthUp());
  const kt::ImageGeometry rg = kt::GeometryFromPlacement(r, 10);
  EXPECT_DOUBLE_EQ(rg.Spacing[0], 10);
  EXPECT_DOUBLE_EQ(rg.Spacing[1], 10);
  kt::PlacementToWorldFile(kt::PlacementFromGeometry(rg, 10), back);
  for (int i = 0; i < 6; ++i)
  {
    // Splitting a step into length and direction and multiplying them again may round, hence a
    // tolerance.
    EXPECT_NEAR(back[i], rotated[i], 1e-9) << i;
  }
}

TEST(GeoTIFF, WrittenFileAndWorldFileReadBackTheSamePlacement)
{
  ScratchDir dir;
  vtkNew<vtkImageData> image;
  image->SetDimensions(100, 50, 1);
  image->SetOrigin(500015, 4198515, 0);
  image->SetSpacing(30, 30, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  vtkNew<vtkUTMCoordinateSystem> utm;
  utm->SetZone(33);
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetInputData(image);
  writer->SetCoordinateSystem(utm);
  const std::string path = dir.File("scene.tif");
  writer->SetFileName(path.c_str());
  writer->Write();
  ASSERT_EQ(writer->GetErrorCode(), 0);
  // The writer goes from the bottom row back to the top one: 4198515 + 49 * 30 = 4199985.
  EXPECT_EQ(ReadFile(dir.File("scene.tfw")), "30\n0\n0\n-30\n500015\n4199985\n");

  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  double origin[3], spacing[3];
  reader->GetOutput()->GetOrigin(origin);
  reader->GetOutput()->GetSpacing(spacing);
  EXPECT_DOUBLE_EQ(origin[0], 500015);
  EXPECT_DOUBLE_EQ(origin[1], 4198515);
  EXPECT_DOUBLE_EQ(spacing[0], 30);
  EXPECT_DOUBLE_EQ(spacing[1], 30);
  ASSERT_NE(reader->GetCoordinateSystem()->GetProperty("+zone"), nullptr);
  EXPECT_STREQ(reader->GetCoordinateSystem()->GetProperty("+zone"), "33");
  const double* bounds = reader->GetBounds();
  EXPECT_DOUBLE_EQ(bounds[0], 500015);
  // Bounds run from pixel centre to pixel centre, so 100 columns span 99 steps, not 100.
  EXPECT_DOUBLE_EQ(bounds[1], 500015 + 99 * 30);
  EXPECT_DOUBLE_EQ(bounds[2], 4198515);
  EXPECT_DOUBLE_EQ(bounds[3], 4199985);

  // The world file alone (tags gone: written by the plain writer) places it the same way.
  vtkNew<vtkGeoTIFFWriter> plain;
  plain->SetInputData(image);
  // With no world file beside the image, the reader can take the placement just from what the TIFF
  // itself holds.
  plain->WriteWorldFileOff();
  const std::string other = dir.File("other.tif");
  plain->SetFileName(other.c_str());
  plain->Write();
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.tfw")));
  vtkNew<vtkGeoTIFFReader> again;
  again->SetFileName(other.c_str());
  again->Update();
  again->GetOutput()->GetOrigin(origin);
  EXPECT_DOUBLE_EQ(origin[0], 500015);
  EXPECT_DOUBLE_EQ(origin[1], 4198515);
  // A plain writer's default system carries no coordinate system.
  EXPECT_EQ(again->GetCoordinateSystem()->GetProperty("+proj"), nullptr);
}

TEST(GeoTIFF, ImageAndWorldFileAreReplacedTogether)
{
  // An image written over an earlier one with its world file: a failure at
  // either file keeps both earlier files; success replaces both.
  enum class Fault
  {
    FolderInTheWorldFilesPlace,
    FullDisk // a file size limit stands in for it
  };
  for (const Fault fault : { Fault::FolderInTheWorldFilesPlace, Fault::FullDisk })
  {
    SCOPED_TRACE(static_cast<int>(fault));
    ScratchDir dir;
    const std::string path = dir.File("scene.tif");
    const std::string world = dir.File("scene.tfw");
    WriteFile(path, "earlier image");
    if (fault == Fault::FolderInTheWorldFilesPlace)
    {
      // A folder with something in it cannot be replaced by renaming a file onto it, so the world
      // file's step fails even though the image could be written.
      std::filesystem::create_directories(world + "/inside");
    }
    else
    {
      WriteFile(world, "earlier world file");
    }
    // Compared again after the failed write, the listing also shows that no temporary file is left
    // behind.
    const auto before = kartovex::test::Listing(dir.GetPath());
    vtkNew<vtkImageData> image;
    image->SetDimensions(200, 100, 1);
    image->SetOrigin(500015, 4198515, 0);
    image->SetSpacing(30, 30, 1);
    image->AllocateScalars(VTK_FLOAT, 1);
    float* pixels = static_cast<float*>(image->GetScalarPointer());
    for (int i = 0; i < 200 * 100; ++i)
    {
      // The 200 * 100 floats take 80000 bytes and neighbours differ, so the packed image still
      // exceeds the 16384-byte limit below.
      pixels[i] = static_cast<float>(i % 977) * 0.37f; // little for PackBits to pack
    }
    vtkNew<vtkGeoTIFFWriter> writer;
    writer->GlobalWarningDisplayOff();
    writer->SetInputData(image);
    writer->SetFileName(path.c_str());
    kartovex::test::UnderFileSizeLimit(
      fault == Fault::FullDisk ? 16384 : RLIM_INFINITY, [&]() { writer->Write(); });
    EXPECT_EQ(writer->GetErrorCode(), fault == Fault::FullDisk
        ? vtkErrorCode::OutOfDiskSpaceError
        : vtkErrorCode::CannotOpenFileError);
    EXPECT_EQ(kartovex::test::Listing(dir.GetPath()), before);
    EXPECT_EQ(ReadFile(path), "earlier image");
    if (fault == Fault::FullDisk)
    {
      EXPECT_EQ(ReadFile(world), "earlier world file");
      // The same writer succeeds once the limit is gone, which shows that the earlier error code
      // does not stick.
      writer->Write();
      EXPECT_EQ(writer->GetErrorCode(), 0u);
      // The top row lies 99 steps above the origin: 4198515 + 99 * 30 = 4201485.
      EXPECT_EQ(ReadFile(world), "30\n0\n0\n-30\n500015\n4201485\n");
      EXPECT_NE(ReadFile(path), "earlier image");
    }
  }
}

TEST(GeoTIFF, RequestsWithoutAFileNameFail)
{
  vtkNew<vtkGeoTIFFReader> reader;
  reader->Update();
  EXPECT_NE(reader->GetErrorCode(), 0);
  vtkNew<vtkImageData> image;
  image->SetDimensions(2, 2, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetInputData(image);
  writer->Write();
  EXPECT_NE(writer->GetErrorCode(), 0);
}
