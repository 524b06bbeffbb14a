// The attribute join's key matching, without VTK: key columns in a form that
// can be hashed and compared (rows of 64-bit words for numbers and dates,
// byte strings for text), and a hash join that gives the matching row pairs
// in nested-loop order (primary rows ascending, then secondary rows
// ascending) in O(N + M + pairs).
#ifndef AttributeKeyJoin_h
#define AttributeKeyJoin_h

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kartovex::filters
{
/**
 * One key column. Numeric rows are runs of WordsPerRow 64-bit words (fill
 * them with EncodeInteger / EncodeReal); text rows are views of bytes owned
 * by the caller, which must outlive the join. A missing row matches nothing.
 */
class KeyColumn
{
public:
  static KeyColumn Words(std::size_t rows, std::size_t wordsPerRow);
  static KeyColumn Texts(std::size_t rows);

  std::size_t GetNumberOfRows() const { return this->Rows; }
  bool IsText() const { return this->Text; }
  std::size_t GetWordsPerRow() const { return this->WordsPerRow; }

  std::uint64_t* RowWords(std::size_t row) { return this->Data.data() + row * this->WordsPerRow; }
  const std::uint64_t* RowWords(std::size_t row) const
  {
    return this->Data.data() + row * this->WordsPerRow;
  }
  void SetText(std::size_t row, std::string_view text) { this->Strings[row] = text; }
  std::string_view GetText(std::size_t row) const { return this->Strings[row]; }
  void SetMissing(std::size_t row) { this->Missing[row] = 1; }
  bool IsMissing(std::size_t row) const { return this->Missing[row] != 0; }

  /** Whether row a of this column and row b of other hold the same key. */
  bool Equal(std::size_t a, const KeyColumn& other, std::size_t b) const;
  /** The hash of row's key (equal keys, equal hashes, across columns too). */
  std::uint64_t Hash(std::size_t row) const;

private:
  KeyColumn() = default;

  bool Text = false;
  std::size_t Rows = 0;
  std::size_t WordsPerRow = 0;
  std::vector<std::uint64_t> Data;
  std::vector<std::string_view> Strings;
  std::vector<unsigned char> Missing;
};

/** Two words for an integer: signed and unsigned values of any width compare exactly. */
inline void EncodeSigned(std::int64_t value, std::uint64_t* out)
{
  out[0] = value < 0 ? ~std::uint64_t(0) : 0;
  out[1] = static_cast<std::uint64_t>(value);
}
inline void EncodeUnsigned(std::uint64_t value, std::uint64_t* out)
{
  out[0] = 0;
  out[1] = value;
}

/** One word for a real, -0 folded onto 0. Returns false for NaN, which matches nothing. */
bool EncodeReal(double value, std::uint64_t* out);

/** Row pairs of a join; Secondary is -1 for a primary row kept without a match. */
struct JoinPairs
{
  std::vector<std::int64_t> Primary;
  std::vector<std::int64_t> Secondary;
};

/**
 * Every pair (i, j) with equal keys, i ascending and for each i j ascending.
 * With leftOuter a primary row without a match gives the one pair (i, -1) in
 * its place. Columns of different kinds or widths have no equal keys.
 */
JoinPairs HashJoin(const KeyColumn& primary, const KeyColumn& secondary, bool leftOuter);

/**
 * The hash table of a secondary key column, built once for joins of
 * several primaries (the pieces of one input) against it. The column must
 * outlive the index.
 */
class KeyIndex
{
public:
  explicit KeyIndex(const KeyColumn& secondary);
  const KeyColumn& Keys() const { return *this->Secondary; }

private:
  friend JoinPairs HashJoin(const KeyColumn& primary, const KeyIndex& index, bool leftOuter);
  const KeyColumn* Secondary;
  std::vector<std::int64_t> Slots; // a key's first row, or -1
  std::vector<std::uint64_t> Hashes;
  std::vector<std::int64_t> Next; // the next row of the same key, or -1
  std::size_t Mask = 0;
};

/** HashJoin against the secondary column of index. */
JoinPairs HashJoin(const KeyColumn& primary, const KeyIndex& index, bool leftOuter);
}

#endif
