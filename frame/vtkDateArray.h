/**
 * @class   vtkDateArray
 * @brief   a short array holding one date per tuple
 *
 * Each tuple has three components: year, month, day. The blank date (missing
 * or invalid) is stored as (0, 0, 0). The data type stays VTK_SHORT; consumers
 * tell a date column by IsA("vtkDateArray").
 */
#ifndef vtkDateArray_h
#define vtkDateArray_h

#include "vtkKartovexModule.h"
#include "vtkShortArray.h"

class vtkDate;

class VTKKARTOVEX_EXPORT vtkDateArray : public vtkShortArray
{
public:
  static vtkDateArray* New();
  vtkTypeMacro(vtkDateArray, vtkShortArray);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * Append a date, validated first: an impossible date is stored blank.
   */
  void InsertNextDate(vtkDate* date);

  /**
   * Store a date in tuple index as it is, without validation.
   */
  void InsertDate(vtkIdType index, vtkDate* date);

  ///@{
  /**
   * Date index. The first form fills date; the second fills the array's own
   * scratch vtkDate, which the next call overwrites.
   */
  void GetDate(vtkIdType index, vtkDate* date);
  vtkDate* GetDate(vtkIdType index);
  ///@}

  int GetDataType() const override { return VTK_SHORT; }

  /**
   * True for a real calendar date (month 1 to 12, day within the month, leap
   * years by the Gregorian rule).
   */
  static bool IsValidDate(int year, int month, int day);

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkDateArray();
  ~vtkDateArray() override;

  vtkDate* Scratch = nullptr;

private:
  vtkDateArray(const vtkDateArray&) = delete;
  void operator=(const vtkDateArray&) = delete;
};

#endif
