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
    const std::int64_t k = this->Slots[slot];
    if (k < 0)
    {
      return false;
    }
    const std::size_t s = static_cast<std::size_t>(k);
    if (this->Hashes[s] != hash || this->Starts[s + 1] - this->Starts[s] != count)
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
  if (2 * (this->Hashes.size() + 1) > this->Slots.size())
  {
    this->Grow();
  }
  const std::int64_t k = static_cast<std::int64_t>(this->Hashes.size());
  this->Hashes.push_back(hash);
  this->Coordinates.insert(this->Coordinates.end(), xyz, xyz + count);
  this->Starts.push_back(this->Coordinates.size());
  const std::size_t mask = this->Slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (this->Slots[slot] >= 0)
  {
    slot = (slot + 1) & mask;
  }
  this->Slots[slot] = k;
}

void SeenCoordinateSequences::Clear()
{
  *this = SeenCoordinateSequences();
}

void SeenCoordinateSequences::Grow()
{
  std::size_t size = this->Slots.empty() ? 64 : 2 * this->Slots.size();
  while (size < 2 * (this->Hashes.size() + 1))
  {
    size *= 2;
  }
  this->Slots.assign(size, -1);
  const std::size_t mask = size - 1;
  for (std::size_t k = 0; k < this->Hashes.size(); ++k)
  {
    std::size_t slot = static_cast<std::size_t>(this->Hashes[k]) & mask;
    while (this->Slots[slot] >= 0)
    {
      slot = (slot + 1) & mask;
    }
    this->Slots[slot] = static_cast<std::int64_t>(k);
  }
}
}
}
