// The record numbers of poly data read from a Shapefile: a cell-data array
// (RecordNumberName, as vtkShapefileReader makes it and vtkShapefileWriter
// reads it) giving each cell the index of its record, so that the cells of
// one multi-part record are told apart from records of their own, and the
// null records of its field data (NullRecordRows.h). What the tool and the
// ParaView plugin count and hand on to a writer; an internal VTK helper.
#ifndef RecordNumbers_h
#define RecordNumbers_h

#include "vtkSmartPointer.h"

class vtkPolyData;

namespace kartovex::filters
{
/** The name the Shapefile reader and writer give the record numbers by default. */
constexpr const char* RecordNumberName = "vtkRecordNumber";

/**
 * The records of data: runs of cells of one record number count once when
 * the cells carry record numbers (an array named numbers, with a tuple per
 * cell), else every cell is a record; the null records its field data
 * carries count too.
 */
long long CountRecords(vtkPolyData* data, const char* numbers = RecordNumberName);

/** The records without geometry (null records) data's field data carries. */
long long CountNullRecords(vtkPolyData* data);

/**
 * The points of data's cells, counted cell by cell as a Shapefile holds
 * them: a line cell naming one point twice is a part of one point.
 */
long long CountCellPoints(vtkPolyData* data);

/**
 * A shallow copy of data without the record numbers, for outputs whose
 * cells are new features (a hull, vertices, rings).
 */
vtkSmartPointer<vtkPolyData> WithoutRecordNumbers(
  vtkPolyData* data, const char* numbers = RecordNumberName);

/**
 * A shallow copy of data whose record numbers are a plain copy of its
 * values, without what the reader noted on the array about the records it
 * skipped (its SKIPPED_RECORDS key): a subset of the records is written back
 * as just those records, without null records for the ones left out.
 */
vtkSmartPointer<vtkPolyData> WithPlainRecordNumbers(
  vtkPolyData* data, const char* numbers = RecordNumberName);
}

#endif
