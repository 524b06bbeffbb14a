/**
 * @class   vtkDate
 * @brief   one calendar date as day, month and year
 *
 * The class does not validate; (0, 0, 0) is the blank date, which a new
 * vtkDate holds. vtkDateArray validates on insertion.
 */
#ifndef vtkDate_h
#define vtkDate_h

#include "vtkKartovexModule.h"
#include "vtkObject.h"

class VTKKARTOVEX_EXPORT vtkDate : public vtkObject
{
public:
  static vtkDate* New();
  vtkTypeMacro(vtkDate, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Day of the month, month (1 to 12) and full year (for example 2009).
   */
  vtkSetMacro(Day, short);
  vtkGetMacro(Day, short);
  vtkSetMacro(Month, short);
  vtkGetMacro(Month, short);
  vtkSetMacro(Year, short);
  vtkGetMacro(Year, short);
  ///@}

  /**
   * Set all three fields, in the order month, day, year, without marking the
   * object modified.
   */
  void SetDate(short month, short day, short year);

  ///@{
  /**
   * The date as "month-day-year" (7-4-2009). The char* form writes into the
   * caller's buffer (21 bytes always suffice); the other returns the object's
   * own buffer, overwritten by the next call.
   */
  void GetDateString1(char* str);
  const char* GetDateString1();
  ///@}

  ///@{
  /**
   * The date as a dBASE date field, "%4d%02d%02d" over year, month, day
   * (20090704). Buffers as for GetDateString1.
   */
  void GetDateString2(char* str);
  const char* GetDateString2();
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkDate() = default;
  ~vtkDate() override = default;

  short Day = 0;
  short Month = 0;
  short Year = 0;
  char Text[32] = {};

private:
  vtkDate(const vtkDate&) = delete;
  void operator=(const vtkDate&) = delete;
};

#endif
