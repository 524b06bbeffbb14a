/*
 * Reduces each cell of a data set to its x-y box, loads the boxes into a tree and answers box
 * queries with cell ids, smallest box first. BuildIndex fills a vector in which a box's position
 * is its cell id, and Find returns the positions the tree reports as cell ids. The cell form of
 * Find turns the cell into four bounds and passes them to the bounds form, which does the
 * searching and sorting. SetDataSet swaps only the data set, so BuildIndex has to run before
 * queries reflect the new one.
 */
#include "vtkSpatialIndex.h"

#include "PackedBoxTree.h"
#include "PolyDataCellWalk.h"

#include "vtkCell.h"
#include "vtkDataSet.h"
#include "vtkIdList.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

vtkStandardNewMacro(vtkSpatialIndex);

namespace
{
// The x-y box of a set of points; NaN throughout when a coordinate is NaN,
// inverted (matching nothing) when there are no points.
template <class PointAt>
kartovex::geometry::RingBox BoxOfPoints(vtkIdType npts, PointAt&& pointAt)
{
  // Starting inverted lets the first point set all four sides: (1, 5) and then (3, 2) give x 1 to
  // 3 and y 2 to 5.
  const double inf = std::numeric_limits<double>::infinity();
  kartovex::geometry::RingBox box{ inf, -inf, inf, -inf };
  for (vtkIdType k = 0; k < npts; ++k)
  {
    double p[3];
    pointAt(k, p);
    // std::min and std::max with the box side as first argument would silently drop a NaN, so it
    // has to be caught before them.
    if (std::isnan(p[0]) || std::isnan(p[1]))
    {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return { nan, nan, nan, nan };
    }
    box.XMin = std::min(box.XMin, p[0]);
    box.XMax = std::max(box.XMax, p[0]);
    box.YMin = std::min(box.YMin, p[1]);
    box.YMax = std::max(box.YMax, p[1]);
  }
  return box;
}
}

namespace
{
struct Match
{
  double Area;
  std::size_t Id;
};
}

class vtkSpatialIndex::vtkInternals
{
public:
  bool Built = false;
  kartovex::geometry::PackedBoxTree Tree;
};

vtkSpatialIndex::vtkSpatialIndex()
  : DataSet(vtkPolyData::New())
  , Internals(new vtkInternals)
{
}

vtkSpatialIndex::~vtkSpatialIndex()
{
  if (this->DataSet)
  {
    this->DataSet->UnRegister(this);
  }
  delete this->Internals;
}

void vtkSpatialIndex::SetDataSet(vtkDataSet* dataSet)
{
  if (this->DataSet == dataSet)
  {
    return;
  }
  vtkDataSet* old = this->DataSet;
  this->DataSet = dataSet;
  // The new data set is registered before the old one is released, as the old one may hold the
  // last other reference to it.
  if (dataSet)
  {
    dataSet->Register(this);
  }
  if (old)
  {
    old->UnRegister(this);
  }
  this->Modified();
}

bool vtkSpatialIndex::HasIndex() const
{
  return this->Internals->Built;
}

void vtkSpatialIndex::BuildIndex()
{
  this->FreeIndex();
  std::vector<kartovex::geometry::RingBox> boxes;
  vtkDataSet* data = this->DataSet;
  const vtkIdType cells = data ? data->GetNumberOfCells() : 0;
  boxes.resize(static_cast<std::size_t>(cells));
  if (auto* poly = vtkPolyData::SafeDownCast(data))
  {
    // Straight from the cell arrays: no cell map, any cell size.
    if (!kartovex::filters::PolyCellsReferToExistingPoints(poly))
    {
      vtkErrorMacro("The data set has cells that refer to missing points: nothing indexed");
      // The empty vector still goes through Build below, so HasIndex() is true afterwards and
      // queries find nothing.
      boxes.clear();
    }
    else
    {
      vtkSMPTools::For(0, cells, 4096, [&](vtkIdType begin, vtkIdType end) {
        // Each range has its own walk and buffer and writes only its own elements of boxes, which
        // already has its full size, so no lock is needed.
        kartovex::filters::PolyDataCellWalk walk(poly);
        std::vector<double> xy;
        for (vtkIdType i = begin; i < end; ++i)
        {
          boxes[static_cast<std::size_t>(i)] = kartovex::geometry::ShapeBox(walk.GetShape(i, xy));
        }
      });
    }
  }
  else if (data)
  {
    vtkNew<vtkIdList> ids;
    for (vtkIdType i = 0; i < cells; ++i)
    {
      data->GetCellPoints(i, ids);
      boxes[static_cast<std::size_t>(i)] = BoxOfPoints(
        ids->GetNumberOfIds(), [&](vtkIdType k, double p[3]) { data->GetPoint(ids->GetId(k), p); });
    }
  }
  this->Internals->Tree.Build(boxes);
  this->Internals->Built = true;
}

