/**
 * @class   vtkImageReprojection
 * @brief   reprojects an image to another coordinate system, as gdalwarp does
 *
 * Takes vtkImageData placed in SourceCoordinateSystem (its origin, spacing
 * and direction in that system's units, as vtkGeoTIFFReader places an
 * image: the origin is the centre of the bottom-left pixel) and produces a
 * north-up image placed in TargetCoordinateSystem, every band (component)
 * and sample type kept.
 *
 * The target grid is gdalwarp's by default: the extent of the source's edges
 * (21 points along each) in the target system, and square pixels that give
 * the source's diagonal as many pixels in the target as in the source.
 * OutputBounds (pixel edges: x min, x max, y min, y max), OutputSpacing and
 * OutputDimensions replace parts of it as gdalwarp's -te, -tr and -ts do: a
 * spacing counts the pixels of the bounds (to the nearest whole count), a
 * size divides them (one of the two counts 0 keeps square pixels), bounds
 * alone keep about the default pixel size. Values of 0 leave the default.
 *
 * Each target pixel's centre is mapped to the source with PROJ the way
 * gdalwarp maps it: along each target row, the first, middle and last pixel
 * go through PROJ, and where the middle one lies within ErrorThreshold
 * source pixels of the line through the other two the row is interpolated,
 * else each half is treated the same way (runs of 5 pixels or fewer go
 * through PROJ pixel by pixel). ErrorThreshold 0 sends every pixel through
 * PROJ. With the same grid, nearest resampling gives gdalwarp's pixels.
 *
 * Resampling (ResamplingMode): nearest; bilinear (2 x 2 samples); cubic
 * convolution with a = -0.5 (4 x 4 samples, GDAL's "cubic"; bilinear next
 * to the image's border or to a sample without data). Down-sampling by more
 * than 5% along an axis (fewer target than source pixels across the part of
 * the source the target covers) widens the bilinear and cubic kernels along
 * that axis by the ratio, so every source pixel under a target pixel
 * counts. Integer samples are rounded to the nearest value.
 *
 * No data: a target pixel whose centre falls outside the source, or on a
 * source pixel without data, gets the no-data value; samples without data
 * never enter a neighbour's value (the remaining weights are renormalised).
 * The source's no-data value is the input's "NoDataValue" field array (as
 * the TIFF readers give it); it is the output's too. A source without one
 * fills such pixels with NoDataValue (default 0, as gdalwarp fills them),
 * declared as the output's "NoDataValue" only with UseNoDataValue on.
 *
 * The output's field data is the input's, with "GeoTransform" (GDAL's
 * geotransform of the target grid, which vtkGeoTIFFWriter writes exactly)
 * and "NoDataValue" replaced and GDAL's statistics items left out of
 * "GDALMetadata" (they describe the source's pixels). Its coordinate system is
 * TargetCoordinateSystem (GetOutputCoordinateSystem()), to be handed to
 * vtkGeoTIFFWriter::SetCoordinateSystem.
 *
 * Each piece of the output (its update extent, or piece p of n of it, as
 * VTK's extent translator cuts it) asks the input for only the
 * source window its pixels map into (with the kernel's reach), so a reader
 * that reads by extent reads only those strips or tiles. The rows of a piece
 * are resampled on vtkSMPTools' threads; every pixel depends only on its own
 * mapping, so the output is the same on any number of threads and for any
 * division into pieces.
 *
 * A system that does not build, or that PROJ cannot transform between, a
 * source without scalars, or a grid that cannot be made (bounds the source
 * does not reach) end the request with an error.
 */
#ifndef vtkImageReprojection_h
#define vtkImageReprojection_h

#include "vtkImageAlgorithm.h"
#include "vtkKartovexModule.h"

class vtkCoordinateSystem;

