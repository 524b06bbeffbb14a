// Copies chosen cells of a poly data to another, each with points of its own
// (points are never shared between copied cells; within a cell a run of one
// point id keeps sharing one point) and with the input cell's
// own type, together with the point data of those points (and, on request,
// the cells' rows of cell data). Shared by the filters that keep cells: the
// attribute filter and join, the spatial filter, the duplicate-cell removal.
#ifndef CellCopyWithFreshPoints_h
#define CellCopyWithFreshPoints_h

#include "vtkType.h"

#include <string>
#include <vector>

class vtkDataSetAttributes;
class vtkPolyData;

namespace kartovex::filters
{
/**
 * Fill output's points, cells and point data with the input cells listed in
 * cells (ascending, repeats allowed: a repeated cell is copied once per
 * entry), output cell k being the copy of cells[k] with its type: a
 * 4-point VTK_POLYGON stays a VTK_POLYGON, not the VTK_QUAD its size would
 * make it in a plain cell array. Cell ids are the input's own (through its
 * cell map when it has one).
 * Returns an empty text, or what is wrong with the input (a cell id or a
 * point id beyond what the input holds, a deleted cell, point data shorter
 * than the points); output is then left untouched.
 */
std::string CopyCellsWithFreshPoints(
  vtkPolyData* input, const std::vector<vtkIdType>& cells, vtkPolyData* output);

/**
 * The same for the cells i with keep[i] != 0 (one flag per input cell), in
 * input order, and with their cell data rows as well (cell data shorter than
 * the cells is reported and copies nothing). Deleted cells are left out.
 */
std::string CopyKeptCellsWithRows(
  vtkPolyData* input, const std::vector<unsigned char>& keep, vtkPolyData* output);

/**
 * Give target the arrays of source with the tuples rows[0], rows[1], ... as
 * its tuples 0, 1, ... (rows within source's tuples).
 */
void CopyRows(vtkDataSetAttributes* source, const std::vector<vtkIdType>& rows,
  vtkDataSetAttributes* target);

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
