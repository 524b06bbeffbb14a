/**
 * @class   vtkAttributeJoin
 * @brief   joins the cells of a poly data with the records of another on a key column
 *
 * For each pair of a primary cell (input port 0) and a secondary record (a
 * cell of input port 1) whose values in the column JoinField are equal, the
 * output holds a copy of the primary cell with points of its own, the
 * primary record's attributes and the secondary record's. Pairs come in the
 * order of the primary cells, then of the secondary records: a primary cell
 * matching m records is written m times. The inner join (the default) drops
 * primary cells without a match; the outer join is a left outer join that
 * keeps them in their place, once, with missing values in the secondary
 * columns: NaN for real columns, 0 for integer columns, the empty string for
 * text columns (vtkStrArray, vtkStringArray), the blank date (0, 0, 0) for
 * date columns.
 *
 * The output's cell data holds the primary's columns, then every secondary
 * column except the secondary's join column, each of its own class, with its
 * component count and its name; a secondary name already taken gets the
 * first free suffix of "_2", "_3", ... (a secondary NAME beside a primary
 * NAME becomes NAME_2).
 *
 * Records without geometry that the primary's field data carries (the null
 * records vtkShapefileReader leaves there) join as the cells do: the
 * output's field data holds a null record per pair, with the primary's
 * values and the secondary's columns, in the output's column names.
 *
 * Keys are equal when they hold the same values: text (vtkStrArray, plain
 * vtkCharArray, vtkStringArray) up to its end, whatever the stored width;
 * numbers exactly (integers of any width, -0 equal to 0); dates as dates.
 * A NaN and a blank date match nothing. The primary's join column must be of
 * the secondary's join column's class (or of a class derived from it); two
 * integer columns of different classes also join. The join hashes the
 * secondary keys: time and memory grow with the number of cells and pairs.
 *
 * The hashed secondary keys are kept from one request to the next while the
 * secondary input and JoinField stay as they are, so that the pieces of a
 * primary joined one after another hash them once.
 *
 * Errors end the request with an empty output: "Join Field Not Found" (also
 * for an empty JoinField), "Conflicting Join Field Types", a key column of
 * another kind (such as a vtkVariantArray), and a cell-data array of either
 * input shorter than its number of cells.
 */
#ifndef vtkAttributeJoin_h
#define vtkAttributeJoin_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

#include <memory> // for std::unique_ptr

class vtkFieldData;

class VTKKARTOVEX_EXPORT vtkAttributeJoin : public vtkPolyDataAlgorithm
{
public:
  static vtkAttributeJoin* New();
  vtkTypeMacro(vtkAttributeJoin, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * Join types of SetJoinTypeToInner and SetJoinTypeToOuter.
   */
  enum JoinTypes
  {
    InnerJoin = 1,
    OuterJoin = 2
  };

  ///@{
  /**
   * The primary poly data (input port 0): its cells are the output's.
   */
  virtual void SetPrimaryInput(vtkPolyData* input);
  virtual vtkPolyData* GetPrimaryInput();
  ///@}

  ///@{
  /**
   * The secondary poly data (input port 1): one record per cell.
   */
  virtual void SetSecondaryInput(vtkPolyData* input);
  virtual vtkPolyData* GetSecondaryInput();
  ///@}

  ///@{
  /**
   * A table kept with the filter; the join reads the secondary input's cell
   * data, not this table.
   */
  virtual void SetSecondaryInputTable(vtkFieldData* table);
  vtkGetObjectMacro(SecondaryInputTable, vtkFieldData);
  ///@}

  ///@{
  /**
   * Name of the key column in both inputs' cell data (default empty).
   */
  vtkSetStringMacro(JoinField);
  vtkGetStringMacro(JoinField);
  ///@}

  ///@{
  /**
   * Inner join (the default) or left outer join.
   */
  void SetJoinTypeToInner();
  void SetJoinTypeToOuter();
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkAttributeJoin();
  ~vtkAttributeJoin() override;

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* JoinField;
  int JoinType;
  vtkFieldData* SecondaryInputTable;

private:
  vtkAttributeJoin(const vtkAttributeJoin&) = delete;
  void operator=(const vtkAttributeJoin&) = delete;

  // The secondary's hashed keys, kept while the secondary stays as it is, so
  // that joining the pieces of a primary one after another hashes them once.
  struct SecondaryKeys;
  std::unique_ptr<SecondaryKeys> Secondary;
};

#endif
