// The one 64-bit hash mixer of the library (the finaliser of SplitMix64):
// every input bit reaches every output bit, so that keys built by xor and add
// spread evenly over a table indexed by the low bits. Free of VTK types.
#ifndef HashMix64_h
#define HashMix64_h

#include <cstdint>

namespace kartovex::geometry
{
/** The golden-ratio increment of SplitMix64, to offset keys before mixing. */
constexpr std::uint64_t HashGoldenGamma = 0x9e3779b97f4a7c15ull;

inline std::uint64_t HashMix64(std::uint64_t x)
{
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}
}

#endif
