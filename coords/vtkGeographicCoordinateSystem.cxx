#include "vtkGeographicCoordinateSystem.h"

#include "vtkObjectFactory.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

vtkStandardNewMacro(vtkGeographicCoordinateSystem);

namespace
{
// What the ESRI GEOGCS text of one datum is made of.
struct DatumRecord
{
  std::string SystemName;
  std::string DatumName;
  std::string SpheroidName;
  double SemiMajorAxis;
  double InverseFlattening;
  std::string MeridianName;
  double MeridianLongitude;
  std::string UnitName;
  double UnitSize;
};
}

struct vtkGeographicCoordinateSystem::DatumTable : std::map<std::string, DatumRecord>
{
};

vtkGeographicCoordinateSystem::vtkGeographicCoordinateSystem()
{
  this->Datums = new DatumTable;
  (*this->Datums)["NAD83"] = { "GCS_North_American_1983", "D_North_American_1983", "GRS_1980",
    6378137, 298.257222101, "Greenwich", 0, "Degree", 0.0174532925199433 };
  (*this->Datums)["NAD27"] = { "GCS_North_American_1927", "D_North_American_1927", "Clarke_1866",
    6378206.4, 294.9786982, "Greenwich", 0, "Degree", 0.0174532925199433 };
  this->SetProperty("+proj", "latlong");
  this->SetDatumToNAD83();
  this->Build();
}

vtkGeographicCoordinateSystem::~vtkGeographicCoordinateSystem()
{
  delete this->Datums;
}

const char* vtkGeographicCoordinateSystem::GetESRIString()
{
  std::memset(this->ESRIString, 0, ESRIStringSize);
  const char* datum = this->GetProperty("+datum");
  const auto found = this->Datums->find(datum ? datum : "");
  if (found == this->Datums->end())
  {
    vtkErrorMacro(<< "No datum found???");
    return this->ESRIString;
  }
  const DatumRecord& r = found->second;
  std::snprintf(this->ESRIString, ESRIStringSize,
    "GEOGCS[\"%s\",DATUM[\"%s\",SPHEROID[\"%s\",%f,%f]],PRIMEM[\"%s\",%f],UNIT[\"%s\",%f]]",
    r.SystemName.c_str(), r.DatumName.c_str(), r.SpheroidName.c_str(), r.SemiMajorAxis,
    r.InverseFlattening, r.MeridianName.c_str(), r.MeridianLongitude, r.UnitName.c_str(),
    r.UnitSize);
  return this->ESRIString;
}

void vtkGeographicCoordinateSystem::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}

void vtkGeographicCoordinateSystem::CollectRevisions(ostream& os)
{
  this->Superclass::CollectRevisions(os);
  os << "vtkGeographicCoordinateSystem $Revision: 2332 $\n";
}
