#include "vtkGeoTIFFWriter.h"

#include "GeoTiffPlacement.h"
#include "ProjDatabase.h"
#include "TiffFileHandle.h"
#include "WorldFileText.h"

#include "vtkCoordinateSystem.h"
#include "vtkDataArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkInformationVector.h"
#include "vtkMatrix3x3.h"
#include "vtkObjectFactory.h"

#include <proj.h>

#include <cmath>
#include <memory>
#include <string>

vtkStandardNewMacro(vtkGeoTIFFWriter);

namespace
{
namespace kt = kartovex::raster;

struct ObjectDeleter
{
  void operator()(PJ* object) const { proj_destroy(object); }
};
using Object = std::unique_ptr<PJ, ObjectDeleter>;

// What the keys are made of: the WKT of the EPSG system the system stands
// for (so the keys carry its code), else the system's own WKT; its PROJ
// parameters as the last resort.
struct SystemForKeys
{
  std::string Wkt;
  std::string ProjText;
};

SystemForKeys DescribeSystem(PJ* system)
{
  SystemForKeys result;
  // A silent context: PROJ's complaints would go to standard error, and
  // failures show in the result.
  kartovex::coords::ContextOrOwn context(nullptr);
  if (!context.Get())
  {
    return result;
  }
  result.ProjText = kartovex::coords::ProjText(context.Get(), system);
  if (result.ProjText.empty())
  {
    return result;
  }
  // A system with an EPSG code by the library's one rule (the code it
  // carries, else PROJ's one full identification) is written by the EPSG
  // system of that code, so that the keys carry it. A system of the same
  // meaning under another name keeps no code it did not have, as in GDAL.
  // One that carries its code is written as it is.
  std::string code;
  const int number = kartovex::coords::IdentifiedCode(context.Get(), system, &code, "EPSG");
  const bool own = number > 0 && code == kartovex::coords::CarriedAuthority(system);
  Object identified(own ? nullptr : kartovex::coords::CreateByCode(context.Get(), number, nullptr));
  if (own || identified)
  {
    if (const char* wkt = proj_as_wkt(context.Get(), own ? system : identified.get(),
          PJ_WKT1_GDAL, nullptr))
    {
      result.Wkt = wkt;
      return result;
    }
  }
  // The system's own WKT keeps its names (of a file's system, as GDAL read
  // them), so that the copy's system is the same, not only alike.
  if (const char* wkt = proj_as_wkt(context.Get(), system, PJ_WKT1_GDAL, nullptr))
  {
    result.Wkt = wkt;
  }
  return result;
}
}

vtkGeoTIFFWriter::vtkGeoTIFFWriter()
  : WriteWorldFile(1)
  , CoordinateSystem(vtkCoordinateSystem::New())
{
  this->SetNumberOfOutputPorts(1);
}

vtkGeoTIFFWriter::~vtkGeoTIFFWriter()
{
  if (this->CoordinateSystem)
  {
    // Balances either the reference that New() gave in the constructor or the one taken in
    // SetCoordinateSystem.
    this->CoordinateSystem->UnRegister(this);
  }
}

void vtkGeoTIFFWriter::SetCoordinateSystem(vtkCoordinateSystem* system)
{
  // Setting the same object again does not mark the writer as modified, so it causes no new write.
  if (system == this->CoordinateSystem)
  {
    return;
  }
  vtkCoordinateSystem* old = this->CoordinateSystem;
  this->CoordinateSystem = system;
  if (system)
  {
    // The new system is registered before the old one is released, in case the old one holds the
    // last other reference to it. Null is allowed and writes no coordinate system.
    system->Register(this);
  }
  if (old)
  {
    old->UnRegister(this);
  }
  this->Modified();
}

int vtkGeoTIFFWriter::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  if (!this->FileName && !this->FilePrefix)
  {
    vtkErrorMacro("No filename given");
    this->SetErrorCode(vtkErrorCode::NoFileNameError);
    return 0;
  }
  // A placement needs a pixel size: a NaN, infinite or zero spacing gives
  // tags and a world file that no reader can use.
  if (vtkImageData* input = vtkImageData::GetData(inputVector[0]))
  {
    const double* spacing = input->GetSpacing();
    for (int k = 0; k < 2; ++k)
    {
      if (!std::isfinite(spacing[k]) || spacing[k] == 0)
      {
        vtkErrorMacro("Cannot write " << (this->FileName ? this->FileName : this->FilePrefix)
                                      << ": the pixel spacing (" << spacing[0] << ", " << spacing[1]
                                      << ") is not a finite, non-zero size");
        this->SetErrorCode(vtkErrorCode::FileFormatError);
        return 0;
      }
    }
  }
  return this->Superclass::RequestData(request, inputVector, outputVector);
}

