/*
 * Maps an error number to a text, by a switch for the library's own codes and through vtkErrorCode
 * for the others. The library's own texts are string literals, so callers may keep the pointer but
 * must not free it.
 */
#include "vtkKartovexErrorCode.h"

#include "vtkErrorCode.h"

const char* vtkKartovexErrorCode::GetStringFromErrorCode(unsigned long code)
{
  switch (code)
  {
    case ShapefileMultipleCellTypesError:
      return "ShapefileMultipleCellTypesError";
    case ShapefileBadExtensionError:
      return "ShapefileBadExtensionError";
    case EmptyInputDatasetError:
      return "EmptyInputDatasetError";
    case ArrayNotFoundError:
      return "Array not found";
    case SDEConnectionError:
      return "SDE Connection Failure";
    case SDEInvalidTableError:
      return "SDE Invalid Table";
    case PostgresqlConnectionError:
      return "Postgresql Connection Failed";
    case PostGISInvalidTableError:
      return "PostGIS Invalid Table";
    case PostGISInvalidGeometryColumnError:
      return "PostGIS Invalid Geometry Column";
    case PostGISError:
      return "PostGIS failure";
    default:
      // Zero and 19787, which has no enumerator, also come here.
      return vtkErrorCode::GetStringFromErrorCode(code);
  }
}
