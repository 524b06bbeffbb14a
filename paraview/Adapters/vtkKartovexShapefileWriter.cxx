/*
 * Turns CoordinateSystemText into a coordinate system object just before the superclass writes.
 * RequestData tries the ESRI catalogue first for codes and otherwise goes through
 * FillCoordinateSystem; text that neither can use ends the write before the superclass is called.
 */
#include "vtkKartovexShapefileWriter.h"

#include "vtkCoordinateSystem.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"

#include "CoordinateSystemText.h"
#include "UserSystemText.h"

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
    // A code the ESRI catalogue knows gives the catalogue's named text.
    const kartovex::coords::UserSystemText read =
      kartovex::coords::ReadUserSystemText(this->CoordinateSystemText);
    // "EPSG:32615" gives 32615 and goes to the catalogue; PROJ parameters and well-known text give
    // 0 and skip it.
    const int code = read.Kind == kartovex::coords::UserTextKind::Code ? read.Code : 0;
    if (code > 0)
    {
      vtkNew<vtkESRICoordinateSystem> esri;
      esri->SetESRICoordinateSystemId(code);
      // A code the catalogue cannot build, or builds without text, is no error: control falls
      // through to the general route below.
      const char* text = esri->Build() ? esri->GetESRIString() : nullptr;
      if (text && *text)
      {
        this->SetCoordinateSystem(esri);
        return this->Superclass::RequestData(request, inputVector, outputVector);
      }
    }
    vtkNew<vtkCoordinateSystem> system;
    std::string message;
    // Reached by codes missing from the catalogue as well as by all other kinds of text.
    if (!kartovex::paraview::FillCoordinateSystem(this->CoordinateSystemText, system, message))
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
