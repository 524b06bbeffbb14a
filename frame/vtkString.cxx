/*
 * Owns one heap text: the constructor allocates it with new[], so the destructor must release it
 * with delete[], which accepts null.
 */
#include "vtkString.h"

#include "vtkObjectFactory.h"

vtkStandardNewMacro(vtkString);

vtkString::vtkString()
{
  this->String = new char[1];
  this->String[0] = '\0';
}

vtkString::~vtkString()
{
  delete[] this->String;
}

void vtkString::PrintSelf(ostream& os, vtkIndent indent)
{
  os << indent << (this->String ? this->String : "") << "\n";
}

void vtkString::CollectRevisions(ostream& os)
{
  os << "vtkString $Revision: 2325 $\n";
}
