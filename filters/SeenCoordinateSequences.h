// The coordinate sequences of the cells a duplicate-cell removal has kept,
// remembered from one run to the next so that the pieces of an input, one
// after another, lose the cells that repeat a cell of an earlier piece.
// Each sequence is held once with its hash; equal hashes are confirmed by
// comparing the coordinates, so a collision never drops a cell. VTK-free.
#ifndef SeenCoordinateSequences_h
#define SeenCoordinateSequences_h

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kartovex
{
namespace filters
{
class SeenCoordinateSequences
{
public:
  /**
   * Whether a sequence of count coordinates (x, y, z per point, compared as
   * doubles: -0 equals 0) with this hash was added.
   */
  bool Contains(std::uint64_t hash, const double* xyz, std::size_t count) const;

  /** Remembers a sequence (the caller adds each distinct one once). */
  void Add(std::uint64_t hash, const double* xyz, std::size_t count);

  /** Forgets every sequence. */
  void Clear();

  std::size_t GetNumberOfSequences() const { return this->Starts.size() - 1; }

private:
  void Grow();

  // Open addressing: a sequence's hash beside its index (-1: an empty slot),
  // so that a probe reads one place.
  struct Slot
  {
    std::uint64_t Hash;
    std::int64_t Index;
  };
  std::vector<double> Coordinates;      // all sequences one after another
  std::vector<std::size_t> Starts{ 0 }; // sequence k: Coordinates[Starts[k], Starts[k + 1])
  std::vector<Slot> Slots;
};
}
}

#endif
