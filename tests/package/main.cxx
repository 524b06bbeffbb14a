/*
 * Prints the library version and a string read back from a string array.
 */
#include "vtkKartovexVersion.h"
#include "vtkNew.h"
#include "vtkStrArray.h"

#include <iostream>

int main()
{
  vtkNew<vtkStrArray> names;
  names->InsertNextStringValue("downstream");
  std::cout << vtkKartovexVersion::GetVersion() << " " << names->GetString(0) << "\n";
  return 0;
}
