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
#ifndef ShapefileNullRecords_h
#define ShapefileNullRecords_h

#include "vtkSmartPointer.h"

#include <string>

class vtkAbstractArray;
class vtkDataArray;
class vtkFieldData;
class vtkIdList;

namespace kartovex
{
namespace shp
{
constexpr const char* NullRecordNumberName = "vtkNullRecordNumber";
constexpr const char* NullRecordPrefix = "vtkNullRecord:";

/** The field-data name of the null records' values of column `index` of the columns. */
std::string NullRecordColumnName(vtkAbstractArray* column, int index);

/** The null records of a poly data, their rows paired with its attribute columns. */
struct NullRecords
{
  vtkSmartPointer<vtkDataArray> Numbers; // null when there are none
  // One array per attribute column, in the columns' order and named as they
  // are; null when some column has no values for the null records (they are
  // then written blank).
  vtkSmartPointer<vtkFieldData> Rows;
  vtkIdType Count() const;
};

/**
 * The null records held by fieldData whose rows pair with columns (the cell
 * data's attribute columns, without record numbers).
 */
NullRecords FindNullRecords(vtkFieldData* fieldData, vtkFieldData* columns);

/**
 * Replaces the null records of fieldData by numbers and, when rows is not
 * null, their rows (an array per attribute column, in the columns' order and
 * named as they are). Null numbers or none of them leave no null records.
 */
void SetNullRecords(vtkFieldData* fieldData, vtkDataArray* numbers, vtkFieldData* rows);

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
}

#endif
