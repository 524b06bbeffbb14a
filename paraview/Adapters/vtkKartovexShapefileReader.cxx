/*
 * Adds the .prj's coordinate system to what the superclass reads. RequestInformation finds and
 * describes the side file and keeps the result in System; RequestData copies that description into
 * the field data, and the getters and PrintSelf read it too.
 */
#include "vtkKartovexShapefileReader.h"

#include "CoordinateSystemText.h"
#include "ShapefileProjectionFile.h"

#include "vtkESRICoordinateSystem.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"

vtkStandardNewMacro(vtkKartovexShapefileReader);

int vtkKartovexShapefileReader::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  const int result = this->Superclass::RequestInformation(request, inputVector, outputVector);
  // The .prj as the reader reads it, and the code its catalogue gives it.
  const std::string fileName = this->GetFileName() ? this->GetFileName() : "";
  const std::size_t dot = fileName.rfind('.');
  // The side file is looked for only when the name has an extension; otherwise the text is empty,
  // as for a name that was not set.
  const std::string text = dot == std::string::npos
    ? std::string()
    : kartovex::shapefile::ReadProjectionText(vtkShapefileReader::FindSideFile(fileName, ".prj"));
  // Stays 0 when there is no text to look up.
  int code = 0;
  if (!text.empty())
  {
    vtkNew<vtkESRICoordinateSystem> system;
    system->SetESRICoordinateSystemString(text.c_str());
    system->Build();
    code = system->GetId();
  }
  // Done for empty text too, so a description left from an earlier file is replaced.
  this->System = kartovex::paraview::DescribeCoordinateSystem(text, code, true);
  return result;
}

int vtkKartovexShapefileReader::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  const int result = this->Superclass::RequestData(request, inputVector, outputVector);
  kartovex::paraview::AddCoordinateSystemFieldData(this->System, outputVector->GetInformationObject(0));
  return result;
}

void vtkKartovexShapefileReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "CoordinateSystemCode: " << this->System.Code << "\n";
  os << indent << "CoordinateSystemName: " << this->System.Name << "\n";
}