class VTKKARTOVEX_EXPORT vtkImageReprojection : public vtkImageAlgorithm
{
public:
  static vtkImageReprojection* New();
  vtkTypeMacro(vtkImageReprojection, vtkImageAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum ResamplingModes
  {
    Nearest = 0,
    Bilinear = 1,
    Cubic = 2
  };

  ///@{
  /**
   * The system the input is placed in (for a GeoTIFF, the reader's
   * GetCoordinateSystem()). The filter keeps a reference.
   */
  virtual void SetSourceCoordinateSystem(vtkCoordinateSystem* system);
  vtkGetObjectMacro(SourceCoordinateSystem, vtkCoordinateSystem);
  ///@}

  ///@{
  /**
   * The system the output is placed in. The filter keeps a reference.
   */
  virtual void SetTargetCoordinateSystem(vtkCoordinateSystem* system);
  vtkGetObjectMacro(TargetCoordinateSystem, vtkCoordinateSystem);
  ///@}

  /**
   * The output's coordinate system: the target system.
   */
  vtkCoordinateSystem* GetOutputCoordinateSystem() { return this->TargetCoordinateSystem; }

  ///@{
  /**
   * Nearest (the default), Bilinear or Cubic.
   */
  vtkSetClampMacro(ResamplingMode, int, Nearest, Cubic);
  vtkGetMacro(ResamplingMode, int);
  void SetResamplingModeToNearest() { this->SetResamplingMode(Nearest); }
  void SetResamplingModeToBilinear() { this->SetResamplingMode(Bilinear); }
  void SetResamplingModeToCubic() { this->SetResamplingMode(Cubic); }
  ///@}

  ///@{
  /**
   * The target grid's bounds, pixel edges in the target system: x min,
   * x max, y min, y max. All 0 (the default): the extent of the source.
   */
  vtkSetVector4Macro(OutputBounds, double);
  vtkGetVector4Macro(OutputBounds, double);
  ///@}

  ///@{
  /**
   * The target pixel's width and height. 0 0 (the default): from the
   * dimensions, else the default resolution.
   */
  vtkSetVector2Macro(OutputSpacing, double);
  vtkGetVector2Macro(OutputSpacing, double);
  ///@}

  ///@{
  /**
   * The target grid's columns and rows, used when no spacing is given; one
   * of them 0 keeps square pixels. 0 0 (the default): the default resolution.
   */
  vtkSetVector2Macro(OutputDimensions, int);
  vtkGetVector2Macro(OutputDimensions, int);
  ///@}

  ///@{
  /**
   * The largest error, in source pixels, of a row interpolated between
   * pixels mapped through PROJ (default 0.125, gdalwarp's); 0 maps every
   * pixel through PROJ.
   */
  vtkSetClampMacro(ErrorThreshold, double, 0.0, VTK_DOUBLE_MAX);
  vtkGetMacro(ErrorThreshold, double);
  ///@}

  ///@{
  /**
   * The value of target pixels without a source when the input has no
   * no-data value of its own (default 0); with UseNoDataValue on (default
   * off) it is declared as the output's no-data value.
   */
  vtkSetMacro(NoDataValue, double);
  vtkGetMacro(NoDataValue, double);
  vtkSetMacro(UseNoDataValue, vtkTypeBool);
  vtkGetMacro(UseNoDataValue, vtkTypeBool);
  vtkBooleanMacro(UseNoDataValue, vtkTypeBool);
  ///@}

  /**
   * GDAL's geotransform of the target grid found by the last information
   * request (all 0 before one).
   */
  vtkGetVector6Macro(OutputGeoTransform, double);

  /**
   * The latest of the filter's own time and its two systems' times.
   */
  vtkMTimeType GetMTime() override;

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkImageReprojection();
  ~vtkImageReprojection() override;

  int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  vtkCoordinateSystem* SourceCoordinateSystem;
  vtkCoordinateSystem* TargetCoordinateSystem;
  int ResamplingMode;
  double OutputBounds[4];
  double OutputSpacing[2];
  int OutputDimensions[2];
  double ErrorThreshold;
  double NoDataValue;
  vtkTypeBool UseNoDataValue;
  double OutputGeoTransform[6];

private:
  vtkImageReprojection(const vtkImageReprojection&) = delete;
  void operator=(const vtkImageReprojection&) = delete;

  class vtkInternals;
  vtkInternals* Internals;
};

#endif
