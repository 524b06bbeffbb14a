// Copies chosen cells of poly data to an output, in input order, each with
// points of its own (no two output cells share a point; within a cell a run
// of one point id keeps sharing one point), with their point
// data and cell data. Every output structure is sized before cells go in.
#ifndef PolyDataCellCopy_h
#define PolyDataCellCopy_h

#include <vector>

class vtkPolyData;

namespace kartovex
{
/** keep[i] != 0 selects input cell i (one flag per input cell). */
void CopyCellsWithOwnPoints(
  vtkPolyData* input, const std::vector<unsigned char>& keep, vtkPolyData* output);
}

#endif
