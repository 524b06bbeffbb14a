// vtkImageSpatialClip: the pixels whose centres fall inside the world box,
// from the input's pipeline information (also on the first update of a
// reader), the data passed or cropped, boxes that miss the image, and pieces
// and smaller extents asked of a clip whose reader others used before;
// rotated or sheared images refused; a box kept whole past the image.
#include "KartovexTestSupport.h"

#include "vtkCommand.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkExecutive.h"
#include "vtkFieldData.h"
#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageData.h"
#include "vtkImageDataStreamer.h"
#include "vtkImageSpatialClip.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using kartovex::test::ScratchDir;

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

// MakeInput() as a GeoTIFF.
bool WriteScene(const std::string& path)
{
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetInputData(MakeInput());
  writer->SetFileName(path.c_str());
  writer->Write();
  return writer->GetErrorCode() == 0;
}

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
  ASSERT_TRUE(WriteScene(path));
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

TEST(ImageSpatialClip, PiecesDivideTheClippedExtentWhateverTheReaderHeld)
{
  // 40 x 24 pixels; the clip keeps columns 0-19 and every row. Cut into two
  // pieces, the reader's whole extent splits at column 19: a piece request
  // passed on to the reader gave one piece all of the clip and the other the
  // shared column 19 again.
  ScratchDir dir;
  const std::string path = dir.File("grid.tif");
  {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetExtent(0, 39, 0, 23, 0, 0);
    image->SetOrigin(1000, 2000, 0);
    image->SetSpacing(10, 10, 1);
    image->AllocateScalars(VTK_FLOAT, 1);
    for (vtkIdType i = 0; i < image->GetNumberOfPoints(); ++i)
    {
      image->GetPointData()->GetScalars()->SetTuple1(i, static_cast<double>(i));
    }
    vtkNew<vtkGeoTIFFWriter> writer;
    writer->SetInputData(image);
    writer->SetFileName(path.c_str());
    writer->Write();
    ASSERT_EQ(writer->GetErrorCode(), 0u);
  }
  vtkNew<vtkGeoTIFFReader> wholeReader;
  wholeReader->SetFileName(path.c_str());
  wholeReader->Update();
  vtkImageData* whole = wholeReader->GetOutput();
  const std::array<int, 6> clipped{ 0, 19, 0, 23, 0, 0 };

  // Which consumer used the reader before the clip: none, one asking for
  // the whole image, one asking for the clip's piece number of the image.
  enum class Before
  {
    Nothing,
    Whole,
    SamePiece
  };
  for (Before before : { Before::Nothing, Before::Whole, Before::SamePiece })
  {
    for (int pieces : { 1, 2, 3, 7 })
    {
      SCOPED_TRACE(std::to_string(static_cast<int>(before)) + " then " +
        std::to_string(pieces) + " pieces");
      std::map<std::array<int, 2>, double> values;
      vtkIdType cells = 0;
      for (int p = 0; p < pieces; ++p)
      {
        // A reader and clip per piece, as on the ranks of a parallel run.
        vtkNew<vtkGeoTIFFReader> reader;
        reader->SetFileName(path.c_str());
        if (before == Before::Whole)
        {
          reader->Update();
        }
        else if (before == Before::SamePiece)
        {
          reader->UpdatePiece(p, pieces, 0);
        }
        vtkNew<vtkImageSpatialClip> clip;
        clip->SetInputConnection(reader->GetOutputPort());
        clip->SetOutputBounds(1000, 1190, 2000, 2230, 0, 0);
        clip->ClipDataOn();
        ASSERT_EQ(clip->UpdatePiece(p, pieces, 0), 1);
        EXPECT_EQ(WholeExtent(clip), clipped);
        vtkImageData* out = clip->GetOutput();
        int e[6];
        out->GetExtent(e);
        if (out->GetNumberOfPoints() == 0)
        {
          continue;
        }
        EXPECT_TRUE(e[0] >= 0 && e[1] <= 19 && e[2] >= 0 && e[3] <= 23) << e[0] << " " << e[1];
        cells += out->GetNumberOfCells();
        for (int j = e[2]; j <= e[3]; ++j)
        {
          for (int i = e[0]; i <= e[1]; ++i)
          {
            int ijk[3] = { i, j, 0 };
            const double value =
              out->GetPointData()->GetScalars()->GetTuple1(out->ComputePointId(ijk));
            EXPECT_EQ(value, whole->GetPointData()->GetScalars()->GetTuple1(whole->ComputePointId(ijk)));
            values[{ i, j }] = value;
          }
        }
      }
      // The pieces' cells add up to the clipped image's and their points cover it.
      EXPECT_EQ(cells, 19 * 23);
      EXPECT_EQ(values.size(), 20u * 24u);
    }
  }

  // A consumer asking for smaller extents one after another (a streamer)
  // after another consumer had the reader read everything.
  vtkNew<vtkImageSpatialClip> clip;
  clip->SetInputConnection(wholeReader->GetOutputPort());
  clip->SetOutputBounds(1000, 1190, 2000, 2230, 0, 0);
  clip->ClipDataOn();
  vtkNew<vtkImageDataStreamer> streamer;
  streamer->SetInputConnection(clip->GetOutputPort());
  streamer->SetNumberOfStreamDivisions(5);
  streamer->Update();
  vtkImageData* streamed = streamer->GetOutput();
  int e[6];
  streamed->GetExtent(e);
  EXPECT_EQ((std::array<int, 6>{ e[0], e[1], e[2], e[3], e[4], e[5] }), clipped);
  for (int j = 0; j <= 23; ++j)
  {
    for (int i = 0; i <= 19; ++i)
    {
      int ijk[3] = { i, j, 0 };
      EXPECT_EQ(streamed->GetPointData()->GetScalars()->GetTuple1(streamed->ComputePointId(ijk)),
        whole->GetPointData()->GetScalars()->GetTuple1(whole->ComputePointId(ijk)));
    }
  }
}