void vtkSpatialIndex::FreeIndex()
{
  this->Internals->Tree.Clear();
  this->Internals->Built = false;
}

void vtkSpatialIndex::Find(vtkCell* queryCell, vtkIdList* matchedCellIds)
{
  if (!queryCell)
  {
    matchedCellIds->SetNumberOfIds(0);
    return;
  }
  // The cell's own points: vtkCell::GetBounds is not safe on cells without
  // points.
  vtkPoints* points = queryCell->GetPoints();
  const vtkIdType npts = points ? points->GetNumberOfPoints() : 0;
  const kartovex::geometry::RingBox box =
    BoxOfPoints(npts, [points](vtkIdType k, double p[3]) { points->GetPoint(k, p); });
  const double bounds[4] = { box.XMin, box.XMax, box.YMin, box.YMax };
  this->Find(bounds, matchedCellIds);
}

void vtkSpatialIndex::Find(const double* bounds, vtkIdList* matchedCellIds)
{
  if (!matchedCellIds)
  {
    return;
  }
  const vtkInternals& internals = *this->Internals;
  if (!internals.Built || !bounds)
  {
    matchedCellIds->SetNumberOfIds(0);
    return;
  }
  const kartovex::geometry::RingBox query{ bounds[0], bounds[1], bounds[2], bounds[3] };
  // Scratch space per thread: Find may run on several threads at once.
  thread_local std::vector<Match> matches;
  // The vector outlives the call and serves every index queried on this thread: earlier matches
  // must go, while the memory is kept.
  matches.clear();
  internals.Tree.Search(query, [&](std::size_t id, const kartovex::geometry::RingBox& b) {
    double area = (b.XMax - b.XMin) * (b.YMax - b.YMin);
    // An infinite side times a zero one: order such boxes with the largest.
    matches.push_back({ std::isnan(area) ? std::numeric_limits<double>::infinity() : area, id });
    return false;
  });
  // Ids break ties, so the result does not depend on the order in which the tree reports boxes:
  // areas 4, 1, 4 for ids 7, 9, 2 come out as 9, 2, 7. No area is NaN here, which keeps this a
  // strict weak ordering, as std::sort requires.
  auto before = [](const Match& a, const Match& b) {
    return a.Area < b.Area || (a.Area == b.Area && a.Id < b.Id);
  };
  if (matches.size() <= 16)
  {
    // Most queries find a handful of cells: insertion sort.
    for (std::size_t i = 1; i < matches.size(); ++i)
    {
      const Match m = matches[i];
      std::size_t j = i;
      for (; j > 0 && before(m, matches[j - 1]); --j)
      {
        matches[j] = matches[j - 1];
      }
      matches[j] = m;
    }
  }
  else
  {
    std::sort(matches.begin(), matches.end(), before);
  }
  // SetId does not check its index, so the list gets its full length first.
  matchedCellIds->SetNumberOfIds(static_cast<vtkIdType>(matches.size()));
  for (std::size_t k = 0; k < matches.size(); ++k)
  {
    matchedCellIds->SetId(static_cast<vtkIdType>(k), static_cast<vtkIdType>(matches[k].Id));
  }
}

void vtkSpatialIndex::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}

void vtkSpatialIndex::CollectRevisions(ostream& os)
{
  os << "vtkSpatialIndex $Revision: 2910 $\n";
}
