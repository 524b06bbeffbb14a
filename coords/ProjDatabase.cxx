#include "ProjDatabase.h"

#include <cstdlib>
#include <memory>
#include <sstream>

namespace kartovex_proj
{
namespace
{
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
  PROJ_STRING_LIST errors = nullptr;
  PJ* crs = proj_create_from_wkt(ctx, text, nullptr, &warnings, &errors);
  proj_string_list_destroy(warnings);
  proj_string_list_destroy(errors);
  if (!crs)
  {
    return nullptr;
  }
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
  std::unique_ptr<PJ_CONTEXT, decltype(&proj_context_destroy)> ctx(
    proj_context_create(), proj_context_destroy);
  if (!ctx)
  {
    return false;
  }
  proj_log_level(ctx.get(), PJ_LOG_NONE);
  PJ* crs = CreateFromText(ctx.get(), text);
  proj_destroy(crs);
  return crs != nullptr;
}

std::string ParameterText(PJ_CONTEXT* ctx, const PJ* crs)
{
  const char* text = crs ? proj_as_proj_string(ctx, crs, PJ_PROJ_4, nullptr) : nullptr;
  if (!text)
  {
    return std::string();
  }
  std::istringstream words(text);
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

std::string EsriText(PJ_CONTEXT* ctx, const PJ* crs)
{
  if (!crs)
  {
    return std::string();
  }
  std::unique_ptr<PJ_CONTEXT, decltype(&proj_context_destroy)> own(nullptr, proj_context_destroy);
  if (!ctx)
  {
    own.reset(proj_context_create());
    ctx = own.get();
    proj_log_level(ctx, PJ_LOG_NONE);
  }
  const char* const options[] = { "MULTILINE=NO", nullptr };
  const char* text = proj_as_wkt(ctx, crs, PJ_WKT1_ESRI, options);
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
}

int IdentifiedCode(PJ_CONTEXT* ctx, const PJ* crs, std::string* authority)
{
  if (!crs || !MayBeIdentified(ctx, crs))
  {
    return 0;
  }
  for (const char* name : { "EPSG", "ESRI" })
  {
    int* confidence = nullptr;
    PJ_OBJ_LIST* matches = proj_identify(ctx, crs, name, nullptr, &confidence);
    int found = 0;
    int full = 0;
    const int count = matches ? proj_list_get_count(matches) : 0;
    for (int i = 0; i < count; ++i)
    {
      if (confidence[i] < 100)
      {
        continue;
      }
      PJ* match = proj_list_get(ctx, matches, i);
      const char* code = match ? proj_get_id_code(match, 0) : nullptr;
      if (code && match && IsCatalogueType(match))
      {
        ++full;
        found = std::atoi(code);
      }
      proj_destroy(match);
    }
    proj_int_list_destroy(confidence);
    proj_list_destroy(matches);
    if (full == 1 && found > 0)
    {
      if (authority)
      {
        *authority = std::string(name) + ":" + std::to_string(found);
      }
      return found;
    }
    if (full > 1)
    {
      return 0; // several systems fit equally well: none is named
    }
  }
  return 0;
}
}
