/**
 * @class   vtkGeoTIFFWriter
 * @brief   writes image data as GeoTIFF with its map placement and coordinate system
 *
 * A vtkTIFFWriterX that stores the input's placement in GeoTIFF tags
 * (ModelPixelScale and ModelTiepoint, or ModelTransformation for a rotated
 * image, with PixelIsArea) and its CoordinateSystem as GeoTIFF keys: the
 * EPSG code (ProjectedCSTypeGeoKey or GeographicTypeGeoKey, as GDAL writes
 * it) when the system was built from one (as vtkGeoTIFFReader builds a
 * file's coded system) or PROJ identifies it, name and meaning, as exactly
 * one EPSG system, else keys made from its PROJ parameters (a system that
 * only means the same as an EPSG system under another name gets no code). Image points are pixel centres: the origin is the centre of
 * the bottom-left pixel. With WriteWorldFile on (the default) a .tfw world
 * file is written beside the image as well; it takes its name together
 * with the image. An image at VTK's default placement (origin 0, spacing 1,
 * no rotation) without a coordinate system is taken as never placed (as
 * the GeoTIFF reader gives a file without placement) and written without
 * placement tags and world file.
 *
 * Pixels of 1e18 map units or more put the first pixel's centre so far
 * from the corner that a double cannot give the corner back exactly. An
 * input with the field-data array "GeoTransform" (six doubles, GDAL's
 * geotransform, as vtkGeoTIFFReader gives it) has the tiepoint written
 * from that array's corner, but only when the array agrees with the
 * image's own origin, spacing and direction to within the rounding of a
 * double (the corner plus half a step): an image that was clipped, moved
 * or resampled since is placed by its origin alone.
 */
#ifndef vtkGeoTIFFWriter_h
#define vtkGeoTIFFWriter_h

#include "vtkKartovexModule.h"
#include "vtkTIFFWriterX.h"

class vtkCoordinateSystem;

class VTKKARTOVEX_EXPORT vtkGeoTIFFWriter : public vtkTIFFWriterX
{
public:
  static vtkGeoTIFFWriter* New();
  vtkTypeMacro(vtkGeoTIFFWriter, vtkTIFFWriterX);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * When on (the default), also write the .tfw world file (the image's name
   * up to its last "." followed by ".tfw").
   */
  vtkSetMacro(WriteWorldFile, int);
  vtkGetMacro(WriteWorldFile, int);
  vtkBooleanMacro(WriteWorldFile, int);
  ///@}

  ///@{
  /**
   * The coordinate system written into the file's keys (default: an empty
   * vtkCoordinateSystem, which writes none). The writer keeps a reference.
   */
  virtual void SetCoordinateSystem(vtkCoordinateSystem* system);
  vtkGetObjectMacro(CoordinateSystem, vtkCoordinateSystem);
  ///@}

  /**
   * Write this class's source revision lines.
   */
  void CollectRevisions(ostream& os) override;

protected:
  vtkGeoTIFFWriter();
  ~vtkGeoTIFFWriter() override;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int WriteExtraTags(void* file, vtkImageData* data, const char* fileName) override;

  int WriteWorldFile;
  vtkCoordinateSystem* CoordinateSystem;

private:
  vtkGeoTIFFWriter(const vtkGeoTIFFWriter&) = delete;
  void operator=(const vtkGeoTIFFWriter&) = delete;
};

#endif
