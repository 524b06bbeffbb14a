// The attribute rows of records without geometry (null shapes, and records
// without points or parts), which make no cell and so have no cell-data
// tuple. They travel in the field data of the poly data (vtkDataObject's
// GetFieldData), keyed by record number:
//   "vtkNullRecordNumber"   a vtkIntArray, the record index (from 0, as the
//                           cell-data record number array counts) of each
//                           such record, ascending;
//   "vtkNullRecord:NAME"    for every attribute column NAME of the cell data
//                           (an unnamed one as vtkfieldI, I its place among
//                           the columns), an array of the column's class and
//                           definition with one tuple per such record.
// vtkShapefileReader makes them, vtkShapefileWriter writes them back as null
// records with their values at their places, vtkAttributeFilter keeps the
// rows that meet its queries and vtkAttributeJoin joins them; every other
// filter leaves field data behind, and with it these rows (a spatial filter
// keeps no feature without geometry).
#ifndef NullRecordRows_h
#define NullRecordRows_h

#include "vtkSmartPointer.h"

#include <string>
#include <vector>

class vtkAbstractArray;
class vtkDataArray;
class vtkFieldData;
class vtkIdList;

namespace kartovex::dbase
{
constexpr const char* NullRecordNumberName = "vtkNullRecordNumber";
constexpr const char* NullRecordPrefix = "vtkNullRecord:";

/**
 * The field-data name of the null records' values of column, the array at
 * place `index` of the cell data.
 */
std::string NullRecordColumnName(vtkAbstractArray* column, int index);

/** The null records of a poly data and the values its field data holds for them. */
struct NullRecords
{
  vtkSmartPointer<vtkDataArray> Numbers; // null when there are none
  // The values of the cell-data columns the field data holds values for,
  // in cell-data order, one tuple per null record, named as the columns;
  // Places gives each one's place in the cell data.
  vtkSmartPointer<vtkFieldData> Rows;
  std::vector<int> Places;
  vtkIdType Count() const;
  /** Rows' array for the cell-data column at place, or null. */
  vtkAbstractArray* ValuesOf(int place) const;
  /**
   * The values for the columns of `to` that have them, found by name among
   * the columns of the cell data `from` they were found for; places gets
   * each one's place in `to`.
   */
  vtkSmartPointer<vtkFieldData> ValuesFor(
    vtkFieldData* from, vtkFieldData* to, std::vector<int>& places) const;
};

/** The null records held by fieldData, with the values of the columns of cellData. */
NullRecords FindNullRecords(vtkFieldData* fieldData, vtkFieldData* cellData);

/**
 * Replaces the null records of fieldData by numbers and the values rows
 * holds for them (arrays named as their columns, the column of rows' array
 * k at place places[k] of the cell data). Null numbers or none of them
 * leave no null records.
 */
void SetNullRecords(vtkFieldData* fieldData, vtkDataArray* numbers, vtkFieldData* rows,
  const std::vector<int>& places);

/** Removes the null records' arrays from fieldData. */
void RemoveNullRecords(vtkFieldData* fieldData);

/** The tuples `ids` of every array of rows, as a table of the same columns. */
vtkSmartPointer<vtkFieldData> SelectRows(vtkFieldData* rows, vtkIdList* ids);

/**
 * A table of the columns of table holding its first `tuples` tuples and then
 * every tuple of rows (same columns, in order); null when a column of rows
 * cannot take the place of its column of table.
 */
vtkSmartPointer<vtkFieldData> AppendRows(vtkFieldData* table, vtkIdType tuples, vtkFieldData* rows);
}

#endif
