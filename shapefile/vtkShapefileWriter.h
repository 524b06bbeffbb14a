/**
 * @class   vtkShapefileWriter
 * @brief   writes poly data as an ESRI Shapefile
 *
 * The input must hold cells of one kind: vertex cells (written as points, or
 * multipoints when a vertex cell has several points), line cells (polylines)
 * or polygon cells (polygons). The cell data goes to the .dbf, one row per
 * record, a point-data vtkDoubleArray named MArrayName supplies M values, and
 * the coordinate system's ESRI text goes to the .prj (the side files named
 * in the letter case of FileName's extension). All four files are
 * written beside the targets under temporary names and take the targets'
 * places only when all are complete, so a failed Write() leaves an earlier
 * file set as it was.
 *
 * When the cell data holds an array named RecordNumberArrayName (as
 * vtkShapefileReader makes it), consecutive cells of one record number are
 * written as the parts of one record, in their order and orientation, with
 * the attribute row of the first of them, and the array is not written as a
 * column; the records without geometry become null records at their
 * places: those of the field data's "vtkNullRecordNumber" with the rows its
 * "vtkNullRecord:NAME" arrays hold (as vtkShapefileReader leaves them, see
 * there), and those the reader skipped (its SKIPPED_RECORDS key on that
 * array) without such rows with blank attributes. Input of no cells and
 * points but such records is written as a file of null records (of
 * EmptyShapeType, or of the null shape type when that is 0). With
 * RemoveHoles on, the polygon rings of cells without a
 * record number (or a negative one) are grouped into multi-ring records:
 * holes join the record of the boundary that holds them. Points without
 * measures get the format's no-data measure (-1e39; -1e299 in multipoints).
 * A line cell naming one point twice (as vtkShapefileReader reads a
 * polyline part of one point) is written as a part of that one point; input
 * with cells VTK cannot index (a line of fewer than 2 points, a polygon of
 * fewer than 3, a vertex of none) is refused before anything is written.
 * With an M array the Z types are written, or the measure-only M types when
 * the input has no z (MeasuresWithoutZ); each record carries the M range of
 * its own measures and the header that of all records.
 *
 * With NumberOfPieces n above 1 the writer asks its input for pieces 0 to
 * n - 1 one after another (through the streaming pipeline's piece request)
 * and appends their records, so that a pipeline whose source answers piece
 * requests (vtkShapefileReader) is written in memory bounded by a piece; an
 * input whose producer has its release-data flag on gives up each piece as
 * soon as it is written (the pipeline alone would keep it until the last).
 * When a source upstream does not answer piece requests (a data set given
 * with SetInputData), the input is read whole. With a source whose pieces
 * together are its whole output, cell for cell (vtkShapefileReader's are),
 * the file set is the one a write of the whole input gives, byte for byte:
 * the shape type and attribute fields are chosen from the first piece with
 * points, and the box and M range of the header are completed at the end.
 * When a later piece
 * needs other choices (a shape type with Z or multipoints where the first
 * piece had none, a wider attribute field) the writer first surveys the
 * pieces, writing nothing, and then writes them with the choices of all,
 * still one piece at a time. Only when pieces disagree in what no survey
 * mends (record numbers or M values in some pieces only, other columns)
 * does it start again and read the input whole. Grouping rings into records
 * with holes (RemoveHoles on, polygon cells without record numbers) needs
 * every ring at once: then too the input is read whole. A write starts again
 * at most once (a survey that cannot settle the choices goes on with the
 * whole read); pieces that still disagree afterwards fail the write. A piece
 * that fails upstream (a damaged record) ends the write at once with the
 * error of the step that failed, and the temporary files are removed.
 */
#ifndef vtkShapefileWriter_h
#define vtkShapefileWriter_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

#include <memory> // for std::unique_ptr
#include <string> // for std::string

