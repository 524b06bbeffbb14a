// The coordinate sequences of the cells a duplicate-cell removal has kept,
// remembered from one run to the next so that the pieces of an input, one
// after another, lose the cells that repeat a cell of an earlier piece.
// Each sequence is held once with its hash; equal hashes are confirmed by
// comparing the coordinates, so a collision never drops a cell. VTK-free.
#ifndef SeenCoordinateSequences_h
#define SeenCoordinateSequences_h

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kartovex::filters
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

  std::size_t GetNumberOfSequences() const { return this->Sequences.size(); }

private:
  void Grow();
  void Mark(std::uint64_t hash);

  // A remembered sequence: its coordinates in one of Blocks.
  struct Sequence
  {
    const double* XYZ;
    std::size_t Count;
  };
  // Open addressing: a sequence's hash beside its index (-1: an empty slot),
  // so that a probe reads one place.
  struct Slot
  {
    std::uint64_t Hash;
    std::int64_t Index;
  };
  // Coordinates in blocks that never move (no copy as they grow).
  std::vector<std::unique_ptr<double[]>> Blocks;
  std::size_t BlockSize = 0; // doubles in the last block
  std::size_t BlockUsed = 0; // of them in use
  std::vector<Sequence> Sequences;
  std::vector<Slot> Slots;
  // Four bits a slot, set by the hashes added: a hash whose bit is clear
  // was never added, found without a look at the (much larger) slots.
  std::vector<std::uint64_t> Bits;
};
}

#endif
