#include "vtkKartovexAttributeJoinFilter.h"

#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include "InnerFilterRun.h"
#include "JoinedRecordGrouping.h"
#include "PieceRecordOffset.h"
#include "PolyDataPieceGather.h"

vtkStandardNewMacro(vtkKartovexAttributeJoinFilter);

vtkKartovexAttributeJoinFilter::vtkKartovexAttributeJoinFilter()
  : JoinType(vtkAttributeJoin::InnerJoin)
{
  // SetJoinType() would return early here, because JoinType already holds this value, so the base
  // class is set directly.
  this->SetJoinTypeToInner();
}

void vtkKartovexAttributeJoinFilter::SetJoinType(int joinType)
{
  // Unchanged and unknown values leave before Modified(), so they don't cause a new run.
  if (joinType == this->JoinType ||
    (joinType != vtkAttributeJoin::InnerJoin && joinType != vtkAttributeJoin::OuterJoin))
  {
    return;
  }
  this->JoinType = joinType;
  if (joinType == vtkAttributeJoin::InnerJoin)
  {
    this->SetJoinTypeToInner();
  }
  else
  {
    this->SetJoinTypeToOuter();
  }
  this->Modified();
}

int vtkKartovexAttributeJoinFilter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* primary = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  // Collective: every rank gathers, also one with no primary cells.
  vtkSmartPointer<vtkPolyData> secondary =
    kartovex::paraview::GatherPolyDataPieces(vtkPolyData::GetData(inputVector[1], 0));
  if (!primary || primary->GetNumberOfCells() == 0)
  {
    kartovex::paraview::RecordsBeforePiece(0); // collective: every rank numbers its records
    output->Initialize();
    return 1;
  }
  vtkNew<vtkAttributeJoin> join;
  join->SetJoinField(this->JoinField);
  if (this->JoinType == vtkAttributeJoin::OuterJoin)
  {
    join->SetJoinTypeToOuter();
  }
  else
  {
    join->SetJoinTypeToInner();
  }
  vtkNew<vtkPolyData> copy;
  copy->ShallowCopy(primary);
  join->SetInputData(0, copy);
  // Numbered rows, so that each (record, row) pair of the output is one
  // record, as the tool's join writes it.
  join->SetInputData(1, kartovex::filters::NumberJoinRows(secondary));
  if (!kartovex::paraview::UpdateReportingFailure(join))
  {
    kartovex::paraview::RecordsBeforePiece(0);
    vtkErrorMacro(<< "The attribute join on \"" << (this->JoinField ? this->JoinField : "")
                  << "\" failed.");
    return 0;
  }
  // Numbered as the whole would be: the pieces' records follow each other
  // in rank order when the writer gathers them.
  vtkSmartPointer<vtkPolyData> grouped = kartovex::filters::GroupJoinedRecords(join->GetOutput());
  const long long before = kartovex::paraview::RecordsBeforePiece(kartovex::filters::CountRecords(grouped));
  if (before > 0)
  {
    grouped = kartovex::filters::GroupJoinedRecords(
      join->GetOutput(), kartovex::filters::RecordNumberName, static_cast<int>(before));
  }
  output->ShallowCopy(grouped);
  return 1;
}

void vtkKartovexAttributeJoinFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "JoinType: " << this->JoinType << "\n";
}
