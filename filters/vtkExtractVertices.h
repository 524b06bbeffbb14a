/**
 * @class   vtkExtractVertices
 * @brief   turns every point of a point set into a vertex cell of its own
 *
 * The output is poly data with the input's points, one vertex cell per point
 * (vertex i uses point i) and the input's point data as its cell data, so
 * that point attributes can be handled as a feature table. With
 * PassCellData on, the input's cell-data arrays come along too, one tuple per
 * output vertex: the record of the first cell (in cell order) that uses the
 * point, zeros for points no cell uses. Where a cell-data array has the name
 * of a point-data array, the point data is kept.
 */
#ifndef vtkExtractVertices_h
#define vtkExtractVertices_h

#include "vtkKartovexModule.h"
#include "vtkPointSetAlgorithm.h"

class VTKKARTOVEX_EXPORT vtkExtractVertices : public vtkPointSetAlgorithm
{
public:
  static vtkExtractVertices* New();
  vtkTypeMacro(vtkExtractVertices, vtkPointSetAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Also pass the input's cell data, one tuple per output vertex (off by
   * default).
   */
  vtkSetMacro(PassCellData, int);
  vtkGetMacro(PassCellData, int);
  vtkBooleanMacro(PassCellData, int);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkExtractVertices();
  ~vtkExtractVertices() override;

  int FillOutputPortInformation(int port, vtkInformation* info) override;
  int RequestDataObject(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  int PassCellData;

private:
  vtkExtractVertices(const vtkExtractVertices&) = delete;
  void operator=(const vtkExtractVertices&) = delete;
};

#endif
