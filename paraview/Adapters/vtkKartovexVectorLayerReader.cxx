/*
 * Lists the file's layers and describes the chosen layer's coordinate system on top of what the
 * superclass reads. RequestInformation refills LayerNames and System on each request; RequestData
 * then attaches System to the output, relying on that earlier pass.
 */
#include "vtkKartovexVectorLayerReader.h"

#include "CoordinateSystemText.h"

#include "vtkCoordinateSystem.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkObjectFactory.h"

#include <proj.h>

vtkStandardNewMacro(vtkKartovexVectorLayerReader);

int vtkKartovexVectorLayerReader::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  const int result = this->Superclass::RequestInformation(request, inputVector, outputVector);
  // Cleared first, or repeated requests would append the same names again.
  this->LayerNames->Initialize();
  for (int i = 0; i < this->GetNumberOfLayers(); ++i)
  {
    this->LayerNames->InsertNextValue(this->Superclass::GetLayerName(i));
  }
  // The layer's system as well-known text, described as the other readers
  // describe theirs.
  std::string wkt;
  // A layer without a PROJ object leaves wkt empty, and the description is still renewed from it
  // below.
  if (auto* crs = static_cast<PJ*>(this->GetCoordinateSystem()->GetInternalCS()))
  {
    PJ_CONTEXT* context = proj_context_create();
    // Silences PROJ on this private context, so a system that cannot be written as WKT1 gives no
    // log output, just a null text.
    proj_log_level(context, PJ_LOG_NONE);
    const char* text = proj_as_wkt(context, crs, PJ_WKT1_GDAL, nullptr);
    // Copied because the text belongs to PROJ; null becomes an empty string.
    wkt = text ? text : "";
    proj_context_destroy(context);
  }
  this->System = kartovex::paraview::DescribeCoordinateSystem(wkt, 0, false);
  return result;
}

int vtkKartovexVectorLayerReader::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  const int result = this->Superclass::RequestData(request, inputVector, outputVector);
  kartovex::paraview::AddCoordinateSystemFieldData(this->System, outputVector->GetInformationObject(0));
  return result;
}

void vtkKartovexVectorLayerReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "CoordinateSystemCode: " << this->System.Code << "\n";
  os << indent << "CoordinateSystemName: " << this->System.Name << "\n";
}
