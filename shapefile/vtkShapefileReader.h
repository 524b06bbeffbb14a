/**
 * @class   vtkShapefileReader
 * @brief   reads an ESRI Shapefile into poly data
 *
 * The geometry comes from the main file (FileName, usually .shp): points,
 * multipoints, polylines and polygons become vertex, line and polygon cells,
 * one cell per point record, multipoint record, polyline part or polygon ring.
 * The attribute table beside it (base name + ".dbf") gives one cell-data
 * tuple per cell, and a cell-data vtkIntArray named RecordNumberArrayName
 * holds each cell's record index (from 0, null records counted), so that the
 * cells of one multi-part record can be told apart from separate records;
 * records of the null shape make no cell and are counted as skipped. A
 * polyline part of one point becomes a line cell holding that point's id
 * twice (VTK has no line of one point), which vtkShapefileWriter writes back
 * as a part of one point; a polygon ring of fewer than 3 points is a damaged
 * record.
 *
 * Records without geometry keep their attribute rows: with record numbers
 * on, the output's field data (GetFieldData) holds a vtkIntArray
 * "vtkNullRecordNumber" of their record indices (ascending) and, for every
 * attribute column NAME, an array "vtkNullRecord:NAME" (an unnamed column
 * as vtkfieldI, I its place among the columns) of the column's class with
 * their values, one tuple per such record. vtkShapefileWriter writes them
 * back as null records with those values at their places, and
 * vtkAttributeFilter and vtkAttributeJoin treat them as features without
 * geometry; other filters leave them out.
 *
 * Records the .dbf marks deleted (as QGIS and ArcGIS mark them until the
 * file is packed) are left out with their shapes, as GDAL and pyshp leave
 * them out; the other records keep the file's record numbers. Their values
 * decide no column's type.
 *
 * A read of the whole file (or of its last piece) checks that the records
 * found agree with the length the header gives, the records the .shx lists
 * and those the .dbf holds: a main file cut short at a record boundary ends
 * the read with an error naming the counts (code
 * vtkErrorCode::FileFormatError), the records found in the output. The M
 * types (21, 23, 25, 28) are read like their Z counterparts with Z =
 * DefaultZValue; points of records without measures get M = -1e39 (the
 * format's no-data value, any M below -1e38); M values of the Z and M types go to a point-data array named
 * MArrayName; the projection file (base name + ".prj") fills the reader's
 * coordinate system. The base name is FileName up to its last "."; the side
 * files are found in any letter case (FindSideFile).
 *
 * Damaged files end the read with an error naming the record (code
 * vtkErrorCode::FileFormatError); the records before it stay in the output.
 *
 * Pieces: the reader answers piece requests of the streaming pipeline
 * (UPDATE_PIECE_NUMBER p of UPDATE_NUMBER_OF_PIECES n). Piece p holds the
 * records floor(p R / n) to floor((p + 1) R / n) - 1 of the file's R records,
 * their attribute rows and record numbers (counted in the whole file), so
 * that pieces 0 to n - 1 one after another hold the cells, points and arrays
 * of the whole read, in order; a piece may be empty. The .shx finds where a
 * piece begins when it agrees with the main file (else the record headers of
 * the main file are walked), and only the piece's records and rows are read.
 * NumberOfRecords and NumberOfSkippedRecords count the piece's records.
 *
 * Records are decoded, and their attribute rows parsed, on several threads
 * (vtkSMPTools; VTK_SMP_MAX_THREADS limits them), with the same output as on
 * one.
 */
#ifndef vtkShapefileReader_h
#define vtkShapefileReader_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

#include <string> // for std::string

