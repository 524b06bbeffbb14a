/*
 * Stores a calendar date as three shorts, taken as given, and formats it in two text layouts. The
 * forms that return a pointer call their char* namesakes on the shared Text member, so asking for
 * one layout replaces the text of the other.
 */
#include "vtkDate.h"

#include "vtkObjectFactory.h"

#include <cstdio>

vtkStandardNewMacro(vtkDate);

namespace
{
// Large enough for any three shorts in either format, with the terminator.
const size_t DateTextSize = 21;
}

void vtkDate::PrintSelf(ostream&, vtkIndent) {}

void vtkDate::SetDate(short month, short day, short year)
{
  this->Month = month;
  this->Day = day;
  this->Year = year;
}

void vtkDate::GetDateString1(char* str)
{
  std::snprintf(str, DateTextSize, "%d-%d-%d", this->Month, this->Day, this->Year);
}

const char* vtkDate::GetDateString1()
{
  this->GetDateString1(this->Text);
  return this->Text;
}

void vtkDate::GetDateString2(char* str)
{
  // The blank date gives three spaces and five zeros, since only the month and day are padded with
  // zeros.
  std::snprintf(str, DateTextSize, "%4d%02d%02d", this->Year, this->Month, this->Day);
}

const char* vtkDate::GetDateString2()
{
  this->GetDateString2(this->Text);
  return this->Text;
}

void vtkDate::CollectRevisions(ostream& os)
{
  os << "vtkDate $Revision: 2325 $\n";
}
