// vtkImageReprojection: the same pixels on one thread, on all of them and
// piece by piece, each piece asking its input for only the source window it
// maps into; source no-data never blended into its neighbours and target
// pixels without a source given the no-data value; systems that do not
// build refused. (Agreement with gdalwarp is checked from Python, against
// gdalwarp itself.)
#include "vtkCommand.h"
#include "vtkCoordinateSystem.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkFloatArray.h"
#include "vtkImageData.h"
#include "vtkImageDataStreamer.h"
#include "vtkImageReprojection.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkTrivialProducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using SDDP = vtkStreamingDemandDrivenPipeline;

constexpr float NoData = -9999;

// 200 x 150 float pixels of 100 m in UTM zone 33 north, smooth values from
// 100 to about 700, with a 10 x 10 block of no-data in the middle.
vtkSmartPointer<vtkImageData> MakeSource(bool withNoData)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetExtent(0, 199, 0, 149, 0, 0);
  image->SetOrigin(400050, 5000050, 0);
  image->SetSpacing(100, 100, 1);
  vtkNew<vtkFloatArray> values;
  values->SetName("elevation");
  values->SetNumberOfTuples(200 * 150);
  for (int j = 0; j < 150; ++j)
  {
    for (int i = 0; i < 200; ++i)
    {
      const bool hole = withNoData && i >= 95 && i < 105 && j >= 70 && j < 80;
      values->SetValue(j * 200 + i,
        hole ? NoData : static_cast<float>(100 + 2 * i + 1.5 * j + 20 * std::sin(i * 0.1)));
    }
  }
  image->GetPointData()->SetScalars(values);
  if (withNoData)
  {
    vtkNew<vtkDoubleArray> declared;
    declared->SetName("NoDataValue");
    declared->InsertNextValue(NoData);
    image->GetFieldData()->AddArray(declared);
  }
  return image;
}

vtkSmartPointer<vtkCoordinateSystem> System(const char* parameters)
{
  auto system = vtkSmartPointer<vtkCoordinateSystem>::New();
  system->SetPropertyString(parameters);
  return system;
}

vtkSmartPointer<vtkImageReprojection> MakeWarp(vtkTrivialProducer* producer, int mode)
{
  auto warp = vtkSmartPointer<vtkImageReprojection>::New();
  warp->SetInputConnection(producer->GetOutputPort());
  warp->SetSourceCoordinateSystem(System("+proj=utm +zone=33 +datum=WGS84"));
  warp->SetTargetCoordinateSystem(System("+proj=longlat +datum=WGS84"));
  warp->SetResamplingMode(mode);
  return warp;
}

std::vector<float> Values(vtkImageData* image)
{
  auto* a = vtkFloatArray::SafeDownCast(image->GetPointData()->GetScalars());
  return a ? std::vector<float>(a->GetPointer(0), a->GetPointer(0) + a->GetNumberOfValues())
           : std::vector<float>();
}

// Bitwise equality (NaN-proof).
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class ErrorCount : public vtkCommand
{
public:
  static ErrorCount* New() { return new ErrorCount; }
  void Execute(vtkObject*, unsigned long, void*) override { ++this->Count; }
  int Count = 0;
};

const int DefaultThreads = vtkSMPTools::GetEstimatedNumberOfThreads();
}

