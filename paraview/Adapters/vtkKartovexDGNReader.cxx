/*
 * Maps int settings onto vtkDGNReader's short and dimension setters.
 */
#include "vtkKartovexDGNReader.h"

#include "vtkObjectFactory.h"

#include <algorithm>

vtkStandardNewMacro(vtkKartovexDGNReader);

void vtkKartovexDGNReader::SetLevel(int level)
{
  // The clamp must precede the cast: 70 becomes 63, whereas 65537 cast directly would wrap to 1.
  this->SetActiveLevel(static_cast<short>(std::clamp(level, -1, 63)));
}

void vtkKartovexDGNReader::SetColor(int color)
{
  this->SetActiveColor(static_cast<short>(std::clamp(color, -1, 255)));
}

void vtkKartovexDGNReader::SetDimension(int dimension)
{
  // Every value below 3 selects 2D, also 0 and negative ones.
  if (dimension >= 3)
  {
    this->SetDimensionTo3D();
  }
  else
  {
    this->SetDimensionTo2D();
  }
}

void vtkKartovexDGNReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Level: " << this->GetLevel() << "\n";
  os << indent << "Color: " << this->GetColor() << "\n";
}
