/**
 * @class   vtkKartovexAttributeQueryFilter
 * @brief   one attribute query and a column list as plain settings
 *
 * The ParaView face of vtkAttributeFilter, whose queries accumulate through
 * AddQuery: here the query is FieldName, Operator and Value, and Columns a
 * comma- or space-separated list of the columns to keep (empty keeps all).
 * Each request runs a fresh vtkAttributeFilter with these settings, so a
 * changed setting replaces the query instead of adding one. An empty
 * FieldName passes every cell.
 */
#ifndef vtkKartovexAttributeQueryFilter_h
#define vtkKartovexAttributeQueryFilter_h

#include "vtkKartovexParaViewModule.h"
#include "vtkPolyDataAlgorithm.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexAttributeQueryFilter : public vtkPolyDataAlgorithm
{
public:
  static vtkKartovexAttributeQueryFilter* New();
  vtkTypeMacro(vtkKartovexAttributeQueryFilter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The column the query tests (default empty: no query).
   */
  vtkSetStringMacro(FieldName);
  vtkGetStringMacro(FieldName);
  ///@}

  ///@{
  /**
   * vtkAttributeFilter's operator code (default 1, equal).
   */
  vtkSetMacro(Operator, int);
  vtkGetMacro(Operator, int);
  ///@}

  ///@{
  /**
   * The value compared, as text (default empty).
   */
  vtkSetStringMacro(Value);
  vtkGetStringMacro(Value);
  ///@}

  ///@{
  /**
   * Columns kept in the output's cell data (default empty: all).
   */
  vtkSetStringMacro(Columns);
  vtkGetStringMacro(Columns);
  ///@}

protected:
  vtkKartovexAttributeQueryFilter();
  ~vtkKartovexAttributeQueryFilter() override;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  char* FieldName;
  int Operator;
  char* Value;
  char* Columns;

private:
  vtkKartovexAttributeQueryFilter(const vtkKartovexAttributeQueryFilter&) = delete;
  void operator=(const vtkKartovexAttributeQueryFilter&) = delete;
};

#endif
