#include "vtkSpatialFilter.h"

#include "CellCopyWithFreshPoints.h"
#include "NullRecordRows.h"
#include "PackedBoxTree.h"
#include "PolyDataCellWalk.h"
#include "RecordNumbers.h"
#include "ShapeRelation.h"
#include "vtkSpatialIndex.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkExecutive.h"
#include "vtkIdList.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <limits>
#include <thread>
#include <vector>

vtkStandardNewMacro(vtkSpatialFilter);

namespace
{
using kartovex::geometry::PreparedShape;
using kartovex::geometry::RingBox;
using kartovex::geometry::ShapeView;

// Mask cells with at least this many edges get an edge index: below it a
// walk over all edges is as fast as a search.
constexpr std::size_t MinIndexedEdges = 32;

// Only these two operator values cause a test. With another one, including the default 0, no cell
// matches, so the output gets no cells or, with InsideOut on, all of them.
constexpr int IntersectsOperator = 2;
constexpr int WithinOperator = 5;

// The mask's cells, their coordinates held once, each ready for tests.
struct PreparedMask
{
  std::vector<double> XY;
  std::vector<RingBox> Boxes;
  std::vector<PreparedShape> Shapes;
  RingBox Extent;
  kartovex::geometry::PackedBoxTree Tree;

  void Build(vtkPolyData* mask)
  {
    kartovex::filters::PolyDataCellWalk walk(mask);
    const vtkIdType cells = walk.GetNumberOfCells();
    std::vector<std::size_t> starts(static_cast<std::size_t>(cells) + 1, 0);
    std::vector<kartovex::geometry::ShapeKind> kinds(static_cast<std::size_t>(cells));
    for (vtkIdType j = 0; j < cells; ++j)
    {
      vtkIdType npts;
      const vtkIdType* pts;
      kartovex::filters::PolyCellArray array;
      walk.GetCell(j, npts, pts, array);
      kinds[j] = kartovex::filters::ShapeKindOf(array, npts);
      starts[j + 1] = starts[j] + static_cast<std::size_t>(npts);
    }
    this->XY.resize(2 * starts.back());
    this->Boxes.resize(static_cast<std::size_t>(cells));
    this->Shapes.resize(static_cast<std::size_t>(cells));
    // Small chunks: preparing a mask cell (its edge index) is much work, and
    // a mask of some thousand cells must still keep every thread busy.
    vtkSMPTools::For(0, cells, 32, [&](vtkIdType begin, vtkIdType end) {
      kartovex::filters::PolyDataCellWalk local(mask);
      std::vector<double> xy;
      for (vtkIdType j = begin; j < end; ++j)
      {
        ShapeView view = local.GetShape(j, xy);
        std::copy(xy.begin(), xy.end(), this->XY.begin() + 2 * starts[j]);
        view.XY = this->XY.data() + 2 * starts[j];
        view.Kind = kinds[j];
        this->Boxes[j] = kartovex::geometry::ShapeBox(view);
        this->Shapes[j].Prepare(view, MinIndexedEdges);
      }
    });
    const double inf = std::numeric_limits<double>::infinity();
    this->Extent = { inf, -inf, inf, -inf };
    for (const RingBox& box : this->Boxes)
    {
      if (kartovex::geometry::BoxIsValid(box))
      {
        this->Extent.XMin = std::min(this->Extent.XMin, box.XMin);
        this->Extent.XMax = std::max(this->Extent.XMax, box.XMax);
        this->Extent.YMin = std::min(this->Extent.YMin, box.YMin);
        this->Extent.YMax = std::max(this->Extent.YMax, box.YMax);
      }
    }
    this->Tree.Build(this->Boxes);
  }
};
}

vtkSpatialFilter::vtkSpatialFilter()
  : FilterType(0)
  , InsideOut(0)
  , Operator(0)
  , Buffer(0.0)
  , MaskIndex(0)
{
  // Port 0 takes the cells to filter, port 1 the mask.
  this->SetNumberOfInputPorts(2);
}

vtkSpatialFilter::~vtkSpatialFilter() = default;

void vtkSpatialFilter::SetOperator(int op)
{
  // Setting the value it already has leaves the modification time alone, so the filter does not
  // run again for nothing.
  if (this->Operator != op)
  {
    this->Operator = op;
    this->Modified();
  }
}

void vtkSpatialFilter::SetMask(vtkPolyData* mask)
{
  // This attaches the data object itself and not the filter that made it, so an update here does
  // not rerun whatever produced the mask.
  this->SetInputData(1, mask);
}

vtkPolyData* vtkSpatialFilter::GetMask()
{
  if (this->GetNumberOfInputConnections(1) < 1)
  {
    return nullptr;
  }
  return vtkPolyData::SafeDownCast(this->GetExecutive()->GetInputData(1, 0));
}

int vtkSpatialFilter::RequestUpdateExtent(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*)
{
  // The input has the downstream request already (the executive copies it);
  // every piece is tested against the whole mask.
  using SDDP = vtkStreamingDemandDrivenPipeline;
  for (int i = 0; i < inputVector[1]->GetNumberOfInformationObjects(); ++i)
  {
    vtkInformation* maskInfo = inputVector[1]->GetInformationObject(i);
    // If piece 2 of 4 is requested downstream, the mask would by default be asked for as piece 2
    // of 4 too, and input cells would miss matches in the other three quarters.
    maskInfo->Set(SDDP::UPDATE_PIECE_NUMBER(), 0);
    maskInfo->Set(SDDP::UPDATE_NUMBER_OF_PIECES(), 1);
    maskInfo->Set(SDDP::UPDATE_NUMBER_OF_GHOST_LEVELS(), 0);
  }
  return 1;
}