int vtkGeoTIFFWriter::WriteExtraTags(void* handle, vtkImageData* data, const char* fileName)
{
  kt::TiffFileHandle& file = *static_cast<kt::TiffFileHandle*>(handle);
  int extent[6];
  data->GetExtent(extent);
  const std::uint32_t rows = static_cast<std::uint32_t>(extent[3] - extent[2] + 1);
  kt::ImageGeometry geometry;
  double corner[3];
  data->TransformIndexToPhysicalPoint(extent[0], extent[2], extent[4], corner);
  geometry.Origin[0] = corner[0];
  geometry.Origin[1] = corner[1];
  geometry.Spacing[0] = data->GetSpacing()[0];
  geometry.Spacing[1] = data->GetSpacing()[1];
  vtkMatrix3x3* direction = data->GetDirectionMatrix();
  geometry.Direction[0] = direction->GetElement(0, 0);
  geometry.Direction[1] = direction->GetElement(0, 1);
  geometry.Direction[2] = direction->GetElement(1, 0);
  geometry.Direction[3] = direction->GetElement(1, 1);
  const kt::RasterPlacement placement = kt::PlacementFromGeometry(geometry, rows);
  // The exact corner the image was read with, while its origin and spacing
  // still place it there (not after a move by any part of a pixel).
  const std::uint32_t columns = static_cast<std::uint32_t>(extent[1] - extent[0] + 1);
  double transform[6];
  double statedCorner[2];
  const double* exactCorner = nullptr;
  vtkDataArray* stated = data->GetFieldData()->GetArray("GeoTransform");
  if (stated && stated->GetNumberOfComponents() == 6 && stated->GetNumberOfTuples() == 1)
  {
    stated->GetTuple(0, transform);
    if (kt::GeoTransformFitsPlacement(transform, placement, columns, rows))
    {
      statedCorner[0] = transform[0];
      statedCorner[1] = transform[3];
      exactCorner = statedCorner;
    }
  }

  // VTK's default geometry without a coordinate system is an image that was
  // never placed (a TIFF read without placement comes so): it gets none,
  // rather than one made up from pixel indices.
  vtkCoordinateSystem* system = this->CoordinateSystem;
  PJ* crs = system ? static_cast<PJ*>(system->GetInternalCS()) : nullptr;
  const bool unplaced = !crs && geometry.Origin[0] == 0 && geometry.Origin[1] == 0 &&
    geometry.Spacing[0] == 1 && geometry.Spacing[1] == 1 && geometry.Direction[0] == 1 &&
    geometry.Direction[1] == 0 && geometry.Direction[2] == 0 && geometry.Direction[3] == 1;
  if (unplaced)
  {
    return 1;
  }
  kt::GeoKeys keys(file);
  if (!keys.WritePlacement(placement, exactCorner))
  {
    vtkErrorMacro("Cannot write the placement of " << fileName << ": " << file.LastError());
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return 0;
  }
  if (crs)
  {
    const SystemForKeys described = DescribeSystem(crs);
    const bool stored = keys.WriteWkt(described.Wkt) || keys.WriteProjText(described.ProjText);
    if (!stored)
    {
      vtkWarningMacro(<< fileName << ": the coordinate system \"" << described.ProjText
                      << "\" has no GeoTIFF form; the file carries none");
    }
  }
  else if (system && system->GetErrorCode() != -1)
  {
    // -1: a system without properties, which stands for none.
    vtkWarningMacro(<< fileName << ": the coordinate system does not build ("
                    << (system->GetErrorStatus() ? system->GetErrorStatus() : "") << "); the file carries none");
  }
  if (!keys.Flush())
  {
    vtkErrorMacro("Cannot write the GeoTIFF keys of " << fileName << ": " << file.LastError());
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return 0;
  }
  if (this->WriteWorldFile)
  {
    double values[6];
    kt::PlacementToWorldFile(placement, values);
    this->AddSideFile(kt::WorldFileName(fileName).c_str(), kt::FormatWorldFile(values).c_str());
  }
  return this->GetErrorCode() == vtkErrorCode::NoError ? 1 : 0;
}

void vtkGeoTIFFWriter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "WriteWorldFile: " << this->WriteWorldFile << "\n";
  os << indent << "CoordinateSystem: " << this->CoordinateSystem << "\n";
}

void vtkGeoTIFFWriter::CollectRevisions(ostream& os)
{
  this->Superclass::CollectRevisions(os);
  os << "vtkGeoTIFFWriter $Revision: 2325 $\n";
}
