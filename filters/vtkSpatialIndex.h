/**
 * @class   vtkSpatialIndex
 * @brief   finds the cells of a data set whose x-y boxes overlap a box
 *
 * BuildIndex() reads the x-y bounding box of every cell of DataSet once and
 * packs them into a bulk-loaded R-tree; Find() then lists the cells whose
 * boxes overlap a query box (closed: boxes that only touch overlap), ordered
 * by box area and, among equal areas, by cell id. The z coordinate plays no
 * part. Cells without points or with a NaN coordinate never match.
 *
 * The index reflects the data set as it was when BuildIndex() ran. Find() on
 * an object without an index yields an empty list. Find() only reads the
 * index, so several threads may query at once, each with its own list.
 */
#ifndef vtkSpatialIndex_h
#define vtkSpatialIndex_h

#include "vtkKartovexModule.h"
#include "vtkObject.h"

class vtkCell;
class vtkDataSet;
class vtkIdList;

class VTKKARTOVEX_EXPORT vtkSpatialIndex : public vtkObject
{
public:
  static vtkSpatialIndex* New();
  vtkTypeMacro(vtkSpatialIndex, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The data set whose cells are indexed (initially an empty poly data owned
   * by the object). Setting it neither builds nor frees the index.
   */
  virtual void SetDataSet(vtkDataSet* dataSet);
  vtkGetObjectMacro(DataSet, vtkDataSet);
  ///@}

  /**
   * Index the cells of the current data set, replacing any earlier index.
   */
  virtual void BuildIndex();

  /**
   * Release the index (nothing happens when there is none).
   */
  virtual void FreeIndex();

  /**
   * Whether an index is built.
   */
  bool HasIndex() const;

  ///@{
  /**
   * Replace the list's content by the ids of the cells whose boxes overlap
   * the query: the x-y part of the cell's bounds, or bounds = xmin, xmax,
   * ymin, ymax (a z pair after them is ignored). A query box holding a NaN,
   * with min > max, or from a cell without points matches nothing.
   */
  virtual void Find(vtkCell* queryCell, vtkIdList* matchedCellIds);
  virtual void Find(const double* bounds, vtkIdList* matchedCellIds);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkSpatialIndex();
  ~vtkSpatialIndex() override;

  vtkDataSet* DataSet;

private:
  vtkSpatialIndex(const vtkSpatialIndex&) = delete;
  void operator=(const vtkSpatialIndex&) = delete;

  class vtkInternals;
  vtkInternals* Internals;
};

#endif
