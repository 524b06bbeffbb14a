#include "vtkKartovexShapefileWriter.h"

#include "vtkCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"

#include "CoordinateSystemText.h"

#include <string>

vtkStandardNewMacro(vtkKartovexShapefileWriter);

vtkKartovexShapefileWriter::vtkKartovexShapefileWriter()
  : CoordinateSystemText(nullptr)
{
}

vtkKartovexShapefileWriter::~vtkKartovexShapefileWriter()
{
  this->SetCoordinateSystemText(nullptr);
}

int vtkKartovexShapefileWriter::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  if (this->CoordinateSystemText && *this->CoordinateSystemText)
  {
    vtkNew<vtkCoordinateSystem> system;
    std::string message;
    if (!kartovex::FillCoordinateSystem(this->CoordinateSystemText, system, message))
    {
      vtkErrorMacro(<< "Shapefile writer: " << message);
      return 0;
    }
    this->SetCoordinateSystem(system);
  }
  return this->Superclass::RequestData(request, inputVector, outputVector);
}

void vtkKartovexShapefileWriter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "CoordinateSystemText: "
     << (this->CoordinateSystemText ? this->CoordinateSystemText : "(none)") << "\n";
}
