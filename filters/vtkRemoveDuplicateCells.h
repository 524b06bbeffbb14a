/**
 * @class   vtkRemoveDuplicateCells
 * @brief   drops the cells of poly data that repeat an earlier cell point for point
 *
 * A cell is a duplicate of an earlier one when both have the same number of
 * points and point j of one has exactly the x, y and z of point j of the
 * other, for every j (compared as doubles: -0 equals 0, a NaN matches
 * nothing). Cell types and point ids play no part; the same points in another
 * order are not a duplicate. Of every group of duplicates the cell with the
 * lowest id stays. Cells are found by hashing their coordinate sequences, in
 * time linear in the size of the input.
 *
 * The remaining cells go to the output in input order with fresh points (no
 * two output cells share a point), their point data and their cell data.
 *
 * With KeepSeenCells on, the cells kept stay remembered from one run to the
 * next (their coordinates held by the filter), so that the pieces of an
 * input run one after another lose the cells that repeat a cell of an
 * earlier piece too, as a run on the whole input would;
 * ForgetSeenCells() starts afresh.
 */
#ifndef vtkRemoveDuplicateCells_h
#define vtkRemoveDuplicateCells_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

#include <memory> // for std::unique_ptr

namespace kartovex
{
namespace filters
{
class SeenCoordinateSequences;
}
}

class VTKKARTOVEX_EXPORT vtkRemoveDuplicateCells : public vtkPolyDataAlgorithm
{
public:
  static vtkRemoveDuplicateCells* New();
  vtkTypeMacro(vtkRemoveDuplicateCells, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Remember the cells kept from one run to the next, dropping the cells of
   * later runs that repeat them (off by default: each run stands alone).
   */
  vtkSetMacro(KeepSeenCells, int);
  vtkGetMacro(KeepSeenCells, int);
  vtkBooleanMacro(KeepSeenCells, int);
  ///@}

  /**
   * Forget the cells remembered from earlier runs.
   */
  void ForgetSeenCells();

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkRemoveDuplicateCells();
  ~vtkRemoveDuplicateCells() override;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  int KeepSeenCells;

private:
  vtkRemoveDuplicateCells(const vtkRemoveDuplicateCells&) = delete;
  void operator=(const vtkRemoveDuplicateCells&) = delete;

  std::unique_ptr<kartovex::filters::SeenCoordinateSequences> Seen;
};

#endif
