/**
 * @class   vtkKartovexSpatialRelationFilter
 * @brief   vtkSpatialFilter with its relation as one enumerated setting
 *
 * ParaView sets properties through one method each; this subclass adds
 * Relation (2 intersects, the default here; 5 within; 4 crosses) beside the
 * SetFilterTypeTo... methods. In a parallel run the mask's pieces are
 * gathered on every rank, so that every piece of the input is tested against
 * the entire mask. An empty input (a rank whose piece holds no cells) gives
 * an empty output instead of an error.
 */
#ifndef vtkKartovexSpatialRelationFilter_h
#define vtkKartovexSpatialRelationFilter_h

#include "vtkKartovexParaViewModule.h"
#include "vtkSpatialFilter.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexSpatialRelationFilter : public vtkSpatialFilter
{
public:
  static vtkKartovexSpatialRelationFilter* New();
  vtkTypeMacro(vtkKartovexSpatialRelationFilter, vtkSpatialFilter);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The relation tested: 2 intersects (default), 5 within, 4 crosses.
   */
  void SetRelation(int relation) { this->SetOperator(relation); }
  int GetRelation() { return this->GetOperator(); }
  ///@}

protected:
  vtkKartovexSpatialRelationFilter();
  ~vtkKartovexSpatialRelationFilter() override = default;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

private:
  vtkKartovexSpatialRelationFilter(const vtkKartovexSpatialRelationFilter&) = delete;
  void operator=(const vtkKartovexSpatialRelationFilter&) = delete;
};

#endif
