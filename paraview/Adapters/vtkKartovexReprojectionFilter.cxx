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

#include <proj.h>

#include <cctype>
#include <memory>
#include <string>

vtkStandardNewMacro(vtkKartovexReprojectionFilter);

namespace
{
struct ContextRelease
{
  void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct ProjectionRelease
{
  void operator()(PJ* projection) const { proj_destroy(projection); }
};

// PROJ parameters for a code, well-known text or PROJ text; empty when PROJ
// cannot read it (message then says why).
std::string ProjParameters(const std::string& text, std::string& message)
{
  std::string start = text.substr(0, text.find_first_not_of(" \t"));
  std::string trimmed = text.substr(start.size());
  if (trimmed.empty())
  {
    message = "no coordinate system given";
    return {};
  }
  if (trimmed[0] == '+')
  {
    return trimmed;
  }
  bool digits = true;
  for (char c : trimmed)
  {
    digits = digits && std::isdigit(static_cast<unsigned char>(c));
  }
  if (digits)
  {
    trimmed = "EPSG:" + trimmed;
  }
  std::unique_ptr<PJ_CONTEXT, ContextRelease> context(proj_context_create());
  proj_log_level(context.get(), PJ_LOG_NONE);
  std::unique_ptr<PJ, ProjectionRelease> crs(proj_create(context.get(), trimmed.c_str()));
  if (!crs)
  {
    message = std::string("PROJ cannot read \"") + trimmed +
      "\": " + proj_context_errno_string(context.get(), proj_context_errno(context.get()));
    return {};
  }
  const char* parameters = proj_as_proj_string(context.get(), crs.get(), PJ_PROJ_4, nullptr);
  if (!parameters)
  {
    message = std::string("PROJ gives no PROJ parameters for \"") + trimmed + "\"";
    return {};
  }
  return parameters;
}

// Fills system with the PROJ parameters text names and builds it; 0 (and why in
// message) when PROJ cannot read the text or the system does not build.
int FillSystem(const char* text, vtkCoordinateSystem* system, std::string& message)
{
  const std::string parameters = ProjParameters(text ? text : "", message);
  if (parameters.empty())
  {
    return 0;
  }
  system->ClearProperties();
  system->SetPropertyString(parameters.c_str());
  if (!system->Build())
  {
    message = std::string("the coordinate system \"") + parameters +
      "\" does not build: " + (system->GetErrorStatus() ? system->GetErrorStatus() : "");
    return 0;
  }
  return 1;
}
}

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
  if (!FillSystem(this->SourceSystem, source, message) ||
    !FillSystem(this->TargetSystem, target, message))
  {
    vtkErrorMacro(<< "Reprojection: " << message);
    return 0;
  }
  output->CopyStructure(input);
  output->GetPointData()->PassData(input->GetPointData());
  output->GetCellData()->PassData(input->GetCellData());
  output->GetFieldData()->PassData(input->GetFieldData());
  if (!input->GetPoints() || input->GetNumberOfPoints() == 0)
  {
    return 1;
  }
  vtkNew<vtkCoordinateSystemTransform> transform;
  transform->SetReferenceCoordinateSystem(source);
  transform->SetTargetCoordinateSystem(target);
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->Allocate(input->GetNumberOfPoints());
  transform->TransformPoints(input->GetPoints(), points);
  if (points->GetNumberOfPoints() != input->GetNumberOfPoints())
  {
    vtkErrorMacro(<< "Reprojection from \"" << this->SourceSystem << "\" to \""
                  << this->TargetSystem << "\" failed for some points.");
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
