/*
 * Warps an image from one coordinate system to another in three pipeline passes that share the
 * state in Internals. RequestInformation settles the target grid, the target-to-source
 * transformation and the down-sampling scale. RequestUpdateExtent maps the requested target piece
 * back into the source to find the pixels to ask for, and RequestData maps each target pixel back
 * and samples the source there. The two later passes rely on Ready, which RequestInformation sets
 * only when it succeeds. Grid rows run down from the top while VTK's y index runs up, so the
 * passes convert between the two.
 */
#include "vtkImageReprojection.h"

#include "GdalStatisticsFieldData.h"
#include "ImagePipelineInformation.h"
#include "ImageWarpGrid.h"
#include "ImageWarpMapping.h"
#include "ImageWarpResampling.h"

#include "vtkCoordinateSystem.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkTIFFReaderX.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkImageReprojection);

namespace
{
namespace kf = kartovex::filters;
using SDDP = vtkStreamingDemandDrivenPipeline;

// Rows resampled between two progress reports.
constexpr int ProgressSteps = 20;

// An extent is empty as soon as one axis runs backwards, as 0, -1 does. A single pixel, with equal
// ends, is not empty.
bool IsEmpty(const int extent[6])
{
  return extent[0] > extent[1] || extent[2] > extent[3] || extent[4] > extent[5];
}

// GDAL's geotransform of an image of the given whole extent, origin (the
// centre of index (0, 0, 0)), spacing and direction: pixel position (column,
// row) counted from the upper-left corner, with rows running down from the
// extent's last y index.
void GeoTransformOf(const int whole[6], const double origin[3], const double spacing[3],
  const double direction[9], double t[6])
{
  // The half pixels move from the centre of a pixel, where VTK puts the origin, to its outer
  // corner. For x indices 0 to 99, y indices 0 to 49, origin (10, 20), spacing 2 and no rotation,
  // firstColumn is -0.5 and topRow 49.5, which gives t[0] = 9, t[3] = 119, t[1] = 2 and t[5] = -2.
  const double firstColumn = whole[0] - 0.5;
  const double topRow = whole[3] + 0.5;
  t[1] = direction[0] * spacing[0];
  // The row terms are negated because one row down is one y index less.
  t[2] = -direction[1] * spacing[1];
  t[4] = direction[3] * spacing[0];
  t[5] = -direction[4] * spacing[1];
  t[0] = origin[0] + direction[0] * firstColumn * spacing[0] + direction[1] * topRow * spacing[1];
  t[3] = origin[1] + direction[3] * firstColumn * spacing[0] + direction[4] * topRow * spacing[1];
}
}

// Results of RequestInformation that the later passes read without changing them. Several threads
// use Inverse at once, each through a worker it borrows for itself.
class vtkImageReprojection::vtkInternals
{
public:
  kf::WarpOperation Inverse; // target to source
  // Takes positions in target pixels to positions in source pixels, both counted from the
  // upper-left corner of the whole image.
  kf::RowMapper Mapper;
  kf::WarpGrid Grid;
  int SourceWhole[6] = { 0, -1, 0, -1, 0, -1 };
  int SourceWidth = 0, SourceHeight = 0;
  // Target pixels per source pixel on each axis, never above 1: 0.25 means that one target pixel
  // spans four source pixels. It widens the kernel's reach when the image shrinks.
  double Scale[2] = { 1, 1 };
  kf::WarpKernel Kernel = kf::WarpKernel::Nearest;
  // Cleared when RequestInformation starts and set at its end, so a failed run cannot leave an
  // older grid in use.
  bool Ready = false;
};

vtkImageReprojection::vtkImageReprojection()
  : SourceCoordinateSystem(nullptr)
  , TargetCoordinateSystem(nullptr)
  , ResamplingMode(Nearest)
  , ErrorThreshold(0.125)
  , NoDataValue(0)
  , UseNoDataValue(0)
  , Internals(new vtkInternals)
{
  std::fill(this->OutputBounds, this->OutputBounds + 4, 0.0);
  std::fill(this->OutputSpacing, this->OutputSpacing + 2, 0.0);
  std::fill(this->OutputDimensions, this->OutputDimensions + 2, 0);
  std::fill(this->OutputGeoTransform, this->OutputGeoTransform + 6, 0.0);
}

