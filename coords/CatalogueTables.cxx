#include "CatalogueTables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string.h> // memmem
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kartovex::coords
{
namespace
{
const CodeText Definitions[] = {
#include "data/CatalogueDefinitions.inc"
};

const CodeText Texts[] = {
#include "data/CatalogueTexts.inc"
};

const StatePlaneIndexRow StatePlaneIndex[] = {
#include "data/StatePlaneIndex.inc"
};

// Code -> text of the first row with that code.
std::unordered_map<int, const char*> IndexByCode(const CodeText* rows, size_t count)
{
  std::unordered_map<int, const char*> index;
  index.reserve(count);
  for (size_t i = 0; i < count; ++i)
  {
    index.emplace(rows[i].Code, rows[i].Text);
  }
  return index;
}

// Own name -> first text row with that name.
struct NameIndex
{
  std::unordered_map<std::string, size_t> FirstRow;
  NameIndex()
  {
    const size_t count = sizeof(Texts) / sizeof(Texts[0]);
    this->FirstRow.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
      this->FirstRow.emplace(NameOfText(Texts[i].Text), i);
    }
    // A State Plane zone's name may stand on several rows (deprecated codes
    // with wrong parameters among them); the zone index names the row whose
    // parameters are the zone's, so a name found there means that row.
    for (const StatePlaneIndexRow& row : StatePlaneIndex)
    {
      this->FirstRow[NameOfText(Texts[row.TextRow].Text)] = row.TextRow;
    }
  }
};

// Every text row joined into one string, each followed by a '"', so that one
// search over it finds the first row holding a piece of text (a piece without
// '"' cannot run from one row into the next).
struct JoinedTexts
{
  std::string All;
  std::vector<size_t> RowEnd; // offset of each row's closing '"' in All
  JoinedTexts()
  {
    for (const CodeText& row : Texts)
    {
      this->All += row.Text;
      this->RowEnd.push_back(this->All.size());
      this->All += '"';
    }
  }
};
}

const char* FindDefinition(int code)
{
  static const std::unordered_map<int, const char*> index =
    IndexByCode(Definitions, sizeof(Definitions) / sizeof(Definitions[0]));
  const auto found = index.find(code);
  return found == index.end() ? nullptr : found->second;
}

const char* FindText(int code)
{
  static const std::unordered_map<int, const char*> index =
    IndexByCode(Texts, sizeof(Texts) / sizeof(Texts[0]));
  const auto found = index.find(code);
  return found == index.end() ? nullptr : found->second;
}

std::string NameOfText(const char* text)
{
  if (!text)
  {
    return std::string();
  }
  const char* key = std::strstr(text, "PROJCS");
  if (!key)
  {
    key = std::strstr(text, "GEOGCS");
  }
  if (!key)
  {
    return std::string();
  }
  const char* open = std::strchr(key, '"');
  if (!open)
  {
    return std::string();
  }
  const char* close = std::strchr(open + 1, '"');
  if (!close)
  {
    return std::string();
  }
  return std::string(open + 1, close);
}

int FindCodeByName(const std::string& name)
{
  if (name.empty())
  {
    return NoCode;
  }
  static const NameIndex names;
  const auto exact = names.FirstRow.find(name);
  if (exact != names.FirstRow.end())
  {
    return Texts[exact->second].Code;
  }
  // The name as a C string (up to a first NUL, if any).
  const std::string_view piece(name.c_str());
  if (piece.find('"') != std::string_view::npos)
  {
    // A piece with a quote may run over the quotes of a text: row by row.
    for (const CodeText& row : Texts)
    {
      if (std::strstr(row.Text, piece.data()))
      {
        return row.Code;
      }
    }
    return NoCode;
  }
  static const JoinedTexts joined;
  const void* found =
    memmem(joined.All.data(), joined.All.size(), piece.data(), piece.size());
  if (!found)
  {
    return NoCode;
  }
  const size_t at = static_cast<size_t>(static_cast<const char*>(found) - joined.All.data());
  const size_t row = static_cast<size_t>(
    std::upper_bound(joined.RowEnd.begin(), joined.RowEnd.end(), at) - joined.RowEnd.begin());
  return Texts[row].Code;
}

const char* FindStatePlaneText(int zone, int datum, bool feet)
{
  const int flag = feet ? 1 : 0;
  for (const StatePlaneIndexRow& row : StatePlaneIndex)
  {
    if (row.Zone == zone && row.Datum == datum && row.Feet == flag)
    {
      return Texts[row.TextRow].Text;
    }
  }
  return nullptr;
}
}
