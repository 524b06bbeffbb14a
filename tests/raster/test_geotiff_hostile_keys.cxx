// GeoTIFF keys with numbers no coordinate system has (found by fuzzing: a
// semi-major axis of 1.7e243 overran libgeotiff's text buffer when the keys
// were turned into PROJ parameters). The keys are ignored with a warning;
// the placement and the image still read.
#include "GeoTiffPlacement.h"
#include "TiffFileHandle.h"

#include "vtkGeoTIFFReader.h"
#include "vtkImageData.h"
#include "vtkNew.h"

#include <gtest/gtest.h>

#include <string>

namespace kt = kartovex::tiff;

namespace
{
const std::string HugeAxis =
  std::string(KARTOVEX_SOURCE_DIR) + "/fuzz/corpus/tiff_codec/regression-huge-semi-major.tif";
}

TEST(GeoTiffHostileKeys, OutOfRangeParametersAreIgnoredWithAWarning)
{
  kt::RegisterGeoTiffTags();
  kt::TiffFileHandle file;
  ASSERT_TRUE(file.OpenForReading(HugeAxis));
  std::string text;
  {
    kt::GeoKeys keys(file);
    ASSERT_NE(keys.Get(), nullptr);
    text = keys.ReadProjText();
  }
  EXPECT_EQ(text, "");
  bool warned = false;
  for (const std::string& warning : file.Warnings())
  {
    warned = warned || warning.find("out of range") != std::string::npos;
  }
  EXPECT_TRUE(warned);

  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(HugeAxis.c_str());
  reader->Update();
  int dims[3];
  reader->GetOutput()->GetDimensions(dims);
  EXPECT_GT(dims[0], 0);
}
