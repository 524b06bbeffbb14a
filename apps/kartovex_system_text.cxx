#include "kartovex_system_text.h"

#include "kartovex_esri_name.h"
#include "kartovex_messages.h"

#include "vtkESRICoordinateSystem.h"

#include <cctype>
#include <cstdlib>

namespace kartovex
{
namespace
{
// The number of "N", "EPSG:N" or "ESRI:N" (prefix in any case), else -1.
int CodeOf(const std::string& text)
{
  std::string digits = text;
  const std::string::size_type colon = text.find(':');
  if (colon != std::string::npos)
  {
    std::string authority = text.substr(0, colon);
    for (char& c : authority)
    {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (authority != "EPSG" && authority != "ESRI")
    {
      return -1;
    }
    digits = text.substr(colon + 1);
  }
  if (digits.empty() || digits.size() > 9)
  {
    return -1;
  }
  for (char c : digits)
  {
    if (!std::isdigit(static_cast<unsigned char>(c)))
    {
      return -1;
    }
  }
  return std::atoi(digits.c_str());
}

bool IsWellKnownText(const std::string& text)
{
  const std::string::size_type first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos &&
    (text.compare(first, 6, "PROJCS") == 0 || text.compare(first, 6, "GEOGCS") == 0);
}
}

bool MakeSystem(
  bool byCode, int code, const std::string& proj, NamedSystem& named, Messages& messages)
{
  if (byCode)
  {
    auto esri = vtkSmartPointer<vtkESRICoordinateSystem>::New();
    messages.Watch(esri);
    esri->SetESRICoordinateSystemId(code);
    const bool built = esri->Build() != 0;
    const std::string name = EsriName(esri->GetESRICoordinateSystemString());
    const std::string number = std::to_string(code);
    if (!built)
    {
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
  const int code = CodeOf(text);
  if (code >= 0)
  {
    return MakeSystem(true, code, "", named, messages);
  }
  if (!IsWellKnownText(text))
  {
    return MakeSystem(false, 0, text, named, messages);
  }
  // As the Shapefile reader takes a .prj: the catalogue's system of the
  // name in the text, else PROJ's reading of the text itself.
  auto esri = vtkSmartPointer<vtkESRICoordinateSystem>::New();
  messages.Watch(esri);
  esri->SetESRICoordinateSystemString(text.c_str());
  const std::string name = EsriName(text.c_str());
  if (!esri->Build())
  {
    messages.Error(option + ": " + (name.empty() ? std::string("the text") : name) +
      " is no coordinate system the catalogue or PROJ knows (" + esri->GetErrorStatus() + ")");
    return false;
  }
  named.System = esri;
  const int id = esri->GetESRICoordinateSystemId();
  named.Description = (name.empty() ? std::string("unnamed") : name) +
    (id > 0 ? " (code " + std::to_string(id) + ")" : std::string());
  return true;
}
}
