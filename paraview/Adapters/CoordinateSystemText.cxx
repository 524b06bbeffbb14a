/*
 * Carries coordinate systems between text and VTK through PROJ, in both directions. Going in, text
 * is reduced to PROJ parameters, which are set on a vtkCoordinateSystem and built. Going out, a
 * definition becomes a code, a name and well-known text, which are then stored as field data on a
 * reader's output. The functions that need PROJ create their own context with logging off and
 * declare it before the objects made from it, so that it is destroyed after them.
 */
#include "CoordinateSystemText.h"

#include "vtkCoordinateSystem.h"
#include "vtkDataObject.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkStringArray.h"

#include <proj.h>

#include <cctype>
#include <memory>

namespace
{
// These deleters let unique_ptr free each PROJ object with PROJ's own function on every return
// path; unique_ptr skips them for null.
struct ContextRelease
{
  void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct ProjectionRelease
{
  void operator()(PJ* projection) const { proj_destroy(projection); }
};
struct ListRelease
{
  void operator()(PJ_OBJ_LIST* list) const { proj_list_destroy(list); }
};
struct ConfidenceRelease
{
  void operator()(int* confidence) const { proj_int_list_destroy(confidence); }
};
using Projection = std::unique_ptr<PJ, ProjectionRelease>;

// Joins the object's first identifier as "EPSG:32633"; empty when either half is missing.
std::string Authority(const PJ* object)
{
  const char* authority = proj_get_id_auth_name(object, 0);
  const char* code = proj_get_id_code(object, 0);
  return authority && code ? std::string(authority) + ":" + code : std::string();
}

// The one EPSG system PROJ finds equal to crs, or null.
Projection IdentifiedSystem(PJ_CONTEXT* context, PJ* crs)
{
  int* confidence = nullptr;
  std::unique_ptr<PJ_OBJ_LIST, ListRelease> candidates(
    proj_identify(context, crs, "EPSG", nullptr, &confidence));
  // Takes over the array PROJ allocated; the raw pointer stays usable in the loop, where entry i
  // belongs to candidate i.
  std::unique_ptr<int, ConfidenceRelease> confidences(confidence);
  Projection found;
  const int count = candidates ? proj_list_get_count(candidates.get()) : 0;
  for (int i = 0; i < count; ++i)
  {
    if (confidence[i] == 100)
    {
      if (found)
      {
        // A second full match makes the answer ambiguous: confidences 100, 70, 100 give null,
        // while 100, 70 give the first candidate.
        return nullptr;
      }
      // proj_list_get returns a new object owned by the caller, so it outlives the list.
      found.reset(proj_list_get(context, candidates.get(), i));
    }
  }
  return found;
}

// PROJ parameters for a code, well-known text or PROJ text; empty when PROJ
// cannot read it (message then says why).
std::string ProjParameters(const std::string& text, std::string& message)
{
  // Holds the leading blanks: two for "  32633". For text that is all blanks the search gives
  // npos, start takes everything and trimmed is empty.
  std::string start = text.substr(0, text.find_first_not_of(" \t"));
  std::string trimmed = text.substr(start.size());
  if (trimmed.empty())
  {
    message = "no coordinate system given";
    return {};
  }
  if (trimmed[0] == '+')
  {
    // PROJ parameters pass through unparsed; a mistake in them shows only when the system is
    // built.
    return trimmed;
  }
  bool digits = true;
  for (char c : trimmed)
  {
    // The cast matters because isdigit is undefined for negative char values, which UTF-8 bytes
    // can be.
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
  // PROJ's string lives only as long as crs, so it is copied into the returned std::string before
  // crs is destroyed.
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
  // The old properties are cleared only once the text has been read, so unreadable text leaves
  // system untouched. A failed Build does not restore them.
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

namespace kartovex
{
CoordinateSystemDescription DescribeCoordinateSystem(
  const std::string& definition, int catalogueCode, bool keepText)
{
  CoordinateSystemDescription description;
  if (definition.empty())
  {
    return description;
  }
  // Set before parsing, so that a definition PROJ cannot read still comes back as text.
  description.Text = definition;
  std::unique_ptr<PJ_CONTEXT, ContextRelease> context(proj_context_create());
  proj_log_level(context.get(), PJ_LOG_NONE);
  Projection crs(proj_create(context.get(), definition.c_str()));
  Projection named;
  if (catalogueCode > 0)
  {
    const std::string code = std::to_string(catalogueCode);
    // EPSG wins when both authorities know the number. If neither does, named stays null and the
    // code empty, without falling back to the text's own authority.
    for (const char* authority : { "EPSG", "ESRI" })
    {
      named.reset(proj_create_from_database(
        context.get(), authority, code.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
      if (named)
      {
        break;
      }
    }
  }
  else if (crs && !Authority(crs.get()).empty())
  {
    // A clone, because named and crs each destroy the object they hold.
    named.reset(proj_clone(context.get(), crs.get()));
  }
  else if (crs)
  {
    named = IdentifiedSystem(context.get(), crs.get());
  }
  const PJ* shown = named ? named.get() : crs.get();
  if (named)
  {
    description.Code = Authority(named.get());
  }
  if (shown)
  {
    const char* name = proj_get_name(shown);
    description.Name = name ? name : "";
  }
  if (!keepText && crs)
  {
    // Exported from crs, not from named, so the text follows the file's own definition even when
    // the code came from the catalogue. If the export fails, the definition stays.
    const char* wkt = proj_as_wkt(context.get(), crs.get(), PJ_WKT1_ESRI, nullptr);
    if (wkt)
    {
      description.Text = wkt;
    }
  }
  return description;
}

void AddCoordinateSystemFieldData(
  const CoordinateSystemDescription& description, vtkInformation* outInfo)
{
  vtkDataObject* data = outInfo ? outInfo->Get(vtkDataObject::DATA_OBJECT()) : nullptr;
  // A request without a piece number counts as piece 0 and so carries the arrays.
  const int piece = outInfo && outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
    ? outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
    : 0;
  if (!data || piece > 0 || description.Text.empty())
  {
    return;
  }
  const std::pair<const char*, const std::string*> arrays[] = {
    { "CoordinateSystemCode", &description.Code }, { "CoordinateSystemName", &description.Name },
    { "CoordinateSystemWKT", &description.Text }
  };
  for (const auto& entry : arrays)
  {
    vtkNew<vtkStringArray> array;
    array->SetName(entry.first);
    array->InsertNextValue(*entry.second);
    // AddArray replaces an array of the same name, so a repeated call does not pile up copies. An
    // empty code or name still gets its array, holding one empty string.
    data->GetFieldData()->AddArray(array);
  }
}
}