class vtkCoordinateSystem;
class vtkInformationIntegerKey;
class vtkInformationIntegerVectorKey;
class vtkESRICoordinateSystem;
class vtkStrArray;
class vtkShapefileReaderRead;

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
   * The shape type code of the main file's header at the last read (1 point,
   * 3 polyline, 5 polygon, 8 multipoint, 11 to 18 their Z variants, 21 to 28
   * their M variants, 31 multipatch, 0 null), or -1 before a read and after
   * a read that could not open the file or found no Shapefile header in it.
   */
  vtkGetMacro(ShapeType, int);

  /**
   * The library's name of ShapeType ("point", "polyline", "polygon",
   * "multipoint", "point_z", ..., "multipoint_m", "multipatch", "null"), or
   * null when the code is none of the Shapefile shape types (or -1).
   */
  const char* GetShapeTypeName();

  /**
   * The records the last read took from the main file, null records
   * included (all of them, unless the read stopped at a damaged record).
   */
  vtkGetMacro(NumberOfRecords, vtkIdType);

  /**
   * Records of the last read that made no cell: null shapes, and
   * multipoints or polylines and polygons without points or parts.
   */
  vtkGetMacro(NumberOfSkippedRecords, vtkIdType);

  /**
   * Records of the last read left out because the .dbf marks them deleted
   * (counted among NumberOfRecords, not among NumberOfSkippedRecords).
   */
  vtkGetMacro(NumberOfDeletedRecords, vtkIdType);

  ///@{
  /**
   * Name of the cell-data vtkIntArray holding each cell's record index, from
   * 0 (default "vtkRecordNumber", longer than any dBASE column name); an
   * empty name adds no such array. vtkShapefileWriter writes the cells of one
   * record number back as the parts of one record.
   */
  vtkSetStringMacro(RecordNumberArrayName);
  vtkGetStringMacro(RecordNumberArrayName);
  ///@}

  /**
   * Information key on the record number array: the indices of the records
   * that made no cell (null shapes), in file order, so that
   * vtkShapefileWriter writes them back as null records at their places.
   * Absent when every record made a cell.
   */
  static vtkInformationIntegerVectorKey* SKIPPED_RECORDS();

  /**
   * Information key on the M array, 1 when the file's shape type carries
   * measures without z (PointM, PolyLineM, PolygonM, MultiPointM), so that
   * vtkShapefileWriter writes the M types back rather than Z types with
   * z = DefaultZValue.
   */
  static vtkInformationIntegerKey* WITHOUT_Z();

  /**
   * The side file with extension (".dbf", ".prj", ".shx", ".cpg") that a
   * read of fileName uses: fileName up to its last "." with the extension
   * in any letter case, the case of fileName's own extension first (NC.SHP
   * reads NC.DBF, else nc.dbf), as GDAL finds them; the name in that first
   * case when no such file exists.
   */
  static std::string FindSideFile(const std::string& fileName, const std::string& extension);

  /**
   * What the headers tell, without decoding a record: reads the .prj into
   * the coordinate system, the main header's shape type into ShapeType and
   * its box into HeaderBounds, and from the .shx the records
   * (NumberOfRecords) and the null records among them
   * (NumberOfSkippedRecords: index entries of a content length of 2 words,
   * the shape type alone); with GenerateAttributedData on, the deletion
   * flags of the .dbf give NumberOfDeletedRecords, records counted as
   * neither null nor shaped. Records whose shape has no points or parts
   * count as shaped here (a read counts them as skipped). Returns 1, or 0
   * when only a read can tell: a FileName without ".", no .shx, a
   * header that is no Shapefile's, an index, main file or table that
   * disagree in length or records (the counts are then 0).
   */
  int DescribeFromHeaders();

  /**
   * The box of the main file's header (xmin, xmax, ymin, ymax, zmin, zmax)
   * as the last DescribeFromHeaders() read it.
   */
  vtkGetVector6Macro(HeaderBounds, double);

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

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* FileName;
  int GenerateAttributedData;
  vtkESRICoordinateSystem* CoordinateSystem;
  double DefaultZValue;
  char* MArrayName;
  int ShapeType;
  vtkIdType NumberOfRecords;
  vtkIdType NumberOfSkippedRecords;
  vtkIdType NumberOfDeletedRecords;
  char* RecordNumberArrayName;
  double HeaderBounds[6];

private:
  // Fills the coordinate system from the .prj beside fileName (a text
  // neither the catalogue nor PROJ reads is told once, as a warning).
  void ReadProjectionFile(const std::string& fileName);

  vtkShapefileReader(const vtkShapefileReader&) = delete;
  void operator=(const vtkShapefileReader&) = delete;

  // The steps of RequestData, in order, on the state of one read. Those
  // returning bool report a failure (message and error code) with false.
  void StartRead(vtkShapefileReaderRead& read);
  // Checks the name, reads the .prj, opens the .shp and reads its header.
  bool OpenMainFile(vtkShapefileReaderRead& read);
  // The records of the piece the pipeline asks for.
  bool LocatePiece(vtkShapefileReaderRead& read, vtkInformation* outInfo);
  // The output's points, cells of the file's kind and M array.
  void PrepareOutput(vtkShapefileReaderRead& read);
  // The .dbf beside the file, when there is one to read.
  void OpenTable(vtkShapefileReaderRead& read);
  bool ReserveOutput(vtkShapefileReaderRead& read);
  // Decodes the next batch of records into the output's buffers; false once
  // the records end, the reading fails or is aborted.
  bool DecodeBatch(vtkShapefileReaderRead& read);
  // The rows of the records read, and which of them the table marks deleted.
  void ReadRows(vtkShapefileReaderRead& read);
  // Drops the cells and points of the records marked deleted.
  void DropDeletedRecords(vtkShapefileReaderRead& read);
  // The rows as cell data, one per cell.
  void AttachRows(vtkShapefileReaderRead& read);
  // The buffers to the output's arrays, with the record numbers and the
  // rows of the records without geometry.
  void HandOverArrays(vtkShapefileReaderRead& read);
  // Whether the read succeeded: rows for every cell, and the record counts
  // of the files agree.
  bool CheckCounts(vtkShapefileReaderRead& read);
};

#endif