class vtkCoordinateSystem;
class vtkShapefileWriterPlan;
class vtkShapefileWriterStream;
class vtkShapefileWriterPiece;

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
   * rows, as ogr2ogr writes an empty layer. 0, the default, refuses such
   * input ("No points in dataset."), as does any code the writer cannot
   * write.
   */
  vtkSetMacro(EmptyShapeType, int);
  vtkGetMacro(EmptyShapeType, int);
  ///@}

  ///@{
  /**
   * Copy a coordinate system text that neither the catalogue nor PROJ can
   * read (ESRI code -999) to the .prj as it stands (default off: such a
   * text describes no system, and the .prj names none).
   */
  vtkSetMacro(CopyUnreadableProjection, int);
  vtkGetMacro(CopyUnreadableProjection, int);
  vtkBooleanMacro(CopyUnreadableProjection, int);
  ///@}

  ///@{
  /**
   * With an M array: write the measure-only types (PointM, PolyLineM,
   * PolygonM, MultiPointM; no z) instead of the Z types. Off by default;
   * an M array that vtkShapefileReader marked WITHOUT_Z (read from an M-type
   * file) gives the M types too.
   */
  vtkSetMacro(MeasuresWithoutZ, int);
  vtkGetMacro(MeasuresWithoutZ, int);
  vtkBooleanMacro(MeasuresWithoutZ, int);
  ///@}

  ///@{
  /**
   * Number of pieces the input is asked for, one after another (default 1:
   * the input whole).
   */
  vtkSetClampMacro(NumberOfPieces, int, 1, VTK_INT_MAX);
  vtkGetMacro(NumberOfPieces, int);
  ///@}

  /**
   * The records the last successful Write() put into the main file, null
   * records included (0 after a failed one).
   */
  vtkGetMacro(NumberOfRecords, vtkIdType);

  /**
   * The side file with extension (".dbf", ".prj", ".shx", ".cpg") that a
   * write to fileName makes: fileName up to its last "." with the extension
   * in upper case when fileName's extension is all upper case (NC.SHP
   * gives NC.DBF), else in lower case.
   */
  static std::string GetSideFileName(const std::string& fileName, const std::string& extension);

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

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestUpdateExtent(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  // An executive that ends the loop over the pieces when one of them fails
  // upstream (the pipeline would ask for it again and again).
  vtkExecutive* CreateDefaultExecutive() override;

  // What writing one piece came to.
  enum class PieceResult
  {
    Failed,      // reported; the write ends
    Written,     // the piece's records are written (or held for the next piece)
    WriteWhole,  // the piece needs what only the whole input shows: start again with it whole
    SurveyFirst, // the piece needs other choices than the first: survey all pieces, then write
    Continue     // between the steps of WritePiece: on to the next step
  };
  // Writes the records of one piece, in the steps below.
  PieceResult WritePiece(vtkPolyData* input, bool last);
  // The input is poly data whose cells VTK can index.
  PieceResult CheckInput(vtkShapefileWriterPiece& piece);
  // The attribute columns, record numbers and records without geometry.
  PieceResult TakeColumns(vtkShapefileWriterPiece& piece);
  // Rows of records without geometry in pieces without cells.
  PieceResult PlaceRowsWithoutGeometry(vtkShapefileWriterPiece& piece);
  // One kind of cells, a row per cell, the M array.
  PieceResult CheckCells(vtkShapefileWriterPiece& piece);
  // The shape type: chosen by the first piece, kept by the others.
  PieceResult PlanShapeType(vtkShapefileWriterPiece& piece);
  PieceResult ChooseShapeType(vtkShapefileWriterPiece& piece);
  PieceResult KeepShapeType(vtkShapefileWriterPiece& piece);
  // The name's extension (first piece), or the table's fit (later pieces).
  PieceResult CheckFileName(vtkShapefileWriterPiece& piece);
  // The coordinates as doubles, all finite.
  PieceResult GatherCoordinates(vtkShapefileWriterPiece& piece);
  // The polygon records of rings grouped by nesting (RemoveHoles).
  PieceResult GroupRings(vtkShapefileWriterPiece& piece);
  // The temporary files of the set, the table's fields and the header (first piece).
  PieceResult OpenFileSet(vtkShapefileWriterPiece& piece);
  // The records of the piece, with their rows.
  PieceResult WriteRecords(vtkShapefileWriterPiece& piece);
  // Notes what a piece needs of the shape type and fields; false when the
  // pieces cannot be written in one pass of pieces.
  bool SurveyPiece(vtkPolyData* input);
  // Null records for the reader's skipped records numbered below number.
  void FillSkippedRecords(vtkIdType number);
  // Closes the files and puts them in place after the last piece.
  int FinishWrite();
  // Drops what one write keeps from piece to piece (its temporary files too).
  void EndWrite();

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
  int CopyUnreadableProjection;
  int MeasuresWithoutZ;

private:
  vtkShapefileWriter(const vtkShapefileWriter&) = delete;
  void operator=(const vtkShapefileWriter&) = delete;

  int Written;
  int NumberOfPieces;
  int CurrentPiece;
  int PiecesInUse;
  bool ReadWhole;
  bool Restarted; // the write started again once (survey or whole read)
  bool Pending;   // a Write() whose last request has not run yet
  std::unique_ptr<vtkShapefileWriterStream> Stream;
  std::unique_ptr<vtkShapefileWriterPlan> Plan;
};

#endif
