// Hashing of coordinate sequences for duplicate detection: equal sequences
// (compared as doubles, so -0 equals 0) hash alike, and a sequence holding a
// NaN is reported as matching nothing. Free of VTK types.
#ifndef CoordinateSequenceHash_h
#define CoordinateSequenceHash_h

#include "HashMix64.h"

#include <cstdint>
#include <cstring>

namespace kartovex::geometry
{
class CoordinateSequenceHash
{
public:
  /** Adds one coordinate; returns false (and poisons the sequence) on NaN. */
  bool Add(double v)
  {
    if (v != v)
    {
      this->Matchable = false;
      return false;
    }
    if (v == 0.0)
    {
      v = 0.0; // -0 and 0 compare equal, so they must hash alike
    }
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    this->State = HashMix64(this->State ^ (bits + HashGoldenGamma + (this->State << 6)));
    return true;
  }

  /** Whether the sequence can equal another one (it holds no NaN). */
  bool IsMatchable() const { return this->Matchable; }

  /** The hash of the coordinates added so far and of their count. */
  std::uint64_t Value(std::uint64_t count) const { return HashMix64(this->State ^ (count * 0xff51afd7ed558ccdull)); }

private:
  std::uint64_t State = 0x243f6a8885a308d3ull;
  bool Matchable = true;
};
}

#endif
