/*
 * Turns what the user typed for a coordinate system into a built system and a description for
 * messages. MakeSystemFromText sorts the text by its form and passes codes, PROJ texts and texts
 * reduced to PROJ parameters to MakeSystem; ESRI well-known text it builds itself. Both fill the
 * caller's NamedSystem only after a build has succeeded, so a false return leaves it as it was,
 * with the error already given to Messages.
 */
#include "kartovex_system_text.h"

#include "kartovex_messages.h"

#include "CatalogueTables.h"
#include "UserSystemText.h"
#include "vtkESRICoordinateSystem.h"

namespace kartovex::apps
{
bool MakeSystem(
  bool byCode, int code, const std::string& proj, NamedSystem& named, Messages& messages)
{
  if (byCode)
  {
    auto esri = vtkSmartPointer<vtkESRICoordinateSystem>::New();
    messages.Watch(esri);
    esri->SetESRICoordinateSystemId(code);
    const bool built = esri->Build() != 0;
    const std::string name = kartovex::coords::NameOfText(esri->GetESRICoordinateSystemString());
    const std::string number = std::to_string(code);
    if (!built)
    {
      // A name without a definition means that the catalogue lists the code but it could not be
      // built; without a name the code itself is called unknown.
      messages.Error((name.empty() ? "unknown coordinate system code " + number
                                   : "coordinate system code " + number + " (" + name +
                         ") has no PROJ definition in the catalogue") +
        " (" + esri->GetErrorStatus() + ")");
      return false;
    }
    named.System = esri;
    named.Description = name.empty() ? "code " + number : name + " (code " + number + ")";
    return true;
  }
  auto system = vtkSmartPointer<vtkCoordinateSystem>::New();
  messages.Watch(system);
  system->SetPropertyString(proj.c_str());
  if (!system->Build())
  {
    messages.Error("cannot use the PROJ text '" + proj + "' (" + system->GetErrorStatus() + ")");
    return false;
  }
  named.System = system;
  named.Description = "'" + proj + "'";
  return true;
}

bool MakeSystemFromText(
  const std::string& option, const std::string& text, NamedSystem& named, Messages& messages)
{
  const kartovex::coords::UserSystemText read = kartovex::coords::ReadUserSystemText(text);
  using Kind = kartovex::coords::UserTextKind;
  if (read.Kind == Kind::Code)
  {
    return MakeSystem(true, read.Code, "", named, messages);
  }
  // Well-known text comes here only when it is not in ESRI's form; the ESRI form is handled at the
  // end.
  if (read.Kind == Kind::ProjJson || read.Kind == Kind::Other ||
    (read.Kind == Kind::WellKnownText && !read.Esri))
  {
    // OGC's WKT 2, PROJJSON or a name PROJ knows: built from the PROJ
    // parameters of the system PROJ reads.
    std::string why;
    const std::string parameters = kartovex::coords::UserTextParameters(nullptr, read.Text, &why);
    if (parameters.empty())
    {
      messages.Error(option + ": " + why);
      return false;
    }
    if (!MakeSystem(false, 0, parameters, named, messages))
    {
      return false;
    }
    // MakeSystem has just described the system by the derived parameters; messages should quote
    // what the user wrote instead.
    named.Description = "'" + read.Text + "'";
    return true;
  }
  // What remains besides ESRI well-known text is treated as a PROJ text and used unchanged.
  if (read.Kind != Kind::WellKnownText)
  {
    return MakeSystem(false, 0, text, named, messages);
  }
  // As the Shapefile reader takes a .prj: the catalogue's system of the
  // name in the text, else PROJ's reading of the text itself.
  auto esri = vtkSmartPointer<vtkESRICoordinateSystem>::New();
  messages.Watch(esri);
  esri->SetESRICoordinateSystemString(text.c_str());
  const std::string name = kartovex::coords::NameOfText(text.c_str());
  if (!esri->Build())
  {
    messages.Error(option + ": " + (name.empty() ? std::string("the text") : name) +
      " is no coordinate system the catalogue or PROJ knows (" + esri->GetErrorStatus() + ")");
    return false;
  }
  named.System = esri;
  // Asked for after the build; without a positive code the description is the name alone.
  const int id = esri->GetESRICoordinateSystemId();
  named.Description = (name.empty() ? std::string("unnamed") : name) +
    (id > 0 ? " (code " + std::to_string(id) + ")" : std::string());
  return true;
}
}
