/*
 * Turns stored settings into one run of an inner vtkAttributeFilter. Each request builds that
 * filter anew, adds at most one query and the listed columns, runs it on a shallow copy of the
 * input and hands its result to the output. No state passes from one request to the next except
 * the settings themselves.
 */
#include "vtkKartovexAttributeQueryFilter.h"

#include "vtkAttributeFilter.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPolyData.h"

#include "InnerFilterRun.h"

#include <sstream>
#include <string>

vtkStandardNewMacro(vtkKartovexAttributeQueryFilter);

vtkKartovexAttributeQueryFilter::vtkKartovexAttributeQueryFilter()
  : FieldName(nullptr)
  , Operator(vtkAttributeFilter::FieldEqual)
  , Value(nullptr)
  , Columns(nullptr)
{
}

vtkKartovexAttributeQueryFilter::~vtkKartovexAttributeQueryFilter()
{
  // Setting null frees the string each setter allocated.
  this->SetFieldName(nullptr);
  this->SetValue(nullptr);
  this->SetColumns(nullptr);
}

int vtkKartovexAttributeQueryFilter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  if (!input || !output)
  {
    return 0;
  }
  vtkNew<vtkAttributeFilter> filter;
  if (this->FieldName && *this->FieldName)
  {
    // An unset value is compared as empty text.
    filter->AddQuery(this->FieldName, this->Operator, this->Value ? this->Value : "");
  }
  std::string columns = this->Columns ? this->Columns : "";
  for (char& c : columns)
  {
    // Commas become blanks so that one extraction loop splits both forms: "A,B C" gives A, B and
    // C, and doubled separators add no empty column. A column name containing a blank or comma
    // therefore cannot be listed.
    c = c == ',' ? ' ' : c;
  }
  std::istringstream words(columns);
  std::string column;
  while (words >> column)
  {
    filter->AddColumn(column.c_str());
  }
  // The copy shares the input's arrays but has no producer, so updating the inner filter does not
  // reach back into the pipeline now executing.
  vtkNew<vtkPolyData> copy;
  copy->ShallowCopy(input);
  filter->SetInputData(copy);
  if (!kartovex::paraview::UpdateReportingFailure(filter))
  {
    vtkErrorMacro(<< "The attribute query on \"" << this->FieldName << "\" failed.");
    return 0;
  }
  // The filter hands on the kept records as just those records (plain record
  // numbers), as the tool's commands write them.
  output->ShallowCopy(filter->GetOutput());
  return 1;
}

void vtkKartovexAttributeQueryFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "FieldName: " << (this->FieldName ? this->FieldName : "(none)") << "\n";
  os << indent << "Operator: " << this->Operator << "\n";
  os << indent << "Value: " << (this->Value ? this->Value : "(none)") << "\n";
  os << indent << "Columns: " << (this->Columns ? this->Columns : "(none)") << "\n";
}
