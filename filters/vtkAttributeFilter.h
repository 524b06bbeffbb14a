/**
 * @class   vtkAttributeFilter
 * @brief   keeps the cells whose attribute record satisfies every query
 *
 * Each query is a field name, an operator code and a value; a cell passes
 * when its cell-data record satisfies all queries (with none, every cell
 * passes). Passed cells are copied in input order, each with points of its
 * own and with its point and cell attributes. A column list, when not empty,
 * cuts the output's cell data down to the listed columns.
 *
 * Operator codes compare the query's value v with the record's value x:
 * 1 v = x, 2 v != x, 3 v < x (the field is greater than the value), 4 v <= x,
 * 5 v > x (the field is less than the value), 6 v >= x; any other code
 * passes nothing.
 *
 * How a column compares follows its class, then its data type:
 * - text (vtkStrArray, a plain vtkCharArray read as one fixed-width string
 *   per tuple, vtkStringArray): byte-wise, up to the string's end; numpy's
 *   int8 columns arrive as vtkCharArray and so compare as text (convert them
 *   to vtkSignedCharArray or wider to compare numbers);
 * - dates (vtkDateArray): the date as the number YYYYMMDD against the value
 *   read as a number;
 * - any integer or real type: the value is read as a decimal number (the
 *   longest leading part of its text that forms one, 0 when none) and both
 *   are compared exactly as numbers (a real value against a float column
 *   stands for the float nearest to it).
 * A double value is kept as its shortest exact text, so 1234567.0 matches
 * 1234567 and 2.5 stays 2.5 on an integer column.
 *
 * Missing values (NULLs) follow SQL and GDAL/OGR's attribute filters: any
 * comparison with one is false, "differs" (2) included, so a record with a
 * missing value passes no query on that column. Missing are an empty text,
 * the blank date (0, 0, 0), a NaN, and the unknown value -1 of a dBASE
 * logical field (an array marked 'L' under vtkDBaseReader::FIELD_TYPE) —
 * what vtkDBaseReader makes of blank fields.
 *
 * Records without geometry that the input's field data carries (the null
 * records vtkShapefileReader leaves there, see vtkShapefileReader) meet the
 * queries as the cells do: the output's field data keeps the rows of those
 * that pass, with the columns that stay, so that they are written back.
 *
 * A query naming a column the cell data lacks, a column of another kind
 * (for example a vtkBitArray or a vtkVariantArray), a column of several
 * numbers per record, or any cell-data array shorter than the number of
 * cells ends the request with an error (code vtkErrorCode::UnknownError)
 * and an empty output; the missing column is reported as "Array NAME does
 * not exists.".
 */
#ifndef vtkAttributeFilter_h
#define vtkAttributeFilter_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class vtkAttributeFilterInternals;

class VTKKARTOVEX_EXPORT vtkAttributeFilter : public vtkPolyDataAlgorithm
{
public:
  static vtkAttributeFilter* New();
  vtkTypeMacro(vtkAttributeFilter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * Operator codes of AddQuery, named after what they ask of the field.
   */
  enum QueryOperator
  {
    FieldEqual = 1,
    FieldNotEqual = 2,
    FieldGreater = 3,
    FieldGreaterOrEqual = 4,
    FieldLess = 5,
    FieldLessOrEqual = 6
  };

  ///@{
  /**
   * Append a query on fieldName with operator code qOperator. The value is
   * kept as text: a double as its shortest exact text, a long or int in
   * decimal, a char as the character itself, a text unchanged.
   */
  void AddQuery(const char* fieldName, int qOperator, double val);
  void AddQuery(const char* fieldName, int qOperator, long val);
  void AddQuery(const char* fieldName, int qOperator, int val);
  void AddQuery(const char* fieldName, int qOperator, char val);
  void AddQuery(const char* fieldName, int qOperator, const char* val);
  ///@}

  /**
   * Append a name to the column list (a name may be listed more than once).
   */
  void AddColumn(const char* fieldName);

  /**
   * Remove every entry of the column list equal to fieldName.
   */
  void RemoveColumn(const char* fieldName);

  /**
   * Empty the column list: every column stays.
   */
  void RemoveAllColumns();

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkAttributeFilter();
  ~vtkAttributeFilter() override;

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  vtkAttributeFilterInternals* Internals;

private:
  vtkAttributeFilter(const vtkAttributeFilter&) = delete;
  void operator=(const vtkAttributeFilter&) = delete;
};

#endif
