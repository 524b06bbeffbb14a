// The State Plane zone tables: per datum, the zone codes with their PROJ
// parameter texts (no plus signs, a trailing blank), taken from PROJ's nad27
// and nad83 init files by tools/generate_catalogues (rows in coords/data/).
#ifndef StatePlaneZoneTables_h
#define StatePlaneZoneTables_h

#include <cstddef>

namespace kartovex::coords
{
struct ZoneRow
{
  int Zone;
  const char* Text;
};

const ZoneRow* NAD27Zones(size_t* count);
const ZoneRow* NAD83Zones(size_t* count);

// The text of the first row with the zone code in the NAD 1927 or NAD 1983
// table, or null when the table has no such zone.
const char* FindZoneText(int zone, bool nad27);
}

#endif
