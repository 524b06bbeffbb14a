/**
 * @class   vtkKartovexWholeDataFilter
 * @brief   runs a library filter that must see the whole data set
 *
 * The 2D hull, duplicate-cell removal and topology reconstruction answer for
 * the data set as a whole: run on each rank's piece they would give one hull
 * per rank, miss duplicates across pieces and leave rings cut at piece
 * borders. This filter gathers the pieces of its input from every rank, runs
 * the filter chosen by Operation on the whole on the first rank, and gives the
 * other ranks an empty output. In a serial run it simply runs the filter.
 */
#ifndef vtkKartovexWholeDataFilter_h
#define vtkKartovexWholeDataFilter_h

#include "vtkKartovexParaViewModule.h"
#include "vtkPolyDataAlgorithm.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexWholeDataFilter : public vtkPolyDataAlgorithm
{
public:
  static vtkKartovexWholeDataFilter* New();
  vtkTypeMacro(vtkKartovexWholeDataFilter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum Operations
  {
    Hull = 1,
    RemoveDuplicateCells = 2,
    TopologyReconstruction = 3
  };

  ///@{
  /**
   * The library filter run on the whole input: 1 vtkHull2D (default),
   * 2 vtkRemoveDuplicateCells, 3 vtkTopologyReconstruction.
   */
  vtkSetClampMacro(Operation, int, 1, 3);
  vtkGetMacro(Operation, int);
  ///@}

protected:
  vtkKartovexWholeDataFilter() = default;
  ~vtkKartovexWholeDataFilter() override = default;

  int FillInputPortInformation(int port, vtkInformation* info) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

private:
  vtkKartovexWholeDataFilter(const vtkKartovexWholeDataFilter&) = delete;
  void operator=(const vtkKartovexWholeDataFilter&) = delete;

  int Operation = Hull;
};

#endif
