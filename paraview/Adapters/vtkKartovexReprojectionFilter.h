/**
 * @class   vtkKartovexReprojectionFilter
 * @brief   reprojects the points of a point set between two coordinate systems
 *
 * The ParaView face of vtkCoordinateSystemTransform: the source and target
 * systems are given as text, either an authority code ("EPSG:32633", or a bare
 * number, read as an EPSG code), PROJ parameters ("+proj=utm +zone=33
 * +datum=WGS84") or well-known text (a Shapefile's .prj). Codes and
 * well-known text are turned into PROJ parameters by PROJ itself. Geographic
 * coordinates are longitude (x) and latitude (y) in degrees; z is kept.
 *
 * The output has the input's structure and attributes with reprojected
 * points (double precision). A system that PROJ cannot read, or points PROJ
 * cannot transform, end the request with an error and an empty output.
 */
#ifndef vtkKartovexReprojectionFilter_h
#define vtkKartovexReprojectionFilter_h

#include "vtkKartovexParaViewModule.h"
#include "vtkPointSetAlgorithm.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexReprojectionFilter : public vtkPointSetAlgorithm
{
public:
  static vtkKartovexReprojectionFilter* New();
  vtkTypeMacro(vtkKartovexReprojectionFilter, vtkPointSetAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The system the input's points are in (default "EPSG:4326", WGS 84
   * longitude and latitude).
   */
  vtkSetStringMacro(SourceSystem);
  vtkGetStringMacro(SourceSystem);
  ///@}

  ///@{
  /**
   * The system the output's points are in (default "EPSG:3857", the web
   * Mercator projection).
   */
  vtkSetStringMacro(TargetSystem);
  vtkGetStringMacro(TargetSystem);
  ///@}

protected:
  vtkKartovexReprojectionFilter();
  ~vtkKartovexReprojectionFilter() override;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  char* SourceSystem;
  char* TargetSystem;

private:
  vtkKartovexReprojectionFilter(const vtkKartovexReprojectionFilter&) = delete;
  void operator=(const vtkKartovexReprojectionFilter&) = delete;
};

#endif
