/**
 * @class   vtkVectorLayerWriter
 * @brief   writes poly data as a layer of any vector format GDAL writes
 *
 * GeoPackage, GeoJSON, FlatGeobuf, GML, KML, MapInfo, CSV, Shapefile and the
 * other vector formats of the installed GDAL that create files, chosen by
 * DriverName (GDAL's short name, "GPKG", "GeoJSON", "FlatGeobuf", ...) or,
 * when that is empty, by the extension of FileName. The layer is named
 * LayerName, by default the file's name without its extension. With
 * AddLayer on, an existing file keeps its other layers and gets this one (a
 * layer of the same name is replaced); otherwise the file is written anew.
 * Either way the write is all or nothing: GDAL writes into a folder beside
 * the target and the files replace their targets only once complete, so a
 * failed Write() leaves the earlier file as it was.
 *
 * Features: the cells of one record number (RecordNumberArrayName, as
 * vtkVectorLayerReader and vtkShapefileReader number them) make one feature,
 * each cell a feature of its own without the array: vertex cells a point or
 * multipoint, line cells a line string or multi line string, polygon cells
 * the rings of a polygon or multipolygon (a ring inside an odd number of
 * the feature's other rings is a hole of the smallest ring around it),
 * cells of several kinds a geometry collection. The record number array's
 * GEOMETRY_TYPE (vtkVectorLayerReader) gives the layer's geometry type when
 * the cells fit it; else single types are used unless some feature needs
 * the multi type. Z is written when the type says so or the points are not
 * flat, M when the point data has a vtkDoubleArray named MArrayName. The
 * rows of records without geometry in the field data (vtkNullRecordNumber)
 * become features without geometry at their places.
 *
 * Attributes, one field per cell-data array: of the type its
 * FIELD_TYPE_NAME and FIELD_SUBTYPE_NAME name (vtkVectorLayerReader), else by
 * its class and dBASE definition (vtkStrArray text, vtkDateArray date,
 * vtkSignedCharArray with FIELD_TYPE 'L' boolean, integer arrays Integer or
 * Integer64, real arrays Real, or Integer when their dBASE field has no
 * decimals). Missing values are written as nulls: NaN, the blank date, -1 in
 * a boolean, and, with EmptyTextAsNull on (the default, since the library's
 * text columns hold a missing text as the empty text), the empty text.
 *
 * CoordinateSystem gives the layer's spatial reference.
 */
#ifndef vtkVectorLayerWriter_h
#define vtkVectorLayerWriter_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class vtkCoordinateSystem;

class VTKKARTOVEX_EXPORT vtkVectorLayerWriter : public vtkPolyDataAlgorithm
{
public:
  static vtkVectorLayerWriter* New();
  vtkTypeMacro(vtkVectorLayerWriter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The file to write.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * GDAL's short name of the driver; empty (the default) chooses it by the
   * extension of FileName.
   */
  vtkSetStringMacro(DriverName);
  vtkGetStringMacro(DriverName);
  ///@}

  ///@{
  /**
   * The layer's name; empty (the default) takes the file's name without
   * its extension.
   */
  vtkSetStringMacro(LayerName);
  vtkGetStringMacro(LayerName);
  ///@}

  ///@{
  /**
   * Off (the default): the file is written anew. On: an existing file keeps
   * its other layers and gets this one.
   */
  vtkBooleanMacro(AddLayer, int);
  vtkSetMacro(AddLayer, int);
  vtkGetMacro(AddLayer, int);
  ///@}

  ///@{
  /**
   * The coordinate system of the layer (referenced; null for none).
   */
  virtual void SetCoordinateSystem(vtkCoordinateSystem* system);
  vtkGetObjectMacro(CoordinateSystem, vtkCoordinateSystem);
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
   * Name of the cell-data array whose runs of one value make one feature
   * (default "vtkRecordNumber"); it is not written as a field.
   */
  vtkSetStringMacro(RecordNumberArrayName);
  vtkGetStringMacro(RecordNumberArrayName);
  ///@}

  ///@{
  /**
   * GDAL's layer creation options for the driver, as KEY=VALUE words
   * separated by blanks (default none). FlatGeobuf layers get
   * SPATIAL_INDEX=NO unless the options say otherwise, so that the features
   * keep their order (GDAL's index reorders them).
   */
  vtkSetStringMacro(LayerOptions);
  vtkGetStringMacro(LayerOptions);
  ///@}

  ///@{
  /**
   * Whether an empty text is written as a null (default on).
   */
  vtkBooleanMacro(EmptyTextAsNull, int);
  vtkSetMacro(EmptyTextAsNull, int);
  vtkGetMacro(EmptyTextAsNull, int);
  ///@}

  /**
   * The features the last successful Write() put into the layer, those
   * without geometry included; 0 after a failed one.
   */
  vtkGetMacro(NumberOfFeatures, vtkIdType);

  /**
   * Write the input. Returns 1 on success, 0 on failure (with an error).
   */
  virtual int Write();

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkVectorLayerWriter();
  ~vtkVectorLayerWriter() override;

  int FillOutputPortInformation(int port, vtkInformation* info) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* FileName = nullptr;
  char* DriverName = nullptr;
  char* LayerName = nullptr;
  int AddLayer = 0;
  vtkCoordinateSystem* CoordinateSystem = nullptr;
  char* MArrayName = nullptr;
  char* RecordNumberArrayName = nullptr;
  int EmptyTextAsNull = 1;
  char* LayerOptions = nullptr;
  vtkIdType NumberOfFeatures = 0;
  int Written = 0;

private:
  vtkVectorLayerWriter(const vtkVectorLayerWriter&) = delete;
  void operator=(const vtkVectorLayerWriter&) = delete;
};

#endif
