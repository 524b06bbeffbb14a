/*
 * Supplies creation, printing and the revision line for a class that adds no state of its own.
 */
#include "vtkKartovexVersion.h"

#include "vtkObjectFactory.h"

vtkStandardNewMacro(vtkKartovexVersion);

void vtkKartovexVersion::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}

void vtkKartovexVersion::CollectRevisions(ostream& os)
{
  os << "vtkKartovexVersion $Revision: 2325 $\n";
}
