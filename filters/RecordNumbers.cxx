/*
 * Counts the records and points that poly data stands for, and makes copies with the record
 * numbers dropped or rebuilt. The record count joins runs in the cell data with the null records
 * in the field data; the point count comes from the cell arrays. The copies are shallow: they
 * share their other arrays with the input, whose own set of arrays stays as it was.
 */
#include "RecordNumbers.h"

#include "NullRecordRows.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkFieldData.h"
#include "vtkPolyData.h"

namespace kartovex::filters
{
long long CountNullRecords(vtkPolyData* data)
{
  vtkDataArray* numbers = data->GetFieldData()->GetArray(dbase::NullRecordNumberName);
  return numbers ? numbers->GetNumberOfTuples() : 0;
}

long long CountRecords(vtkPolyData* data, const char* numbers)
{
  vtkDataArray* values = data->GetCellData()->GetArray(numbers);
  const vtkIdType cells = data->GetNumberOfCells();
  if (!values || values->GetNumberOfTuples() < cells)
  {
    return cells + CountNullRecords(data);
  }
  long long records = CountNullRecords(data);
  for (vtkIdType i = 0; i < cells; ++i)
  {
    // Only neighbours are compared: numbers 4 4 7 7 4 count as three records, as the later 4
    // starts a new run.
    if (i == 0 || values->GetTuple1(i) != values->GetTuple1(i - 1))
    {
      ++records;
    }
  }
  return records;
}

long long CountCellPoints(vtkPolyData* data)
{
  long long points = 0;
  for (vtkCellArray* cells : { data->GetVerts(), data->GetLines(), data->GetPolys(),
         data->GetStrips() })
  {
    points += cells ? cells->GetNumberOfConnectivityIds() : 0;
  }
  // A line cell of one point id twice is a polyline part of one point.
  vtkCellArray* lines = data->GetLines();
  const vtkIdType lineCount = lines ? lines->GetNumberOfCells() : 0;
  vtkIdType npts;
  const vtkIdType* ids;
  for (vtkIdType c = 0; c < lineCount; ++c)
  {
    lines->GetCellAtId(c, npts, ids);
    points -= npts == 2 && ids[0] == ids[1] ? 1 : 0;
  }
  return points;
}

vtkSmartPointer<vtkPolyData> WithoutRecordNumbers(vtkPolyData* data, const char* numbers)
{
  auto copy = vtkSmartPointer<vtkPolyData>::New();
  copy->ShallowCopy(data);
  copy->GetCellData()->RemoveArray(numbers);
  return copy;
}

vtkSmartPointer<vtkPolyData> WithPlainRecordNumbers(vtkPolyData* data, const char* numbers)
{
  auto copy = vtkSmartPointer<vtkPolyData>::New();
  copy->ShallowCopy(data);
  vtkDataArray* values = data->GetCellData()->GetArray(numbers);
  if (values)
  {
    // NewInstance gives an empty array of the same type without information keys, which DeepCopy
    // would bring along. Name, sizes and component names therefore have to be carried over one by
    // one.
    vtkSmartPointer<vtkDataArray> plain = vtkSmartPointer<vtkDataArray>::Take(values->NewInstance());
    plain->SetName(values->GetName());
    plain->SetNumberOfComponents(values->GetNumberOfComponents());
    plain->SetNumberOfTuples(values->GetNumberOfTuples());
    plain->CopyComponentNames(values);
    for (vtkIdType i = 0; i < values->GetNumberOfTuples(); ++i)
    {
      plain->SetTuple(i, i, values);
    }
    copy->GetCellData()->RemoveArray(numbers);
    copy->GetCellData()->AddArray(plain);
  }
  return copy;
}
}
