/**
 * @class   vtkKartovexGeoTIFFReader
 * @brief   vtkGeoTIFFReader that shows the coordinate system of its GeoTIFF keys in ParaView
 *
 * When the pipeline asks for information, the file's GeoTIFF keys (read as
 * GDAL reads them, like the reader's own coordinate system) are described:
 * CoordinateSystemCode (the EPSG code the keys name or PROJ identifies,
 * e.g. "EPSG:32633"; empty when there is none), CoordinateSystemName and
 * CoordinateSystemText (PROJ's ESRI well-known text of the system, the
 * dialect of a .prj). The output carries the same three as one-value string
 * arrays of its field data (CoordinateSystemCode, CoordinateSystemName,
 * CoordinateSystemWKT), which
 * ParaView's Information panel lists; of several pieces, piece 0 carries
 * them. Everything else is vtkGeoTIFFReader's.
 */
#ifndef vtkKartovexGeoTIFFReader_h
#define vtkKartovexGeoTIFFReader_h

#include "CoordinateSystemText.h"
#include "vtkKartovexParaViewModule.h"
#include "vtkGeoTIFFReader.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexGeoTIFFReader : public vtkGeoTIFFReader
{
public:
  static vtkKartovexGeoTIFFReader* New();
  vtkTypeMacro(vtkKartovexGeoTIFFReader, vtkGeoTIFFReader);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The coordinate system of the GeoTIFF keys, as of the last information request.
   */
  const char* GetCoordinateSystemCode() { return this->System.Code.c_str(); }
  const char* GetCoordinateSystemName() { return this->System.Name.c_str(); }
  const char* GetCoordinateSystemText() { return this->System.Text.c_str(); }
  ///@}

protected:
  vtkKartovexGeoTIFFReader() = default;
  ~vtkKartovexGeoTIFFReader() override = default;

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  kartovex::paraview::CoordinateSystemDescription System;

private:
  vtkKartovexGeoTIFFReader(const vtkKartovexGeoTIFFReader&) = delete;
  void operator=(const vtkKartovexGeoTIFFReader&) = delete;
};

#endif
