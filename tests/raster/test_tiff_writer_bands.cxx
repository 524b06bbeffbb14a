// vtkTIFFWriterX and vtkGeoTIFFWriter write one file band by band of rows,
// from the top, asking the input for each band on its own, so that a source
// that makes only what is asked holds a band in memory, not the image; the
// file is the one a write of the whole image gives.
#include "KartovexTestSupport.h"

#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageAlgorithm.h"
#include "vtkImageData.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkUnsignedCharArray.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;

namespace
{
constexpr int Width = 40, Height = 35;

unsigned char PixelAt(int x, int y)
{
  return static_cast<unsigned char>((x * 7 + y * 13) % 251);
}

// A 40 x 35 image that makes only the extent asked of it, and notes it.
class BandSource : public vtkImageAlgorithm
{
public:
  static BandSource* New();
  vtkTypeMacro(BandSource, vtkImageAlgorithm);
  std::vector<std::array<int, 6>> Asked;
  // Each band in an array of its own (the previous band's released), as
  // filters that make new arrays per request give them.
  bool FreshArrays = false;

protected:
  BandSource() { this->SetNumberOfInputPorts(0); }
  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    vtkInformation* info = out->GetInformationObject(0);
    const int whole[6] = { 0, Width - 1, 0, Height - 1, 0, 0 };
    info->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole, 6);
    info->Set(vtkDataObject::SPACING(), 30.0, 30.0, 1.0);
    info->Set(vtkDataObject::ORIGIN(), 500015.0, 4198515.0, 0.0);
    vtkDataObject::SetPointDataActiveScalarInfo(info, VTK_UNSIGNED_CHAR, 1);
    return 1;
  }
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    vtkInformation* info = out->GetInformationObject(0);
    std::array<int, 6> extent;
    info->Get(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), extent.data());
    this->Asked.push_back(extent);
    vtkImageData* image = vtkImageData::GetData(out);
    image->SetExtent(extent.data());
    if (this->FreshArrays)
    {
      vtkNew<vtkUnsignedCharArray> fresh;
      fresh->SetNumberOfTuples(image->GetNumberOfPoints());
      image->GetPointData()->SetScalars(fresh);
    }
    else
    {
      image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
    }
    for (int y = extent[2]; y <= extent[3]; ++y)
    {
      for (int x = extent[0]; x <= extent[1]; ++x)
      {
        *static_cast<unsigned char*>(image->GetScalarPointer(x, y, 0)) = PixelAt(x, y);
      }
    }
    return 1;
  }
};
vtkStandardNewMacro(BandSource);

// A GeoTIFF writer with bands of 400 bytes: ten rows of the source.
class SmallBandWriter : public vtkGeoTIFFWriter
{
public:
  static SmallBandWriter* New();
  vtkTypeMacro(SmallBandWriter, vtkGeoTIFFWriter);

protected:
  SmallBandWriter() { this->BandBytes = 400; }
};
vtkStandardNewMacro(SmallBandWriter);
}

TEST(TiffWriterBands, TheInputIsAskedForBandsFromTheTop)
{
  ScratchDir dir;
  vtkNew<BandSource> source;
  vtkNew<SmallBandWriter> writer;
  writer->SetInputConnection(source->GetOutputPort());
  const std::string banded = dir.File("banded.tif");
  writer->SetFileName(banded.c_str());
  writer->Write();
  ASSERT_EQ(writer->GetErrorCode(), 0u);
  const std::vector<std::array<int, 6>> expected = { { 0, Width - 1, 25, 34, 0, 0 },
    { 0, Width - 1, 15, 24, 0, 0 }, { 0, Width - 1, 5, 14, 0, 0 }, { 0, Width - 1, 0, 4, 0, 0 } };
  EXPECT_EQ(source->Asked, expected);

  // The same files as from the whole image at once.
  source->Update(); // the last band
  vtkNew<vtkImageData> whole;
  whole->SetExtent(0, Width - 1, 0, Height - 1, 0, 0);
  whole->SetSpacing(30, 30, 1);
  whole->SetOrigin(500015, 4198515, 0);
  whole->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  for (int y = 0; y < Height; ++y)
  {
    for (int x = 0; x < Width; ++x)
    {
      *static_cast<unsigned char*>(whole->GetScalarPointer(x, y, 0)) = PixelAt(x, y);
    }
  }
  vtkNew<vtkGeoTIFFWriter> once;
  once->SetInputData(whole);
  const std::string single = dir.File("single.tif");
  once->SetFileName(single.c_str());
  once->Write();
  ASSERT_EQ(once->GetErrorCode(), 0u);
  EXPECT_TRUE(ReadFile(banded) == ReadFile(single));
  EXPECT_EQ(ReadFile(dir.File("banded.tfw")), ReadFile(dir.File("single.tfw")));

  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(banded.c_str());
  reader->Update();
  vtkImageData* back = reader->GetOutput();
  ASSERT_EQ(back->GetDimensions()[1], Height);
  EXPECT_DOUBLE_EQ(back->GetOrigin()[1], 4198515);
  for (int y = 0; y < Height; ++y)
  {
    for (int x = 0; x < Width; ++x)
    {
      ASSERT_EQ(*static_cast<unsigned char*>(back->GetScalarPointer(x, y, 0)), PixelAt(x, y))
        << x << " " << y;
    }
  }
}

TEST(TiffWriterBands, BandsInArraysOfTheirOwnAreWrittenWhole)
{
  ScratchDir dir;
  vtkNew<BandSource> source;
  source->FreshArrays = true;
  vtkNew<SmallBandWriter> writer;
  writer->SetInputConnection(source->GetOutputPort());
  const std::string banded = dir.File("fresh.tif");
  writer->SetFileName(banded.c_str());
  writer->Write();
  ASSERT_EQ(writer->GetErrorCode(), 0u);
  EXPECT_EQ(source->Asked.size(), 4u);
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(banded.c_str());
  reader->Update();
  vtkImageData* back = reader->GetOutput();
  ASSERT_EQ(back->GetDimensions()[1], Height);
  for (int y = 0; y < Height; ++y)
  {
    for (int x = 0; x < Width; ++x)
    {
      ASSERT_EQ(*static_cast<unsigned char*>(back->GetScalarPointer(x, y, 0)), PixelAt(x, y))
        << x << " " << y;
    }
  }
}
