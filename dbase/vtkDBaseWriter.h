/**
 * @class   vtkDBaseWriter
 * @brief   writes field data as a dBASE III table (.dbf)
 *
 * One column per array of the table, one record per tuple. An array that
 * carries a field definition under vtkDBaseReader's information keys
 * (FIELD_TYPE, FIELD_LENGTH, FIELD_DECIMALS, as the reader marks every
 * column) is written with that type letter, length and decimal count (a
 * numeric array marked 'L' as a logical field: 1 'T', 0 'F', others blank,
 * the unknown value; a text array marked 'D' whose values are all dates,
 * YYYY-MM-DD or YYYYMMDD or blank, as a date field). A real column keeps its
 * declared decimals unless they would cut digits of a value: such a value is
 * written as its shortest exact text when that fits the declared width, else
 * rounded to the decimals with one warning for its column.
 * Other arrays: text arrays (vtkStrArray of n components, n - 1 characters;
 * other char and unsigned char arrays; vtkStringArray) become character
 * fields at least StringFieldWidth long, a vtkDateArray a date field, and
 * every other numeric array a numeric field: integers of up to 32 bits
 * IntFieldWidth long, 64-bit integers LongFieldWidth long, float and double
 * values FloatFieldWidth and DoubleFieldWidth long with DecimalPlaces
 * decimals. Before anything is written every field is widened to its widest
 * value, so numbers are never cut; text longer than 254 bytes (the most a
 * field holds) is cut, with a warning. A real number is written in fixed
 * notation when that fits its field, otherwise in the shortest scientific
 * notation that reads back exactly. Missing values are written as GDAL
 * and shapelib read null ones: NaN in real columns as a blank field, the
 * blank date (0, 0, 0) as 00000000. Unnamed arrays are named
 * vtkfield0, vtkfield1, ... after their column; names are cut to 10 bytes
 * (never inside a UTF-8 character) and kept unique as GDAL does
 * (population_2010, population_2020 become population, populati_1).
 *
 * Text is written as given, in UTF-8: the header's language driver byte is
 * 0 (there is none for UTF-8) and, with WriteCodePage on, a .cpg file
 * holding "UTF-8" is written beside the table (FileName up to its last "."
 * with ".cpg"), which is how GDAL and QGIS learn the encoding.
 *
 * Use: SetFileName, Initialize, WriteNextTuple once per record, Finalize.
 * The table (and its .cpg) is written under a temporary name beside
 * FileName and takes its place at Finalize, once every byte is written.
 * Failures to create or write the file are reported and returned as 0, and
 * leave an earlier table of that name as it was.
 */
#ifndef vtkDBaseWriter_h
#define vtkDBaseWriter_h

#include "vtkKartovexModule.h"
#include "vtkObject.h"

class vtkFieldData;
class vtkDBaseWriterInternals;

