/*
 * Reads the coordinate system from a GeoTIFF's keys during the information request, after the
 * superclass has done its part, and stores its description in System. The data request then
 * attaches that stored description to the output without opening the file for it again.
 */
#include "vtkKartovexGeoTIFFReader.h"

#include "CoordinateSystemText.h"
#include "GeoTiffPlacement.h"
#include "TiffFileHandle.h"

#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkObjectFactory.h"

vtkStandardNewMacro(vtkKartovexGeoTIFFReader);

int vtkKartovexGeoTIFFReader::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  const int result = this->Superclass::RequestInformation(request, inputVector, outputVector);
  std::string wkt;
  // InternalFileName takes precedence when it is set; FileName is the fallback.
  const char* name = this->InternalFileName ? this->InternalFileName : this->GetFileName();
  kartovex::raster::TiffFileHandle file;
  if (result && name && file.OpenForReading(name))
  {
    kartovex::raster::GeoKeys keys(file);
    wkt = keys.ReadWkt();
  }
  // Runs even when nothing was read: the empty text yields an empty description, which replaces
  // that of a previously read file.
  this->System = kartovex::paraview::DescribeCoordinateSystem(wkt, 0, false);
  return result;
}

int vtkKartovexGeoTIFFReader::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  const int result = this->Superclass::RequestData(request, inputVector, outputVector);
  kartovex::paraview::AddCoordinateSystemFieldData(this->System, outputVector->GetInformationObject(0));
  return result;
}

void vtkKartovexGeoTIFFReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "CoordinateSystemCode: " << this->System.Code << "\n";
  os << indent << "CoordinateSystemName: " << this->System.Name << "\n";
}
