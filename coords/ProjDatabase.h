// What the library asks of PROJ's own database, for every folder (raster/,
// the tool and the ParaView plugin too): a CRS by its authority code, the
// PROJ and ESRI texts of a CRS, and the code of a CRS by one identification
// rule. Internal to the library.
#ifndef ProjDatabase_h
#define ProjDatabase_h

#include <memory>
#include <string>

#include <proj.h>

namespace kartovex::coords
{
// The context given, else a silent one of its own for the call.
class ContextOrOwn
{
public:
  explicit ContextOrOwn(PJ_CONTEXT* given)
    : Own(given ? nullptr : proj_context_create(), proj_context_destroy)
    , Context(given ? given : Own.get())
  {
    if (this->Own)
    {
      proj_log_level(this->Own.get(), PJ_LOG_NONE);
    }
  }
  ContextOrOwn(const ContextOrOwn&) = delete;
  ContextOrOwn& operator=(const ContextOrOwn&) = delete;
  PJ_CONTEXT* Get() const { return this->Context; }

private:
  std::unique_ptr<PJ_CONTEXT, decltype(&proj_context_destroy)> Own;
  PJ_CONTEXT* Context;
};

/**
 * The CRS of a catalogue code in PROJ's database: EPSG's geographic 2D or
 * projected CRS of that number, else ESRI's (the order the catalogue was made
 * in). Null when neither authority has one. authority (if given) receives
 * "EPSG:<code>" or "ESRI:<code>".
 */
PJ* CreateByCode(PJ_CONTEXT* ctx, int code, std::string* authority);

/**
 * The CRS PROJ reads from a well-known text (ESRI's, or OGC's WKT 1 or 2;
 * no other kind of definition is taken),
 * when it is one that points can be reprojected from or to: geographic,
 * projected, or one of these bound to WGS 84 or with a vertical part. Null
 * otherwise.
 */
PJ* CreateFromText(PJ_CONTEXT* ctx, const char* text);

/**
 * Whether CreateFromText reads a CRS from text (on a context of its own).
 */
bool CanReadText(const char* text);

/**
 * PROJ's text of a CRS as PROJ strings show a system (gdalinfo's "PROJ.4"
 * line): its PROJ.4 form without the +type=crs PROJ adds, or the empty text
 * when PROJ cannot write one. A null context uses a context of its own.
 */
std::string ProjText(PJ_CONTEXT* ctx, const PJ* crs);

/**
 * The PROJ parameter text of a CRS (ProjText without +no_defs), or the
 * empty text when PROJ cannot write one.
 */
std::string ParameterText(PJ_CONTEXT* ctx, const PJ* crs);

/**
 * The definition proj_create() takes for PROJ parameters: the parameters with
 * +type=crs, so that PROJ reads them as a CRS, not as an operation.
 */
std::string CrsDefinition(const std::string& parameters);

/**
 * The one-line ESRI well-known text of a CRS, or the empty text when PROJ
 * cannot write one. A null context uses a context of its own.
 */
std::string EsriText(PJ_CONTEXT* ctx, const PJ* crs);

/**
 * The authority code a CRS carries itself ("EPSG:31985": built from a code,
 * or WKT with an authority node), or the empty text.
 */
std::string CarriedAuthority(const PJ* crs);

/**
 * The code of a CRS, by the library's one identification rule: the code the
 * CRS carries itself (built from a code, or WKT with an authority node), else
 * the one code PROJ's proj_identify gives full confidence (100%: the same
 * system under the same name). A system of the same meaning under another name
 * (70% and less) gets no code, as GDAL gives it none, nor does one that
 * several codes fit at 100%. Only geographic 2D and projected systems of the
 * database's are codes. The authorities are EPSG, then ESRI; a database (if
 * given, "EPSG" or "ESRI") asks that one only. 0 when there is no code;
 * authority (if given) receives "EPSG:<code>" or "ESRI:<code>".
 */
int IdentifiedCode(
  PJ_CONTEXT* ctx, const PJ* crs, std::string* authority, const char* database = nullptr);

/**
 * The database's system of the code IdentifiedCode gives crs (of database
 * only, if given); null when there is no code.
 */
PJ* CreateIdentified(PJ_CONTEXT* ctx, const PJ* crs, const char* database = nullptr);
}

#endif
