/**
 * @class   vtkKartovexAttributeJoinFilter
 * @brief   vtkAttributeJoin with its join type as one enumerated setting
 *
 * Adds JoinType (1 inner, the default; 2 left outer) for ParaView, which sets
 * properties through one method each. In a parallel run the secondary
 * input's pieces are gathered on every rank, so that every piece of the
 * primary input finds all its records. The cells of each pair of a primary
 * record and a secondary row come together as one record (record numbers
 * renumbered), so that a Shapefile writer writes one record per pair, as
 * `kartovex join` does.
 */
#ifndef vtkKartovexAttributeJoinFilter_h
#define vtkKartovexAttributeJoinFilter_h

#include "vtkAttributeJoin.h"
#include "vtkKartovexParaViewModule.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexAttributeJoinFilter : public vtkAttributeJoin
{
public:
  static vtkKartovexAttributeJoinFilter* New();
  vtkTypeMacro(vtkKartovexAttributeJoinFilter, vtkAttributeJoin);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * 1 inner join (default), 2 left outer join; other values are ignored.
   */
  void SetJoinType(int joinType);
  vtkGetMacro(JoinType, int);
  ///@}

protected:
  vtkKartovexAttributeJoinFilter();
  ~vtkKartovexAttributeJoinFilter() override = default;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  int JoinType;

private:
  vtkKartovexAttributeJoinFilter(const vtkKartovexAttributeJoinFilter&) = delete;
  void operator=(const vtkKartovexAttributeJoinFilter&) = delete;
};

#endif