class VTKKARTOVEX_EXPORT vtkDBaseWriter : public vtkObject
{
public:
  static vtkDBaseWriter* New();
  vtkTypeMacro(vtkDBaseWriter, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The .dbf file to create.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * Smallest length of a character field (default 8).
   */
  vtkSetMacro(StringFieldWidth, int);
  vtkGetMacro(StringFieldWidth, int);
  ///@}

  ///@{
  /**
   * Length of the numeric fields of float columns (default 16).
   */
  vtkSetMacro(FloatFieldWidth, int);
  vtkGetMacro(FloatFieldWidth, int);
  ///@}

  ///@{
  /**
   * Length of the numeric fields of double columns (default 16).
   */
  vtkSetMacro(DoubleFieldWidth, int);
  vtkGetMacro(DoubleFieldWidth, int);
  ///@}

  ///@{
  /**
   * Length of the numeric fields of 64-bit integer columns: long, unsigned
   * long, long long, unsigned long long and id (default 16).
   */
  vtkSetMacro(LongFieldWidth, int);
  vtkGetMacro(LongFieldWidth, int);
  ///@}

  ///@{
  /**
   * Length of the numeric fields of integer columns of up to 32 bits: signed
   * char, short (not dates), unsigned short, int, unsigned int and bit
   * (default 16).
   */
  vtkSetMacro(IntFieldWidth, int);
  vtkGetMacro(IntFieldWidth, int);
  ///@}

  ///@{
  /**
   * Decimal count of float and double fields, and the digits written after
   * the decimal point in fixed notation (default 3).
   */
  vtkSetMacro(DecimalPlaces, int);
  vtkGetMacro(DecimalPlaces, int);
  ///@}

  ///@{
  /**
   * Write the .cpg file naming the encoding ("UTF-8") beside the table
   * (default on).
   */
  vtkSetMacro(WriteCodePage, int);
  vtkGetMacro(WriteCodePage, int);
  vtkBooleanMacro(WriteCodePage, int);
  ///@}

  /**
   * Begin the table of FileName (under a temporary name beside it) with the
   * table header, the field descriptors and the terminator. The writer holds a reference to table until Finalize. Returns 1, or 0
   * (with an error) when the file cannot be created or written.
   */
  int Initialize(vtkFieldData* table);

  /**
   * Write the next record from the table given to Initialize. Returns 1 when
   * a record was written, 0 when every tuple has been written already, when
   * Initialize failed or when the file cannot be written.
   */
  int WriteNextTuple();

  /**
   * Write tuple `tuple` of the table as the next record (for callers that
   * write some tuples only, or some more than once). Returns 1, or 0 when
   * tuple lies outside the table, Initialize failed or the file cannot be
   * written.
   */
  int WriteTuple(vtkIdType tuple);

  /**
   * Go on writing records from table, a further piece of the table given to
   * Initialize: returns 1 (and WriteTuple then reads table) when its columns
   * are of the same kinds and names and fit the fields already written, so
   * that its records are those a write of all pieces at once would give;
   * else 0, and nothing changes.
   */
  int ContinueWith(vtkFieldData* table);

  /**
   * Widen the fields the next Initialize chooses so that they hold the
   * values of table too: for a table written piece by piece, survey every
   * piece before Initialize is called with the first, and the records are
   * those a write of all pieces at once gives. Returns 1, or 0 (forgetting
   * the pieces surveyed so far) when table's columns differ in number, kind
   * or name from those of the pieces before.
   */
  int SurveyPiece(vtkFieldData* table);

  /**
   * Let go of the table given last (to Initialize or ContinueWith), so that
   * its arrays can go: WriteTuple then writes nothing until ContinueWith
   * gives the next piece; WriteEmptyRecord still writes.
   */
  void ReleaseTable();

  /**
   * Write a record of blank fields (every value missing) as the next record.
   * Returns 1, or 0 when Initialize failed or the file cannot be written.
   */
  int WriteEmptyRecord();

  /**
   * Store the final counts in the header, close the file and put it in the
   * place of FileName (nothing is replaced after a failed write).
   */
  void Finalize();

  /**
   * Write table to filename in one call. Returns 1, or 0 when the file
   * cannot be created or written.
   */
  static int SaveTable(vtkFieldData* table, const char* filename);

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkDBaseWriter();
  ~vtkDBaseWriter() override;

  // Writes tuple r of the table as the next record; r < 0 writes blank fields.
  int WriteRecord(vtkIdType r);

  char* FileName = nullptr;
  int StringFieldWidth = 8;
  int IntFieldWidth = 16;
  int LongFieldWidth = 16;
  int FloatFieldWidth = 16;
  int DoubleFieldWidth = 16;
  int DecimalPlaces = 3;
  int WriteCodePage = 1;
  vtkDBaseWriterInternals* Internals = nullptr;

private:
  vtkDBaseWriter(const vtkDBaseWriter&) = delete;
  void operator=(const vtkDBaseWriter&) = delete;
};

#endif
