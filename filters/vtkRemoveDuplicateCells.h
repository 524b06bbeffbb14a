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
 */
#ifndef vtkRemoveDuplicateCells_h
#define vtkRemoveDuplicateCells_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class VTKKARTOVEX_EXPORT vtkRemoveDuplicateCells : public vtkPolyDataAlgorithm
{
public:
  static vtkRemoveDuplicateCells* New();
  vtkTypeMacro(vtkRemoveDuplicateCells, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkRemoveDuplicateCells();
  ~vtkRemoveDuplicateCells() override;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

private:
  vtkRemoveDuplicateCells(const vtkRemoveDuplicateCells&) = delete;
  void operator=(const vtkRemoveDuplicateCells&) = delete;
};

#endif
