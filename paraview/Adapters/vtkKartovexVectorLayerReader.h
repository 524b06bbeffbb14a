/**
 * @class   vtkKartovexVectorLayerReader
 * @brief   vtkVectorLayerReader that shows its file's layers and the layer's coordinate system in ParaView
 *
 * When the pipeline asks for information, the layers of the file are listed
 * (LayerNames) and the chosen layer's coordinate system is described:
 * CoordinateSystemCode ("EPSG:4326"; empty when it has none),
 * CoordinateSystemName and CoordinateSystemText (ESRI well-known text). The
 * output carries the same three as one-value string arrays of its field
 * data, which ParaView's Information panel lists; of several pieces, piece 0
 * carries them. Everything else is vtkVectorLayerReader's.
 */
#ifndef vtkKartovexVectorLayerReader_h
#define vtkKartovexVectorLayerReader_h

#include "CoordinateSystemText.h"
#include "vtkKartovexParaViewModule.h"
#include "vtkNew.h"
#include "vtkStringArray.h"
#include "vtkVectorLayerReader.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexVectorLayerReader : public vtkVectorLayerReader
{
public:
  static vtkKartovexVectorLayerReader* New();
  vtkTypeMacro(vtkKartovexVectorLayerReader, vtkVectorLayerReader);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * The names of the file's layers, as of the last information request.
   */
  vtkStringArray* GetLayerNames() { return this->LayerNames; }

  ///@{
  /**
   * The chosen layer's coordinate system, as of the last information request.
   */
  const char* GetCoordinateSystemCode() { return this->System.Code.c_str(); }
  const char* GetCoordinateSystemName() { return this->System.Name.c_str(); }
  const char* GetCoordinateSystemText() { return this->System.Text.c_str(); }
  ///@}

protected:
  vtkKartovexVectorLayerReader() = default;
  ~vtkKartovexVectorLayerReader() override = default;

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  kartovex::paraview::CoordinateSystemDescription System;
  vtkNew<vtkStringArray> LayerNames;

private:
  vtkKartovexVectorLayerReader(const vtkKartovexVectorLayerReader&) = delete;
  void operator=(const vtkKartovexVectorLayerReader&) = delete;
};

#endif
