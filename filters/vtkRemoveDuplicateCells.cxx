#include "vtkRemoveDuplicateCells.h"

#include "CellCopyWithFreshPoints.h"
#include "CoordinateSequenceHash.h"
#include "PolyDataCellWalk.h"
#include "SeenCoordinateSequences.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"

#include <array>
#include <memory>
#include <cstdint>
#include <vector>

vtkStandardNewMacro(vtkRemoveDuplicateCells);

namespace
{
// Whether two cells have the same coordinate sequence (exact double
// comparison: -0 equals 0, NaN equals nothing).
bool SameCoordinates(vtkPoints* points, vtkIdType na, const vtkIdType* a, vtkIdType nb,
  const vtkIdType* b)
{
  // The loop below runs to na for both cells, so unequal lengths must be ruled out first or it
  // would read past the end of b.
  if (na != nb)
  {
    return false;
  }
  for (vtkIdType k = 0; k < na; ++k)
  {
    if (a[k] == b[k])
    {
      continue; // the same point (NaN-free: such cells are never compared)
    }
    double p[3];
    double q[3];
    points->GetPoint(a[k], p);
    points->GetPoint(b[k], q);
    if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
    {
      return false;
    }
  }
  return true;
}
}

vtkRemoveDuplicateCells::vtkRemoveDuplicateCells()
  : KeepSeenCells(0)
{
}

vtkRemoveDuplicateCells::~vtkRemoveDuplicateCells() = default;

int vtkRemoveDuplicateCells::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  if (!input || !output)
  {
    return 1;
  }
  if (!kartovex::filters::PolyCellsReferToExistingPoints(input))
  {
    vtkErrorMacro("Input has cells that refer to points it does not have");
    return 1;
  }
  const vtkIdType cells = input->GetNumberOfCells();
  vtkPoints* inPoints = input->GetPoints();

  // Hash of every cell's coordinate sequence, each cell on its own. A cell
  // holding a NaN gets no hash: it matches nothing.
  constexpr std::uint64_t Unmatchable = 0;
  std::vector<std::uint64_t> hashes(static_cast<std::size_t>(cells));
  vtkSMPTools::For(0, cells, 1024, [&](vtkIdType begin, vtkIdType end) {
    kartovex::filters::PolyDataCellWalk walk(input);
    for (vtkIdType i = begin; i < end; ++i)
    {
      vtkIdType npts;
      const vtkIdType* pts;
      kartovex::filters::PolyCellArray array;
      walk.GetCell(i, npts, pts, array);
      kartovex::geometry::CoordinateSequenceHash hash;
      for (vtkIdType k = 0; k < npts && hash.IsMatchable(); ++k)
      {
        double p[3];
        inPoints->GetPoint(pts[k], p);
        hash.Add(p[0]);
        hash.Add(p[1]);
        hash.Add(p[2]);
      }
      std::uint64_t value = hash.Value(static_cast<std::uint64_t>(npts));
      hashes[static_cast<std::size_t>(i)] =
        hash.IsMatchable() ? (value == Unmatchable ? 1 : value) : Unmatchable;
    }
  });

  std::vector<unsigned char> kept(static_cast<std::size_t>(cells), 1);
  // Calls visit(i, hash, npts, pts) for each cell i that has a hash, in order.
  auto eachHashedCell = [&](auto&& visit) {
    kartovex::filters::PolyDataCellWalk walk(input);
    for (vtkIdType i = 0; i < cells; ++i)
    {
      const std::uint64_t h = hashes[static_cast<std::size_t>(i)];
      if (h != Unmatchable)
      {
        vtkIdType npts;
        const vtkIdType* pts;
        kartovex::filters::PolyCellArray array;
        walk.GetCell(i, npts, pts, array);
        visit(i, h, npts, pts);
      }
    }
  };
  if (this->KeepSeenCells)
  {
    // The cells kept by earlier runs and by this one so far, remembered by
    // their coordinates: a cell repeating one of them goes, any other is
    // remembered for the cells after it (of this run and the next).
    if (!this->Seen)
    {
      this->Seen = std::make_unique<kartovex::filters::SeenCoordinateSequences>();
    }
    std::vector<double> xyz;
    eachHashedCell([&](vtkIdType i, std::uint64_t h, vtkIdType npts, const vtkIdType* pts) {
      xyz.resize(3 * static_cast<std::size_t>(npts));
      for (vtkIdType k = 0; k < npts; ++k)
      {
        inPoints->GetPoint(pts[k], xyz.data() + 3 * k);
      }
      if (this->Seen->Contains(h, xyz.data(), xyz.size()))
      {
        kept[static_cast<std::size_t>(i)] = 0;
      }
      else
      {
        this->Seen->Add(h, xyz.data(), xyz.size());
      }
    });
  }
  else
  {
    // One open-addressing table of first occurrences; equal hashes are
    // confirmed by comparing coordinates, so a collision never drops a cell.
    this->Seen.reset();
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(cells))
    {
      size *= 2;
    }
    const std::size_t maskBits = size - 1;
    std::vector<vtkIdType> table(size, -1);
    kartovex::filters::PolyDataCellWalk other(input);
    eachHashedCell([&](vtkIdType i, std::uint64_t h, vtkIdType npts, const vtkIdType* pts) {
      std::size_t slot = static_cast<std::size_t>(h) & maskBits;
      for (;; slot = (slot + 1) & maskBits)
      {
        const vtkIdType first = table[slot];
        if (first < 0)
        {
          table[slot] = i;
          break;
        }
        if (hashes[static_cast<std::size_t>(first)] != h)
        {
          continue;
        }
        vtkIdType nfirst;
        const vtkIdType* firstPts;
        kartovex::filters::PolyCellArray firstArray;
        other.GetCell(first, nfirst, firstPts, firstArray);
        if (SameCoordinates(inPoints, npts, pts, nfirst, firstPts))
        {
          kept[static_cast<std::size_t>(i)] = 0;
          break;
        }
      }
    });
  }
  this->UpdateProgress(0.5);

  const std::string problem = kartovex::filters::CopyKeptCellsWithRows(input, kept, output);
  if (!problem.empty())
  {
    vtkErrorMacro(<< problem);
    output->Initialize();
  }
  return 1;
}

void vtkRemoveDuplicateCells::ForgetSeenCells()
{
  this->Seen.reset();
}

void vtkRemoveDuplicateCells::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "KeepSeenCells: " << this->KeepSeenCells << "\n";
}

void vtkRemoveDuplicateCells::CollectRevisions(ostream& os)
{
  os << "vtkRemoveDuplicateCells $Revision\n";
}
