/**
 * @class   vtkKartovexImageReprojectionFilter
 * @brief   reprojects an image to another coordinate system, as gdalwarp does, in ParaView
 *
 * The ParaView face of vtkImageReprojection: the systems are given as text,
 * an authority code ("EPSG:32633", or a bare number, read as an EPSG code),
 * PROJ parameters or well-known text. An empty SourceSystem (the default)
 * takes the system of the GeoTIFF reader that feeds the filter. The output
 * carries the target system as the field data CoordinateSystemCode,
 * CoordinateSystemName and CoordinateSystemWKT, as the plugin's readers
 * give theirs. Everything else is vtkImageReprojection's: gdalwarp's grid
 * unless bounds, spacing or dimensions are given, nearest, bilinear or cubic
 * resampling, no-data kept apart, pieces that ask for only the source window
 * they need.
 */
#ifndef vtkKartovexImageReprojectionFilter_h
#define vtkKartovexImageReprojectionFilter_h

#include "CoordinateSystemText.h"
#include "vtkImageReprojection.h"
#include "vtkKartovexParaViewModule.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexImageReprojectionFilter : public vtkImageReprojection
{
public:
  static vtkKartovexImageReprojectionFilter* New();
  vtkTypeMacro(vtkKartovexImageReprojectionFilter, vtkImageReprojection);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The input's system; empty (the default): the upstream GeoTIFF reader's.
   */
  vtkSetStringMacro(SourceSystem);
  vtkGetStringMacro(SourceSystem);
  ///@}

  ///@{
  /**
   * The output's system (default "EPSG:4326", WGS 84 longitude and latitude).
   */
  vtkSetStringMacro(TargetSystem);
  vtkGetStringMacro(TargetSystem);
  ///@}

protected:
  vtkKartovexImageReprojectionFilter();
  ~vtkKartovexImageReprojectionFilter() override;

  int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  char* SourceSystem;
  char* TargetSystem;
  kartovex::paraview::CoordinateSystemDescription Target;

private:
  vtkKartovexImageReprojectionFilter(const vtkKartovexImageReprojectionFilter&) = delete;
  void operator=(const vtkKartovexImageReprojectionFilter&) = delete;
};

#endif
