/*
 * Sets the superclass's coordinate system from text just before it writes. A numeric code is tried
 * in the ESRI catalogue first; other texts, and codes the catalogue gives no text for, go through
 * FillCoordinateSystem.
 */
#include "vtkKartovexShapefileWriter.h"

#include "vtkCoordinateSystem.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"

#include "CoordinateSystemText.h"

#include <string>

vtkStandardNewMacro(vtkKartovexShapefileWriter);

namespace
{
// n for "EPSG:n", "ESRI:n" or a bare number n; 0 for anything else.
int CatalogueCode(const std::string& text)
{
  std::string digits = text;
  for (const char* prefix : { "EPSG:", "ESRI:", "epsg:", "esri:" })
  {
    // rfind with position 0 matches only at the start. Each prefix has five characters, so
    // "EPSG:32615" leaves "32615"; a mixed-case "Epsg:" is not stripped and ends as 0.
    if (text.rfind(prefix, 0) == 0)
    {
      digits = text.substr(5);
    }
  }
  // Nine digits reach at most 999999999, which fits a 32-bit int, so std::stoi can't throw. Signs
  // and blanks are refused as well.
  if (digits.empty() || digits.size() > 9 ||
    digits.find_first_not_of("0123456789") != std::string::npos)
  {
    return 0;
  }
  return std::stoi(digits);
}
}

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
    const int code = CatalogueCode(this->CoordinateSystemText);
    if (code > 0)
    {
      vtkNew<vtkESRICoordinateSystem> esri;
      esri->SetESRICoordinateSystemId(code);
      const char* text = esri->Build() ? esri->GetESRIString() : nullptr;
      // A failed build or an empty text falls through to the general path below, which gets the
      // same text.
      if (text && *text)
      {
        this->SetCoordinateSystem(esri);
        return this->Superclass::RequestData(request, inputVector, outputVector);
      }
    }
    vtkNew<vtkCoordinateSystem> system;
    std::string message;
    if (!kartovex::FillCoordinateSystem(this->CoordinateSystemText, system, message))
    {
      vtkErrorMacro(<< "Shapefile writer: " << message);
      // Returns before the superclass runs, so this request writes nothing.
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
