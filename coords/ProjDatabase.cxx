/*
 * Creates coordinate systems through PROJ from codes or well-known text, writes them out as text,
 * and finds the catalogue code of a given one. Identification tries the cheap evidence first: the
 * code a system carries, then an exact name lookup, and only then proj_identify. CreateIdentified
 * turns the resulting code back into the database's own system. PJ pointers returned here belong
 * to the caller, while those passed in are only read; failures come back as null, 0 or an empty
 * text.
 */
#include "ProjDatabase.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kartovex::coords
{
namespace
{
// This decides which kinds count as catalogue systems, both when creating by code and when reading
// a carried code. A geographic 3D system such as EPSG:4979 is therefore turned down.
bool IsCatalogueType(const PJ* crs)
{
  const PJ_TYPE type = proj_get_type(crs);
  return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_PROJECTED_CRS;
}
}

PJ* CreateByCode(PJ_CONTEXT* ctx, int code, std::string* authority)
{
  if (code <= 0)
  {
    return nullptr;
  }
  const std::string number = std::to_string(code);
  for (const char* name : { "EPSG", "ESRI" })
  {
    PJ* crs = proj_create_from_database(ctx, name, number.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    if (crs && IsCatalogueType(crs))
    {
      if (authority)
      {
        *authority = std::string(name) + ":" + number;
      }
      return crs;
    }
    // Reached with null or with a system of another kind, which must be freed before the next
    // authority is tried; proj_destroy accepts both.
    proj_destroy(crs);
  }
  return nullptr;
}

PJ* CreateFromText(PJ_CONTEXT* ctx, const char* text)
{
  if (!text || !*text)
  {
    return nullptr;
  }
  // Well-known text only: a .prj is no place for PROJ strings, init files or
  // database names, which proj_create() would also take.
  PROJ_STRING_LIST warnings = nullptr;
  // PROJ allocates both lists for the caller to free. Their content is not consulted: whether a
  // CRS came back decides alone.
  PROJ_STRING_LIST errors = nullptr;
  PJ* crs = proj_create_from_wkt(ctx, text, nullptr, &warnings, &errors);
  proj_string_list_destroy(warnings);
  proj_string_list_destroy(errors);
  if (!crs)
  {
    return nullptr;
  }
  // Other kinds, such as geocentric or purely vertical systems, parse correctly but are freed and
  // reported as null.
  switch (proj_get_type(crs))
  {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_PROJECTED_CRS:
    case PJ_TYPE_BOUND_CRS:
    case PJ_TYPE_COMPOUND_CRS:
      return crs;
    default:
      proj_destroy(crs);
      return nullptr;
  }
}

bool CanReadText(const char* text)
{
  ContextOrOwn ctx(nullptr);
  if (!ctx.Get())
  {
    return false;
  }
  PJ* crs = CreateFromText(ctx.Get(), text);
  proj_destroy(crs);
  return crs != nullptr;
}

std::string ProjText(PJ_CONTEXT* ctx, const PJ* crs)
{
  ContextOrOwn context(ctx);
  // The returned characters belong to PROJ, so they are copied into result before a context made
  // for this call goes away.
  const char* text =
    crs && context.Get() ? proj_as_proj_string(context.Get(), crs, PJ_PROJ_4, nullptr) : nullptr;
  std::string result = text ? text : "";
  const std::string suffix = " +type=crs";
  if (result.size() >= suffix.size() &&
    result.compare(result.size() - suffix.size(), suffix.size(), suffix) == 0)
  {
    result.erase(result.size() - suffix.size());
  }
  return result;
}

// Rejoins the words with single blanks: "+proj=longlat +datum=WGS84 +no_defs" becomes
// "+proj=longlat +datum=WGS84".
std::string ParameterText(PJ_CONTEXT* ctx, const PJ* crs)
{
  std::istringstream words(ProjText(ctx, crs));
  std::string word;
  std::string result;
  while (words >> word)
  {
    if (word == "+no_defs" || word == "+type=crs")
    {
      continue;
    }
    if (!result.empty())
    {
      result += ' ';
    }
    result += word;
  }
  return result;
}

std::string CrsDefinition(const std::string& parameters)
{
  // Composed property texts already end in a blank, so "+proj=utm +zone=15 " and the same text
  // without it give the same definition.
  const bool spaced = !parameters.empty() && parameters.back() == ' ';
  return parameters + (spaced ? "" : " ") + "+type=crs";
}

std::string EsriText(PJ_CONTEXT* ctx, const PJ* crs)
{
  ContextOrOwn context(ctx);
  if (!crs || !context.Get())
  {
    return std::string();
  }
  const char* const options[] = { "MULTILINE=NO", nullptr };
  const char* text = proj_as_wkt(context.Get(), crs, PJ_WKT1_ESRI, options);
  return text ? std::string(text) : std::string();
}

namespace
{
// Full confidence takes a code the system carries itself or a name the
// database holds exactly; proj_identify is slow (a tenth of a second and more
// for a projected system of an unknown name, comparing it with every system
// of its ellipsoid), so a geographic or projected system with neither is not
// sent to it.
bool MayBeIdentified(PJ_CONTEXT* ctx, const PJ* crs)
{
  const PJ_TYPE type = proj_get_type(crs);
  // The name lookup below covers just these three kinds, so it cannot rule out others, such as
  // bound or compound systems; they go on to proj_identify.
  if (type != PJ_TYPE_GEOGRAPHIC_2D_CRS && type != PJ_TYPE_GEOGRAPHIC_3D_CRS &&
    type != PJ_TYPE_PROJECTED_CRS)
  {
    return true;
  }
  if (proj_get_id_auth_name(crs, 0))
  {
    return true;
  }
  const char* name = proj_get_name(crs);
  if (!name || !*name)
  {
    return false;
  }
  const PJ_TYPE types[] = { PJ_TYPE_GEOGRAPHIC_2D_CRS, PJ_TYPE_GEOGRAPHIC_3D_CRS,
    PJ_TYPE_PROJECTED_CRS };
  for (const char* database : { "EPSG", "ESRI" })
  {
    // One exact match is enough, since only the existence of the name matters here.
    PJ_OBJ_LIST* named = proj_create_from_name(ctx, database, name, types,
      sizeof(types) / sizeof(types[0]), /*approximateMatch=*/0, /*limitResultCount=*/1, nullptr);
    const bool found = named && proj_list_get_count(named) > 0;
    proj_list_destroy(named);
    if (found)
    {
      return true;
    }
  }
  return false;
}

// The code a CRS carries itself under database, or 0.
int CarriedCode(const PJ* crs, const char* database)
{
  const char* name = proj_get_id_auth_name(crs, 0);
  const char* code = proj_get_id_code(crs, 0);
  if (!name || !code || std::string(name) != database || !IsCatalogueType(crs))
  {
    return 0;
  }
  char* end = nullptr;
  const long number = std::strtol(code, &end, 10);
  // The whole code must be a number: "4326" passes, while "4326a" and an empty code give 0. The
  // upper limit keeps the cast within int.
  return *code && *end == '\0' && number > 0 && number <= 999999999 ? static_cast<int>(number)
                                                                      : 0;
}
}

// Works in two passes over the authorities, carried codes first and proj_identify second.
// authority is written only together with a non-zero result, so on 0 it keeps what the caller had
// in it.
int IdentifiedCode(PJ_CONTEXT* ctx, const PJ* crs, std::string* authority, const char* database)
{
  if (!crs)
  {
    return 0;
  }
  const char* const both[] = { "EPSG", "ESRI" };
  const char* const one[] = { database };
  const auto names = database ? std::vector<const char*>(one, one + 1)
                              : std::vector<const char*>(both, both + 2);
  const auto named = [authority](const char* name, int code) {
    if (authority)
    {
      *authority = std::string(name) + ":" + std::to_string(code);
    }
    return code;
  };
  // A carried code counts when the database holds a system of that kind by it.
  for (const char* name : names)
  {
    if (const int carried = CarriedCode(crs, name))
    {
      PJ* held = proj_create_from_database(
        ctx, name, std::to_string(carried).c_str(), PJ_CATEGORY_CRS, 0, nullptr);
      // A projected system labelled EPSG:4326 fails here, because the database holds a geographic
      // one by that code; the search then goes on.
      const bool same = held && proj_get_type(held) == proj_get_type(crs);
      proj_destroy(held);
      if (same)
      {
        return named(name, carried);
      }
    }
  }
  if (!MayBeIdentified(ctx, crs))
  {
    return 0;
  }
  for (const char* name : names)
  {
    int* confidence = nullptr;
    PJ_OBJ_LIST* matches = proj_identify(ctx, crs, name, nullptr, &confidence);
    int found = 0;
    int full = 0;
    const int count = matches ? proj_list_get_count(matches) : 0;
    for (int i = 0; i < count; ++i)
    {
      // confidence runs parallel to matches, entry i rating match i. When matches is null, count
      // is 0 and the array is not touched.
      if (confidence[i] < 100)
      {
        continue;
      }
      PJ* match = proj_list_get(ctx, matches, i);
      // Matches that are not geographic 2D or projected, or whose code is not a plain number, give
      // 0 and do not count towards full.
      const int code = match ? CarriedCode(match, name) : 0;
      if (code > 0)
      {
        ++full;
        found = code;
      }
      proj_destroy(match);
    }
    proj_int_list_destroy(confidence);
    proj_list_destroy(matches);
    // One full match ends the search, so ESRI is asked only when EPSG had none. With two or more,
    // the result is 0 without asking the next authority.
    if (full == 1)
    {
      return named(name, found);
    }
    if (full > 1)
    {
      return 0; // several systems fit equally well: none is named
    }
  }
  return 0;
}
// Unlike CarriedCode, this accepts any kind of system and codes that are not numbers, such as
// "OGC:CRS84".
std::string CarriedAuthority(const PJ* crs)
{
  const char* name = crs ? proj_get_id_auth_name(crs, 0) : nullptr;
  const char* code = crs ? proj_get_id_code(crs, 0) : nullptr;
  return name && code ? std::string(name) + ":" + code : std::string();
}

PJ* CreateIdentified(PJ_CONTEXT* ctx, const PJ* crs, const char* database)
{
  std::string authority;
  if (IdentifiedCode(ctx, crs, &authority, database) <= 0)
  {
    return nullptr;
  }
  // A positive code means authority was filled as "EPSG:4326", which splits at the colon into the
  // two database keys.
  const std::string::size_type colon = authority.find(':');
  return proj_create_from_database(ctx, authority.substr(0, colon).c_str(),
    authority.substr(colon + 1).c_str(), PJ_CATEGORY_CRS, 0, nullptr);
}
}
