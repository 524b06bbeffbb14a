/*
 * Places a TIFF image on the map on top of the base class's reading. RequestInformation first
 * resets everything an earlier file left, then runs the superclass, and builds the coordinate
 * system last. ReadFileInformation, given the open file, fills that system and takes the placement
 * from the GeoTIFF tags or else the world file. ExecuteDataWithInformation attaches the stored
 * GeoTransform to the output, with HasGeoTransform telling whether it is valid.
 */
#include "vtkGeoTIFFReader.h"

#include "GeoTiffPlacement.h"
#include "TiffFileHandle.h"
#include "WorldFileText.h"

#include "vtkCoordinateSystem.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"

#include <tiffio.h>

#include <algorithm>
#include <string>

vtkStandardNewMacro(vtkGeoTIFFReader);

namespace
{
namespace kt = kartovex::raster;
}

vtkGeoTIFFReader::vtkGeoTIFFReader()
  : CoordinateSystem(vtkCoordinateSystem::New())
{
  // The class gives these arrays no initial values, so a getter called before the first read
  // depends on this.
  std::fill(this->Bounds, this->Bounds + 6, 0.0);
  std::fill(this->GeoTransform, this->GeoTransform + 6, 0.0);
}

vtkGeoTIFFReader::~vtkGeoTIFFReader()
{
  this->CoordinateSystem->Delete();
}

vtkCoordinateSystem* vtkGeoTIFFReader::GetCoordinateSystem()
{
  // No reference is added, and the same object is refilled at each read, so a kept pointer shows
  // the next file's system.
  return this->CoordinateSystem;
}

int vtkGeoTIFFReader::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  if (!this->FileName && !this->FilePrefix && !this->FileNames)
  {
    vtkErrorMacro("No filename given");
    this->SetErrorCode(vtkErrorCode::NoFileNameError);
    return 0;
  }
  // Nothing of an earlier file stays: no placement, no coordinate system.
  this->CoordinateSystem->ClearProperties();
  this->CoordinateSystem->SetAuthoritySource(nullptr);
  this->CoordinateSystem->Modified();
  std::fill(this->Bounds, this->Bounds + 6, 0.0);
  // GeoTransform keeps its old numbers; this flag alone keeps them from reaching the output.
  this->HasGeoTransform = false;
  this->SetDataOrigin(0, 0, 0);
  this->SetDataSpacing(1, 1, 1);
  // ReadFileInformation sets a direction only for rotated or flipped images, so a north-up file
  // read after one needs this reset.
  const double identity[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
  this->SetDataDirection(identity);
  const int result = this->Superclass::RequestInformation(request, inputVector, outputVector);
  // Must follow the superclass call, which is when the file's system is filled in. A failed build
  // does not change the result, since an image without a system is still readable.
  if (this->CoordinateSystem->Build())
  {
    vtkDebugMacro(<< "Found Coordinate System:" << this->CoordinateSystem->GetESRIString());
  }
  else
  {
    vtkDebugMacro(<< "No coordinate system information for :"
                  << (this->InternalFileName ? this->InternalFileName : ""));
  }
  return result;
}

