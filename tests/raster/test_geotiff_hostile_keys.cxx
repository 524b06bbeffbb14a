// GeoTIFF keys with numbers no coordinate system has (found by fuzzing: a
// semi-major axis of 1.7e243 overran libgeotiff's text buffer when the keys
// were turned into PROJ parameters). The keys are ignored with a warning;
// the placement and the image still read. Unit codes nobody knows are
// refused before libgeotiff looks them up in a PROJ context of its own
// (which printed PROJ's complaint on stderr).
#include "GeoTiffPlacement.h"
#include "TiffFileHandle.h"

#include "vtkGeoTIFFReader.h"
#include "vtkImageData.h"
#include "vtkNew.h"

#include <gtest/gtest.h>

#include <string>

namespace kt = kartovex::raster;

namespace
{
const std::string Corpus = std::string(KARTOVEX_SOURCE_DIR) + "/fuzz/corpus/tiff_codec/";
const std::string HugeAxis = Corpus + "regression-huge-semi-major.tif";
const std::string UnknownAngle = Corpus + "regression-unknown-angular-unit.tif";

bool HasWarning(const kt::TiffFileHandle& file, const std::string& part)
{
  for (const std::string& warning : file.Warnings())
  {
    if (warning.find(part) != std::string::npos)
    {
      return true;
    }
  }
  return false;
}
}

TEST(GeoTiffHostileKeys, OutOfRangeParametersAreIgnoredWithAWarning)
{
  // No registration first: the handle makes libtiff know the GeoTIFF tags.
  kt::TiffFileHandle file;
  ASSERT_TRUE(file.OpenForReading(HugeAxis));
  std::string text;
  {
    kt::GeoKeys keys(file);
    ASSERT_NE(keys.Get(), nullptr);
    text = keys.ReadProjText();
  }
  EXPECT_EQ(text, "");
  EXPECT_TRUE(HasWarning(file, "out of range"));

  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(HugeAxis.c_str());
  reader->Update();
  int dims[3];
  reader->GetOutput()->GetDimensions(dims);
  EXPECT_GT(dims[0], 0);
}

TEST(GeoTiffHostileKeys, UnknownUnitsAreIgnoredWithoutPrinting)
{
  // An angular unit libgeotiff converts itself (the image is sound), a
  // linear unit GDAL asks libgeotiff for (the image is damaged too).
  const struct
  {
    std::string Path;
    std::string Warning;
    bool ImageReads;
  } cases[] = {
    { UnknownAngle, "unknown angular unit 25486", true },
    { Corpus + "regression-unknown-linear-unit.tif", "unknown linear unit 56617", false },
  };
  for (const auto& c : cases)
  {
    const std::string& path = c.Path;
    SCOPED_TRACE(path);
    kt::TiffFileHandle file;
    ASSERT_TRUE(file.OpenForReading(path));
    testing::internal::CaptureStderr();
    std::string text;
    {
      kt::GeoKeys keys(file);
      ASSERT_NE(keys.Get(), nullptr);
      text = keys.ReadProjText();
    }
    vtkNew<vtkGeoTIFFReader> reader;
    reader->SetFileName(path.c_str());
    reader->Update();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, "");
    EXPECT_TRUE(HasWarning(file, c.Warning));
    EXPECT_EQ(printed.find("proj_"), std::string::npos) << printed;
    int dims[3];
    reader->GetOutput()->GetDimensions(dims);
    EXPECT_EQ(dims[0] > 0, c.ImageReads);
  }
}
