/*
 * Gives each input point a vertex cell and hands the point attributes over as cell attributes.
 * RequestDataObject makes the output poly data, and RequestData then fills it with copied points,
 * an identity vertex list and the input's point data. With PassCellData on, FirstCellOfEachPoint
 * walks the input's cells once to build a table from point id to cell id, and each cell-data array
 * is gathered through that table. The table holds -1 for a point no cell uses, which leaves that
 * point's tuple at its initial value.
 */
#include "vtkExtractVertices.h"

#include "PolyDataOutputPort.h"

#include "vtkCellArray.h"
#include "vtkCellArrayIterator.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkDataObject.h"
#include "vtkIdList.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkUnstructuredGrid.h"

#include <vector>

vtkStandardNewMacro(vtkExtractVertices);

namespace
{
// Marks, for every point, the first cell (in cell order) using it.
void MarkFirstUse(vtkCellArray* cells, vtkIdType firstCellId, std::vector<vtkIdType>& firstUse)
{
  // Without this test a missing cell array would be dereferenced by NewIterator below.
  if (!cells || cells->GetNumberOfCells() == 0)
  {
    return;
  }
  auto iter = vtk::TakeSmartPointer(cells->NewIterator());
  // cellId is the id within the whole data set, not within this array, because the result indexes
  // cell data that spans several arrays.
  vtkIdType cellId = firstCellId;
  for (iter->GoToFirstCell(); !iter->IsDoneWithTraversal(); iter->GoToNextCell(), ++cellId)
  {
    vtkIdType npts;
    const vtkIdType* pts;
    iter->GetCurrentCell(npts, pts);
    for (vtkIdType k = 0; k < npts; ++k)
    {
      // Ids out of range (damaged data) name no point and are skipped.
      if (pts[k] >= 0 && pts[k] < static_cast<vtkIdType>(firstUse.size()) && firstUse[pts[k]] < 0)
      {
        firstUse[pts[k]] = cellId;
      }
    }
  }
}

// The result has one entry per input point. Cells are visited in ascending id and an entry is
// written only while it is still negative, so the lowest cell id wins.
std::vector<vtkIdType> FirstCellOfEachPoint(vtkPointSet* input)
{
  std::vector<vtkIdType> firstUse(static_cast<std::size_t>(input->GetNumberOfPoints()), -1);
  if (auto* poly = vtkPolyData::SafeDownCast(input))
  {
    vtkIdType start = 0;
    // This is the order in which vtkPolyData numbers its cell data. With 2 verts and 3 lines,
    // start is 5 for the polys, so the first polygon is looked up as cell 5.
    for (vtkCellArray* cells : { poly->GetVerts(), poly->GetLines(), poly->GetPolys(), poly->GetStrips() })
    {
      MarkFirstUse(cells, start, firstUse);
      start += cells ? cells->GetNumberOfCells() : 0;
    }
  }
  else if (auto* grid = vtkUnstructuredGrid::SafeDownCast(input))
  {
    MarkFirstUse(grid->GetCells(), 0, firstUse);
  }
  else
  {
    // Other point sets, such as structured grids, have no cell array to iterate here, so their
    // cells are asked for one at a time through the generic interface.
    vtkNew<vtkIdList> ids;
    const vtkIdType cells = input->GetNumberOfCells();
    for (vtkIdType i = 0; i < cells; ++i)
    {
      input->GetCellPoints(i, ids);
      for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
      {
        const vtkIdType p = ids->GetId(k);
        if (p >= 0 && p < static_cast<vtkIdType>(firstUse.size()) && firstUse[p] < 0)
        {
          firstUse[p] = i;
        }
      }
    }
  }
  return firstUse;
}
}

vtkExtractVertices::vtkExtractVertices()
  : PassCellData(0)
{
}

vtkExtractVertices::~vtkExtractVertices() = default;

int vtkExtractVertices::FillOutputPortInformation(int, vtkInformation* info)
{
  return kartovex::filters::DeclarePolyDataOutput(info);
}