vtkImageReprojection::~vtkImageReprojection()
{
  // Passing null through the setters releases the references they took.
  this->SetSourceCoordinateSystem(nullptr);
  this->SetTargetCoordinateSystem(nullptr);
  delete this->Internals;
}

vtkCxxSetObjectMacro(vtkImageReprojection, SourceCoordinateSystem, vtkCoordinateSystem);
vtkCxxSetObjectMacro(vtkImageReprojection, TargetCoordinateSystem, vtkCoordinateSystem);

// A coordinate system can be edited without this filter being modified. Counting its time here
// makes the pipeline run the filter again after such an edit.
vtkMTimeType vtkImageReprojection::GetMTime()
{
  vtkMTimeType latest = this->Superclass::GetMTime();
  for (vtkCoordinateSystem* cs : { this->SourceCoordinateSystem, this->TargetCoordinateSystem })
  {
    if (cs)
    {
      latest = std::max(latest, cs->GetMTime());
    }
  }
  return latest;
}

int vtkImageReprojection::RequestInformation(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkInternals& in = *this->Internals;
  in.Ready = false;
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  const int empty[6] = { 0, -1, 0, -1, 0, -1 };
  // An empty extent is announced first, so that each early return below leaves the output
  // described as empty rather than with the size of an earlier run.
  outInfo->Set(SDDP::WHOLE_EXTENT(), empty, 6);

  const kartovex::filters::AnnouncedGeometry announced = kartovex::filters::AnnouncedGeometryOf(inInfo);
  const int* whole = announced.WholeExtent;
  const double* spacing = announced.Spacing;
  if (IsEmpty(whole))
  {
    vtkErrorMacro(<< "The input image is empty");
    return 0;
  }

  PJ* source = this->SourceCoordinateSystem
    ? static_cast<PJ*>(this->SourceCoordinateSystem->GetInternalCS())
    : nullptr;
  // A system that is not set and one that gives no PROJ object both end here; the message tells
  // them apart.
  if (!source)
  {
    vtkErrorMacro(<< "The source coordinate system does not build"
                  << (this->SourceCoordinateSystem
                         ? std::string(": ") + this->SourceCoordinateSystem->GetErrorStatus()
                         : std::string(" (none is set)")));
    return 0;
  }
  PJ* target = this->TargetCoordinateSystem
    ? static_cast<PJ*>(this->TargetCoordinateSystem->GetInternalCS())
    : nullptr;
  if (!target)
  {
    vtkErrorMacro(<< "The target coordinate system does not build"
                  << (this->TargetCoordinateSystem
                         ? std::string(": ") + this->TargetCoordinateSystem->GetErrorStatus()
                         : std::string(" (none is set)")));
    return 0;
  }

  std::copy(whole, whole + 6, in.SourceWhole);
  in.SourceWidth = whole[1] - whole[0] + 1;
  in.SourceHeight = whole[3] - whole[2] + 1;
  double sourceTransform[6];
  GeoTransformOf(whole, announced.Origin, spacing, announced.Direction, sourceTransform);
  // The inverse turns source map coordinates into source pixel positions. It does not exist when a
  // spacing is 0, because the transform then has no area.
  if (!kf::InvertTransform(sourceTransform, in.Mapper.SourceInverse))
  {
    vtkErrorMacro(<< "The input image has no pixel size (spacing " << spacing[0] << ", "
                  << spacing[1] << ")");
    return 0;
  }

  std::string why;
  // The source-to-target direction serves only to lay out the grid, so it lives no longer than
  // this method. The pixels are later mapped through Inverse.
  kf::WarpOperation forward;
  if (!forward.Create(source, target, why))
  {
    vtkErrorMacro(<< "Cannot reproject between the two coordinate systems: " << why);
    return 0;
  }
  auto forwardWorker = forward.Borrow();
  if (!forwardWorker)
  {
    vtkErrorMacro(<< "PROJ cannot copy the transformation between the two coordinate systems");
    return 0;
  }
  // The lambda refers to forwardWorker rather than owning it, so it may be called only until the
  // reset further down.
  const kf::MapPointTransform project = [&forwardWorker](
                                          std::size_t n, double* x, double* y, bool* ok) {
    kf::WarpOperation::Transform(*forwardWorker, n, x, y, ok);
  };

  kf::GridRequest request;
  const double* b = this->OutputBounds;
  // Four zeros mean that no bounds were given. One value other than zero is enough to make all
  // four count.
  request.HasBounds = b[0] != 0 || b[1] != 0 || b[2] != 0 || b[3] != 0;
  std::copy(b, b + 4, request.Bounds);
  std::copy(this->OutputSpacing, this->OutputSpacing + 2, request.Resolution);
  std::copy(this->OutputDimensions, this->OutputDimensions + 2, request.Size);
  kf::WarpGrid suggested;
  std::string suggestedWhy;
  const bool haveSuggested =
    kf::SuggestedGrid(sourceTransform, in.SourceWidth, in.SourceHeight, project, suggested, suggestedWhy);
  // Bounds with a spacing or a size need nothing of the default grid.
  const bool needSuggested = !request.HasBounds ||
    !(request.Resolution[0] != 0 || request.Resolution[1] != 0 || request.Size[0] != 0 ||
      request.Size[1] != 0);
  if (!haveSuggested && needSuggested)
  {
    vtkErrorMacro(<< "No target grid: " << suggestedWhy);
    return 0;
  }
  if (!kf::ResolveGrid(suggested, request, in.Grid, why))
  {
    vtkErrorMacro(<< "No target grid: " << why);
    return 0;
  }
  forwardWorker.reset();

  if (!in.Inverse.Create(target, source, why))
  {
    vtkErrorMacro(<< "Cannot reproject between the two coordinate systems: " << why);
    return 0;
  }
  // The mapper works on the grid after ResolveGrid, not on the suggested one. OutputGeoTransform
  // gets the same six numbers, so that callers can read the grid that was chosen.
  std::copy(in.Grid.Transform, in.Grid.Transform + 6, in.Mapper.Target);
  std::copy(in.Grid.Transform, in.Grid.Transform + 6, this->OutputGeoTransform);
  in.Mapper.ErrorThreshold = this->ErrorThreshold;
  in.Kernel = static_cast<kf::WarpKernel>(this->ResamplingMode);

  // The down-sampling scale, as gdalwarp measures it: target pixels per
  // source pixel across the span of source positions of the target's edges
  // (21 points along each).
  in.Scale[0] = in.Scale[1] = 1;
  // The nearest-pixel kernel keeps a scale of 1, so nothing needs to be measured for it.
  if (in.Kernel != kf::WarpKernel::Nearest)
  {
    auto worker = in.Inverse.Borrow();
    if (worker)
    {
      std::vector<double> x, y;
      const int steps = 20;
      for (int step = 0; step <= steps; ++step)
      {
        // The last ratio is set to exactly 1, since 20 times a rounded 1/20 need not land on the
        // edge itself.
        const double ratio = step == steps ? 1.0 : step * (1.0 / steps);
        const double w = in.Grid.Width, h = in.Grid.Height;
        // One point on each of the four edges per step: top, bottom, left and right, in target
        // pixels.
        const double along[4][2] = { { ratio * w, 0 }, { ratio * w, h }, { 0, ratio * h },
          { w, ratio * h } };
        for (const auto& p : along)
        {
          x.push_back(p[0]);
          y.push_back(p[1]);
        }
      }
      std::unique_ptr<bool[]> ok(new bool[x.size()]);
      in.Mapper.MapExactly(*worker, x.size(), x.data(), y.data(), ok.get());
      // The limits start inverted. If no edge point can be mapped, the span comes out negative and
      // the scale stays 1.
      double low[2] = { HUGE_VAL, HUGE_VAL }, high[2] = { -HUGE_VAL, -HUGE_VAL };
      for (std::size_t i = 0; i < x.size(); ++i)
      {
        if (ok[i])
        {
          low[0] = std::min(low[0], x[i]);
          high[0] = std::max(high[0], x[i]);
          low[1] = std::min(low[1], y[i]);
          high[1] = std::max(high[1], y[i]);
        }
      }
      const int size[2] = { in.Grid.Width, in.Grid.Height };
      const double sourceSize[2] = { double(in.SourceWidth), double(in.SourceHeight) };
      for (int axis = 0; axis < 2; ++axis)
      {
        // The span, within what the source holds from the window's start.
        const double start = std::max(0.0, std::floor(low[axis]));
        const double across = std::min(sourceSize[axis] - start, high[axis] - low[axis]);
        // With a source 1000 wide, mapped edges from 10.4 to 810.4 and a target 200 wide, start is
        // 10, across is min(990, 800) = 800 and the scale 200 / 800 = 0.25. A target at least as
        // wide as the span keeps 1.
        if (across > 0 && size[axis] < across)
        {
          in.Scale[axis] = size[axis] / across;
        }
      }
    }
  }

  const int outWhole[6] = { 0, in.Grid.Width - 1, 0, in.Grid.Height - 1, 0, 0 };
  const double* t = in.Grid.Transform;
  // VTK wants the centre of index (0, 0), which is the bottom row. With t[3] = 119, t[5] = -2 and
  // 50 rows, y is 119 - 49.5 * 2 = 20. RequestData sets the same origin and spacing on the image,
  // so the two places must change together.
  const double outOrigin[3] = { t[0] + 0.5 * t[1], t[3] + (in.Grid.Height - 0.5) * t[5], 0 };
  const double outSpacing[3] = { t[1], -t[5], 1 };
  const double identity[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
  outInfo->Set(SDDP::WHOLE_EXTENT(), outWhole, 6);
  outInfo->Set(vtkDataObject::ORIGIN(), outOrigin, 3);
  outInfo->Set(vtkDataObject::SPACING(), outSpacing, 3);
  outInfo->Set(vtkDataObject::DIRECTION(), identity, 9);
  // Set last, after everything the other passes read is in place.
  in.Ready = true;
  return 1;
}

namespace
{
// The source window [first, last] of columns and rows (from the top) that
// rows [rowFirst, rowLast] and columns [columnFirst, columnLast] of the
// target map into, with the kernel's reach; false when none maps inside.
struct SourceBox
{
  // An inverted box stands for no positions. Adding it to another box changes nothing, so threads
  // that found none need no special case.
  double Low[2] = { HUGE_VAL, HUGE_VAL };
  double High[2] = { -HUGE_VAL, -HUGE_VAL };
  void Add(double u, double v)
  {
    Low[0] = std::min(Low[0], u);
    High[0] = std::max(High[0], u);
    Low[1] = std::min(Low[1], v);
    High[1] = std::max(High[1], v);
  }
  void Add(const SourceBox& other)
  {
    Low[0] = std::min(Low[0], other.Low[0]);
    High[0] = std::max(High[0], other.High[0]);
    Low[1] = std::min(Low[1], other.Low[1]);
    High[1] = std::max(High[1], other.High[1]);
  }
};
}

int vtkImageReprojection::RequestUpdateExtent(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkInternals& in = *this->Internals;
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  // A piece of several is a piece of the update extent, asked of the input
  // as that extent alone (the input would cut its own whole extent instead).
  int piece[6] = { 0, -1, 0, -1, 0, -1 };
  kartovex::filters::OutputPieceExtent(outInfo, piece);
  // Stays empty when the piece maps outside the source; RequestData then writes fill values alone.
  int asked[6] = { 0, -1, 0, -1, 0, -1 };
  if (in.Ready && !IsEmpty(piece))
  {
    const int width = in.Grid.Width, height = in.Grid.Height;
    // The y range turns over: with 50 rows, y indices 10 to 19 are rows 30 to 39.
    const int firstRow = height - 1 - piece[3], lastRow = height - 1 - piece[2];
    const int firstColumn = std::max(0, piece[0]), lastColumn = std::min(width - 1, piece[1]);
    SourceBox box;
    std::mutex boxMutex;
    vtkSMPTools::For(std::max(0, firstRow), std::min(height - 1, lastRow) + 1,
      [&](vtkIdType begin, vtkIdType end) {
        auto worker = in.Inverse.Borrow();
        if (!worker)
        {
          return;
        }
        // The buffers span the full grid width even for a narrow piece, because MapRow fills a
        // whole row and is indexed by the absolute column.
        std::vector<double> u(width), v(width);
        std::unique_ptr<bool[]> ok(new bool[width]);
        SourceBox local;
        // RowBounds gives limits for an entire row, so it serves only pieces as wide as the grid.
        // Narrower ones are mapped pixel by pixel, which keeps columns outside the piece from
        // enlarging the request.
        const bool wholeRows = firstColumn == 0 && lastColumn == width - 1;
        for (vtkIdType row = begin; row < end; ++row)
        {
          if (wholeRows)
          {
            double rowBox[4] = { HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL };
            in.Mapper.RowBounds(
              *worker, static_cast<int>(row), width, u.data(), v.data(), ok.get(), rowBox);
            // The row's limits also start inverted, so a row without a mapped pixel fails this
            // test. They are ordered as lowest u, highest u, lowest v, highest v, and two opposite
            // corners are enough to add them.
            if (rowBox[0] <= rowBox[1])
            {
              local.Add(rowBox[0], rowBox[2]);
              local.Add(rowBox[1], rowBox[3]);
            }
            continue;
          }
          in.Mapper.MapRow(*worker, static_cast<int>(row), width, u.data(), v.data(), ok.get());
          for (int i = firstColumn; i <= lastColumn; ++i)
          {
            if (ok[i])
            {
              local.Add(u[i], v[i]);
            }
          }
        }
        // Each thread collects into its own box and takes the lock once, when its rows are done.
        std::lock_guard<std::mutex> lock(boxMutex);
        box.Add(local);
      });
    // The pixels under the positions, and the kernel's taps around them.
    const int radius = kf::KernelRadius(in.Kernel);
    // The reach grows as the image shrinks: a radius of 2 at scale 0.25 reaches 2 / 0.25 = 8
    // pixels. The small subtraction keeps a quotient a rounding error above 8 from becoming 9.
    const int reach[2] = { radius == 0 ? 0 : static_cast<int>(std::ceil(radius / in.Scale[0] - 1e-9)),
      radius == 0 ? 0 : static_cast<int>(std::ceil(radius / in.Scale[1] - 1e-9)) };
    const int size[2] = { in.SourceWidth, in.SourceHeight };
    int first[2], last[2];
    bool inside = true;
    for (int axis = 0; axis < 2; ++axis)
    {
      const double low = box.Low[axis], high = box.High[axis];
      // The negated comparison also catches the inverted box of a piece that maps nowhere.
      if (!(low <= high) || high < 0 || low >= size[axis] + 1.0)
      {
        inside = false;
        break;
      }
      // Limiting the positions to between -1 and the source size first keeps far-off values from
      // overflowing the later conversion to int.
      double from = std::floor(std::max(-1.0, low) + 1e-10);
      double to = std::floor(std::min<double>(size[axis], high) + 1e-10);
      if (reach[axis] > 0)
      {
        // Pixel centres lie at half positions, hence the 0.5. For positions 12.3 to 20.7 and a
        // reach of 2, from becomes min(12, 11 - 1) = 10 and to becomes max(20, 20 + 2) = 22; the
        // extra pixel below then makes the window 9 to 23.
        from = std::min(from, std::floor(std::max(-1.0, low) - 0.5) - (reach[axis] - 1));
        to = std::max(to, std::floor(std::min<double>(size[axis], high) - 0.5) + reach[axis]);
      }
      // One pixel more each way: a position just past the source's edge is
      // mapped again pixel by pixel, which may move it by the error threshold.
      first[axis] = static_cast<int>(std::max(0.0, from - 1));
      last[axis] = static_cast<int>(std::min<double>(size[axis] - 1, to + 1));
      if (first[axis] > last[axis])
      {
        inside = false;
        break;
      }
    }
    if (inside)
    {
      const int* w = in.SourceWhole;
      asked[0] = w[0] + first[0];
      asked[1] = w[0] + last[0];
      // Rows from the top become y indices again, so the last row gives the lowest y. With y
      // indices 0 to 49, rows 5 to 9 are 40 to 44.
      asked[2] = w[3] - last[1];
      asked[3] = w[3] - first[1];
      // Only the first slice of the source is requested.
      asked[4] = asked[5] = w[4];
    }
  }
  inInfo->Set(SDDP::UPDATE_EXTENT(), asked, 6);
  inInfo->Set(SDDP::UPDATE_PIECE_NUMBER(), 0);
  inInfo->Set(SDDP::UPDATE_NUMBER_OF_PIECES(), 1);
  inInfo->Set(SDDP::UPDATE_NUMBER_OF_GHOST_LEVELS(), 0);
  return 1;
}

namespace
{
// True for a position less than a pixel before the source's first column or
// row, or in the column or row just past its last one.
bool SlightlyOutside(double u, double v, int width, int height)
{
  // With a negative coordinate only the near edges are tested. In a source 100 wide, u = -0.4
  // counts as slightly outside and u = -1.5 does not.
  if (u < 0 || v < 0)
  {
    return u > -1 && v > -1;
  }
  // In the same source u = 100.3 falls in column 100, just past the last one, and counts; u =
  // 101.2 falls in column 101 and does not. The small addition assigns a position a rounding error
  // below a pixel border to the pixel above it.
  const double column = std::floor(u + 1e-10), row = std::floor(v + 1e-10);
  return (column == width || row == height) && column <= width && row <= height;
}

template <class T>
void Resample(vtkImageReprojection* self, const kf::RowMapper& mapper,
  const kf::WarpOperation& inverse, const kf::SourceWindow<T>& source, kf::WarpKernel kernel,
  const double scale[2], int gridWidth, int gridHeight, const int piece[6], T* out,
  std::atomic<bool>& failed)
{
  const kf::WarpSampler<T> sampler(source, kernel, scale);
  const int columns = piece[1] - piece[0] + 1;
  const int components = source.Components;
  const int rows = piece[3] - piece[2] + 1;
  // Progress between blocks of rows, each block big enough to keep every
  // thread busy.
  const int perBlock = 64 * std::max(1, vtkSMPTools::GetEstimatedNumberOfThreads());
  // With 8 threads a block has at least 512 rows: 1000 rows make one block, and 20000 rows make
  // 20, the limit set by ProgressSteps, of 1000 rows each.
  const int blocks = std::max(1, std::min(ProgressSteps, rows / perBlock));
  for (int block = 0; block < blocks && !failed; ++block)
  {
    // The product is formed in long long because rows times block can exceed an int. Each block
    // ends where the next begins, so no row is lost or done twice.
    const int begin = piece[2] + static_cast<int>(static_cast<long long>(rows) * block / blocks);
    const int end = piece[2] + static_cast<int>(static_cast<long long>(rows) * (block + 1) / blocks);
    vtkSMPTools::For(begin, end, [&](vtkIdType first, vtkIdType last) {
      // A borrowed worker serves one range of rows on one thread; it is not shared between
      // threads.
      auto worker = inverse.Borrow();
      if (!worker)
      {
        failed = true;
        return;
      }
      std::vector<double> u(gridWidth), v(gridWidth);
      std::unique_ptr<bool[]> ok(new bool[gridWidth]);
      for (vtkIdType j = first; j < last; ++j)
      {
        const int row = gridHeight - 1 - static_cast<int>(j);
        mapper.MapRow(*worker, row, gridWidth, u.data(), v.data(), ok.get());
        // The output holds just the piece, so its rows count from piece[2], while u, v and ok keep
        // the grid's absolute columns.
        T* pixel = out + (static_cast<std::ptrdiff_t>(j - piece[2]) * columns) * components;
        for (int i = piece[0]; i <= piece[1]; ++i, pixel += components)
        {
          // A pixel that maps nowhere keeps the fill value that RequestData wrote before the call.
          if (!ok[i])
          {
            continue;
          }
          double pu = u[i], pv = v[i];
          if (SlightlyOutside(pu, pv, source.Width, source.Height))
          {
            // An interpolated position just past the source's edge: the
            // pixel's own mapping decides, as in gdalwarp.
            pu = i + 0.5;
            pv = row + 0.5;
            bool exact = false;
            mapper.MapExactly(*worker, 1, &pu, &pv, &exact);
            if (!exact)
            {
              continue;
            }
          }
          sampler.Sample(pu, pv, pixel);
        }
      }
    });
    // Reported between the parallel loops, so observers run on the calling thread. An abort stops
    // after the current block, and the rows not reached keep the fill value.
    self->UpdateProgress(static_cast<double>(block + 1) / blocks);
    if (self->GetAbortExecute())
    {
      break;
    }
  }
}
}

int vtkImageReprojection::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkInternals& in = *this->Internals;
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  vtkImageData* output = vtkImageData::GetData(outputVector);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  // Without a successful RequestInformation there is no grid or transformation to work with.
  if (!input || !output || !in.Ready)
  {
    return 0;
  }
  int piece[6] = { 0, -1, 0, -1, 0, -1 };
  kartovex::filters::OutputPieceExtent(outInfo, piece);
  output->Initialize();
  output->SetExtent(piece);
  const double* t = in.Grid.Transform;
  output->SetOrigin(t[0] + 0.5 * t[1], t[3] + (in.Grid.Height - 0.5) * t[5], 0);
  output->SetSpacing(t[1], -t[5], 1);

  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkDataArray* scalars = input->GetPointData()->GetScalars();
  vtkInformation* scalarInfo = vtkDataObject::GetActiveFieldInformation(
    inInfo, vtkDataObject::FIELD_ASSOCIATION_POINTS, vtkDataSetAttributes::SCALARS);
  // An input that was asked for nothing may come without scalars. The type, component count and
  // name are then taken from what the pipeline announced, so that an all-fill piece still matches
  // its neighbours.
  const int type = scalars ? scalars->GetDataType()
                           : (scalarInfo && scalarInfo->Has(vtkDataObject::FIELD_ARRAY_TYPE())
                                 ? scalarInfo->Get(vtkDataObject::FIELD_ARRAY_TYPE())
                                 : VTK_DOUBLE);
  const int components = scalars ? scalars->GetNumberOfComponents()
                                 : (scalarInfo && scalarInfo->Has(vtkDataObject::FIELD_NUMBER_OF_COMPONENTS())
                                       ? scalarInfo->Get(vtkDataObject::FIELD_NUMBER_OF_COMPONENTS())
                                       : 1);
  int inExtent[6];
  input->GetExtent(inExtent);
  // Missing scalars are an error only when the input does hold pixels.
  if (!scalars && !IsEmpty(inExtent))
  {
    vtkErrorMacro(<< "The input image has no scalars to reproject");
    return 0;
  }

  // The source's no-data value, else the fill value.
  bool hasNoData = false;
  double noData = 0;
  // A field array of exactly one value takes precedence over the key on the scalars. NoDataValue
  // of this filter serves only as the fill when the source states neither: a source stating -9999
  // is filled with -9999 even if the filter says 0.
  auto* stated = vtkDataArray::SafeDownCast(input->GetFieldData()->GetAbstractArray("NoDataValue"));
  if (stated && stated->GetNumberOfValues() == 1)
  {
    hasNoData = true;
    noData = stated->GetComponent(0, 0);
  }
  else if (scalars && scalars->GetInformation()->Has(vtkTIFFReaderX::NO_DATA_VALUE()))
  {
    hasNoData = true;
    noData = scalars->GetInformation()->Get(vtkTIFFReaderX::NO_DATA_VALUE());
  }
  const double fill = hasNoData ? noData : this->NoDataValue;

  // The cast comes before the product, so a piece of 50000 by 50000 pixels is not multiplied in
  // int, where 2.5 billion does not fit.
  const vtkIdType count = IsEmpty(piece)
    ? 0
    : static_cast<vtkIdType>(piece[1] - piece[0] + 1) * (piece[3] - piece[2] + 1);
  vtkSmartPointer<vtkDataArray> values =
    vtkSmartPointer<vtkDataArray>::Take(vtkDataArray::CreateDataArray(type));
  values->SetNumberOfComponents(components);
  values->SetName(scalars ? scalars->GetName()
                          : (scalarInfo && scalarInfo->Has(vtkDataObject::FIELD_NAME())
                                ? scalarInfo->Get(vtkDataObject::FIELD_NAME())
                                : nullptr));
  // An allocation can fail by an exception or by leaving a different tuple count. Both lead to the
  // one comparison below.
  try
  {
    values->SetNumberOfTuples(count);
  }
  catch (const std::bad_alloc&)
  {
    values->SetNumberOfTuples(0);
  }
  if (values->GetNumberOfTuples() != count)
  {
    vtkErrorMacro(<< "Not enough memory for the reprojected image of " << count << " pixels");
    output->Initialize();
    return 0;
  }

  std::atomic<bool> failed(false);
  switch (type)
  {
    // The macro repeats this block for each numeric type, with VTK_TT as the sample type. The fill
    // goes in first because Resample leaves pixels without a source position as they are.
    vtkTemplateMacro({
      VTK_TT* out = static_cast<VTK_TT*>(values->GetVoidPointer(0));
      const VTK_TT filler = kf::StoreAs<VTK_TT>(fill);
      std::fill(out, out + count * components, filler);
      if (count > 0 && !IsEmpty(inExtent))
      {
        kf::SourceWindow<VTK_TT> source;
        source.Data = static_cast<const VTK_TT*>(scalars->GetVoidPointer(0));
        // Width and Height describe the whole source, while Columns and Rows describe the part in
        // memory. The mapped positions refer to the whole source, so the window needs both.
        source.Width = in.SourceWidth;
        source.Height = in.SourceHeight;
        // The offsets come from the extent the input really has, which need not be the one asked
        // for. With whole y indices 0 to 49 and 39 to 45 loaded, Row0 is 49 - 45 = 4 and Rows is
        // 7.
        source.Column0 = inExtent[0] - in.SourceWhole[0];
        source.Columns = inExtent[1] - inExtent[0] + 1;
        source.Row0 = in.SourceWhole[3] - inExtent[3];
        source.Rows = inExtent[3] - inExtent[2] + 1;
        source.Components = components;
        source.HasNoData = hasNoData;
        source.NoData = noData;
        Resample<VTK_TT>(this, in.Mapper, in.Inverse, source, in.Kernel, in.Scale, in.Grid.Width,
          in.Grid.Height, piece, out, failed);
      }
    });
    default:
      vtkErrorMacro(<< "The input's samples are of a type that cannot be reprojected");
      return 0;
  }
  // The flag is read after all threads have finished. The partly filled image is dropped rather
  // than passed on.
  if (failed)
  {
    vtkErrorMacro(<< "PROJ cannot copy the transformation between the two coordinate systems");
    output->Initialize();
    return 0;
  }
  output->GetPointData()->SetScalars(values);

  vtkNew<vtkFieldData> fields;
  // The arrays are shared but the list of them is new, so the removals below do not touch the
  // input's field data.
  fields->ShallowCopy(input->GetFieldData());
  fields->RemoveArray("GeoTransform");
  fields->RemoveArray("NoDataValue");
  // Statistics of the source's pixels do not hold for the new ones.
  kartovex::raster::RemoveGdalStatistics(fields);
  vtkNew<vtkDoubleArray> transform;
  transform->SetName("GeoTransform");
  transform->SetNumberOfComponents(6);
  // The component count must be set before this call, which reads six numbers from the grid.
  transform->InsertNextTuple(in.Grid.Transform);
  fields->AddArray(transform);
  // A stated source value is declared again whatever UseNoDataValue says. Without one the fill is
  // declared only if that option is on; otherwise the filled pixels look like ordinary samples.
  if (hasNoData || this->UseNoDataValue)
  {
    vtkNew<vtkDoubleArray> declared;
    declared->SetName("NoDataValue");
    declared->InsertNextValue(fill);
    fields->AddArray(declared);
    // The value is also put on the scalars, the second place where this filter itself looks for
    // it, so that chained reprojections find it either way.
    values->GetInformation()->Set(vtkTIFFReaderX::NO_DATA_VALUE(), fill);
  }
  output->SetFieldData(fields);
  return 1;
}

