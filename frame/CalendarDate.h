// Whether a year, month and day name a day of the Gregorian calendar. Plain
// C++, shared by the date array and the dBASE field decoding.
#ifndef CalendarDate_h
#define CalendarDate_h

namespace kartovex::frame
{
/** True when month is 1 to 12 and day one of that month's days in that year. */
inline bool IsCalendarDate(int year, int month, int day)
{
  static constexpr int daysIn[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
  if (month < 1 || month > 12)
  {
    return false;
  }
  int days = daysIn[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
  {
    days = 29;
  }
  return day >= 1 && day <= days;
}
}

#endif
