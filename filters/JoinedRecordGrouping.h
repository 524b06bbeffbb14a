// Records of an attribute join written as records: vtkAttributeJoin copies
// each primary cell once per matching secondary row, cell by cell, so the
// parts of one multi-part record joined to two rows come interleaved. With
// the secondary rows numbered first (NumberJoinRows), GroupJoinedRecords
// puts the cells of each (record, row) pair together and numbers each pair
// as a record of its own, the null records among them, so that a Shapefile
// writer writes one record per pair. The tool's join and the ParaView
// plugin's join both go this way; an internal VTK helper.
#ifndef JoinedRecordGrouping_h
#define JoinedRecordGrouping_h

#include "RecordNumbers.h"

#include "vtkSmartPointer.h"

class vtkPolyData;

namespace kartovex::filters
{
/** The cell-data array numbering the secondary rows from 1 (0: no row, outer join). */
constexpr const char* JoinRowNumberName = "vtkJoinRow";

/**
 * A shallow copy of secondary with a vtkIntArray JoinRowNumberName numbering
 * its cells from 1, the join's secondary input.
 */
vtkSmartPointer<vtkPolyData> NumberJoinRows(vtkPolyData* secondary);

/**
 * The cells of joined (the output of a join whose secondary rows were
 * numbered) in record order: the cells of one (record, row) pair next to
 * each other, in the order the pairs first appear, each pair a record with
 * a number of its own (counted from firstNumber in the order of the
 * primary's records, the joined null records keeping their places among
 * them; a piece of a whole starts where the records of the pieces before it
 * end). The
 * row numbers are not kept. Without record numbers or row numbers every
 * cell is a record of its own, and null records are dropped (there are no
 * places to write them at).
 */
vtkSmartPointer<vtkPolyData> GroupJoinedRecords(
  vtkPolyData* joined, const char* numbers = RecordNumberName, int firstNumber = 0);
}

#endif
