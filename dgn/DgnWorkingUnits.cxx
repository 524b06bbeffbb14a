#include "DgnWorkingUnits.h"

#include "DgnFileStructure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kartovex::dgn
{
namespace
{
// Where the TCB holds its units (middle-endian 32-bit integers), their
// two-letter names and the origin (three DGN doubles, in resolution units).
constexpr std::size_t SubUnitsPerMasterByte = 1112;
constexpr std::size_t UnitsPerSubUnitByte = 1116;
constexpr std::size_t MasterNameByte = 1120;
constexpr std::size_t SubNameByte = 1122;
constexpr std::size_t OriginByte = 1240;
constexpr std::size_t DimensionByte = 1214;

// The most resolution units per master unit: dgnlib multiplies the two
// unit fields in 32-bit integers.
constexpr double MostUnitsPerMaster = 2147483647.0;

std::int64_t Int32At(const unsigned char* b)
{
  const std::uint32_t high = b[0] | (static_cast<std::uint32_t>(b[1]) << 8);
  const std::uint32_t low = b[2] | (static_cast<std::uint32_t>(b[3]) << 8);
  return static_cast<std::int32_t>((high << 16) | low);
}

// A VAX D-float as DGN stores it: four little-endian 16-bit words, the most
// significant first; sign, 8 exponent bits (bias 128), 55 fraction bits
// after a hidden leading bit, the value being 0.1fff... x 2^(exponent - 128).
double DgnDoubleAt(const unsigned char* b)
{
  std::uint64_t bits = 0;
  for (int w = 0; w < 4; ++w)
  {
    bits = (bits << 16) | b[2 * w] | (static_cast<std::uint64_t>(b[2 * w + 1]) << 8);
  }
  const int exponent = static_cast<int>((bits >> 55) & 0xff);
  if (exponent == 0)
  {
    return 0.0;
  }
  const std::uint64_t mantissa = (bits & ((std::uint64_t{ 1 } << 55) - 1)) | (std::uint64_t{ 1 } << 55);
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 128 - 56);
  return (bits >> 63) ? -value : value;
}

std::string NameAt(const unsigned char* b)
{
  std::string name;
  for (int i = 0; i < 2 && b[i] != 0; ++i)
  {
    name += static_cast<char>(b[i]);
  }
  return name;
}

// n rounded down to its leading decimal digit (n >= 1).
std::int64_t LeadingDigit(std::int64_t n)
{
  std::int64_t power = 1;
  while (power <= n / 10)
  {
    power *= 10;
  }
  return n / power * power;
}
}

bool ReadTCBUnits(std::FILE* file, WorkingUnits& units, int& dimension)
{
  unsigned char tcb[MinimumTCBBytes];
  if (fseeko(file, 0, SEEK_SET) != 0 || std::fread(tcb, 1, sizeof tcb, file) != sizeof tcb ||
    (tcb[1] & 0x7f) != 9)
  {
    return false;
  }
  units.SubUnitsPerMaster = Int32At(tcb + SubUnitsPerMasterByte);
  units.UnitsPerSubUnit = Int32At(tcb + UnitsPerSubUnitByte);
  units.MasterName = NameAt(tcb + MasterNameByte);
  units.SubName = NameAt(tcb + SubNameByte);
  // dgnlib keeps the origin in master units when the units are usable.
  const double n = units.UnitsPerMaster();
  for (int axis = 0; axis < 3; ++axis)
  {
    const double stored = DgnDoubleAt(tcb + OriginByte + 8 * axis);
    units.Origin[axis] = n != 0.0 ? stored / n : stored;
  }
  dimension = (tcb[DimensionByte] & 0x40) ? 3 : 2;
  return true;
}

UnitsChoice ChooseWorkingUnits(const double low[3], const double high[3], int dimension,
  const WorkingUnits& seed, WorkingUnits& units, double createOrigin[3])
{
  double halfExtent = 0.0;
  double largest = 0.0;
  for (int axis = 0; axis < dimension; ++axis)
  {
    halfExtent = std::max(halfExtent, (high[axis] - low[axis]) / 2.0);
    largest = std::max({ largest, std::fabs(low[axis]), std::fabs(high[axis]) });
  }
  // A coordinate lands within one unit of halfExtent * N from 0.
  const double limit = static_cast<double>(LargestResolutionCoordinate - 1);
  double finest = halfExtent > 0.0 ? limit / halfExtent : std::numeric_limits<double>::infinity();
  if (finest < 1.0)
  {
    return UnitsChoice::TooWide;
  }
  // No finer than 2^-40 of the largest coordinate: the coordinates read
  // back (raw / N - origin, in doubles) then stay well within half a unit.
  if (largest > 0.0)
  {
    finest = std::min(finest, std::max(1.0, std::ldexp(1.0, 40) / largest));
  }
  const std::int64_t n =
    static_cast<std::int64_t>(std::min(std::floor(finest), MostUnitsPerMaster));

  units = seed;
  const std::int64_t seedSub = seed.SubUnitsPerMaster;
  units.SubUnitsPerMaster = seedSub >= 1 && seedSub <= n ? seedSub : 1;
  units.UnitsPerSubUnit = LeadingDigit(n / units.SubUnitsPerMaster);
  const double perMaster = units.UnitsPerMaster();
  for (int axis = 0; axis < 3; ++axis)
  {
    // The middle of the extent at a whole resolution unit near 0.
    const double middle = axis < dimension ? (low[axis] + high[axis]) / 2.0 : 0.0;
    createOrigin[axis] = -std::nearbyint(middle * perMaster) / perMaster;
    // dgnlib stores origin x N and divides by N again when it reads it.
    units.Origin[axis] = (createOrigin[axis] * perMaster) / perMaster;
  }
  return UnitsChoice::Ok;
}

bool SnapToResolution(double value, double origin, double unitsPerMaster, double& handed)
{
  const double nearest = std::nearbyint((value + origin) * unitsPerMaster);
  if (!(std::fabs(nearest) <= static_cast<double>(LargestResolutionCoordinate)))
  {
    return false;
  }
  // A quarter unit away from zero: truncation toward zero gives nearest.
  const double aim = nearest + (nearest >= 0.0 ? 0.25 : -0.25);
  handed = aim / unitsPerMaster - origin;
  return true;
}
}
