/*
 * Stores dates as year, month, day tuples of shorts and converts them to and from vtkDate objects.
 * Appending checks the date and blanks a bad one, while storing at an index keeps the values as
 * given. Reading by index alone goes through one scratch object that the array owns.
 */
#include "vtkDateArray.h"

#include "CalendarDate.h"

#include "vtkDate.h"
#include "vtkObjectFactory.h"

vtkStandardNewMacro(vtkDateArray);

vtkDateArray::vtkDateArray()
{
  // The tuples written below have three values, so the component count must be set before any
  // insertion.
  this->SetNumberOfComponents(3);
  this->Scratch = vtkDate::New();
}

vtkDateArray::~vtkDateArray()
{
  this->Scratch->Delete();
}

bool vtkDateArray::IsValidDate(int year, int month, int day)
{
  return kartovex::frame::IsCalendarDate(year, month, day);
}

void vtkDateArray::InsertNextDate(vtkDate* date)
{
  if (!date)
  {
    return;
  }
  const short month = date->GetMonth();
  const short day = date->GetDay();
  const short year = date->GetYear();
  // Stays blank when the check fails; the tuple is still appended, so each non-null date takes one
  // row.
  short tuple[3] = { 0, 0, 0 };
  if (IsValidDate(year, month, day))
  {
    tuple[0] = year;
    tuple[1] = month;
    tuple[2] = day;
  }
  else
  {
    vtkDebugMacro(<< "Invalid Date... blanking: " << month);
  }
  this->InsertNextTypedTuple(tuple);
}

void vtkDateArray::InsertDate(vtkIdType index, vtkDate* date)
{
  if (!date || index < 0)
  {
    return;
  }
  const short tuple[3] = { date->GetYear(), date->GetMonth(), date->GetDay() };
  this->InsertTypedTuple(index, tuple);
}

void vtkDateArray::GetDate(vtkIdType index, vtkDate* date)
{
  if (!date)
  {
    return;
  }
  short tuple[3] = { 0, 0, 0 };
  // GetTypedTuple writes one value per component, so another component count could overrun the
  // three shorts; such an array, or an index out of range, reads as the blank date.
  if (index >= 0 && index < this->GetNumberOfTuples() && this->GetNumberOfComponents() == 3)
  {
    this->GetTypedTuple(index, tuple);
  }
  date->SetYear(tuple[0]);
  date->SetMonth(tuple[1]);
  date->SetDay(tuple[2]);
}

vtkDate* vtkDateArray::GetDate(vtkIdType index)
{
  this->GetDate(index, this->Scratch);
  return this->Scratch;
}

void vtkDateArray::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}

void vtkDateArray::CollectRevisions(ostream& os)
{
  os << "vtkDateArray $Revision: 2325 $\n";
}
