/**
 * @class   vtkSVGExporterX
 * @brief   writes what a render window shows as an SVG 1.0 document
 *
 * The poly data of the window's actors become circles (vertices), polylines
 * and polygons; text actors and the labels of labeled-data mappers become
 * text elements; a BackgroundImageUrl other than "noimage" is drawn behind
 * them. The document goes to FileName or, with GenerateStringOutput on, into
 * StringOutput. Nothing is rendered: the export needs no display.
 *
 * The class carries an X because VTK's own IOExport module, which this class
 * needs for vtkExporter, ships a different class named vtkSVGExporter: under
 * that name Python's wrapping would take one for the other and C++ link
 * order would decide which New() runs.
 *
 * Each renderer is exported in the whole window: the active camera's view
 * matrix (the camera is reset first when the renderer has none yet) takes
 * points to view space, the view-space bounds of the visible props are fitted
 * into the window keeping their aspect ratio (centred along the other axis;
 * a single point lands in the middle), and y is flipped to grow downwards.
 * Data set points are then rounded to whole pixels (vtkQuantizePolyDataPoints).
 * Invisible props are skipped; an actor with opacity 0 is too. Text from data
 * or callers is escaped for XML and written in UTF-8 (bytes that are not
 * UTF-8 are read as Latin-1); numbers are written with "." whatever the
 * locale. A 0 x 0 window (VTK's size until SetSize) is exported as 300 x 300.
 *
 * Labels: label mode scalars or field data (FieldDataName, else
 * FieldDataArray); vtkStrArray and vtkStringArray values are the texts;
 * numbers use LabelFormat when it holds exactly one numeric printf
 * conversion, or, when LabelFormat is null, their decimal form (integers) or
 * six significant digits (reals). A negative LabeledComponent labels
 * component 0. Labels are cut to 511 characters.
 *
 * For every cell of every exported data set the exporter fires StartEvent,
 * UserEvent right after each element's opening tag (observers may add
 * content with WriteToStream) and EndEvent.
 *
 * A file is written under a temporary name beside FileName and renamed into
 * place when complete; a file that cannot be created or written is reported
 * with an error and leaves any earlier file of that name untouched.
 */
#ifndef vtkSVGExporterX_h
#define vtkSVGExporterX_h

#include "vtkExporter.h"
#include "vtkKartovexModule.h"

class vtkActor;
class vtkActor2D;
class vtkDataSet;
class vtkLabeledDataMapper;
class vtkPointSet;
class vtkPolyData;
class vtkRenderer;
class vtkTextActor;
class vtkTextProperty;
class vtkSVGExporterXInternals;

class VTKKARTOVEX_EXPORT vtkSVGExporterX : public vtkExporter
{
public:
  static vtkSVGExporterX* New();
  vtkTypeMacro(vtkSVGExporterX, vtkExporter);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The file written when GenerateStringOutput is off.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * URL of a background image (default "noimage": no background).
   */
  vtkSetStringMacro(BackgroundImageUrl);
  vtkGetStringMacro(BackgroundImageUrl);
  ///@}

  /**
   * The geometry of the data set being (or last) exported, in document
   * coordinates. Owned by the exporter.
   */
  virtual vtkPointSet* GetTransformedInput();

  ///@{
  /**
   * Index of the cell, the prop and the renderer being exported, from 0.
   */
  vtkGetMacro(CellIndex, int);
  vtkGetMacro(ActorIndex, int);
  vtkGetMacro(RendererIndex, int);
  ///@}

  ///@{
  /**
   * On: the document is built in memory and kept in StringOutput; no file is
   * touched (default off).
   */
  vtkSetMacro(GenerateStringOutput, int);
  vtkGetMacro(GenerateStringOutput, int);
  vtkBooleanMacro(GenerateStringOutput, int);
  ///@}

  /**
   * The last document built with GenerateStringOutput on (null before).
   * Owned by the exporter, replaced by the next such export.
   */
  vtkGetStringMacro(StringOutput);

  /**
   * Write text as it is into the document being written, at the current
   * position. Does nothing when no export is running. Meant for observers of
   * the per-cell events.
   */
  void WriteToStream(const char* text);

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkSVGExporterX();
  ~vtkSVGExporterX() override;

  void WriteData() override;

  /**
   * Build one document from the render window.
   */
  virtual void Execute();

  char* FileName = nullptr;
  char* BackgroundImageUrl = nullptr;
  char* StringOutput = nullptr;
  int GenerateStringOutput = 0;
  int RendererIndex = 0;
  int ActorIndex = 0;
  int CellIndex = 0;

private:
  vtkSVGExporterX(const vtkSVGExporterX&) = delete;
  void operator=(const vtkSVGExporterX&) = delete;

  void ExportRenderer(vtkRenderer* renderer);
  void ExportActor(vtkActor* actor);
  void ExportActor2D(vtkActor2D* actor);
  void ExportData(vtkPolyData* input, const double color[3], double opacity);
  void ExportTextData(vtkTextActor* actor);
  void ExportLabelData(vtkLabeledDataMapper* mapper);
  void ExportCell(vtkPolyData* data, vtkIdType cell);
  void WriteShadowStart(vtkTextProperty* property);
  void WriteTextElement(const char* escapedText, float x, float y, vtkTextProperty* property);
  vtkPolyData* makeTransformedPointSet(vtkDataSet* input);

  vtkSVGExporterXInternals* Internals;
};

#endif
