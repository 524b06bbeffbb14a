/*
 * Keeps a UTM zone as PROJ properties and derives two results from them: the built projection and
 * an ESRI PROJCS text. The zone and hemisphere setters only write properties and the getters parse
 * them back, so the properties are the one record of both. Build() looks for an EPSG code that
 * matches the properties exactly and makes it the source before the superclass builds; without a
 * match it clears the source first. GetESRIString() reads the properties itself, so it follows a
 * setter even before the next Build().
 */
#include "vtkUTMCoordinateSystem.h"

#include "CatalogueTables.h"
#include "EsriNumberText.h"
#include "CoordinateSystemInternals.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkObjectFactory.h"
#include "vtkSmartPointer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

vtkStandardNewMacro(vtkUTMCoordinateSystem);

// The geographic system that supplies the GEOGCS part of the ESRI text, and
// the ESRI names of the northern zones on each datum.
struct vtkUTMCoordinateSystem::ZoneData
{
  ZoneData()
  {
    this->Geographic = vtkSmartPointer<vtkGeographicCoordinateSystem>::New();
    for (int z = 3; z <= 24; ++z)
    {
      // Keys are the zone number plus N, such as 15N. No southern key is stored, so a lookup of
      // 15S misses and gives an empty name.
      const std::string zone = std::to_string(z);
      this->NAD83Names[zone + "N"] = "NAD_1983_UTM_Zone_" + zone + "N";
      if (z <= 22)
      {
        this->NAD27Names[zone + "N"] = "NAD_1927_UTM_Zone_" + zone + "N";
      }
    }
  }

  vtkSmartPointer<vtkGeographicCoordinateSystem> Geographic;
  std::map<std::string, std::string> NAD83Names;
  std::map<std::string, std::string> NAD27Names;
};

vtkUTMCoordinateSystem::vtkUTMCoordinateSystem()
{
  this->Zones = new ZoneData;
  this->SetProperty("+proj", "utm");
  this->SetZone(15);
  this->SetDatumToNAD83();
  this->SetProperty("+north", "1");
  // Built last, once the four properties are in place, so that Build() can match them to
  // EPSG:26915.
  this->Build();
}

vtkUTMCoordinateSystem::~vtkUTMCoordinateSystem()
{
  delete this->Zones;
}

void vtkUTMCoordinateSystem::SetZone(int zoneNumber)
{
  // The number is stored unchecked; outside 1 to 60 it simply gets no EPSG code in Build().
  this->SetProperty("+zone", std::to_string(zoneNumber).c_str());
}

int vtkUTMCoordinateSystem::GetZone()
{
  const char* zone = this->GetProperty("+zone");
  return zone ? std::atoi(zone) : 0;
}

void vtkUTMCoordinateSystem::SetNorth(int north)
{
  // Any non-zero value counts as north in GetESRIString(), but Build() accepts only the text 1 for
  // a northern EPSG code.
  this->SetProperty("+north", std::to_string(north).c_str());
  // PROJ ignores +north; the hemisphere reaches it through its +south flag.
  if (north == 0)
  {
    this->SetProperty("+south", "");
  }
  else
  {
    // Both spellings go, so that no southern flag survives a switch back to north.
    this->RemoveProperty("+south");
    this->RemoveProperty("south");
  }
}

int vtkUTMCoordinateSystem::GetNorth()
{
  const char* north = this->GetProperty("+north");
  return north ? std::atoi(north) : 0;
}

void vtkUTMCoordinateSystem::NorthOn()
{
  this->SetNorth(1);
}

void vtkUTMCoordinateSystem::NorthOff()
{
  this->SetNorth(0);
}

