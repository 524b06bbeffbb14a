/*
 * Walks the four cell arrays of a poly data in the order VTK numbers its cells and describes the
 * first cell with too few points.
 */
#include "PolyDataCellSizeCheck.h"

#include "vtkCellArray.h"
#include "vtkPolyData.h"

namespace kartovex::frame
{
std::string DescribeUndersizedCell(vtkPolyData* data)
{
  if (!data)
  {
    return std::string();
  }
  struct Kind
  {
    vtkCellArray* Cells;
    const char* Name;
    vtkIdType Least;
  };
  const Kind kinds[] = { { data->GetVerts(), "vertex", 1 }, { data->GetLines(), "line", 2 },
    { data->GetPolys(), "polygon", 3 }, { data->GetStrips(), "triangle strip", 3 } };
  // With 3 vertices and 2 lines, the second line is cell 3 + 1 = 4 and the first polygon is cell
  // 5.
  vtkIdType first = 0; // the id of the kind's first cell
  for (const Kind& kind : kinds)
  {
    // A missing array counts as empty and shifts no ids.
    const vtkIdType cells = kind.Cells ? kind.Cells->GetNumberOfCells() : 0;
    for (vtkIdType c = 0; c < cells; ++c)
    {
      const vtkIdType size = kind.Cells->GetCellSize(c);
      if (size < kind.Least)
      {
        return std::string(kind.Name) + " cell " + std::to_string(first + c) + " has " +
          std::to_string(size) + (size == 1 ? " point" : " points") + "; a " + kind.Name +
          " needs at least " + std::to_string(kind.Least);
      }
    }
    first += cells;
  }
  return std::string();
}
}
