/**
 * @class   vtkDBaseReader
 * @brief   reads a dBASE III table (.dbf) into field data
 *
 * One array per readable column, named after the column (a repeated name
 * leaves the later array unnamed), one tuple per record: character fields in
 * a vtkStrArray of width field length + 1 (wider when a value takes more
 * bytes in UTF-8), dates in a vtkDateArray, floating fields in a
 * vtkDoubleArray, numeric fields in a vtkIntArray that becomes a
 * vtkLongLongArray when a value needs more than 32 bits and a vtkDoubleArray
 * when a value holds a decimal point or an exponent (or needs more than 64
 * bits), logical fields in a vtkSignedCharArray (1 true, 0 false, -1
 * unknown). Memo fields are skipped.
 *
 * Missing values: a numeric field that is blank or filled with '*' reads as
 * NaN; an integer column holding one becomes a vtkDoubleArray (its other
 * values exact as long as they fit 53 bits). A blank date is the blank date
 * (0, 0, 0).
 *
 * Each array carries the definition of its field under the information keys
 * FIELD_TYPE (the type letter), FIELD_LENGTH and FIELD_DECIMALS, which
 * vtkDBaseWriter uses to write the column back as it was.
 *
 * Text (values and field names) is converted to UTF-8 from the table's
 * encoding, found as GDAL finds it: the .cpg file beside the table, else the
 * language driver byte of its header, else ISO-8859-1. A value that is not
 * valid text of that encoding keeps its bytes, with one warning.
 *
 * Records marked deleted (a '*' as their first byte, as dBASE, QGIS and
 * ArcGIS mark them until the file is packed) are not read, as GDAL and pyshp
 * leave them out: GetTuple, GetNextTuple, ReadRecords and LoadTable pass
 * over them, so their values decide no column's array type, and
 * GetDeletedRecords lists the ones the reads came across. Record indices
 * keep the file's numbering.
 *
 * Initialize opens the file and keeps it open for GetNextTuple and GetTuple,
 * and holds a reference to the table it filled for as long.
 * Records asked for in sequence are read in blocks of about 64 KiB, with no
 * seek; any other record is read on its own, with one read. The header is checked
 * against the file: a damaged header is refused with an error, and a file
 * holding fewer records than its header claims is read up to its last whole
 * record, with an error.
 */
#ifndef vtkDBaseReader_h
#define vtkDBaseReader_h

#include "vtkKartovexModule.h"
#include "vtkObject.h"

class vtkFieldData;
class vtkIdList;
class vtkInformationIntegerKey;
class vtkStrArray;
class vtkDBaseReaderInternals;

class VTKKARTOVEX_EXPORT vtkDBaseReader : public vtkObject
{
public:
  static vtkDBaseReader* New();
  vtkTypeMacro(vtkDBaseReader, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * Open FileName, read its header and field descriptors, empty table and add
   * one empty array per readable column. Returns 1, or 0 when the file cannot
   * be opened or its header is damaged (table is then left untouched).
   */
  virtual int Initialize(vtkFieldData* table);

  /**
   * Append the record at the sequential position to the arrays of table and
   * advance the position, past the records marked deleted before it.
   * Returns 1, or 0 when all records have been read.
   */
  virtual int GetNextTuple(vtkFieldData* table);

  /**
   * Append record index to the arrays of table without moving the sequential
   * position. Returns 1, or 0 (appending nothing) when the sequential position
   * has reached the number of records, when index lies outside the records,
   * when the record is marked deleted or when it cannot be read.
   */
  virtual int GetTuple(int index, vtkFieldData* table);

  /**
   * Append records first to first + count - 1 to the arrays of table, as
   * many GetTuple calls would (same values, same array types), reading them
   * in blocks of some megabytes and parsing each block on several threads
   * (vtkSMPTools; VTK_SMP_MAX_THREADS limits them). Does not move the
   * sequential position. Records marked deleted among them are not
   * appended. Returns the records read, deleted ones included: fewer than
   * count (with an error) when the range runs past the records, a record
   * cannot be read or memory runs out.
   */
  virtual vtkIdType ReadRecords(vtkIdType first, vtkIdType count, vtkFieldData* table);

  ///@{
  /**
   * The records marked deleted that the reads since Initialize came across
   * (and did not append), ascending: their number, whether record index is
   * one of them, and their indices in records.
   */
  vtkIdType GetNumberOfDeletedRecords();
  int IsRecordDeleted(vtkIdType index);
  void GetDeletedRecords(vtkIdList* records);
  ///@}

  /**
   * The number of records that can be read, those marked deleted included
   * (0 before a successful Initialize).
   */
  virtual int GetNumberOfTuples();

  ///@{
  /**
   * Layout of the columns of the file, every type (skipped ones included), in
   * file order, as the field descriptors give it; valid after a successful
   * Initialize. GetNumberOfFields is 0 before that; for an index outside 0 to
   * GetNumberOfFields() - 1 GetFieldName returns null and the others 0.
   * GetFieldType is the descriptor's type letter ('C', 'N', 'F', 'D', 'L',
   * 'M', ...).
   */
  int GetNumberOfFields();
  const char* GetFieldName(int i);
  char GetFieldType(int i);
  int GetFieldLength(int i);
  int GetFieldDecimals(int i);
  ///@}

  ///@{
  /**
   * The .dbf file to read.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  /**
   * Empty tableNames and append the name of every column of the file, of
   * every type, in file order. Returns 1, or 0 when the file cannot be opened
   * or its field descriptors are damaged.
   */
  static int GetFieldNames(vtkStrArray* tableNames, const char* filename);

  /**
   * Read the whole file into table, without the records marked deleted.
   * Returns 1, or 0 when the file cannot be opened or is damaged (table then
   * holds the records that could be read).
   */
  static int LoadTable(vtkFieldData* table, const char* filename);

  ///@{
  /**
   * Information keys on each column array: the field's type letter (as its
   * character code, 'C', 'N', 'F', 'D', 'L'), its length and its decimal
   * count. Callers may set them on arrays of their own to choose how
   * vtkDBaseWriter writes them.
   */
  static vtkInformationIntegerKey* FIELD_TYPE();
  static vtkInformationIntegerKey* FIELD_LENGTH();
  static vtkInformationIntegerKey* FIELD_DECIMALS();
  ///@}

  /**
   * The text encoding of the table opened by the last successful Initialize
   * (an iconv name such as "UTF-8" or "ISO-8859-1"), empty before.
   */
  const char* GetEncoding();

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkDBaseReader();
  ~vtkDBaseReader() override;

  // Appends every remaining record to table, reading many records at a time.
  // Returns 0 when a read fails.
  int ReadAllRecords(vtkFieldData* table);

  // 0 (with an error, ending the records there) for a record of zero bytes.
  int CheckRecord(const char* record, vtkIdType index);

  char* FileName = nullptr;
  vtkDBaseReaderInternals* Internals = nullptr;

private:
  vtkDBaseReader(const vtkDBaseReader&) = delete;
  void operator=(const vtkDBaseReader&) = delete;
};

#endif
