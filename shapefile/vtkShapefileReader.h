/**
 * @class   vtkShapefileReader
 * @brief   reads an ESRI Shapefile into poly data
 *
 * The geometry comes from the main file (FileName, usually .shp): points,
 * multipoints, polylines and polygons become vertex, line and polygon cells,
 * one cell per point record, multipoint record, polyline part or polygon ring.
 * The attribute table beside it (base name + ".dbf") gives one cell-data
 * tuple per cell; M values of the Z and M types go to a point-data array named
 * MArrayName; the projection file (base name + ".prj") fills the reader's
 * coordinate system. The base name is FileName up to its last ".".
 *
 * Damaged files end the read with an error naming the record (code
 * vtkErrorCode::FileFormatError); the records before it stay in the output.
 */
#ifndef vtkShapefileReader_h
#define vtkShapefileReader_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class vtkCoordinateSystem;
class vtkESRICoordinateSystem;
class vtkStrArray;

class VTKKARTOVEX_EXPORT vtkShapefileReader : public vtkPolyDataAlgorithm
{
public:
  static vtkShapefileReader* New();
  vtkTypeMacro(vtkShapefileReader, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The Shapefile's main file. The side files are named from it.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * When on (the default) the .dbf is read into the cell data; when off no
   * .dbf is opened and the output has no attribute arrays.
   */
  vtkBooleanMacro(GenerateAttributedData, int);
  vtkSetMacro(GenerateAttributedData, int);
  vtkGetMacro(GenerateAttributedData, int);
  ///@}

  /**
   * The coordinate system read from the .prj at the last read (a
   * vtkESRICoordinateSystem owned by the reader; do not delete it).
   */
  virtual vtkCoordinateSystem* GetCoordinateSystem();

  ///@{
  /**
   * Z of every point of the shape types without Z (default 0).
   */
  vtkSetMacro(DefaultZValue, double);
  vtkGetMacro(DefaultZValue, double);
  ///@}

  ///@{
  /**
   * Name of the point-data array holding the M values (default "M").
   */
  vtkSetStringMacro(MArrayName);
  vtkGetStringMacro(MArrayName);
  ///@}

  /**
   * Fill fieldNames with the column names of the .dbf beside FileName.
   * Returns 1, or 0 when the file cannot be read.
   */
  int GetFieldNames(vtkStrArray* fieldNames);

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkShapefileReader();
  ~vtkShapefileReader() override;

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* FileName;
  int GenerateAttributedData;
  vtkESRICoordinateSystem* CoordinateSystem;
  double DefaultZValue;
  char* MArrayName;

private:
  vtkShapefileReader(const vtkShapefileReader&) = delete;
  void operator=(const vtkShapefileReader&) = delete;
};

#endif
