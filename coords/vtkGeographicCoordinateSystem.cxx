/*
 * Builds a longitude/latitude system and writes its ESRI GEOGCS text, both steered by the +datum
 * property. The constructor fills a table of datum records, sets the properties and builds once.
 * Build() hands PROJ a database code when the properties are a plain, known pair, and otherwise
 * lets the base class build from the properties. GetESRIString() reads the current +datum, not the
 * last build, so its text can be ahead of the projection until Build() runs again.
 */
#include "vtkGeographicCoordinateSystem.h"

#include "EsriNumberText.h"
#include "CoordinateSystemInternals.h"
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
  // Semi-major axis divided by the difference of the two axes: 298.257222101 means a flattening of
  // about 0.00335.
  double InverseFlattening;
  std::string MeridianName;
  double MeridianLongitude;
  std::string UnitName;
  // Radians in one unit: 0.0174532925199433 is pi/180, one degree.
  double UnitSize;
};
}

// The header only declares this struct, which keeps the map and DatumRecord out of it. The full
// definition must stand before the constructor and destructor, which create and delete it.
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
  // Cleared first so that a failed lookup returns an empty text. The next call overwrites this
  // buffer, so callers copy what they want to keep.
  std::memset(this->ESRIString, 0, ESRIStringSize);
  const char* datum = this->GetProperty("+datum");
  const auto found = this->Datums->find(datum ? datum : "");
  if (found == this->Datums->end())
  {
    vtkErrorMacro(<< "No datum found???");
    return this->ESRIString;
  }
  const DatumRecord& r = found->second;
  // ESRI's own number form: GDAL and QGIS read the unit size literally, so a
  // rounded 0.017453 would put every coordinate off.
  using kartovex::coords::EsriNumberText;
  std::snprintf(this->ESRIString, ESRIStringSize,
    "GEOGCS[\"%s\",DATUM[\"%s\",SPHEROID[\"%s\",%s,%s]],PRIMEM[\"%s\",%s],UNIT[\"%s\",%s]]",
    r.SystemName.c_str(), r.DatumName.c_str(), r.SpheroidName.c_str(),
    EsriNumberText(r.SemiMajorAxis).c_str(), EsriNumberText(r.InverseFlattening).c_str(),
    r.MeridianName.c_str(), EsriNumberText(r.MeridianLongitude).c_str(), r.UnitName.c_str(),
    EsriNumberText(r.UnitSize).c_str());
  return this->ESRIString;
}

int vtkGeographicCoordinateSystem::Build()
{
  vtkCoordinateSystemInternals& in = *this->Internals;
  if (!in.Changed && in.Projection)
  {
    return this->Superclass::Build(); // nothing changed: the same source holds
  }
  const char* authority = nullptr;
  const char* proj = this->GetProperty("+proj");
  const char* datum = this->GetProperty("+datum");
  // Exactly two properties: with a third, such as +towgs84, the database code would leave out
  // something the caller set.
  if (in.size() == 2 && proj && datum &&
    (std::strcmp(proj, "latlong") == 0 || std::strcmp(proj, "longlat") == 0))
  {
    if (std::strcmp(datum, "NAD83") == 0)
    {
      authority = "EPSG:4269";
    }
    else if (std::strcmp(datum, "NAD27") == 0)
    {
      authority = "EPSG:4267";
    }
    else if (std::strcmp(datum, "WGS84") == 0)
    {
      authority = "EPSG:4326";
    }
  }
  if (authority)
  {
    int id = -1;
    in.SetSource({ authority }, in.ComposeText(&id));
  }
  else
  {
    // A source set by an earlier build must not stand in for properties that no longer match it.
    in.ClearSource();
  }
  return this->Superclass::Build();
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