TEST(ImageReprojection, ThreadsAndPiecesGiveThePixelsOfOneThread)
{
  auto source = MakeSource(true);
  for (int mode : { vtkImageReprojection::Nearest, vtkImageReprojection::Bilinear,
         vtkImageReprojection::Cubic })
  {
    SCOPED_TRACE(mode);
    vtkNew<vtkTrivialProducer> producer;
    producer->SetOutput(source);

    vtkSMPTools::Initialize(1);
    auto single = MakeWarp(producer, mode);
    single->Update();
    const std::vector<float> one = Values(single->GetOutput());
    vtkSMPTools::Initialize(DefaultThreads);
    ASSERT_FALSE(one.empty());
    int whole[6];
    single->GetOutput()->GetExtent(whole);

    auto threaded = MakeWarp(producer, mode);
    threaded->Update();
    EXPECT_TRUE(SameBits(one, Values(threaded->GetOutput())));

    // Streamed in 7 pieces (row bands), each warped on its own.
    auto streamedWarp = MakeWarp(producer, mode);
    vtkNew<vtkImageDataStreamer> streamer;
    streamer->SetInputConnection(streamedWarp->GetOutputPort());
    streamer->SetNumberOfStreamDivisions(7);
    streamer->Update();
    EXPECT_TRUE(SameBits(one, Values(streamer->GetOutput())));

    // The upper-left quarter asks its input for the part of the source it
    // maps into, not for the whole image, and gets the whole run's pixels.
    auto corner = MakeWarp(producer, mode);
    corner->UpdateInformation();
    const int quarter[6] = { 0, whole[1] / 2, whole[3] / 2, whole[3], 0, 0 };
    corner->UpdateExtent(quarter);
    int asked[6];
    producer->GetOutputInformation(0)->Get(SDDP::UPDATE_EXTENT(), asked);
    const long long askedPixels = (asked[1] - asked[0] + 1LL) * (asked[3] - asked[2] + 1LL);
    EXPECT_LT(askedPixels, 200LL * 150 / 2);
    EXPECT_GT(askedPixels, 200LL * 150 / 8);
    EXPECT_GE(asked[3], 140); // the quarter is the image's north-west part
    EXPECT_LE(asked[0], 10);
    vtkImageData* part = corner->GetOutput();
    int got[6];
    part->GetExtent(got);
    ASSERT_EQ(std::vector<int>(got, got + 6), std::vector<int>(quarter, quarter + 6));
    const std::vector<float> partValues = Values(part);
    const int wholeWidth = whole[1] + 1;
    const int partWidth = quarter[1] + 1;
    int mismatches = 0;
    for (int j = quarter[2]; j <= quarter[3]; ++j)
    {
      for (int i = 0; i <= quarter[1]; ++i)
      {
        const float a = one[static_cast<size_t>(j) * wholeWidth + i];
        const float b = partValues[static_cast<size_t>(j - quarter[2]) * partWidth + i];
        mismatches += std::memcmp(&a, &b, sizeof a) != 0;
      }
    }
    EXPECT_EQ(0, mismatches);

    // Piece p of 3 (as a parallel run asks): blocks that cover the grid
    // (sharing their boundary points, as VTK's pieces do), with the whole
    // run's pixels, whatever the input's own division.
    int covered[4] = { whole[1], whole[0], whole[3], whole[2] };
    for (int p = 0; p < 3; ++p)
    {
      auto third = MakeWarp(producer, mode);
      third->UpdatePiece(p, 3, 0);
      vtkImageData* block = third->GetOutput();
      int e[6];
      block->GetExtent(e);
      covered[0] = std::min(covered[0], e[0]);
      covered[1] = std::max(covered[1], e[1]);
      covered[2] = std::min(covered[2], e[2]);
      covered[3] = std::max(covered[3], e[3]);
      EXPECT_LT((e[1] - e[0] + 1LL) * (e[3] - e[2] + 1LL), one.size() / 2) << "piece " << p;
      const std::vector<float> values = Values(block);
      int wrong = 0;
      for (int j = e[2]; j <= e[3]; ++j)
      {
        for (int i = e[0]; i <= e[1]; ++i)
        {
          const float a = one[static_cast<size_t>(j) * wholeWidth + i];
          const float b = values[static_cast<size_t>(j - e[2]) * (e[1] - e[0] + 1) + (i - e[0])];
          wrong += std::memcmp(&a, &b, sizeof a) != 0;
        }
      }
      EXPECT_EQ(0, wrong) << "piece " << p;
    }
    EXPECT_EQ(std::vector<int>({ whole[0], whole[1], whole[2], whole[3] }),
      std::vector<int>(covered, covered + 4));
  }
}

