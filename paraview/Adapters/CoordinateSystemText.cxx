#include "CoordinateSystemText.h"

#include "vtkCoordinateSystem.h"

#include <proj.h>

#include <cctype>
#include <memory>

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
}

namespace kartovex
{
int FillCoordinateSystem(const char* text, vtkCoordinateSystem* system, std::string& message)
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