TEST(ImageSpatialClip, RotatedOrShearedImagesAreRefusedFlipsAndSwapsAreNot)
{
  // The pixel centres of a rotated or sheared grid inside a map box form no
  // rectangle of the grid: the clip refuses the image with an error.
  const double c = std::cos(0.5), s = std::sin(0.5);
  struct Case
  {
    const char* Name;
    std::array<double, 9> Direction;
    bool Refused;
  };
  const std::vector<Case> cases = {
    { "rotated", { c, -s, 0, s, c, 0, 0, 0, 1 }, true },
    { "sheared", { 1, 0.3, 0, 0, 1, 0, 0, 0, 1 }, true },
    { "rows flipped", { 1, 0, 0, 0, -1, 0, 0, 0, 1 }, false },
    { "axes swapped", { 0, 1, 0, 1, 0, 0, 0, 0, 1 }, false },
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.Name);
    auto input = MakeInput();
    input->SetDirectionMatrix(k.Direction.data());
    vtkNew<vtkImageSpatialClip> clip;
    clip->SetInputData(input);
    clip->SetOutputBounds(1000, 1300, 1800, 2300, 0, 0);
    clip->ClipDataOn();
    vtkNew<WarningCount> errors;
    clip->AddObserver(vtkCommand::ErrorEvent, errors);
    const int updated = clip->GetExecutive()->Update();
    EXPECT_EQ(updated == 0, k.Refused);
    EXPECT_EQ(errors->Count, k.Refused ? 1 : 0);
    EXPECT_EQ(clip->GetOutput()->GetNumberOfPoints() == 0, k.Refused);
  }
}

TEST(ImageSpatialClip, FillOutsideKeepsTheBoxWholeWithTheOutsideValue)
{
  auto input = MakeInput();
  input->AllocateScalars(VTK_SHORT, 1);
  input->GetPointData()->GetScalars()->Fill(7);
  vtkNew<vtkDoubleArray> noData;
  noData->SetName("NoDataValue");
  noData->InsertNextValue(-5);
  input->GetFieldData()->AddArray(noData);
  vtkNew<vtkImageSpatialClip> clip;
  clip->SetInputData(input);
  // Centres 950 .. 1050 in x (the image starts at 1000), 2000 .. 2020 in y.
  clip->SetOutputBounds(950, 1050, 2000, 2020, 0, 0);
  clip->ClipDataOn();
  clip->Update();
  const std::array<int, 6> cut{ 0, 5, 0, 2, 0, 0 };
  EXPECT_EQ(WholeExtent(clip), cut);

  clip->FillOutsideOn();
  clip->SetOutsideValue(-5);
  clip->Update();
  const std::array<int, 6> whole{ -5, 5, 0, 2, 0, 0 };
  EXPECT_EQ(WholeExtent(clip), whole);
  vtkImageData* out = clip->GetOutput();
  ASSERT_EQ(out->GetNumberOfPoints(), 11 * 3);
  for (int j = 0; j <= 2; ++j)
  {
    for (int i = -5; i <= 5; ++i)
    {
      EXPECT_EQ(out->GetScalarComponentAsDouble(i, j, 0, 0), i < 0 ? -5 : 7) << i << " " << j;
    }
  }
  // The input's field data (its no-data value) goes with the clipped image.
  ASSERT_NE(out->GetFieldData()->GetArray("NoDataValue"), nullptr);
  EXPECT_EQ(out->GetFieldData()->GetArray("NoDataValue")->GetTuple1(0), -5);

  // A box that holds no pixel centre of the image stays empty.
  clip->SetOutputBounds(3000, 4000, 2100, 2300, 0, 0);
  clip->Update();
  const std::array<int, 6> empty{ 0, -1, 0, -1, 0, -1 };
  EXPECT_EQ(WholeExtent(clip), empty);
}