int vtkSpatialFilter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* mask = vtkPolyData::GetData(inputVector[1], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  // One piece of several may hold no cells (fewer records than pieces, say):
  // its output is empty too, and that is no error.
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  if (input && output && input->GetNumberOfCells() == 0 &&
    outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES()) > 1)
  {
    output->Initialize();
    return 1;
  }
  if (!input || input->GetNumberOfCells() == 0)
  {
    vtkErrorMacro("Input dataset is empty");
    return 0;
  }
  if (!mask || mask->GetNumberOfCells() == 0)
  {
    vtkErrorMacro("Mask dataset is empty");
    return 0;
  }
  if (!output)
  {
    return 0;
  }
  if (!kartovex::filters::PolyCellsReferToExistingPoints(input))
  {
    vtkErrorMacro("Input dataset has cells that refer to points it does not have");
    return 0;
  }
  if (!kartovex::filters::PolyCellsReferToExistingPoints(mask))
  {
    vtkErrorMacro("Mask dataset has cells that refer to points it does not have");
    return 0;
  }

  const int op = this->Operator;
  const bool relation = op == IntersectsOperator || op == WithinOperator;
  const double buffer = this->Buffer;
  // Within with a buffer reaches up to the buffer beyond a mask cell's box;
  // the small margin keeps points whose rounded distance is exactly the buffer.
  const double grow = op == WithinOperator && buffer > 0.0 ? buffer + buffer * 1e-9 : 0.0;
  const bool insideOut = this->InsideOut != 0;

  PreparedMask prepared;
  vtkSmartPointer<vtkSpatialIndex> index;
  if (relation)
  {
    prepared.Build(mask);
    if (this->MaskIndex)
    {
      index = vtkSmartPointer<vtkSpatialIndex>::New();
      index->SetDataSet(mask);
      index->BuildIndex();
    }
  }

  // Which input cells are kept: each cell on its own, so in parallel.
  const vtkIdType cells = input->GetNumberOfCells();
  std::vector<unsigned char> kept(static_cast<std::size_t>(cells));
  auto decide = [&](vtkIdType begin, vtkIdType end) {
    kartovex::filters::PolyDataCellWalk walk(input);
    std::vector<double> xy;
    vtkSmartPointer<vtkIdList> candidates = index ? vtkSmartPointer<vtkIdList>::New() : nullptr;
    for (vtkIdType i = begin; i < end; ++i)
    {
      bool matched = false;
      if (relation)
      {
        const ShapeView cell = walk.GetShape(i, xy);
        RingBox box = kartovex::geometry::ShapeBox(cell);
        box = { box.XMin - grow, box.XMax + grow, box.YMin - grow, box.YMax + grow };
        if (kartovex::geometry::BoxIsValid(box) && kartovex::geometry::BoxesOverlap(box, prepared.Extent))
        {
          auto holds = [&](std::size_t j) {
            if (!kartovex::geometry::BoxesOverlap(prepared.Boxes[j], box))
            {
              return false;
            }
            return op == IntersectsOperator ? kartovex::geometry::ShapesIntersect(prepared.Shapes[j], cell)
                                            : kartovex::geometry::ShapeWithin(prepared.Shapes[j], cell, buffer);
          };
          if (index)
          {
            const double bounds[4] = { box.XMin, box.XMax, box.YMin, box.YMax };
            index->Find(bounds, candidates);
            for (vtkIdType k = 0; k < candidates->GetNumberOfIds() && !matched; ++k)
            {
              matched = holds(static_cast<std::size_t>(candidates->GetId(k)));
            }
          }
          else
          {
            matched = prepared.Tree.Search(box, holds);
          }
        }
      }
      kept[static_cast<std::size_t>(i)] = matched != insideOut ? 1 : 0;
    }
  };
  // One parallel loop over all cells, without waits between blocks of
  // them: the calling thread reports progress (the cells decided so far)
  // whenever it finishes a chunk of its own, about a hundred times.
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<vtkIdType> decided{ 0 };
  const vtkIdType progressStep = std::max<vtkIdType>(1, cells / 100);
  vtkIdType nextReport = progressStep; // read and written by the calling thread only
  vtkSMPTools::For(0, cells, 1024, [&](vtkIdType begin, vtkIdType end) {
    decide(begin, end);
    const vtkIdType done = decided.fetch_add(end - begin) + (end - begin);
    if (done >= nextReport && std::this_thread::get_id() == caller)
    {
      nextReport = done + progressStep;
      this->UpdateProgress(static_cast<double>(done) / static_cast<double>(cells));
    }
  });
  this->UpdateProgress(1.0);

  const std::string problem = kartovex::filters::CopyKeptCellsWithRows(input, kept, output);
  if (!problem.empty())
  {
    vtkErrorMacro(<< problem);
    output->Initialize();
    return 0;
  }
  // Records without geometry meet no mask: they stay only when the filter
  // keeps what does not meet it. Either way the output is a subset of the
  // records, so what the reader noted about the null records it skipped
  // must not make a writer put them back.
  if (!insideOut)
  {
    kartovex::dbase::RemoveNullRecords(output->GetFieldData());
  }
  output->ShallowCopy(kartovex::filters::WithPlainRecordNumbers(output));
  return 1;
}

void vtkSpatialFilter::PrintSelf(ostream&, vtkIndent)
{
  // Nothing is printed, not even the superclass's settings.
}

void vtkSpatialFilter::CollectRevisions(ostream& os)
{
  os << "vtkSpatialFilter $Revision: 2325 $\n";
}
