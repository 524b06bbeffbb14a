/*
 * Joins two key columns by hashing the secondary one. KeyIndex enters the secondary rows in an
 * open-addressed table, with one slot per distinct key and the rows of that key linked through
 * Next. HashJoin then looks up each primary row and walks the chain it finds. Rows marked missing
 * are neither entered nor looked up. A hash match is always confirmed by Equal, so collisions cost
 * time but give no false pairs.
 */
#include "AttributeKeyJoin.h"

#include "HashMix64.h"

#include <cmath>
#include <cstring>

namespace kartovex::filters
{
namespace
{
// Bytes eight at a time, multiplied in, then the library's mixer.
std::uint64_t HashBytes(std::string_view text)
{
  // Starting from the length keeps apart texts that the zero padding of the last word would
  // otherwise make alike, such as "a" and "a" followed by a zero byte.
  std::uint64_t h = text.size() * geometry::HashGoldenGamma;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8)
  {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * geometry::HashGoldenGamma;
    h ^= h >> 29;
  }
  if (i < text.size())
  {
    // The last 1 to 7 bytes go into a zeroed word, so nothing past the view is read and equal
    // texts give equal words.
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, text.size() - i);
    h = (h ^ word) * geometry::HashGoldenGamma;
  }
  return geometry::HashMix64(h);
}

// A power of two, so that a mask can replace the modulo, and at least one and a half times the
// rows, so that an empty slot always ends a probe. For 20 rows the bound is 30 and the size 32.
std::size_t TableSize(std::size_t rows)
{
  std::size_t size = 16;
  while (size < rows + rows / 2)
  {
    size <<= 1;
  }
  return size;
}

bool SameKind(const KeyColumn& a, const KeyColumn& b)
{
  return a.IsText() == b.IsText() && (a.IsText() || a.GetWordsPerRow() == b.GetWordsPerRow());
}
}

// Rows start as present with zero words; a row without a value has to be marked with SetMissing.
KeyColumn KeyColumn::Words(std::size_t rows, std::size_t wordsPerRow)
{
  KeyColumn column;
  column.Rows = rows;
  column.WordsPerRow = wordsPerRow;
  column.Data.assign(rows * wordsPerRow, 0);
  column.Missing.assign(rows, 0);
  return column;
}

KeyColumn KeyColumn::Texts(std::size_t rows)
{
  KeyColumn column;
  column.Text = true;
  column.Rows = rows;
  column.Strings.assign(rows, std::string_view());
  column.Missing.assign(rows, 0);
  return column;
}

// Both columns must be of one kind and width: only this column's are consulted, so the caller
// checks SameKind first.
bool KeyColumn::Equal(std::size_t a, const KeyColumn& other, std::size_t b) const
{
  if (this->Text)
  {
    return this->Strings[a] == other.Strings[b];
  }
  return std::memcmp(this->RowWords(a), other.RowWords(b), this->WordsPerRow * 8) == 0;
}

std::uint64_t KeyColumn::Hash(std::size_t row) const
{
  if (this->Text)
  {
    return HashBytes(this->Strings[row]);
  }
  const std::uint64_t* words = this->RowWords(row);
  std::uint64_t h = this->WordsPerRow;
  for (std::size_t k = 0; k < this->WordsPerRow; ++k)
  {
    // Mixing in the position k as well as the running hash makes the order of the words count.
    h = geometry::HashMix64(h ^ (words[k] + k * geometry::HashGoldenGamma));
  }
  return h;
}

bool EncodeReal(double value, std::uint64_t* out)
{
  // On NaN nothing is written to out, so the caller has to act on the returned false.
  if (std::isnan(value))
  {
    return false;
  }
  if (value == 0)
  {
    value = 0.0; // -0 and 0 are one key
  }
  std::memcpy(out, &value, 8);
  return true;
}

KeyIndex::KeyIndex(const KeyColumn& secondary)
  : Secondary(&secondary)
{
  // One slot per distinct secondary key, holding its first row; the rows of
  // one key are chained in ascending order through Next.
  const std::size_t m = secondary.GetNumberOfRows();
  this->Slots.assign(TableSize(m), -1);
  this->Mask = this->Slots.size() - 1;
  this->Hashes.assign(m, 0);
  this->Next.assign(m, -1);
  for (std::size_t j = m; j-- > 0;)
  {
    // A missing row keeps hash 0 and Next -1, which is harmless because no slot or chain ever
    // leads to it.
    if (secondary.IsMissing(j))
    {
      continue;
    }
    const std::uint64_t h = secondary.Hash(j);
    this->Hashes[j] = h;
    std::size_t s = h & this->Mask;
    for (;; s = (s + 1) & this->Mask)
    {
      const std::int64_t head = this->Slots[s];
      if (head < 0)
      {
        this->Slots[s] = static_cast<std::int64_t>(j);
        break;
      }
      // The stored hashes are compared first, which spares most key comparisons. With keys A, B,
      // A, A the slot of A ends up holding row 0, and Next leads from 0 to 2 to 3.
      if (this->Hashes[head] == h &&
        secondary.Equal(j, secondary, static_cast<std::size_t>(head)))
      {
        // Walking down from the last row, each new row becomes the head.
        this->Next[j] = head;
        this->Slots[s] = static_cast<std::int64_t>(j);
        break;
      }
    }
  }
}

JoinPairs HashJoin(const KeyColumn& primary, const KeyIndex& index, bool leftOuter)
{
  JoinPairs pairs;
  const KeyColumn& secondary = index.Keys();
  const std::size_t n = primary.GetNumberOfRows();
  pairs.Primary.reserve(n);
  pairs.Secondary.reserve(n);
  // Tested before any lookup, since Equal on columns of different kinds or widths would read the
  // wrong storage.
  const bool comparable = SameKind(primary, secondary);
  const std::vector<std::int64_t>& slots = index.Slots;
  const std::vector<std::uint64_t>& hashes = index.Hashes;
  const std::vector<std::int64_t>& next = index.Next;
  const std::size_t mask = index.Mask;
  for (std::size_t i = 0; i < n; ++i)
  {
    std::int64_t row = -1;
    if (comparable && !primary.IsMissing(i))
    {
      const std::uint64_t h = primary.Hash(i);
      // Slots are never emptied once filled, so reaching an empty one proves that the key is
      // absent.
      for (std::size_t s = h & mask; slots[s] >= 0; s = (s + 1) & mask)
      {
        const std::int64_t head = slots[s];
        if (hashes[head] == h && primary.Equal(i, secondary, static_cast<std::size_t>(head)))
        {
          row = head;
          break;
        }
      }
    }
    if (row < 0)
    {
      if (leftOuter)
      {
        pairs.Primary.push_back(static_cast<std::int64_t>(i));
        pairs.Secondary.push_back(-1);
      }
      continue;
    }
    for (; row >= 0; row = next[row])
    {
      pairs.Primary.push_back(static_cast<std::int64_t>(i));
      pairs.Secondary.push_back(row);
    }
  }
  return pairs;
}

JoinPairs HashJoin(const KeyColumn& primary, const KeyColumn& secondary, bool leftOuter)
{
  // Checked here as well, so that no index is built when nothing can match.
  if (!SameKind(primary, secondary))
  {
    // No key matches: only the outer join's unmatched rows.
    JoinPairs pairs;
    for (std::size_t i = 0; leftOuter && i < primary.GetNumberOfRows(); ++i)
    {
      pairs.Primary.push_back(static_cast<std::int64_t>(i));
      pairs.Secondary.push_back(-1);
    }
    return pairs;
  }
  return HashJoin(primary, KeyIndex(secondary), leftOuter);
}
}