void vtkImageReprojection::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  static const char* const modes[] = { "Nearest", "Bilinear", "Cubic" };
  os << indent << "SourceCoordinateSystem: " << this->SourceCoordinateSystem << "\n";
  os << indent << "TargetCoordinateSystem: " << this->TargetCoordinateSystem << "\n";
  // The mode is used directly as an index, so the names must stay in the order of the mode values,
  // and a new mode needs a name here.
  os << indent << "ResamplingMode: " << modes[this->ResamplingMode] << "\n";
  const double* b = this->OutputBounds;
  os << indent << "OutputBounds: (" << b[0] << ", " << b[1] << ", " << b[2] << ", " << b[3] << ")\n";
  os << indent << "OutputSpacing: (" << this->OutputSpacing[0] << ", " << this->OutputSpacing[1]
     << ")\n";
  os << indent << "OutputDimensions: (" << this->OutputDimensions[0] << ", "
     << this->OutputDimensions[1] << ")\n";
  os << indent << "ErrorThreshold: " << this->ErrorThreshold << "\n";
  os << indent << "NoDataValue: " << this->NoDataValue << "\n";
  os << indent << "UseNoDataValue: " << (this->UseNoDataValue ? "On" : "Off") << "\n";
}

void vtkImageReprojection::CollectRevisions(ostream& os)
{
  os << "vtkImageReprojection $Revision: 1 $\n";
}
