/**
 * @class   vtkVectorLayerReader
 * @brief   reads one layer of any vector format GDAL reads into poly data
 *
 * GeoPackage, GeoJSON, FlatGeobuf, Shapefile, GML, KML, MapInfo, CSV and the
 * other vector formats of the installed GDAL, through GDAL's C API (libgdal
 * is loaded when first needed). The layer is chosen by LayerName, else by
 * LayerIndex (default the first); GetNumberOfLayers and GetLayerName list
 * the file's layers after UpdateInformation().
 *
 * Geometry: each point becomes a vertex cell, each multipoint one vertex
 * cell of its points, each line string a line cell (a line of one point
 * names it twice) and each polygon ring a polygon cell (rings closed as
 * GDAL gives them), as vtkShapefileReader makes them; the parts of
 * multi-part geometries and geometry collections become cells of their own,
 * curves are read as GDAL linearises them, polyhedral surfaces and TINs as
 * their polygons. Cells follow VTK's order (vertices, lines, polygons); the
 * cell-data vtkIntArray RecordNumberArrayName (default "vtkRecordNumber")
 * holds each cell's feature index in the layer (from 0), and carries the
 * layer's geometry type under GEOMETRY_TYPE. Points without z get
 * DefaultZValue. M values go to the point-data vtkDoubleArray MArrayName,
 * marked vtkShapefileReader::WITHOUT_Z() when the layer has measures but no
 * z; points of geometries without measures in such a layer get -1e39.
 * Features without geometry keep their rows in the field data, as
 * vtkShapefileReader keeps null records ("vtkNullRecordNumber" and
 * "vtkNullRecord:NAME").
 *
 * Attributes, one cell-data array per field: Integer in a vtkIntArray,
 * Integer64 in a vtkLongLongArray, Real in a vtkDoubleArray, String in a
 * vtkStrArray, Date in a vtkDateArray, Boolean in a vtkSignedCharArray (1,
 * 0), DateTime and Time as ISO 8601 text in a vtkStrArray, lists and binary
 * values as GDAL's text of them. Missing values are kept as the Shapefile
 * path keeps them: NaN for numbers (an integer field holding one is a
 * vtkDoubleArray), the blank date (0, 0, 0), -1 for booleans and the empty
 * text. Each array carries its field's definition: vtkDBaseReader's
 * FIELD_TYPE, FIELD_LENGTH and FIELD_DECIMALS (so vtkShapefileWriter writes
 * it as a matching dBASE field) and GDAL's type and subtype names under
 * FIELD_TYPE_NAME and FIELD_SUBTYPE_NAME (so vtkVectorLayerWriter writes it
 * back as it was).
 *
 * The layer's coordinate system, from its well-known text, fills the
 * reader's vtkCoordinateSystem (its authority code kept when it has one).
 *
 * Pieces: piece p of n holds the features floor(p F / n) to
 * floor((p + 1) F / n) - 1 of the layer's F features, with their record
 * numbers counted in the whole layer; the pieces agree on their arrays'
 * kinds and widths. A GeoPackage layer (or piece) of 100,000 features or
 * more is read in ranges of feature ids on up to four threads (no more than
 * VTK_SMP_MAX_THREADS when set), each with a dataset of its own, with the
 * same output.
 */
#ifndef vtkVectorLayerReader_h
#define vtkVectorLayerReader_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

#include <memory> // for std::unique_ptr
#include <string> // for std::string

class vtkCoordinateSystem;
class vtkInformationIntegerKey;
class vtkInformationStringKey;

class VTKKARTOVEX_EXPORT vtkVectorLayerReader : public vtkPolyDataAlgorithm
{
public:
  static vtkVectorLayerReader* New();
  vtkTypeMacro(vtkVectorLayerReader, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The file (or any dataset name GDAL opens) to read.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * The layer to read: by name when LayerName is set and not empty, else by
   * index (default 0, the first layer).
   */
  vtkSetStringMacro(LayerName);
  vtkGetStringMacro(LayerName);
  vtkSetMacro(LayerIndex, int);
  vtkGetMacro(LayerIndex, int);
  ///@}

  ///@{
  /**
   * The layers of the file at the last UpdateInformation() (or read): their
   * number and names; null for an index out of range.
   */
  int GetNumberOfLayers();
  const char* GetLayerName(int index);
  ///@}

  /**
   * The features of the chosen layer (the whole layer, not the piece), -1
   * before a successful UpdateInformation().
   */
  vtkGetMacro(NumberOfFeatures, vtkIdType);

  /**
   * GDAL's short name of the file's driver ("GPKG", "GeoJSON", ...) and the
   * name of the chosen layer's geometry type ("Multi Polygon", "3D Measured
   * Line String", ...), after UpdateInformation(); empty before.
   */
  const char* GetDriverName();
  const char* GetGeometryTypeName();

  /**
   * The coordinate system of the layer at the last UpdateInformation() or
   * read (owned by the reader; do not delete it). Without one it has no
   * properties.
   */
  vtkCoordinateSystem* GetCoordinateSystem();

  ///@{
  /**
   * Z of the points of geometries without z (default 0).
   */
  vtkSetMacro(DefaultZValue, double);
  vtkGetMacro(DefaultZValue, double);
  ///@}

  ///@{
  /**
   * Name of the point-data array of M values (default "M").
   */
  vtkSetStringMacro(MArrayName);
  vtkGetStringMacro(MArrayName);
  ///@}

  ///@{
  /**
   * Name of the cell-data array of feature indices (default
   * "vtkRecordNumber"); empty adds none.
   */
  vtkSetStringMacro(RecordNumberArrayName);
  vtkGetStringMacro(RecordNumberArrayName);
  ///@}

  ///@{
  /**
   * Information keys: on each attribute array GDAL's name of its field's
   * type ("Integer", "Integer64", "Real", "String", "Date", "DateTime",
   * "Time", ...) and subtype ("None", "Boolean", "Int16", "Float32",
   * "JSON", "UUID"); on the record number array the layer's geometry type as
   * its ISO WKB code (1 point ... 7 geometry collection, plus 1000 for z,
   * 2000 for m, 3000 for both).
   */
  static vtkInformationStringKey* FIELD_TYPE_NAME();
  static vtkInformationStringKey* FIELD_SUBTYPE_NAME();
  static vtkInformationIntegerKey* GEOMETRY_TYPE();
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkVectorLayerReader();
  ~vtkVectorLayerReader() override;

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  // Reports message as an error with the error code; returns 0.
  int Fail(const std::string& message, unsigned long code);

  char* FileName = nullptr;
  char* LayerName = nullptr;
  int LayerIndex = 0;
  double DefaultZValue = 0.0;
  char* MArrayName = nullptr;
  char* RecordNumberArrayName = nullptr;
  vtkIdType NumberOfFeatures = -1;

private:
  vtkVectorLayerReader(const vtkVectorLayerReader&) = delete;
  void operator=(const vtkVectorLayerReader&) = delete;

  struct Internals;
  std::unique_ptr<Internals> Internal;
};

#endif
