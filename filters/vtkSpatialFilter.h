/**
 * @class   vtkSpatialFilter
 * @brief   keeps the cells of poly data that meet or lie within mask cells
 *
 * Input port 0 takes the poly data to filter, input port 1 the mask poly
 * data (SetMask). With SetFilterTypeToIntersects() an input cell is kept when
 * it meets some mask cell, with SetFilterTypeToWithin() when it lies within
 * some mask polygon (or, with Buffer > 0, within Buffer of it); InsideOut
 * keeps the complement. All tests work in the x-y plane.
 *
 * Vertex and poly-vertex cells are separate points; lines are open; polygons,
 * triangles and quads are closed rings (the closing edge is implied). A point
 * lies inside a ring by the crossing count with the half-open rule; segments
 * meet when they cross, touch or overlap along a line, decided exactly.
 *
 * Kept cells go to the output in input order with fresh points (points are
 * never shared between output cells), their point data and their cell data.
 * Candidate mask cells always come from a spatial index built for the run;
 * the output does not depend on MaskIndex.
 *
 * Under piece requests (streaming, one piece per MPI rank) the input gives
 * the requested piece and the mask is always asked for whole, so that each
 * piece is tested against every mask cell. An empty input piece of several
 * gives an empty output without error; an empty whole input is an error.
 */
#ifndef vtkSpatialFilter_h
#define vtkSpatialFilter_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class VTKKARTOVEX_EXPORT vtkSpatialFilter : public vtkPolyDataAlgorithm
{
public:
  static vtkSpatialFilter* New();
  vtkTypeMacro(vtkSpatialFilter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * A number kept for the caller; it does not choose the relation (use the
   * SetFilterTypeTo... methods).
   */
  vtkSetMacro(FilterType, int);
  vtkGetMacro(FilterType, int);
  ///@}

  ///@{
  /**
   * When on, keep the input cells for which the relation holds with no mask
   * cell instead of some.
   */
  vtkSetMacro(InsideOut, int);
  vtkGetMacro(InsideOut, int);
  vtkBooleanMacro(InsideOut, int);
  ///@}

  ///@{
  /**
   * The mask poly data (input port 1).
   */
  virtual void SetMask(vtkPolyData* mask);
  vtkPolyData* GetMask();
  ///@}

  /**
   * The relation tested: 2 intersects, 5 within, 4 crosses (never holds),
   * 0 (the default) none.
   */
  vtkGetMacro(Operator, int);

  ///@{
  /**
   * Choose the relation (these mark the filter modified when the relation
   * changes).
   */
  void SetFilterTypeToIntersects() { this->SetOperator(2); }
  void SetFilterTypeToCrosses() { this->SetOperator(4); }
  void SetFilterTypeToWithin() { this->SetOperator(5); }
  ///@}

  ///@{
  /**
   * Distance tolerance of the within relation (x-y, used when > 0): a point
   * outside the mask polygon still counts when its distance to the polygon's
   * boundary is at most Buffer.
   */
  vtkSetMacro(Buffer, double);
  vtkGetMacro(Buffer, double);
  ///@}

  ///@{
  /**
   * When on, candidate mask cells are taken from a vtkSpatialIndex over the
   * mask (in its order) instead of the filter's own index; the output is the
   * same either way.
   */
  vtkSetMacro(MaskIndex, int);
  vtkGetMacro(MaskIndex, int);
  vtkBooleanMacro(MaskIndex, int);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkSpatialFilter();
  ~vtkSpatialFilter() override;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  void SetOperator(int op);

  int FilterType;
  int InsideOut;
  int Operator;
  double Buffer;
  int MaskIndex;

private:
  vtkSpatialFilter(const vtkSpatialFilter&) = delete;
  void operator=(const vtkSpatialFilter&) = delete;
};

#endif
