// What the coordinate systems ask of PROJ's own database: a CRS by its
// authority code, the PROJ and ESRI texts of a CRS, and the code PROJ
// identifies a CRS with. Internal to the library.
#ifndef ProjDatabase_h
#define ProjDatabase_h

#include <string>

#include <proj.h>

namespace kartovex_proj
{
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
 * The PROJ parameter text of a CRS (without +no_defs and +type=crs), or the
 * empty text when PROJ cannot write one.
 */
std::string ParameterText(PJ_CONTEXT* ctx, const PJ* crs);

/**
 * The one-line ESRI well-known text of a CRS, or the empty text when PROJ
 * cannot write one. A null context uses a context of its own.
 */
std::string EsriText(PJ_CONTEXT* ctx, const PJ* crs);

/**
 * The EPSG (else ESRI) code that PROJ identifies the CRS with at full
 * confidence, when exactly one code does; 0 otherwise. authority (if given)
 * receives "EPSG:<code>" or "ESRI:<code>".
 */
int IdentifiedCode(PJ_CONTEXT* ctx, const PJ* crs, std::string* authority);
}

#endif
