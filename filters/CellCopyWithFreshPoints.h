// Copies chosen cells of a poly data to another, each with points of its own
// (points are never shared between copied cells; within a cell a run of one
// point id keeps sharing one point), together with the point
// data of those points. Shared by the attribute filter and the attribute join.
#ifndef CellCopyWithFreshPoints_h
#define CellCopyWithFreshPoints_h

#include "vtkType.h"

#include <string>
#include <vector>

class vtkDataSetAttributes;
class vtkPolyData;

namespace kartovex
{
/**
 * Fill output's points, cells and point data with the input cells listed in
 * cells (ascending, repeats allowed: a repeated cell is copied once per
 * entry), output cell k being the copy of cells[k].
 * Returns an empty text, or what is wrong with the input (a cell id or a
 * point id beyond what the input holds, point data shorter than the points);
 * output is then left untouched.
 */
std::string CopyCellsWithFreshPoints(
  vtkPolyData* input, const std::vector<vtkIdType>& cells, vtkPolyData* output);

/**
 * Points the copy of a cell gets: one per point id, but one for a run of
 * the same id (a one-point polyline part is a line cell of that point twice,
 * and stays one).
 */
vtkIdType FreshPointsOf(vtkIdType npts, const vtkIdType* pts);

/**
 * The first array of attributes holding fewer than rows tuples, as a message
 * ("Array NAME has N tuples for M cells."), or an empty text when none does.
 */
std::string ShortArrayMessage(vtkDataSetAttributes* attributes, vtkIdType rows, const char* what);
}

#endif
