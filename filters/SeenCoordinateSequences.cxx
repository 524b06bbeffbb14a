/*
 * Keeps a set of coordinate sequences in an open-addressed hash table with linear probing and a
 * bit filter in front of it. A lookup tests one bit, then walks the slots from the hash's home
 * place to a match or an empty slot. Adding copies the coordinates into a block, fills the first
 * free slot and sets the bit. Slot and bit counts stay powers of two, so masks replace remainders.
 */
#include "SeenCoordinateSequences.h"

#include <algorithm>

namespace kartovex::filters
{
namespace
{
// The bit of a hash: from its upper half, independent of its slot.
std::size_t BitOf(std::uint64_t hash, std::size_t bits)
{
  return static_cast<std::size_t>(hash >> 32) & (bits - 1);
}
}

bool SeenCoordinateSequences::Contains(
  std::uint64_t hash, const double* xyz, std::size_t count) const
{
  if (this->Slots.empty())
  {
    return false;
  }
  const std::size_t bit = BitOf(hash, 64 * this->Bits.size());
  if (!(this->Bits[bit / 64] >> (bit % 64) & 1))
  {
    return false;
  }
  const std::size_t mask = this->Slots.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask)
  {
    const Slot& entry = this->Slots[slot];
    // Nothing is ever removed, so Add would have used this empty slot: the sequence cannot lie
    // further on.
    if (entry.Index < 0)
    {
      return false;
    }
    const Sequence& sequence = this->Sequences[static_cast<std::size_t>(entry.Index)];
    if (entry.Hash == hash && sequence.Count == count &&
      std::equal(xyz, xyz + count, sequence.XYZ))
    {
      return true;
    }
  }
}

void SeenCoordinateSequences::Add(std::uint64_t hash, const double* xyz, std::size_t count)
{
  // At most half the slots are taken, so every probe meets an empty one: with 64 slots the 33rd
  // add grows the table to 128.
  if (2 * (this->Sequences.size() + 1) > this->Slots.size())
  {
    this->Grow();
  }
  // The test for no blocks covers a first sequence of count 0, which would otherwise reach back()
  // on an empty vector.
  if (this->BlockSize - this->BlockUsed < count || this->Blocks.empty())
  {
    // A block of 64 Ki doubles, or one of the sequence's own size.
    this->BlockSize = std::max<std::size_t>(std::size_t(1) << 16, count);
    this->BlockUsed = 0;
    this->Blocks.push_back(std::make_unique<double[]>(this->BlockSize));
  }
  double* place = this->Blocks.back().get() + this->BlockUsed;
  std::copy(xyz, xyz + count, place);
  this->BlockUsed += count;
  const std::size_t mask = this->Slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (this->Slots[slot].Index >= 0)
  {
    slot = (slot + 1) & mask;
  }
  this->Slots[slot] = { hash, static_cast<std::int64_t>(this->Sequences.size()) };
  this->Sequences.push_back({ place, count });
  this->Mark(hash);
}

void SeenCoordinateSequences::Mark(std::uint64_t hash)
{
  const std::size_t bit = BitOf(hash, 64 * this->Bits.size());
  this->Bits[bit / 64] |= std::uint64_t(1) << (bit % 64);
}

void SeenCoordinateSequences::Grow()
{
  std::size_t size = this->Slots.empty() ? 64 : 2 * this->Slots.size();
  while (size < 2 * (this->Sequences.size() + 1))
  {
    size *= 2;
  }
  std::vector<Slot> old(size, Slot{ 0, -1 });
  old.swap(this->Slots);
  // A bit's place depends on the filter's size, so the filter starts clear and is marked again
  // below; 64 slots get 4 words.
  this->Bits.assign(size * 4 / 64, 0);
  const std::size_t mask = size - 1;
  for (const Slot& entry : old)
  {
    if (entry.Index < 0)
    {
      continue;
    }
    std::size_t slot = static_cast<std::size_t>(entry.Hash) & mask;
    while (this->Slots[slot].Index >= 0)
    {
      slot = (slot + 1) & mask;
    }
    this->Slots[slot] = entry;
    this->Mark(entry.Hash);
  }
}
}
