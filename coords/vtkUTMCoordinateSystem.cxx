#include "vtkUTMCoordinateSystem.h"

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
  this->Build();
}

vtkUTMCoordinateSystem::~vtkUTMCoordinateSystem()
{
  delete this->Zones;
}

void vtkUTMCoordinateSystem::SetZone(int zoneNumber)
{
  this->SetProperty("+zone", std::to_string(zoneNumber).c_str());
}

int vtkUTMCoordinateSystem::GetZone()
{
  const char* zone = this->GetProperty("+zone");
  return zone ? std::atoi(zone) : 0;
}

void vtkUTMCoordinateSystem::SetNorth(int north)
{
  this->SetProperty("+north", std::to_string(north).c_str());
  // PROJ ignores +north; the hemisphere reaches it through its +south flag.
  if (north == 0)
  {
    this->SetProperty("+south", "");
  }
  else
  {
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

  const double centralMeridian = 6.0 * zone - 183.0;
  const std::string key = std::to_string(zone) + (north ? "N" : "S");
  const auto& names = nad27 ? this->Zones->NAD27Names : this->Zones->NAD83Names;
  const auto found = names.find(key);
  const std::string name = found == names.end() ? std::string() : found->second;

  vtkGeographicCoordinateSystem* geographic = this->Zones->Geographic;
  if (nad27)
  {
    geographic->SetDatumToNAD27();
  }
  else
  {
    geographic->SetDatumToNAD83();
  }
  const std::string geographicText = geographic->GetESRIString();

  std::snprintf(this->ESRIString, ESRIStringSize,
    "PROJCS[\"%s\",%s,PROJECTION[\"%s\"],PARAMETER[\"False_Easting\",%f],"
    "PARAMETER[\"False_Northing\",%f],PARAMETER[\"Central_Meridian\",%f],"
    "PARAMETER[\"Scale_Factor\",%f],PARAMETER[\"Latitude_Of_Origin\",%f],UNIT[\"Meter\",1.0]]",
    name.c_str(), geographicText.c_str(), "Transverse_Mercator", 500000.0,
    north ? 0.0 : 10000000.0, centralMeridian, 0.9996, 0.0);
  return this->ESRIString;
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
