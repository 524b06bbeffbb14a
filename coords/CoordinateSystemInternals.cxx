/*
 * Holds named PROJ parameters in a map and writes them as PROJ parameter text, beside the context
 * and projection that go with them. Set, Remove, Clear and SetSource raise Changed only when
 * something really differs. Both text functions end in Compose, so the text of a property map and
 * that of a definition string can be compared directly. ReleaseProjection drops the projection
 * together with the record of what it was built from.
 */
#include "CoordinateSystemInternals.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

vtkCoordinateSystemInternals::vtkCoordinateSystemInternals()
{
  this->Context = proj_context_create();
  // Failures are reported through the coordinate system's ErrorCode and
  // ErrorStatus; PROJ's own log lines on stderr would only add noise.
  proj_log_level(this->Context, PJ_LOG_NONE);
}

vtkCoordinateSystemInternals::~vtkCoordinateSystemInternals()
{
  // A PJ refers to the context it was created on, so it has to go before that context does.
  this->ReleaseProjection();
  this->clear();
  proj_context_destroy(this->Context);
}

void vtkCoordinateSystemInternals::Set(const std::string& name, const std::string& value)
{
  auto found = this->find(name);
  if (found != this->end())
  {
    if (found->second == value)
    {
      return;
    }
    // emplace() leaves an existing key as it is, so without this erase the old value would stay.
    this->erase(found);
  }
  this->emplace(name, value);
  this->Changed = true;
}

void vtkCoordinateSystemInternals::Remove(const std::string& name)
{
  if (this->erase(name) > 0)
  {
    this->Changed = true;
  }
}

void vtkCoordinateSystemInternals::Clear()
{
  if (!this->empty())
  {
    this->clear();
    this->Changed = true;
  }
}

namespace
{
// Map order makes equal sets give equal text: "+proj" = "utm", "south" = "" and "zone" = "15" give
// "+proj=utm +south +zone=15 ".
std::string Compose(const std::map<std::string, std::string>& properties, int* id)
{
  std::string text;
  *id = -1;
  for (const auto& entry : properties)
  {
    const std::string& name = entry.first;
    const std::string& value = entry.second;
    if (name.find("+init") != std::string::npos)
    {
      // Only an ESRI catalogue reference names an id; any other init value
      // (epsg:4326, a file name) leaves it at -1.
      const std::string::size_type esri = value.find("esri:");
      // "esri:102003" gives 102003; when no digits follow the colon, atoi gives 0, not -1.
      if (esri != std::string::npos)
      {
        *id = std::atoi(value.c_str() + esri + 5);
      }
      continue;
    }
    if (name.find("+no_defs") != std::string::npos)
    {
      continue;
    }
    if (name.empty() || name[0] != '+')
    {
      text += '+';
    }
    text += name;
    if (!value.empty())
    {
      text += '=';
      text += value;
    }
    text += ' ';
  }
  return text;
}
}

std::string vtkCoordinateSystemInternals::ComposeText(int* id) const
{
  return Compose(*this, id);
}

// Passing through a map sorts the words by name and lets the last of a repeated name win:
// "+zone=15 +proj=utm +no_defs" becomes "+proj=utm +zone=15 ".
std::string vtkCoordinateSystemInternals::ComposeDefinition(const std::string& definition)
{
  std::map<std::string, std::string> properties;
  std::istringstream words(definition);
  std::string token;
  while (words >> token)
  {
    if (token == "+no_defs")
    {
      continue;
    }
    const std::string::size_type equal = token.find('=');
    const std::string name = token.substr(0, equal);
    properties[name] = equal == std::string::npos ? std::string() : token.substr(equal + 1);
  }
  int id = -1;
  return Compose(properties, &id);
}

void vtkCoordinateSystemInternals::SetSource(
  std::vector<std::string> candidates, const std::string& forText)
{
  if (candidates == this->Sources && forText == this->SourceFor)
  {
    return;
  }
  this->Sources = std::move(candidates);
  this->SourceFor = forText;
  this->Changed = true;
}

void vtkCoordinateSystemInternals::ClearSource()
{
  this->SetSource({}, std::string());
}

void vtkCoordinateSystemInternals::ReleaseProjection()
{
  if (this->Projection)
  {
    proj_destroy(this->Projection);
    this->Projection = nullptr;
  }
  // These describe the projection just destroyed; left standing, they would make unchanged
  // properties look already built.
  this->BuiltText.clear();
  this->BuiltId = -1;
}

bool vtkCoordinateSystemInternals::IsGeocentric() const
{
  return this->Projection && proj_get_type(this->Projection) == PJ_TYPE_GEOCENTRIC_CRS;
}

bool vtkCoordinateSystemInternals::IsKnownProjectionName(const std::string& name)
{
  static const std::set<std::string> known = [] {
    // The geodetic and geocentric names PROJ's CRS parser takes besides its
    // operation list.
    std::set<std::string> names{ "latlong", "longlat", "lonlat", "latlon", "geocent" };
    // PROJ ends its operation list with an entry whose id is null. The set is filled once, on the
    // first call.
    for (const PJ_OPERATIONS* op = proj_list_operations(); op && op->id; ++op)
    {
      names.insert(op->id);
    }
    return names;
  }();
  return known.count(name) > 0;
}