TEST(ImageReprojection, NoDataIsNeverBlendedAndFillsPixelsWithoutSource)
{
  auto source = MakeSource(true);
  float low = 1e30f, high = -1e30f;
  for (float v : Values(source))
  {
    if (v != NoData)
    {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  for (int mode : { vtkImageReprojection::Nearest, vtkImageReprojection::Bilinear,
         vtkImageReprojection::Cubic })
  {
    SCOPED_TRACE(mode);
    vtkNew<vtkTrivialProducer> producer;
    producer->SetOutput(source);
    auto warp = MakeWarp(producer, mode);
    warp->Update();
    vtkImageData* out = warp->GetOutput();
    auto* declared = vtkDoubleArray::SafeDownCast(out->GetFieldData()->GetArray("NoDataValue"));
    ASSERT_TRUE(declared);
    EXPECT_EQ(NoData, declared->GetValue(0));
    int outside = 0, hole = 0, blended = 0;
    int extent[6];
    out->GetExtent(extent);
    const std::vector<float> values = Values(out);
    for (float v : values)
    {
      outside += v == NoData;
      // Cubic overshoots a little beyond the samples; a no-data sample
      // pulled in would move a value by thousands.
      blended += v != NoData && (v < low - 50 || v > high + 50);
    }
    EXPECT_EQ(0, blended);
    // The grid is the extent of the rotated source: its corners have no source.
    EXPECT_EQ(NoData, values.front());
    EXPECT_EQ(NoData, values.back());
    // The middle of the hole (the middle of the source, about the middle
    // of the grid) stays without data.
    const int ci = (extent[1] - extent[0]) / 2, cj = (extent[3] - extent[2]) / 2;
    for (int dj = -1; dj <= 1; ++dj)
    {
      for (int di = -1; di <= 1; ++di)
      {
        hole += values[static_cast<size_t>(cj + dj) * (extent[1] + 1) + ci + di] == NoData;
      }
    }
    EXPECT_EQ(9, hole);
    EXPECT_GT(outside, 0);
  }

  // Without a no-data value of its own the source's missing pixels get
  // NoDataValue, declared only when asked.
  auto plain = MakeSource(false);
  for (bool declare : { false, true })
  {
    vtkNew<vtkTrivialProducer> producer;
    producer->SetOutput(plain);
    auto warp = MakeWarp(producer, vtkImageReprojection::Bilinear);
    warp->SetNoDataValue(7);
    warp->SetUseNoDataValue(declare);
    warp->Update();
    vtkImageData* out = warp->GetOutput();
    EXPECT_EQ(7.0f, Values(out).front());
    EXPECT_EQ(declare, out->GetFieldData()->GetArray("NoDataValue") != nullptr);
  }
}

TEST(ImageReprojection, SystemsThatDoNotBuildEndTheRequest)
{
  auto source = MakeSource(false);
  vtkNew<vtkTrivialProducer> producer;
  producer->SetOutput(source);
  struct Case
  {
    const char* From;
    const char* To;
  };
  const Case cases[] = { { "", "+proj=longlat +datum=WGS84" },
    { "+proj=utm +zone=33 +datum=WGS84", "+proj=nosuchprojection" },
    { "+proj=utm +zone=33 +datum=WGS84", nullptr } };
  for (const Case& c : cases)
  {
    auto warp = MakeWarp(producer, vtkImageReprojection::Nearest);
    warp->SetSourceCoordinateSystem(System(c.From));
    warp->SetTargetCoordinateSystem(c.To ? System(c.To).Get() : nullptr);
    vtkNew<ErrorCount> errors;
    warp->AddObserver(vtkCommand::ErrorEvent, errors);
    warp->Update();
    EXPECT_GT(errors->Count, 0) << c.From << " -> " << (c.To ? c.To : "(none)");
    EXPECT_EQ(0, warp->GetOutput()->GetNumberOfPoints());
  }
}
