/*
 * Translates between text and coordinate systems through PROJ. One direction turns user text into
 * PROJ parameters and builds a vtkCoordinateSystem from them; the other derives a code, a name and
 * a text from a definition. That description is a plain value, so a reader can compute it during
 * its information request and attach it to the output as field data during its data request.
 */
#include "CoordinateSystemText.h"

#include "vtkCoordinateSystem.h"
#include "vtkDataObject.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkStringArray.h"

#include "ProjDatabase.h"
#include "UserSystemText.h"

#include <proj.h>

#include <memory>
#include <string>

namespace
{
struct ProjectionRelease
{
  void operator()(PJ* projection) const { proj_destroy(projection); }
};
using Projection = std::unique_ptr<PJ, ProjectionRelease>;
}

namespace kartovex::paraview
{
int FillCoordinateSystem(const char* text, vtkCoordinateSystem* system, std::string& message)
{
  const std::string parameters =
    kartovex::coords::UserTextParameters(nullptr, text ? text : "", &message);
  if (parameters.empty())
  {
    return 0;
  }
  // The old properties go only once the text has been understood, so unreadable text leaves the
  // system unchanged. A failed Build() does not bring them back.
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

namespace kartovex::paraview
{
CoordinateSystemDescription DescribeCoordinateSystem(
  const std::string& definition, int catalogueCode, bool keepText)
{
  CoordinateSystemDescription description;
  if (definition.empty())
  {
    return description;
  }
  description.Text = definition;
  // Declared before the PJ objects, so it is destroyed after them; they must not outlive their
  // context.
  kartovex::coords::ContextOrOwn context(nullptr);
  Projection crs(proj_create(context.Get(), definition.c_str()));
  Projection named;
  if (catalogueCode > 0)
  {
    named.reset(kartovex::coords::CreateByCode(context.Get(), catalogueCode, nullptr));
  }
  else if (crs && !kartovex::coords::CarriedAuthority(crs.get()).empty())
  {
    named.reset(proj_clone(context.Get(), crs.get()));
  }
  else if (crs)
  {
    // The library's one rule: PROJ's one full identification with EPSG.
    named.reset(kartovex::coords::CreateIdentified(context.Get(), crs.get(), "EPSG"));
  }
  // Without a named system the name comes from the parsed definition and Code stays empty.
  const PJ* shown = named ? named.get() : crs.get();
  if (named)
  {
    description.Code = kartovex::coords::CarriedAuthority(named.get());
  }
  if (shown)
  {
    const char* name = proj_get_name(shown);
    description.Name = name ? name : "";
  }
  // If PROJ cannot export the system, Text keeps the definition assigned above.
  if (!keepText && crs)
  {
    const char* wkt = proj_as_wkt(context.Get(), crs.get(), PJ_WKT1_ESRI, nullptr);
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
  // A request without a piece number counts as piece 0, so a serial run gets the arrays.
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
    // An empty code or name still gets its array, holding one empty string.
    vtkNew<vtkStringArray> array;
    array->SetName(entry.first);
    array->InsertNextValue(*entry.second);
    data->GetFieldData()->AddArray(array);
  }
}
}
