/*
 * Compiles the two zone lists into constant arrays and finds a zone's text by a linear scan of the
 * one the datum flag picks; the arrays are static, so callers must not free the rows.
 */
#include "StatePlaneZoneTables.h"

namespace kartovex::coords
{
namespace
{
const ZoneRow NAD27[] = {
#include "data/StatePlaneZonesNAD27.inc"
};

const ZoneRow NAD83[] = {
#include "data/StatePlaneZonesNAD83.inc"
};
}

const ZoneRow* NAD27Zones(size_t* count)
{
  *count = sizeof(NAD27) / sizeof(NAD27[0]);
  return NAD27;
}

const ZoneRow* NAD83Zones(size_t* count)
{
  *count = sizeof(NAD83) / sizeof(NAD83[0]);
  return NAD83;
}

const char* FindZoneText(int zone, bool nad27)
{
  size_t count = 0;
  const ZoneRow* rows = nad27 ? NAD27Zones(&count) : NAD83Zones(&count);
  for (size_t i = 0; i < count; ++i)
  {
    if (rows[i].Zone == zone)
    {
      return rows[i].Text;
    }
  }
  return nullptr;
}
}
