/**
 * @class   vtkHull2D
 * @brief   convex hull of a point set in the x-y plane, as one polygon
 *
 * Every point of the input counts, whether or not a cell uses it; points with
 * a non-finite x or y are left out. The output is poly data, whatever kind of
 * point set comes in: new points holding copies of the hull points (z kept
 * from the input) and one polygon through them, starting at the rightmost
 * point (the lowest of the rightmost ones) and going counter-clockwise.
 * Points on the hull's edges stay in it by the Graham scan's collinear rule:
 * a point between two others on a line is dropped when the step after it is
 * longer than the step before. The output has no point or cell data.
 *
 * An input with fewer than three usable points is an error
 * (vtkKartovexErrorCode::EmptyInputDatasetError) and leaves the output as it
 * was.
 */
#ifndef vtkHull2D_h
#define vtkHull2D_h

#include "vtkKartovexModule.h"
#include "vtkPointSetAlgorithm.h"

class vtkPolyData;

class VTKKARTOVEX_EXPORT vtkHull2D : public vtkPointSetAlgorithm
{
public:
  static vtkHull2D* New();
  vtkTypeMacro(vtkHull2D, vtkPointSetAlgorithm);

  ///@{
  /**
   * The hull: the output as poly data.
   */
  vtkPolyData* GetOutput();
  vtkPolyData* GetOutput(int port);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkHull2D() = default;
  ~vtkHull2D() override = default;

  int FillOutputPortInformation(int port, vtkInformation* info) override;
  int RequestDataObject(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

private:
  vtkHull2D(const vtkHull2D&) = delete;
  void operator=(const vtkHull2D&) = delete;
};

#endif
