/**
 * @class   vtkShapefileWriter
 * @brief   writes poly data as an ESRI Shapefile
 *
 * The input must hold cells of one kind: vertex cells (written as points, or
 * multipoints when a vertex cell has several points), line cells (polylines)
 * or polygon cells (polygons). The cell data goes to the .dbf, one row per
 * record, a point-data vtkDoubleArray named MArrayName supplies M values, and
 * the coordinate system's ESRI text goes to the .prj. All four files are
 * written beside the targets under temporary names and take the targets'
 * places only when all are complete, so a failed Write() leaves an earlier
 * file set as it was.
 *
 * When the cell data holds an array named RecordNumberArrayName (as
 * vtkShapefileReader makes it), consecutive cells of one record number are
 * written as the parts of one record, in their order and orientation, with
 * the attribute row of the first of them, and the array is not written as a
 * column; the records the reader skipped (its SKIPPED_RECORDS key on that
 * array) become null records with blank attributes at their places. With RemoveHoles on, the polygon rings of cells without a
 * record number (or a negative one) are grouped into multi-ring records:
 * holes join the record of the boundary that holds them. Points without
 * measures get the format's no-data measure (-1e39; -1e299 in multipoints).
 */
#ifndef vtkShapefileWriter_h
#define vtkShapefileWriter_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class vtkCoordinateSystem;

class VTKKARTOVEX_EXPORT vtkShapefileWriter : public vtkPolyDataAlgorithm
{
public:
  static vtkShapefileWriter* New();
  vtkTypeMacro(vtkShapefileWriter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Path of the main file; the .shx, .dbf and .prj are named from the text
   * before its last ".".
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * Group polygon rings into records with holes (default off).
   */
  vtkSetMacro(RemoveHoles, int);
  vtkGetMacro(RemoveHoles, int);
  vtkBooleanMacro(RemoveHoles, int);
  ///@}

  ///@{
  /**
   * Name of the point-data array holding M values (default "").
   */
  vtkSetStringMacro(MArrayName);
  vtkGetStringMacro(MArrayName);
  ///@}

  ///@{
  /**
   * Coordinate system whose ESRI text goes to the .prj (default a plain
   * vtkCoordinateSystem, whose .prj holds only a line end; null is accepted
   * and gives the same).
   */
  virtual void SetCoordinateSystem(vtkCoordinateSystem* cs);
  virtual vtkCoordinateSystem* GetCoordinateSystem();
  ///@}

  ///@{
  /**
   * 2 drops z from flat-typed records unless an M array forces the Z types;
   * 3 (the default) writes the Z types for input that is not flat.
   */
  virtual int GetDimension() { return this->Dimension; }
  void SetDimensionTo2D() { this->Dimension = 2; }
  void SetDimensionTo3D() { this->Dimension = 3; }
  ///@}

  ///@{
  /**
   * Passed on to the dBASE writer of the .dbf: field widths and the decimals
   * of real columns. Defaults 8, 16, 16, 24, 24 and 15, so that doubles keep
   * 15 significant digits.
   */
  vtkSetMacro(StringFieldWidth, int);
  vtkGetMacro(StringFieldWidth, int);
  vtkSetMacro(IntFieldWidth, int);
  vtkGetMacro(IntFieldWidth, int);
  vtkSetMacro(LongFieldWidth, int);
  vtkGetMacro(LongFieldWidth, int);
  vtkSetMacro(FloatFieldWidth, int);
  vtkGetMacro(FloatFieldWidth, int);
  vtkSetMacro(DoubleFieldWidth, int);
  vtkGetMacro(DoubleFieldWidth, int);
  vtkSetMacro(DecimalPlaces, int);
  vtkGetMacro(DecimalPlaces, int);
  ///@}

  ///@{
  /**
   * Name of the cell-data array giving each cell's record number (default
   * "vtkRecordNumber", as vtkShapefileReader names it); an empty name writes
   * one record per cell.
   */
  vtkSetStringMacro(RecordNumberArrayName);
  vtkGetStringMacro(RecordNumberArrayName);
  ///@}

  ///@{
  /**
   * Shape type of the file set written for input without points and cells:
   * a .shp and .shx of the header only and a .dbf of the columns without
   * rows, as ogr2ogr writes an empty layer (the M types give their Z
   * counterparts). 0, the default, refuses such input ("No points in
   * dataset."), as does any code the writer cannot write.
   */
  vtkSetMacro(EmptyShapeType, int);
  vtkGetMacro(EmptyShapeType, int);
  ///@}

  /**
   * The records the last successful Write() put into the main file, null
   * records included (0 after a failed one).
   */
  vtkGetMacro(NumberOfRecords, vtkIdType);

  /**
   * Write the input now. Returns 1 when all four files were written, else 0
   * (GetErrorCode() tells why).
   */
  virtual int Write();

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkShapefileWriter();
  ~vtkShapefileWriter() override;

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* FileName;
  int RemoveHoles;
  char* MArrayName;
  vtkCoordinateSystem* CoordinateSystem;
  int Dimension;
  int StringFieldWidth;
  int IntFieldWidth;
  int LongFieldWidth;
  int FloatFieldWidth;
  int DoubleFieldWidth;
  int DecimalPlaces;
  char* RecordNumberArrayName;
  vtkIdType NumberOfRecords;
  int EmptyShapeType;

private:
  vtkShapefileWriter(const vtkShapefileWriter&) = delete;
  void operator=(const vtkShapefileWriter&) = delete;

  int Written;
};

#endif