const char* vtkUTMCoordinateSystem::GetESRIString()
{
  const int zone = this->GetZone();
  const bool north = this->GetNorth() != 0;
  const char* datum = this->GetProperty("+datum");
  const bool nad27 = datum && std::strcmp(datum, "NAD27") == 0;
  // The range check keeps the sum inside the block of its hemisphere: zone 33 south looks up
  // 32733.
  if (datum && std::strcmp(datum, "WGS84") == 0 && zone >= 1 && zone <= 60)
  {
    // A WGS 84 zone is ESRI's own WGS_1984_UTM_Zone text, as the catalogue
    // holds it; a NAD 1983 text would put it on another datum.
    if (const char* text = kartovex::coords::FindText((north ? 32600 : 32700) + zone))
    {
      std::snprintf(this->ESRIString, ESRIStringSize, "%s", text);
      return this->ESRIString;
    }
  }

  // Zones are 6 degrees wide, counted eastwards from 180 west: zone 1 is centred on -177 and zone
  // 15 on 90 - 183 = -93.
  const double centralMeridian = 6.0 * zone - 183.0;
  const std::string key = std::to_string(zone) + (north ? "N" : "S");
  const auto& names = nad27 ? this->Zones->NAD27Names : this->Zones->NAD83Names;
  const auto found = names.find(key);
  const std::string name = found == names.end() ? std::string() : found->second;

  vtkGeographicCoordinateSystem* geographic = this->Zones->Geographic;
  // The geographic object is shared by all calls and keeps the datum of the last one, so the datum
  // is set each time, for NAD 1983 too.
  if (nad27)
  {
    geographic->SetDatumToNAD27();
  }
  else
  {
    geographic->SetDatumToNAD83();
  }
  const std::string geographicText = geographic->GetESRIString();

  using kartovex::coords::EsriNumberText;
  // The text is cut to ESRIStringSize and lives in this object; the next call overwrites what an
  // earlier returned pointer shows.
  std::snprintf(this->ESRIString, ESRIStringSize,
    "PROJCS[\"%s\",%s,PROJECTION[\"%s\"],PARAMETER[\"False_Easting\",%s],"
    "PARAMETER[\"False_Northing\",%s],PARAMETER[\"Central_Meridian\",%s],"
    "PARAMETER[\"Scale_Factor\",%s],PARAMETER[\"Latitude_Of_Origin\",%s],UNIT[\"Meter\",1.0]]",
    name.c_str(), geographicText.c_str(), "Transverse_Mercator", EsriNumberText(500000.0).c_str(),
    EsriNumberText(north ? 0.0 : 10000000.0).c_str(), EsriNumberText(centralMeridian).c_str(),
    EsriNumberText(0.9996).c_str(), EsriNumberText(0.0).c_str());
  return this->ESRIString;
}

namespace
{
// The EPSG code of a UTM zone on a datum, or 0 when EPSG has none.
int EpsgZoneCode(const std::string& datum, int zone, bool north)
{
  if (zone < 1 || zone > 60)
  {
    return 0;
  }
  if (datum == "WGS84")
  {
    return (north ? 32600 : 32700) + zone;
  }
  if (!north)
  {
    return 0;
  }
  if (datum == "NAD83")
  {
    // Zones 59 and 60 lie outside the regular block: 59 gives 3313 + 59 = 3372, while 24 to 58
    // give 0.
    return zone <= 23 ? 26900 + zone : (zone >= 59 ? 3313 + zone : 0);
  }
  if (datum == "NAD27")
  {
    return zone <= 22 ? 26700 + zone : (zone >= 59 ? 3311 + zone : 0);
  }
  return 0;
}
}

int vtkUTMCoordinateSystem::Build()
{
  vtkCoordinateSystemInternals& in = *this->Internals;
  if (!in.Changed && in.Projection)
  {
    return this->Superclass::Build(); // nothing changed: the same source holds
  }
  int code = 0;
  const char* proj = this->GetProperty("+proj");
  const char* zone = this->GetProperty("+zone");
  const char* datum = this->GetProperty("+datum");
  const char* north = this->GetProperty("+north");
  const char* south = this->GetProperty("+south");
  // The round trip through an integer accepts only a plain number: 15 passes, 015 or 15x does not
  // and gets no EPSG code.
  if (proj && zone && datum && north && std::strcmp(proj, "utm") == 0 &&
    std::to_string(std::atoi(zone)) == zone)
  {
    const bool isNorth = std::strcmp(north, "1") == 0;
    const bool isSouth = std::strcmp(north, "0") == 0 && south && !*south;
    // The counts stand for proj, zone, datum and north, plus south in the southern case. One
    // further property makes the match fail, because the EPSG definition alone would not carry it.
    if ((isNorth && in.size() == 4) || (isSouth && in.size() == 5))
    {
      code = EpsgZoneCode(datum, std::atoi(zone), isNorth);
    }
  }
  if (code)
  {
    int id = -1;
    in.SetSource({ "EPSG:" + std::to_string(code) }, in.ComposeText(&id));
  }
  else
  {
    // Drops the code of an earlier build, which no longer describes the properties.
    in.ClearSource();
  }
  return this->Superclass::Build();
}

void vtkUTMCoordinateSystem::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Zone : " << this->GetZone() << "\n";
  os << indent << "Hemisphere : " << (this->GetNorth() ? "North" : "South") << "\n";
}

void vtkUTMCoordinateSystem::CollectRevisions(ostream& os)
{
  this->Superclass::CollectRevisions(os);
  os << "vtkUTMCoordinateSystem $Revision\n";
}
