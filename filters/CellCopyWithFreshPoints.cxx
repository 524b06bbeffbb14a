/*
 * Copies chosen cells of a poly data into another one, giving each copy points of its own.
 * CopyKeptCellsWithRows turns flags into an ascending id list, hands it to
 * CopyCellsWithFreshPoints, and afterwards gathers the cell data rows with CopyRows from that same
 * list. The copy walks the cells twice: the first pass checks and measures them, running sums turn
 * the sizes into start positions, and the second pass writes the cells at those positions.
 * Refusals are all decided before output is first changed, so a returned message means output is
 * as it was.
 */
#include "CellCopyWithFreshPoints.h"

#include "PolyDataCellWalk.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCellType.h"
#include "vtkDataSetAttributes.h"
#include "vtkDoubleArray.h"
#include "vtkFloatArray.h"
#include "vtkIdTypeArray.h"
#include "vtkIdList.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <sstream>

namespace kartovex::filters
{
std::string ShortArrayMessage(vtkDataSetAttributes* attributes, vtkIdType rows, const char* what)
{
  for (int a = 0; a < attributes->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* array = attributes->GetAbstractArray(a);
    // Longer arrays pass, as only tuples below rows are read from them; going through
    // GetAbstractArray brings string arrays under the check too.
    if (array && array->GetNumberOfTuples() < rows)
    {
      std::ostringstream message;
      message << "Array " << (array->GetName() ? array->GetName() : "(unnamed)") << " has "
              << array->GetNumberOfTuples() << " tuples for " << rows << " " << what << ".";
      return message.str();
    }
  }
  return std::string();
}

// Only neighbours are compared: ids 7 7 9 7 count 1 + 0 + 1 + 1 = 3, so a later return to 7 gets a
// second point. freshIds in CopyCellsWithFreshPoints skips by this same rule; the two must stay in
// step, or a cell would write into the next cell's points.
vtkIdType FreshPointsOf(vtkIdType npts, const vtkIdType* pts)
{
  vtkIdType count = 0;
  for (vtkIdType p = 0; p < npts; ++p)
  {
    count += p > 0 && pts[p] == pts[p - 1] ? 0 : 1;
  }
  return count;
}

namespace
{
// Fills fromIds with from and toIds with 0, 1, ...: the id lists of a copy of
// tuples from[t] to tuples t.
void FillIdLists(const std::vector<vtkIdType>& from, vtkIdList* fromIds, vtkIdList* toIds)
{
  const vtkIdType count = static_cast<vtkIdType>(from.size());
  fromIds->SetNumberOfIds(count);
  toIds->SetNumberOfIds(count);
  std::copy(from.begin(), from.end(), fromIds->GetPointer(0));
  std::iota(toIds->GetPointer(0), toIds->GetPointer(0) + count, vtkIdType(0));
}

// Why cell `cell` of input cannot be copied, or an empty text.
std::string CellProblem(PolyDataCellWalk& walk, vtkIdType cell, vtkIdType numInCells,
  vtkIdType numInPoints)
{
  // Repeats the tests of the parallel first pass, in the same order, for the one cell to be
  // reported; the range test leads so that the walk is asked only for cells it has.
  if (cell < 0 || cell >= numInCells)
  {
    return "Cell " + std::to_string(cell) + " is not one of the input's " +
      std::to_string(numInCells) + " cells.";
  }
  vtkIdType npts = 0;
  const vtkIdType* pts = nullptr;
  PolyCellArray array;
  int type = 0;
  walk.GetCell(cell, npts, pts, array, type);
  if (walk.IsMapped() && type == VTK_EMPTY_CELL)
  {
    return "Cell " + std::to_string(cell) + " of the input is a deleted cell.";
  }
  for (vtkIdType p = 0; p < npts; ++p)
  {
    if (pts[p] < 0 || pts[p] >= numInPoints)
    {
      return "Cell " + std::to_string(cell) + " refers to point " + std::to_string(pts[p]) +
        " of the input's " + std::to_string(numInPoints) + " points.";
    }
  }
  return std::string();
}

// Copies tuple from[t] of source to tuple t of target for every t, in
// parallel for the point types (float, double), else through the array.
void GatherTuples(vtkDataArray* source, const std::vector<vtkIdType>& from, vtkDataArray* target)
{
  const vtkIdType count = static_cast<vtkIdType>(from.size());
  const int components = source->GetNumberOfComponents();
  // Each t writes just its own run of the target, so blocks need no lock: with 3 components and
  // from[2] = 5, values 15 to 17 go to 6 to 8.
  auto gather = [&](auto* in, auto* out) {
    vtkSMPTools::For(0, count, 4096, [&](vtkIdType begin, vtkIdType end) {
      for (vtkIdType t = begin; t < end; ++t)
      {
        std::copy_n(in + from[static_cast<std::size_t>(t)] * components, components,
          out + t * components);
      }
    });
  };
  auto* inDouble = vtkDoubleArray::SafeDownCast(source);
  auto* outDouble = vtkDoubleArray::SafeDownCast(target);
  auto* inFloat = vtkFloatArray::SafeDownCast(source);
  auto* outFloat = vtkFloatArray::SafeDownCast(target);
  // Raw pointers serve only when both arrays share value type and width; target must already hold
  // from.size() tuples, as this path does not grow it.
  if (inDouble && outDouble && target->GetNumberOfComponents() == components)
  {
    gather(inDouble->GetPointer(0), outDouble->GetPointer(0));
  }
  else if (inFloat && outFloat && target->GetNumberOfComponents() == components)
  {
    gather(inFloat->GetPointer(0), outFloat->GetPointer(0));
  }
  else
  {
    vtkNew<vtkIdList> fromIds;
    vtkNew<vtkIdList> toIds;
    FillIdLists(from, fromIds, toIds);
    target->InsertTuples(toIds, fromIds, source);
  }
}
}

std::string CopyCellsWithFreshPoints(
  vtkPolyData* input, const std::vector<vtkIdType>& cells, vtkPolyData* output)
{
  const vtkIdType numInCells = PolyDataCellWalk(input).GetNumberOfCells();
  vtkPoints* inPoints = input->GetPoints();
  const vtkIdType numInPoints = inPoints ? inPoints->GetNumberOfPoints() : 0;
  const std::string shortData = ShortArrayMessage(input->GetPointData(), numInPoints, "points");
  if (!shortData.empty())
  {
    return shortData;
  }

  // First pass, each cell on its own (so in parallel): check it, count its
  // points and see whether plain cell arrays can hold it (its type the one
  // its array and size imply).
  const vtkIdType n = static_cast<vtkIdType>(cells.size());
  std::vector<unsigned char> arrays(cells.size());
  // Bytes and not vector<bool>, whose packed bits would make threads writing neighbouring entries
  // race.
  std::vector<unsigned char> implied(cells.size());
  std::vector<vtkIdType> sizes(cells.size());
  // The count of cell k goes to slot k + 1, so that the running sum below leaves the first fresh
  // point of cell k in slot k and the total in the last; the extra slot also keeps back() valid
  // for an empty list.
  std::vector<vtkIdType> fresh(cells.size() + 1, 0);
  std::atomic<vtkIdType> firstBad{ n };
  vtkSMPTools::For(0, n, 4096, [&](vtkIdType begin, vtkIdType end) {
    PolyDataCellWalk walk(input);
    for (vtkIdType k = begin; k < end; ++k)
    {
      const vtkIdType cell = cells[static_cast<std::size_t>(k)];
      bool bad = cell < 0 || cell >= numInCells;
      vtkIdType npts = 0;
      const vtkIdType* pts = nullptr;
      PolyCellArray array = PolyCellArray::Verts;
      int type = 0;
      if (!bad)
      {
        walk.GetCell(cell, npts, pts, array, type);
        bad = walk.IsMapped() && type == VTK_EMPTY_CELL;
        for (vtkIdType p = 0; p < npts && !bad; ++p)
        {
          bad = pts[p] < 0 || pts[p] >= numInPoints;
        }
      }
      if (bad)
      {
        vtkIdType seen = firstBad.load();
        // Lowers firstBad to k. A failed exchange reloads seen, so the loop stops once another
        // thread has stored a smaller position; if 7 and 3 both fail, 3 wins in either order and
        // the message does not depend on thread timing.
        while (k < seen && !firstBad.compare_exchange_weak(seen, k))
        {
        }
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(k);
      arrays[at] = static_cast<unsigned char>(array);
      implied[at] = !walk.IsMapped() || type == ImpliedCellType(array, npts);
      sizes[at] = npts;
      fresh[at + 1] = FreshPointsOf(npts, pts);
    }
  });
  if (firstBad.load() < n)
  {
    PolyDataCellWalk walk(input);
    return CellProblem(walk, cells[static_cast<std::size_t>(firstBad.load())], numInCells,
      numInPoints);
  }
  // Kinds in the poly data's order and implied types: plain cell arrays.
  bool plainArrays = true;
  std::array<vtkIdType, 4> arrayCells{};
  std::array<vtkIdType, 4> arrayPoints{};
  std::vector<vtkIdType> connectivityStart(cells.size()); // within the cell's array
  int lastArray = 0;
  for (std::size_t k = 0; k < cells.size(); ++k)
  {
    const int a = arrays[k];
    // Plain arrays number cells verts, lines, polys, strips, so the list must not step back:
    // arrays 0 2 2 pass, while 2 1 fail, since the second cell would be numbered ahead of the
    // first.
    plainArrays = plainArrays && a >= lastArray && implied[k];
    lastArray = a;
    // Taken before this cell's size is added: polys of 3, 4 and 3 points start at 0, 3 and 7.
    connectivityStart[k] = arrayPoints[a];
    ++arrayCells[a];
    arrayPoints[a] += sizes[k];
    fresh[k + 1] += fresh[k]; // the first fresh point of each cell
  }
  const vtkIdType total = fresh.back();

  // Second pass: the output cells over fresh point ids, and where each
  // fresh point comes from. Coordinates keep the input's precision; double
  // coordinates go straight to their fresh places, and the list of where
  // each point comes from is kept only for the other cases and point data.
  vtkNew<vtkPoints> points;
  points->SetDataType(inPoints ? inPoints->GetDataType() : VTK_FLOAT);
  points->SetNumberOfPoints(total);
  vtkPointData* inPointData = input->GetPointData();
  auto* inXYZ = inPoints ? vtkDoubleArray::SafeDownCast(inPoints->GetData()) : nullptr;
  auto* outXYZ = vtkDoubleArray::SafeDownCast(points->GetData());
  // Copying straight to the output needs double arrays on both sides; point data arrays rule it
  // out because their copy needs the from list.
  const bool direct = inXYZ && outXYZ && inXYZ->GetNumberOfComponents() == 3 &&
    inPointData->GetNumberOfArrays() == 0;
  const double* inCoordinates = direct ? inXYZ->GetPointer(0) : nullptr;
  double* outCoordinates = direct && total > 0 ? outXYZ->GetPointer(0) : nullptr;
  std::vector<vtkIdType> from(direct ? 0 : static_cast<std::size_t>(total));
  // Gives cell k the point ids fresh[k] to fresh[k + 1] - 1 and copies or records where they come
  // from. With fresh[k] = 10, ids 7 7 9 become 10 10 11. Cells own separate ranges, which lets the
  // parallel loop below call this.
  auto freshIds = [&](vtkIdType npts, const vtkIdType* pts, std::size_t k, vtkIdType* out) {
    vtkIdType next = fresh[k];
    for (vtkIdType p = 0; p < npts; ++p)
    {
      if (p > 0 && pts[p] == pts[p - 1])
      {
        out[p] = out[p - 1];
        continue;
      }
      if (direct)
      {
        std::copy_n(inCoordinates + 3 * pts[p], 3, outCoordinates + 3 * next);
      }
      else
      {
        from[static_cast<std::size_t>(next)] = pts[p];
      }
      out[p] = next++;
    }
  };
  output->SetPoints(nullptr);
  if (plainArrays)
  {
    // Each array's cells are one run of the list: offsets and connectivity
    // are written in place, in parallel.
    std::array<vtkSmartPointer<vtkIdTypeArray>, 4> offsets;
    std::array<vtkSmartPointer<vtkIdTypeArray>, 4> connectivity;
    std::array<vtkIdType, 5> firstOfArray{};
    for (int a = 0; a < 4; ++a)
    {
      offsets[a] = vtkSmartPointer<vtkIdTypeArray>::New();
      offsets[a]->SetNumberOfValues(arrayCells[a] + 1);
      // One more offset than cells, the last being the connectivity length; the parallel loop
      // fills the others: sizes 3 and 4 give 0, 3, 7.
      offsets[a]->SetValue(arrayCells[a], arrayPoints[a]);
      connectivity[a] = vtkSmartPointer<vtkIdTypeArray>::New();
      connectivity[a]->SetNumberOfValues(arrayPoints[a]);
      // List position where each array's run begins: 2, 0, 3 and 0 cells give 0, 2, 2, 5, 5, so
      // list entry 4 is cell 2 of the polys.
      firstOfArray[a + 1] = firstOfArray[a] + arrayCells[a];
    }
    vtkSMPTools::For(0, n, 4096, [&](vtkIdType begin, vtkIdType end) {
      PolyDataCellWalk walk(input);
      for (vtkIdType k = begin; k < end; ++k)
      {
        const std::size_t at = static_cast<std::size_t>(k);
        const int a = arrays[at];
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        PolyCellArray array;
        walk.GetCell(cells[at], npts, pts, array);
        offsets[a]->SetValue(k - firstOfArray[a], connectivityStart[at]);
        freshIds(npts, pts, at, connectivity[a]->GetPointer(connectivityStart[at]));
      }
    });
    std::array<vtkNew<vtkCellArray>, 4> outCells;
    for (int a = 0; a < 4; ++a)
    {
      outCells[a]->SetData(offsets[a], connectivity[a]);
    }
    output->SetVerts(outCells[0]);
    output->SetLines(outCells[1]);
    output->SetPolys(outCells[2]);
    output->SetStrips(outCells[3]);
  }
  else
  {
    // Types of their own or kinds out of order: the output's cell map keeps
    // both.
    output->AllocateExact(arrayCells[0], arrayPoints[0], arrayCells[1], arrayPoints[1],
      arrayCells[2], arrayPoints[2], arrayCells[3], arrayPoints[3]);
    PolyDataCellWalk walk(input);
    std::vector<vtkIdType> ids;
    for (std::size_t k = 0; k < cells.size(); ++k)
    {
      vtkIdType npts = 0;
      const vtkIdType* pts = nullptr;
      PolyCellArray array;
      int type = 0;
      walk.GetCell(cells[k], npts, pts, array, type);
      ids.resize(static_cast<std::size_t>(npts));
      freshIds(npts, pts, k, ids.data());
      // Insertion order decides the output cell id, so this loop stays serial to keep cell k the
      // copy of cells[k].
      output->InsertNextCell(type, static_cast<int>(npts), ids.data());
    }
  }

  // A total above 0 implies that inPoints exists, since the first pass refuses any point id when
  // there are no points.
  if (total > 0 && !direct)
  {
    GatherTuples(inPoints->GetData(), from, points->GetData());
  }
  output->SetPoints(points);
  vtkPointData* outPointData = output->GetPointData();
  outPointData->CopyAllocate(inPointData, total);
  if (inPointData->GetNumberOfArrays() > 0)
  {
    vtkNew<vtkIdList> fromIds;
    vtkNew<vtkIdList> toIds;
    FillIdLists(from, fromIds, toIds);
    outPointData->CopyData(inPointData, fromIds, toIds);
  }
  return std::string();
}

std::string CopyKeptCellsWithRows(
  vtkPolyData* input, const std::vector<unsigned char>& keep, vtkPolyData* output)
{
  // A deleted cell (of a poly data with a cell map) is no cell to keep. The
  // list is made in blocks on several threads: each block's count, then
  // each block fills its run.
  const vtkIdType n = static_cast<vtkIdType>(keep.size());
  const vtkIdType blockSize = 65536;
  // Rounded up, so a partial last block counts: 65537 flags make 2 blocks, no flags make 0.
  const vtkIdType blocks = (n + blockSize - 1) / blockSize;
  std::vector<vtkIdType> firstOfBlock(static_cast<std::size_t>(blocks) + 1, 0);
  auto kept = [&keep](PolyDataCellWalk& walk, vtkIdType cell) {
    if (!keep[static_cast<std::size_t>(cell)])
    {
      return false;
    }
    // A flagged index past the input's cells counts as kept without a lookup;
    // CopyCellsWithFreshPoints then reports it as an unknown cell.
    if (walk.IsMapped() && cell < walk.GetNumberOfCells())
    {
      vtkIdType npts;
      const vtkIdType* pts;
      PolyCellArray array;
      int type;
      walk.GetCell(cell, npts, pts, array, type);
      return type != VTK_EMPTY_CELL;
    }
    return true;
  };
  vtkSMPTools::For(0, blocks, 1, [&](vtkIdType begin, vtkIdType end) {
    PolyDataCellWalk walk(input);
    for (vtkIdType b = begin; b < end; ++b)
    {
      vtkIdType count = 0;
      for (vtkIdType i = b * blockSize; i < std::min(n, (b + 1) * blockSize); ++i)
      {
        count += kept(walk, i) ? 1 : 0;
      }
      firstOfBlock[static_cast<std::size_t>(b) + 1] = count;
    }
  });
  // Counts 2, 0, 3 become starts 0, 2, 2, 5.
  std::partial_sum(firstOfBlock.begin(), firstOfBlock.end(), firstOfBlock.begin());
  std::vector<vtkIdType> cells(static_cast<std::size_t>(firstOfBlock.back()));
  vtkSMPTools::For(0, blocks, 1, [&](vtkIdType begin, vtkIdType end) {
    PolyDataCellWalk walk(input);
    for (vtkIdType b = begin; b < end; ++b)
    {
      vtkIdType next = firstOfBlock[static_cast<std::size_t>(b)];
      for (vtkIdType i = b * blockSize; i < std::min(n, (b + 1) * blockSize); ++i)
      {
        // The same test as in the counting pass, so each block fills exactly its run, and the runs
        // in block order keep the list ascending.
        if (kept(walk, i))
        {
          cells[static_cast<std::size_t>(next++)] = i;
        }
      }
    }
  });
  vtkCellData* inCD = input->GetCellData();
  std::string problem =
    ShortArrayMessage(inCD, static_cast<vtkIdType>(keep.size()), "cells");
  if (problem.empty())
  {
    problem = CopyCellsWithFreshPoints(input, cells, output);
  }
  if (!problem.empty())
  {
    return problem;
  }
  CopyRows(inCD, cells, output->GetCellData());
  output->Squeeze();
  return std::string();
}

void CopyRows(vtkDataSetAttributes* source, const std::vector<vtkIdType>& rows,
  vtkDataSetAttributes* target)
{
  // Rows are not checked here: a caller has to ensure that they lie within source, as
  // CopyKeptCellsWithRows does with ShortArrayMessage.
  vtkNew<vtkIdList> from;
  vtkNew<vtkIdList> to;
  FillIdLists(rows, from, to);
  target->CopyAllocate(source, static_cast<vtkIdType>(rows.size()));
  target->CopyData(source, from, to);
}
}
