#include "CatalogueTables.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace kartovex_catalogue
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
}

const CodeText* DefinitionRows(size_t* count)
{
  *count = sizeof(Definitions) / sizeof(Definitions[0]);
  return Definitions;
}

const CodeText* TextRows(size_t* count)
{
  *count = sizeof(Texts) / sizeof(Texts[0]);
  return Texts;
}

const StatePlaneIndexRow* StatePlaneIndexRows(size_t* count)
{
  *count = sizeof(StatePlaneIndex) / sizeof(StatePlaneIndex[0]);
  return StatePlaneIndex;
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
  for (const CodeText& row : Texts)
  {
    if (std::strstr(row.Text, name.c_str()))
    {
      return row.Code;
    }
  }
  return NoCode;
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
