// The working units of a design file: how master units (the data's units)
// map to the 32-bit integer coordinates ("resolution units") an element
// holds. A TCB gives sub units per master unit, resolution units per sub unit
// and a global origin; GDAL's DGN library turns x into (x + origin) * N
// resolution units, N = sub units per master x resolution units per sub unit,
// truncating toward zero. Here: reading them from a seed's TCB, choosing them
// for the extent of some data, and the coordinates to hand dgnlib so that its
// truncation gives the nearest resolution unit. Plain C++, free of VTK types.
#ifndef DgnWorkingUnits_h
#define DgnWorkingUnits_h

#include <cstdint>
#include <cstdio>
#include <string>

namespace kartovex::dgn
{
/** The largest magnitude of a coordinate in resolution units that dgnlib does not clamp. */
constexpr std::int64_t LargestResolutionCoordinate = 2147483646;

struct WorkingUnits
{
  std::int64_t SubUnitsPerMaster = 0;
  std::int64_t UnitsPerSubUnit = 0; // resolution units per sub unit
  // dgnlib's origin in master units, per axis: x is stored as (x + Origin) * N.
  double Origin[3] = { 0.0, 0.0, 0.0 };
  // The two-letter unit names (may be empty).
  std::string MasterName;
  std::string SubName;

  /** N, the resolution units per master unit (0 when the TCB gives none). */
  double UnitsPerMaster() const
  {
    return static_cast<double>(this->SubUnitsPerMaster) *
      static_cast<double>(this->UnitsPerSubUnit);
  }
};

/**
 * The working units, origin and dimension (2 or 3) from the TCB at the start
 * of an open design file; false when the file does not start with a TCB long
 * enough to hold them.
 */
bool ReadTCBUnits(std::FILE* file, WorkingUnits& units, int& dimension);

enum class UnitsChoice
{
  Ok,
  TooWide // the extent does not fit 32 bits even at one resolution unit per master unit
};

/**
 * Units for data whose coordinates lie in [low[i], high[i]] on the first
 * `dimension` axes: the origin puts the middle of the extent at resolution
 * unit 0, and N is the finest that keeps the whole extent inside 32 bits,
 * rounded down to its leading decimal digit (so decimal coordinates stay
 * exact; the resolution is less than twice the finest), no finer than
 * the coordinates' own double precision holds and at most 2^31 - 1 (dgnlib
 * multiplies the two unit fields in 32 bits). The seed's sub units per
 * master unit (and so the meaning of its unit names) are kept when N allows;
 * the unit names are the seed's. `createOrigin` receives the origin to pass
 * to DGNCreate, `units.Origin` the one dgnlib will use.
 */
UnitsChoice ChooseWorkingUnits(const double low[3], const double high[3], int dimension,
  const WorkingUnits& seed, WorkingUnits& units, double createOrigin[3]);

/**
 * The coordinate to hand dgnlib for value on an axis with this origin and N
 * resolution units per master unit, so that its truncation stores the
 * nearest resolution unit; false when that unit lies outside what 32 bits
 * hold (dgnlib would clamp it).
 */
bool SnapToResolution(double value, double origin, double unitsPerMaster, double& handed);
}

#endif
