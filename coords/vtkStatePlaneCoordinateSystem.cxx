/*
 * Keeps a PROJ projection in step with a State Plane zone, datum and unit. Each setter looks up
 * the parameter text for the zone and datum, swaps it for the previous one in the properties and
 * builds at once, without returning the build's result. Build() gives PROJ a definition in US
 * survey feet when the unit is ft, while the properties go on saying ft.
 */
#include "vtkStatePlaneCoordinateSystem.h"

#include "ProjDatabase.h"
#include "StatePlaneZoneTables.h"
#include "CoordinateSystemInternals.h"
#include "vtkObjectFactory.h"

#include <algorithm>
#include <cstring>
#include <sstream>

vtkStandardNewMacro(vtkStatePlaneCoordinateSystem);

namespace
{
// Datum and Units hold at most 5 characters.
void CopyShortText(char* target, const char* text)
{
  // The target needs room for 6 characters and the text must not be null. Longer text is cut:
  // "meters" is kept as "meter".
  const size_t length = std::min<size_t>(std::strlen(text), 5);
  std::memcpy(target, text, length);
  target[length] = '\0';
}
}

vtkStatePlaneCoordinateSystem::vtkStatePlaneCoordinateSystem()
{
  this->Zone = 0;
  // Units and Datum need a value before the first setter runs: SetZone() compares Datum, and
  // SetDatumToNAD83() passes Units on.
  CopyShortText(this->Units, "ft");
  CopyShortText(this->Datum, "");
  this->SetZone(1702);
  this->SetDatumToNAD83();
  this->SetUnitsToFeet();
  this->Build();
}

vtkStatePlaneCoordinateSystem::~vtkStatePlaneCoordinateSystem() = default;

const char* vtkStatePlaneCoordinateSystem::ZoneText(bool nad27) const
{
  const char* text = kartovex::coords::FindZoneText(this->Zone, nad27);
  if (text)
  {
    return text;
  }
  // An unknown zone still yields a text, never null, because ApplyZoneText() assigns the result to
  // a std::string.
  return nad27 ? "BAD CODE" : "BAD_CODE";
}

void vtkStatePlaneCoordinateSystem::ApplyZoneText(const char* text, const char* units)
{
  // Drop every parameter the previous zone text named: a parameter that the
  // new zone does not repeat (a transverse Mercator k in a later Lambert
  // zone) would otherwise still reach PROJ.
  std::istringstream previous(this->AppliedZoneText);
  std::string word;
  while (previous >> word)
  {
    // Only the key is removed: "+zone=17" gives "+zone". A flag without "=", such as "+south", is
    // taken whole because substr() then runs to the end of the word.
    this->RemoveProperty(word.substr(0, word.find('=')).c_str());
  }
  this->AppliedZoneText = text;
  this->SetPropertyString(text);
  // Written after the zone text so that the caller's unit wins over a +units the text itself
  // names.
  if (units)
  {
    this->SetProperty("+units", units);
  }
}

void vtkStatePlaneCoordinateSystem::SetZone(int zone)
{
  // Only a new zone number counts as a modification here, but the text is applied again and built
  // either way.
  if (this->Zone != zone)
  {
    this->Zone = zone;
    this->Modified();
  }
  this->ApplyZoneText(this->ZoneText(std::strcmp(this->Datum, "nad27") == 0), nullptr);
  this->Build();
}

void vtkStatePlaneCoordinateSystem::SetDatumToNAD83()
{
  this->ApplyZoneText(this->ZoneText(false), this->Units);
  CopyShortText(this->Datum, "nad83");
  this->Build();
}

void vtkStatePlaneCoordinateSystem::SetDatumToNAD27()
{
  this->ApplyZoneText(this->ZoneText(true), this->Units);
  CopyShortText(this->Datum, "nad27");
  this->Build();
}

void vtkStatePlaneCoordinateSystem::SetUnits(const char* units)
{
  this->SetProperty("+units", units);
  CopyShortText(this->Units, units);
  this->ApplyZoneText(this->ZoneText(std::strcmp(this->Datum, "nad27") == 0), this->Units);
  this->Build();
}

void vtkStatePlaneCoordinateSystem::SetUnitsToFeet()
{
  this->SetUnits("ft");
}

void vtkStatePlaneCoordinateSystem::SetUnitsToMeters()
{
  this->SetUnits("m");
}

int vtkStatePlaneCoordinateSystem::Build()
{
  // The State Plane foot is the US survey foot (1200/3937 m), which PROJ
  // names us-ft; its "ft" is the international foot (0.3048 m), 2 ppm longer.
  vtkCoordinateSystemInternals& in = *this->Internals;
  if (!in.Changed && in.Projection)
  {
    return this->Superclass::Build(); // nothing changed: the same source holds
  }
  const char* units = this->GetProperty("+units");
  if (units && std::strcmp(units, "ft") == 0 && !this->GetProperty("units"))
  {
    int id = -1;
    const std::string composed = in.ComposeText(&id);
    std::string definition = composed;
    // The trailing blank makes sure the whole value is ft, and it is part of the 10 characters
    // replaced. With the international foot, a coordinate of 2,000,000 ft would be off by about 4
    // ft.
    const std::string::size_type at = definition.find("+units=ft ");
    if (at != std::string::npos)
    {
      definition.replace(at, 10, "+units=us-ft ");
      // The source is the us-ft definition, but the text stored with it is the one composed from
      // the unchanged properties, where the unit is still ft.
      in.SetSource({ kartovex::coords::CrsDefinition(definition) }, composed);
      return this->Superclass::Build();
    }
  }
  // Metres and other units build from the properties themselves, so a us-ft definition set by an
  // earlier build has to go.
  in.ClearSource();
  return this->Superclass::Build();
}

void vtkStatePlaneCoordinateSystem::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Zone : " << this->GetZone() << "\n";
}

void vtkStatePlaneCoordinateSystem::CollectRevisions(ostream& os)
{
  this->Superclass::CollectRevisions(os);
  os << "vtkStatePlaneCoordinateSystem $Revision: 2325 $\n";
}
