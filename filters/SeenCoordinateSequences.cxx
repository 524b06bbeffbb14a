#include "SeenCoordinateSequences.h"

namespace kartovex
{
namespace filters
{
bool SeenCoordinateSequences::Contains(
  std::uint64_t hash, const double* xyz, std::size_t count) const
{
  if (this->Slots.empty())
  {
    return false;
  }
  const std::size_t mask = this->Slots.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask)
  {
    const Slot& entry = this->Slots[slot];
    if (entry.Index < 0)
    {
      return false;
    }
    const std::size_t s = static_cast<std::size_t>(entry.Index);
    if (entry.Hash != hash || this->Starts[s + 1] - this->Starts[s] != count)
    {
      continue;
    }
    const double* seen = this->Coordinates.data() + this->Starts[s];
    bool same = true;
    for (std::size_t i = 0; i < count && same; ++i)
    {
      same = seen[i] == xyz[i];
    }
    if (same)
    {
      return true;
    }
  }
}

void SeenCoordinateSequences::Add(std::uint64_t hash, const double* xyz, std::size_t count)
{
  const std::size_t sequences = this->GetNumberOfSequences();
  if (2 * (sequences + 1) > this->Slots.size())
  {
    this->Grow();
  }
  this->Coordinates.insert(this->Coordinates.end(), xyz, xyz + count);
  this->Starts.push_back(this->Coordinates.size());
  const std::size_t mask = this->Slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (this->Slots[slot].Index >= 0)
  {
    slot = (slot + 1) & mask;
  }
  this->Slots[slot] = { hash, static_cast<std::int64_t>(sequences) };
}

void SeenCoordinateSequences::Clear()
{
  *this = SeenCoordinateSequences();
}

void SeenCoordinateSequences::Grow()
{
  std::size_t size = this->Slots.empty() ? 64 : 2 * this->Slots.size();
  while (size < 2 * (this->GetNumberOfSequences() + 1))
  {
    size *= 2;
  }
  std::vector<Slot> old(size, Slot{ 0, -1 });
  old.swap(this->Slots);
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
  }
}
}
}
