/**
 * @class   vtkKartovexShapefileWriter
 * @brief   vtkShapefileWriter with its coordinate system given as text
 *
 * ParaView properties carry text, not objects: CoordinateSystemText names the
 * system the .prj describes, as a code ("EPSG:32615"), PROJ parameters or
 * well-known text (see vtkKartovexReprojectionFilter); a code the library's
 * ESRI catalogue holds writes the catalogue's named text, anything else
 * PROJ's ESRI form of its PROJ parameters. Empty (the default)
 * keeps the writer's own plain system, whose .prj names no coordinate system.
 * A text PROJ cannot read fails the write with an error.
 */
#ifndef vtkKartovexShapefileWriter_h
#define vtkKartovexShapefileWriter_h

#include "vtkKartovexParaViewModule.h"
#include "vtkShapefileWriter.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexShapefileWriter : public vtkShapefileWriter
{
public:
  static vtkKartovexShapefileWriter* New();
  vtkTypeMacro(vtkKartovexShapefileWriter, vtkShapefileWriter);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The coordinate system written to the .prj, as text (default empty).
   */
  vtkSetStringMacro(CoordinateSystemText);
  vtkGetStringMacro(CoordinateSystemText);
  ///@}

protected:
  vtkKartovexShapefileWriter();
  ~vtkKartovexShapefileWriter() override;

  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  char* CoordinateSystemText;

private:
  vtkKartovexShapefileWriter(const vtkKartovexShapefileWriter&) = delete;
  void operator=(const vtkKartovexShapefileWriter&) = delete;
};

#endif