// The handle must point to an open TiffFileHandle; the cast cannot check it.
void vtkGeoTIFFReader::ReadFileInformation(void* handle)
{
  kt::TiffFileHandle& file = *static_cast<kt::TiffFileHandle*>(handle);
  const std::string name = this->InternalFileName ? this->InternalFileName : "";
  std::uint32_t width = 0, height = 0;
  TIFFGetField(file.Get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(file.Get(), TIFFTAG_IMAGELENGTH, &height);

  kt::RasterPlacement placement;
  bool placed = false;
  double corner[2] = { 0, 0 };
  {
    kt::GeoKeys keys(file);
    // The keys are read whatever this returns, so a file can take its system from the keys and its
    // placement from the world file.
    placed = keys.ReadPlacement(placement, corner);
    const std::string projText = keys.ReadProjText();
    if (!projText.empty())
    {
      this->CoordinateSystem->SetPropertyString(projText.c_str());
      // A system with an EPSG code is built from it, so that the code (and
      // the datum's name) travels with it to writers; one without, from
      // GDAL's reading of the keys, so that its names travel with it.
      const std::string wkt = keys.ReadWkt();
      // A nonzero code wins over the text: 4326 sets "EPSG:4326".
      if (const int code = keys.ReadEpsgCode(wkt))
      {
        this->CoordinateSystem->SetAuthoritySource(("EPSG:" + std::to_string(code)).c_str());
      }
      else if (!wkt.empty())
      {
        this->CoordinateSystem->SetAuthoritySource(wkt.c_str());
      }
    }
  }
  if (!placed)
  {
    double values[6];
    if (kt::ReadWorldFile(kt::WorldFileName(name), values))
    {
      placement = kt::PlacementFromWorldFile(values);
      // A zero determinant would squash the pixels onto a line or point, so such a world file
      // counts as no placement. A = 2, E = -2 without rotation gives -4 and is accepted.
      placed = placement.A * placement.E - placement.B * placement.D != 0;
      // A world file names the first pixel's centre: nothing more exact.
      corner[0] = placement.C - 0.5 * (placement.A + placement.B);
      // With D = 0, E = -10 and F = 195 the corner lies at 200, half a pixel above the centre.
      corner[1] = placement.F - 0.5 * (placement.D + placement.E);
    }
  }
  if (!placed)
  {
    return;
  }
  const double transform[6] = { corner[0], placement.A, placement.B, corner[1], placement.D,
    placement.E };
  std::copy(transform, transform + 6, this->GeoTransform);
  this->HasGeoTransform = true;
  // The file counts rows from the top while the image origin is at the bottom-left pixel, hence
  // the height.
  const kt::ImageGeometry geometry = kt::GeometryFromPlacement(placement, height);
  this->SetDataOrigin(geometry.Origin[0], geometry.Origin[1], 0.0);
  this->SetDataSpacing(geometry.Spacing[0], geometry.Spacing[1], 1.0);
  if (!placement.IsNorthUp())
  {
    const double direction[9] = { geometry.Direction[0], geometry.Direction[1], 0,
      geometry.Direction[2], geometry.Direction[3], 0, 0, 0, 1 };
    this->SetDataDirection(direction);
    vtkWarningMacro(<< name
                    << " is rotated or flipped on the map: the rotation is in the image's "
                       "direction matrix; consumers that ignore it see the image unrotated");
  }
  // Bounds of the pixel centres at the four corners.
  const double columns[2] = { 0.0, width > 0 ? width - 1.0 : 0.0 };
  // The last centre is at count minus 1, so 100 rows give 0 and 99; the test keeps an empty image
  // from giving -1.
  const double rows[2] = { 0.0, height > 0 ? height - 1.0 : 0.0 };
  bool first = true;
  // All four corners are needed, because under rotation any of them can hold an extreme.
  for (double i : columns)
  {
    for (double j : rows)
    {
      const double x = placement.C + placement.A * i + placement.B * j;
      const double y = placement.F + placement.D * i + placement.E * j;
      if (first)
      {
        // Starting from the first corner keeps the zeros set earlier from stretching the range to
        // the map's origin.
        this->Bounds[0] = this->Bounds[1] = x;
        this->Bounds[2] = this->Bounds[3] = y;
        first = false;
      }
      this->Bounds[0] = std::min(this->Bounds[0], x);
      this->Bounds[1] = std::max(this->Bounds[1], x);
      this->Bounds[2] = std::min(this->Bounds[2], y);
      this->Bounds[3] = std::max(this->Bounds[3], y);
    }
  }
}

void vtkGeoTIFFReader::ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo)
{
  this->Superclass::ExecuteDataWithInformation(output, outInfo);
  vtkImageData* image = vtkImageData::SafeDownCast(output);
  if (!image)
  {
    return;
  }
  vtkFieldData* fields = image->GetFieldData();
  // An output used before may still carry an earlier file's array, which an unplaced image must
  // not keep.
  fields->RemoveArray("GeoTransform");
  if (this->HasGeoTransform)
  {
    vtkNew<vtkDoubleArray> transform;
    transform->SetName("GeoTransform");
    transform->SetNumberOfComponents(6);
    transform->InsertNextTuple(this->GeoTransform);
    // The field data takes its own reference, so the array outlives the local vtkNew.
    fields->AddArray(transform);
  }
}

void vtkGeoTIFFReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  this->CoordinateSystem->PrintSelf(os, indent);
}

void vtkGeoTIFFReader::CollectRevisions(ostream& os)
{
  this->Superclass::CollectRevisions(os);
  os << "vtkGeoTIFFReader $Revision: 2325 $\n";
}