int vtkExtractVertices::RequestDataObject(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  // Vertices are poly data, whatever kind of point set comes in.
  return kartovex::filters::MakePolyDataOutput(outputVector);
}

int vtkExtractVertices::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkDebugMacro("Extracing Vertices");
  vtkPointSet* input = vtkPointSet::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  if (!input || !output)
  {
    return 1;
  }
  const vtkIdType n = input->GetNumberOfPoints();

  vtkNew<vtkPoints> points;
  if (input->GetPoints())
  {
    // Same precision as the input: a copy into the default float points
    // would round double coordinates.
    points->SetDataType(input->GetPoints()->GetDataType());
    points->DeepCopy(input->GetPoints());
  }
  vtkNew<vtkCellArray> verts;
  {
    // Vertex i uses point i: offsets 0 .. n, connectivity 0 .. n - 1.
    vtkNew<vtkIdTypeArray> offsets;
    vtkNew<vtkIdTypeArray> connectivity;
    // For n = 3 the offsets become 0, 1, 2, 3 and the connectivity 0, 1, 2.
    offsets->SetNumberOfValues(n + 1);
    connectivity->SetNumberOfValues(n);
    for (vtkIdType i = 0; i < n; ++i)
    {
      offsets->SetValue(i, i);
      connectivity->SetValue(i, i);
    }
    // The closing offset marks the end of the last cell. With no points it is the only entry,
    // which is what a vtkCellArray of zero cells has.
    offsets->SetValue(n, n);
    verts->SetData(offsets, connectivity);
  }
  output->SetPoints(points);
  output->SetVerts(verts);

  // Tuple i of the output's cell data is the point data of input point i.
  vtkCellData* outCD = output->GetCellData();
  vtkPointData* inPD = input->GetPointData();
  // The lengths agree because there is one cell per point. The arrays are shared with the input,
  // so they must not be changed in place here.
  outCD->PassData(inPD);
  this->UpdateProgress(0.5);

  if (this->PassCellData)
  {
    const std::vector<vtkIdType> firstUse = FirstCellOfEachPoint(input);
    vtkCellData* inCD = input->GetCellData();
    for (int a = 0; a < inCD->GetNumberOfArrays(); ++a)
    {
      vtkAbstractArray* source = inCD->GetAbstractArray(a);
      const char* name = source->GetName();
      // AddArray replaces an array of the same name, so without this skip the cell record would
      // overwrite the point attribute passed above.
      if (name && inPD->GetAbstractArray(name))
      {
        continue; // the point data's array of that name stays
      }
      vtkSmartPointer<vtkAbstractArray> passed = vtk::TakeSmartPointer(source->NewInstance());
      passed->SetName(name);
      passed->SetNumberOfComponents(source->GetNumberOfComponents());
      passed->SetNumberOfTuples(n);
      // SetNumberOfTuples leaves numbers uninitialised, so they are zeroed for the points that get
      // no record. Arrays that are not numeric, such as vtkStringArray, do not take this step.
      if (auto* values = vtkDataArray::SafeDownCast(passed))
      {
        values->Fill(0.0);
      }
      const vtkIdType sourceTuples = source->GetNumberOfTuples();
      for (vtkIdType i = 0; i < n; ++i)
      {
        const vtkIdType cell = firstUse[static_cast<std::size_t>(i)];
        // The upper limit covers an array with fewer tuples than the input has cells.
        if (cell >= 0 && cell < sourceTuples)
        {
          // NewInstance and the equal component count above make the two arrays compatible, as
          // this tuple copy requires.
          passed->SetTuple(i, cell, source);
        }
      }
      outCD->AddArray(passed);
    }
  }
  this->UpdateProgress(1.0);
  return 1;
}

void vtkExtractVertices::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}

void vtkExtractVertices::CollectRevisions(ostream& os)
{
  os << "vtkExtractVertices $Revision: 2325 $\n";
}
