/**
 * @class   vtkKartovexShapefileReader
 * @brief   vtkShapefileReader that shows the coordinate system of its .prj in ParaView
 *
 * When the pipeline asks for information, the .prj beside the .shp is read
 * and described: CoordinateSystemCode (the catalogue's code, e.g.
 * "EPSG:4326"; empty when the system has none), CoordinateSystemName and
 * CoordinateSystemText (the .prj's well-known text). The output carries the
 * same three as one-value string arrays of its field data
 * (CoordinateSystemCode, CoordinateSystemName, CoordinateSystemWKT), which
 * ParaView's Information panel lists; of several pieces, piece 0 carries
 * them. Everything else is vtkShapefileReader's.
 */
#ifndef vtkKartovexShapefileReader_h
#define vtkKartovexShapefileReader_h

#include "CoordinateSystemText.h"
#include "vtkKartovexParaViewModule.h"
#include "vtkShapefileReader.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexShapefileReader : public vtkShapefileReader
{
public:
  static vtkKartovexShapefileReader* New();
  vtkTypeMacro(vtkKartovexShapefileReader, vtkShapefileReader);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The coordinate system of the .prj, as of the last information request.
   */
  const char* GetCoordinateSystemCode() { return this->System.Code.c_str(); }
  const char* GetCoordinateSystemName() { return this->System.Name.c_str(); }
  const char* GetCoordinateSystemText() { return this->System.Text.c_str(); }
  ///@}

protected:
  vtkKartovexShapefileReader() = default;
  ~vtkKartovexShapefileReader() override = default;

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  kartovex::paraview::CoordinateSystemDescription System;

private:
  vtkKartovexShapefileReader(const vtkKartovexShapefileReader&) = delete;
  void operator=(const vtkKartovexShapefileReader&) = delete;
};

#endif
