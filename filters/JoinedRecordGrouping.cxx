/*
 * Regroups the cells of a join by (record, row) pair and renumbers the pairs as consecutive
 * records. NumberJoinRows goes before the join, so that its row numbers reach the joined cells;
 * GroupJoinedRecords then collects cell indices per pair, copies cells and attributes group by
 * group, and merges the null records into the new numbering. The input data sets are left as they
 * were, as changes go to shallow copies or new arrays.
 */
#include "JoinedRecordGrouping.h"

#include "NullRecordRows.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"

#include <map>
#include <utility>
#include <vector>

namespace kartovex::filters
{
vtkSmartPointer<vtkPolyData> NumberJoinRows(vtkPolyData* secondary)
{
  auto numbered = vtkSmartPointer<vtkPolyData>::New();
  numbered->ShallowCopy(secondary);
  const vtkIdType rows = secondary->GetNumberOfCells();
  vtkNew<vtkIntArray> row;
  row->SetName(JoinRowNumberName);
  row->SetNumberOfTuples(rows);
  for (vtkIdType i = 0; i < rows; ++i)
  {
    row->SetValue(i, static_cast<int>(i + 1));
  }
  numbered->GetCellData()->AddArray(row);
  return numbered;
}

vtkSmartPointer<vtkPolyData> GroupJoinedRecords(
  vtkPolyData* joined, const char* numbers, int firstNumber)
{
  vtkCellData* cells = joined->GetCellData();
  vtkDataArray* records = cells->GetArray(numbers);
  vtkDataArray* rows = cells->GetArray(JoinRowNumberName);
  auto result = vtkSmartPointer<vtkPolyData>::New();
  const vtkIdType count = joined->GetNumberOfCells();
  if (!records || !rows)
  {
    result->ShallowCopy(joined);
    // The result has its own list of arrays, so joined keeps this one.
    result->GetCellData()->RemoveArray(JoinRowNumberName);
    dbase::RemoveNullRecords(result->GetFieldData()); // no places to write them at
    return result;
  }
  std::map<std::pair<double, double>, int> groupOf;
  std::vector<std::vector<vtkIdType>> groups;
  for (vtkIdType i = 0; i < count; ++i)
  {
    const auto key = std::make_pair(records->GetTuple1(i), rows->GetTuple1(i));
    // The proposed group index is the current group count. An existing key ignores it and yields
    // its earlier index, so cells with pairs (0,1), (0,2), (0,1), (0,2) form the groups {0, 2} and
    // {1, 3}.
    auto found = groupOf.emplace(key, static_cast<int>(groups.size()));
    if (found.second)
    {
      groups.emplace_back();
    }
    groups[found.first->second].push_back(i);
  }
  // The points are shared and not reordered, so the point ids of the copied cells stay valid.
  result->SetPoints(joined->GetPoints());
  result->GetPointData()->ShallowCopy(joined->GetPointData());
  result->AllocateExact(count, joined->GetPolys()->GetNumberOfConnectivityIds() +
      joined->GetLines()->GetNumberOfConnectivityIds() +
      joined->GetVerts()->GetNumberOfConnectivityIds());
  vtkCellData* out = result->GetCellData();
  out->CopyAllocate(cells, count);
  vtkNew<vtkIdList> ids;
  vtkIdType next = 0;
  for (const auto& group : groups)
  {
    for (vtkIdType cell : group)
    {
      joined->GetCellPoints(cell, ids);
      result->InsertNextCell(joined->GetCellType(cell), ids);
      out->CopyData(cells, cell, next++);
    }
  }
  // Each pair is a record of its own now, numbered in the order of the
  // input's records; the joined records without geometry (null records)
  // keep their places among them.
  vtkDataArray* nullNumbers = joined->GetFieldData()->GetArray(dbase::NullRecordNumberName);
  const vtkIdType nullCount = nullNumbers ? nullNumbers->GetNumberOfTuples() : 0;
  vtkNew<vtkIntArray> renumberedNulls;
  renumberedNulls->SetNumberOfTuples(nullCount);
  vtkNew<vtkIntArray> renumbered;
  renumbered->SetName(numbers);
  renumbered->SetNumberOfTuples(count);
  next = 0;
  vtkIdType nextNull = 0;
  int record = firstNumber;
  for (std::size_t g = 0; g < groups.size(); ++g)
  {
    // A merge of two sequences, which relies on both running in ascending record number. With
    // firstNumber 0, record 0 joined to two rows, null record 1 and record 2 joined to one row,
    // the pairs of record 0 become 0 and 1, the null record 2, and the last pair 3.
    const double number = records->GetTuple1(groups[g].front());
    for (; nextNull < nullCount && nullNumbers->GetTuple1(nextNull) < number; ++nextNull)
    {
      renumberedNulls->SetValue(nextNull, record++);
    }
    for (std::size_t k = 0; k < groups[g].size(); ++k)
    {
      // Follows the same group order as the cell copying above, so entry next belongs to the cell
      // copied at that position.
      renumbered->SetValue(next++, record);
    }
    ++record;
  }
  // Null records after the last pair, or all of them when there are no cells.
  for (; nextNull < nullCount; ++nextNull)
  {
    renumberedNulls->SetValue(nextNull, record++);
  }
  // CopyData brought the old numbers along; they give way to the new array of the same name.
  out->RemoveArray(numbers);
  out->RemoveArray(JoinRowNumberName);
  out->AddArray(renumbered);
  if (nullCount > 0)
  {
    // The null records' values, without the table's row numbers.
    const dbase::NullRecords nulls = dbase::FindNullRecords(joined->GetFieldData(), cells);
    std::vector<int> places;
    vtkSmartPointer<vtkFieldData> values = nulls.ValuesFor(cells, out, places);
    dbase::SetNullRecords(result->GetFieldData(), renumberedNulls, values, places);
  }
  return result;
}
}
