/**
 * @class   vtkGeoTIFFReader
 * @brief   reads GeoTIFF images with their map placement and coordinate system
 *
 * A vtkTIFFReaderX that also places the image in map coordinates: from the
 * file's GeoTIFF tags (ModelTiepoint with ModelPixelScale, or
 * ModelTransformation) or, failing those, from the .tfw world file beside
 * it. Image points sit at pixel centres: the origin is the centre of the
 * bottom-left pixel, so images and vector data overlay exactly. PixelIsPoint
 * files are placed as GDAL places them. A rotated or flipped placement goes
 * to the output's direction matrix, with a warning (consumers that ignore
 * the direction see the image unrotated). Without any placement the origin
 * is 0 and the spacing 1.
 *
 * A placed image also carries the placement as the file states it, in a
 * field-data array "GeoTransform" (one tuple of six doubles, GDAL's
 * geotransform: x of the upper-left corner of the first pixel, pixel width,
 * row rotation, y of that corner, column rotation, pixel height, negative
 * for north up). The origin, a pixel centre, cannot hold that corner exactly
 * when pixels are huge (1e18 map units or more: corner + half a pixel
 * rounds to a multiple of 64 or more); vtkGeoTIFFWriter writes the exact
 * corner from this array as long as the image's own origin and spacing
 * still describe it.
 *
 * The coordinate system is filled from the file's GeoTIFF keys at each
 * read, starting from an empty one, so nothing of an earlier file stays.
 * A system with an EPSG code (ProjectedCSTypeGeoKey or GeographicTypeGeoKey,
 * or, for keys without one, the single EPSG system PROJ identifies fully
 * with GDAL's reading of the keys) is built from that code
 * (SetAuthoritySource), so that writers store the code again; any other
 * is built from GDAL's reading of the keys as well-known text, so that it
 * keeps the names the file gives it (its properties hold its PROJ
 * parameters either way).
 */
#ifndef vtkGeoTIFFReader_h
#define vtkGeoTIFFReader_h

#include "vtkKartovexModule.h"
#include "vtkTIFFReaderX.h"

class vtkCoordinateSystem;

class VTKKARTOVEX_EXPORT vtkGeoTIFFReader : public vtkTIFFReaderX
{
public:
  static vtkGeoTIFFReader* New();
  vtkTypeMacro(vtkGeoTIFFReader, vtkTIFFReaderX);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Map bounds (x min, x max, y min, y max, z min, z max) of the pixel
   * centres of the last file read; all 0 before a read.
   */
  vtkGetVector6Macro(Bounds, double);
  ///@}

  /**
   * The coordinate system of the last file read (owned by the reader; do not
   * delete it). Empty when the file has no coordinate system keys.
   */
  virtual vtkCoordinateSystem* GetCoordinateSystem();

  /**
   * Write this class's source revision lines.
   */
  void CollectRevisions(ostream& os) override;

protected:
  vtkGeoTIFFReader();
  ~vtkGeoTIFFReader() override;

  int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  void ReadFileInformation(void* file) override;
  void ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo) override;

  double Bounds[6];
  // GDAL's geotransform of the last file read; HasGeoTransform false when it is unplaced.
  double GeoTransform[6];
  bool HasGeoTransform = false;
  vtkCoordinateSystem* CoordinateSystem;

private:
  vtkGeoTIFFReader(const vtkGeoTIFFReader&) = delete;
  void operator=(const vtkGeoTIFFReader&) = delete;
};

#endif
