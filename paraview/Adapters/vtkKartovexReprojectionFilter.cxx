/*
 * Reprojects the points of a point set in a single RequestData pass. Both system texts are
 * resolved first, then structure and attributes are passed through from the input, and last the
 * transformed points replace the shared ones. The two strings are owned copies, managed through
 * their setters.
 */
#include "vtkKartovexReprojectionFilter.h"

#include "vtkCoordinateSystem.h"
#include "vtkCellData.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPointSet.h"
#include "vtkPoints.h"

#include "CoordinateSystemText.h"

#include <string>

vtkStandardNewMacro(vtkKartovexReprojectionFilter);

vtkKartovexReprojectionFilter::vtkKartovexReprojectionFilter()
  : SourceSystem(nullptr)
  , TargetSystem(nullptr)
{
  this->SetSourceSystem("EPSG:4326");
  this->SetTargetSystem("EPSG:3857");
}

vtkKartovexReprojectionFilter::~vtkKartovexReprojectionFilter()
{
  this->SetSourceSystem(nullptr);
  this->SetTargetSystem(nullptr);
}

int vtkKartovexReprojectionFilter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPointSet* input = vtkPointSet::GetData(inputVector[0], 0);
  vtkPointSet* output = vtkPointSet::GetData(outputVector, 0);
  if (!input || !output)
  {
    vtkErrorMacro(<< "The reprojection needs a point set as input.");
    return 0;
  }
  vtkNew<vtkCoordinateSystem> source;
  vtkNew<vtkCoordinateSystem> target;
  std::string message;
  // The source is resolved first, so when both texts are unreadable the message is about the
  // source.
  if (!kartovex::paraview::FillCoordinateSystem(this->SourceSystem, source, message) ||
    !kartovex::paraview::FillCoordinateSystem(this->TargetSystem, target, message))
  {
    vtkErrorMacro(<< "Reprojection: " << message);
    return 0;
  }
  output->CopyStructure(input);
  output->GetPointData()->PassData(input->GetPointData());
  output->GetCellData()->PassData(input->GetCellData());
  output->GetFieldData()->PassData(input->GetFieldData());
  // An input without points is a success: the output already has its structure and attributes, and
  // there is nothing to transform.
  if (!input->GetPoints() || input->GetNumberOfPoints() == 0)
  {
    return 1;
  }
  vtkNew<vtkCoordinateSystemTransform> transform;
  transform->SetReferenceCoordinateSystem(source);
  transform->SetTargetCoordinateSystem(target);
  vtkNew<vtkPoints> points;
  // Single precision is too coarse for projected metres: above 8388608 neighbouring float values
  // lie 1 m apart.
  points->SetDataTypeToDouble();
  points->Allocate(input->GetNumberOfPoints());
  transform->TransformPoints(input->GetPoints(), points);
  // The point count is the test for success, since a shortfall would leave cells and point data
  // referring to points that do not exist.
  if (points->GetNumberOfPoints() != input->GetNumberOfPoints())
  {
    vtkErrorMacro(<< "Reprojection from \"" << this->SourceSystem << "\" to \""
                  << this->TargetSystem << "\" failed for some points.");
    // Drops the structure and attributes already passed on, so a failed run does not show the
    // unprojected input.
    output->Initialize();
    return 0;
  }
  output->SetPoints(points);
  return 1;
}

void vtkKartovexReprojectionFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "SourceSystem: " << (this->SourceSystem ? this->SourceSystem : "(none)") << "\n";
  os << indent << "TargetSystem: " << (this->TargetSystem ? this->TargetSystem : "(none)") << "\n";
}
