// The library's information keys on arrays (the dBASE field definitions
// FIELD_TYPE, FIELD_LENGTH, FIELD_DECIMALS, the reader's SKIPPED_RECORDS and
// WITHOUT_Z, ...) cannot travel in a .vtp as keys: VTK without this library
// warns "Could not locate key" for each. They travel instead as one
// field-data table of strings that plain VTK reads like any other array.
#ifndef kartovex_array_keys_h
#define kartovex_array_keys_h

#include "vtkSmartPointer.h"

class vtkAbstractArray;
class vtkPolyData;
class vtkStringArray;

namespace kartovex::apps
{
// Name of the field-data table: one tuple per key of an array, the five
// components "CellData", "PointData" or "FieldData", the array's name, the key's
// location and name, and its integer values separated by blanks.
constexpr const char* ArrayKeysTable = "ArrayInformationKeys";

// A new, empty table.
vtkSmartPointer<vtkStringArray> NewArrayKeysTable();

// Adds the library's keys of keysFrom to table, for an array of that name
// in association ("CellData", "PointData", "FieldData"); returns array, or a shallow
// copy of it without those keys when it carries some (array itself is left
// as it is).
vtkSmartPointer<vtkAbstractArray> WithoutLibraryKeys(
  vtkAbstractArray* keysFrom, vtkAbstractArray* array, const char* association, vtkStringArray* table);

// Puts the keys of the table back on the arrays they name and removes the
// table; keys this build does not know are left out.
void RestoreArrayKeysFromTable(vtkPolyData* data);
}

#endif