TEST(ImageSpatialClip, OnlyThePartOfTheBoxInsideTheImageIsAskedOfTheReader)
{
  ScratchDir dir;
  const std::string path = dir.File("scene.tif");
  ASSERT_TRUE(WriteScene(path));
  for (bool fill : { false, true })
  {
    vtkNew<vtkGeoTIFFReader> reader;
    reader->SetFileName(path.c_str());
    vtkNew<vtkImageSpatialClip> clip;
    clip->SetInputConnection(reader->GetOutputPort());
    clip->SetOutputBounds(900, 1100, 2100, 2300, 0, 0);
    clip->ClipDataOn();
    clip->SetFillOutside(fill);
    clip->Update();
    int read[6];
    reader->GetOutput()->GetExtent(read);
    const std::array<int, 6> asked{ 0, 10, 10, 30, 0, 0 };
    EXPECT_EQ((std::array<int, 6>{ read[0], read[1], read[2], read[3], read[4], read[5] }), asked);
    EXPECT_EQ(clip->GetOutput()->GetNumberOfPoints(), (fill ? 21 : 11) * 21);
  }
}

TEST(ImageSpatialClip, PiecesWhollyOutsideTheImageAreFilledAndKeepTheFieldData)
{
  // A box four times the image's width, cut into pieces: the reader is asked
  // for nothing by the pieces left of the image.
  ScratchDir dir;
  const std::string path = dir.File("nodata.tif");
  {
    auto image = MakeInput();
    image->AllocateScalars(VTK_SHORT, 1);
    image->GetPointData()->GetScalars()->Fill(7);
    vtkNew<vtkDoubleArray> noData;
    noData->SetName("NoDataValue");
    noData->InsertNextValue(-99);
    image->GetFieldData()->AddArray(noData);
    vtkNew<vtkGeoTIFFWriter> writer;
    writer->SetInputData(image);
    writer->SetFileName(path.c_str());
    writer->Write();
    ASSERT_EQ(writer->GetErrorCode(), 0u);
  }
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(path.c_str());
  vtkNew<vtkImageSpatialClip> clip;
  clip->SetInputConnection(reader->GetOutputPort());
  clip->SetOutputBounds(-2000, 1990, 2000, 2990, 0, 0);
  clip->ClipDataOn();
  clip->FillOutsideOn();
  clip->SetOutsideValue(-99);
  std::set<std::array<int, 2>> covered;
  for (int p = 0; p < 4; ++p)
  {
    SCOPED_TRACE(p);
    ASSERT_EQ(clip->UpdatePiece(p, 4, 0), 1);
    vtkImageData* out = clip->GetOutput();
    vtkDataArray* scalars = out->GetPointData()->GetScalars();
    ASSERT_NE(scalars, nullptr);
    EXPECT_EQ(scalars->GetDataType(), VTK_SHORT);
    ASSERT_EQ(scalars->GetNumberOfTuples(), out->GetNumberOfPoints());
    int e[6];
    out->GetExtent(e);
    for (int j = e[2]; j <= e[3]; ++j)
    {
      for (int i = e[0]; i <= e[1]; ++i)
      {
        ASSERT_EQ(out->GetScalarComponentAsDouble(i, j, 0, 0), i < 0 ? -99 : 7) << i << " " << j;
        covered.insert({ i, j });
      }
    }
    ASSERT_NE(out->GetFieldData()->GetArray("NoDataValue"), nullptr);
    EXPECT_EQ(out->GetFieldData()->GetArray("NoDataValue")->GetTuple1(0), -99);
  }
  // Together the pieces cover the box.
  EXPECT_EQ(covered.size(), 400u * 100u);
}
