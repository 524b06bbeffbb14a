// vtkImageSpatialClip: the pixels whose centres fall inside the world box,
// from the input's pipeline information (also on the first update of a
// reader), the data passed or cropped, and boxes that miss the image.
#include "KartovexTestSupport.h"

#include "vtkCommand.h"
#include "vtkDataArray.h"
#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageData.h"
#include "vtkImageSpatialClip.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <gtest/gtest.h>

#include <array>

using kartovex_test::ScratchDir;

namespace
{
// Extent 0-99 x 0-99 x 0-0, origin (1000, 2000, 0), spacing (10, 10, 1).
vtkSmartPointer<vtkImageData> MakeInput()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetExtent(0, 99, 0, 99, 0, 0);
  image->SetOrigin(1000, 2000, 0);
  image->SetSpacing(10, 10, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  return image;
}

class WarningCount : public vtkCommand
{
public:
  static WarningCount* New() { return new WarningCount; }
  void Execute(vtkObject*, unsigned long, void*) override { ++this->Count; }
  int Count = 0;
};

std::array<int, 6> WholeExtent(vtkImageSpatialClip* clip)
{
  std::array<int, 6> e{};
  clip->GetOutputInformation(0)->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), e.data());
  return e;
}
}

TEST(ImageSpatialClip, BoxesGiveThePixelsWhoseCentresLieInside)
{
  struct Case
  {
    const char* Name;
    std::array<double, 6> Bounds;
    std::array<int, 6> Extent;
  };
  const std::vector<Case> cases = {
    { "inside", { 1200, 1500, 2100, 2300, 0, 0 }, { 20, 50, 10, 30, 0, 0 } },
    { "on the last column", { 1200, 1990, 2100, 2300, 0, 0 }, { 20, 99, 10, 30, 0, 0 } },
    { "corners in any order", { 1500, 1200, 2300, 2100, 0, 0 }, { 20, 50, 10, 30, 0, 0 } },
    { "between centres", { 1204, 1496, 2101, 2309, 0, 0 }, { 21, 49, 11, 30, 0, 0 } },
    { "larger than the image", { -1e6, 1e6, -1e6, 1e6, 0, 0 }, { 0, 99, 0, 99, 0, 0 } },
    { "overlapping the left edge", { 0, 1055, 2000, 2000, 0, 0 }, { 0, 5, 0, 0, 0, 0 } },
    { "z ignored for one slice", { 1200, 1500, 2100, 2300, 50, 60 }, { 20, 50, 10, 30, 0, 0 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    vtkNew<vtkImageSpatialClip> clip;
    clip->SetInputData(MakeInput());
    clip->SetOutputBounds(c.Bounds.data());
    vtkNew<WarningCount> warnings;
    clip->AddObserver(vtkCommand::WarningEvent, warnings);
    clip->Update();
    EXPECT_EQ(WholeExtent(clip), c.Extent);
    EXPECT_EQ(warnings->Count, 0);
  }
}

TEST(ImageSpatialClip, ABoxThatMissesGivesAnEmptyImageAndAWarning)
{
  for (const std::array<double, 6>& bounds :
    { std::array<double, 6>{ 0, 0, 0, 0, 0, 0 }, std::array<double, 6>{ 3000, 4000, 2100, 2300, 0, 0 },
      std::array<double, 6>{ 1201, 1209, 2100, 2300, 0, 0 } })
  {
    vtkNew<vtkImageSpatialClip> clip;
    clip->SetInputData(MakeInput());
    clip->SetOutputBounds(bounds.data());
    vtkNew<WarningCount> warnings;
    clip->AddObserver(vtkCommand::WarningEvent, warnings);
    clip->Update();
    EXPECT_EQ(warnings->Count, 1);
    EXPECT_EQ(clip->GetErrorCode(), 0u);
    const std::array<int, 6> empty{ 0, -1, 0, -1, 0, -1 };
    EXPECT_EQ(WholeExtent(clip), empty);
    EXPECT_EQ(clip->GetOutput()->GetNumberOfPoints(), 0);
  }
}

TEST(ImageSpatialClip, DataPassedWholeOrCroppedToTheClippedExtent)
{
  vtkNew<vtkImageSpatialClip> clip;
  auto input = MakeInput();
  clip->SetInputData(input);
  clip->SetOutputBounds(1200, 1500, 2100, 2300, 0, 0);
  clip->Update();
  EXPECT_EQ(clip->GetOutput()->GetPointData()->GetScalars()->GetNumberOfTuples(), 100 * 100);
  EXPECT_EQ(clip->GetOutput()->GetPointData()->GetScalars(), input->GetPointData()->GetScalars());

  clip->ClipDataOn();
  clip->Update();
  vtkImageData* out = clip->GetOutput();
  EXPECT_EQ(out->GetPointData()->GetScalars()->GetNumberOfTuples(), 31 * 21);
  int extent[6];
  out->GetExtent(extent);
  EXPECT_EQ(extent[0], 20);
  EXPECT_EQ(extent[3], 30);
  // Output pixel (i, j) lies where input pixel (i, j) lies.
  double point[3];
  out->GetPoint(out->ComputePointId(std::array<int, 3>{ 20, 10, 0 }.data()), point);
  EXPECT_DOUBLE_EQ(point[0], 1200);
  EXPECT_DOUBLE_EQ(point[1], 2100);
}

TEST(ImageSpatialClip, FirstUpdateAfterAReaderUsesItsInformation)
{
  // Before its first update the reader's output is an empty data object;
  // the box must be converted with the placement the reader announces.
  ScratchDir dir;
  const std::string path = dir.File("scene.tif");
  {
    vtkNew<vtkGeoTIFFWriter> writer;
    writer->SetInputData(MakeInput());
    writer->SetFileName(path.c_str());
    writer->Write();
    ASSERT_EQ(writer->GetErrorCode(), 0u);
  }
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(path.c_str());
  vtkNew<vtkImageSpatialClip> clip;
  clip->SetInputConnection(reader->GetOutputPort());
  clip->SetOutputBounds(1200, 1500, 2100, 2300, 0, 0);
  clip->ClipDataOn();
  clip->Update();
  const std::array<int, 6> expected{ 20, 50, 10, 30, 0, 0 };
  EXPECT_EQ(WholeExtent(clip), expected);
  EXPECT_EQ(clip->GetOutput()->GetNumberOfPoints(), 31 * 21);
}
