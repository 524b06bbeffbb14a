// Random access to the cells of a poly data set through vtkCellArray
// iterators, by cell id as vtkPolyData numbers them: through its cell map
// when it has one (cells inserted one by one, in any order of kinds),
// otherwise vertices, then lines, polygons and strips. The cell map is never
// built here. Cells of any size, empty ones included, are handed out as they
// are; a deleted cell is an empty one. One walk per thread: a walk holds its
// own iterators; the poly data is only read.
#ifndef PolyDataCellWalk_h
#define PolyDataCellWalk_h

#include "ShapeRelation.h"

#include "vtkCellArrayIterator.h"
#include "vtkSmartPointer.h"
#include "vtkType.h"

#include <array>
#include <vector>

class vtkPoints;
class vtkPolyData;

namespace kartovex::filters
{
/** The four cell arrays of poly data, in cell id order. */
enum class PolyCellArray
{
  Verts = 0,
  Lines = 1,
  Polys = 2,
  Strips = 3
};

/** How the spatial tests read a cell of the given array and size. */
geometry::ShapeKind ShapeKindOf(PolyCellArray array, vtkIdType npts);

/**
 * The type vtkPolyData gives a cell of the array and size when it builds
 * its cell map from the arrays (VTK_EMPTY_CELL for a size it refuses).
 */
int ImpliedCellType(PolyCellArray array, vtkIdType npts);

/**
 * Whether every point id of every cell of data names an existing point.
 * Call once before handing the cells to walks.
 */
bool PolyCellsReferToExistingPoints(vtkPolyData* data);

class PolyDataCellWalk
{
public:
  /** data must outlive the walk; its cell arrays are fetched here. */
  explicit PolyDataCellWalk(vtkPolyData* data);

  /** Number of cells (all four arrays). */
  vtkIdType GetNumberOfCells() const { return this->Starts[4]; }

  /** Points of cell id, and the array it belongs to. */
  void GetCell(vtkIdType cellId, vtkIdType& npts, const vtkIdType*& pts, PolyCellArray& array)
  {
    int type;
    this->GetCell(cellId, npts, pts, array, type);
  }

  /** The same, with the cell's own type (the cell map's, or the implied one). */
  void GetCell(
    vtkIdType cellId, vtkIdType& npts, const vtkIdType*& pts, PolyCellArray& array, int& type);

  /** Whether cell ids follow the data's cell map. */
  bool IsMapped() const { return this->Data != nullptr; }

  /**
   * The x-y coordinates of the cell's points (xy, resized) and the cell's
   * shape over them.
   */
  geometry::ShapeView GetShape(vtkIdType cellId, std::vector<double>& xy);

  /** First cell id of an array (Starts[4] is the number of cells). */
  vtkIdType GetStart(int array) const { return this->Starts[array]; }

private:
  vtkPolyData* Data = nullptr; // set when the cell map numbers the cells
  std::array<vtkSmartPointer<vtkCellArrayIterator>, 4> Iterators;
  std::array<vtkIdType, 5> Starts{};
  vtkPoints* Points;
  const double* DoubleXYZ = nullptr;
  const float* FloatXYZ = nullptr;
};
}

#endif
