/**
 * @class   vtkKartovexErrorCode
 * @brief   the library's own error codes and their texts
 *
 * The codes lie between VTK's small codes and vtkErrorCode::FirstVTKErrorCode.
 * Codes the library does not define are passed on to vtkErrorCode.
 */
#ifndef vtkKartovexErrorCode_h
#define vtkKartovexErrorCode_h

#include "vtkKartovexModule.h"

class VTKKARTOVEX_EXPORT vtkKartovexErrorCode
{
public:
  enum ErrorIds
  {
    ShapefileMultipleCellTypesError = 19781,
    ShapefileBadExtensionError = 19782,
    EmptyInputDatasetError = 19783,
    ArrayNotFoundError = 19784,
    SDEConnectionError = 19785,
    SDEInvalidTableError = 19786,
    PostgresqlConnectionError = 19788,
    PostGISInvalidTableError = 19789,
    PostGISInvalidGeometryColumnError = 19790,
    PostGISError = 19791
  };

  /**
   * The text of an error code: the library's own for its codes, VTK's otherwise.
   */
  static const char* GetStringFromErrorCode(unsigned long code);
};

#endif
