// Coordinate systems named by text a user types (a command-line option, a
// ParaView property), read as GDAL's OSRSetFromUserInput reads them: an
// authority code ("EPSG:32633", "ESRI:102003", or a bare number), a PROJ
// string ("+proj=utm +zone=33"), well-known text (ESRI's, OGC's WKT 1 or 2)
// or PROJJSON. Internal to the library.
#ifndef UserSystemText_h
#define UserSystemText_h

#include <string>

#include <proj.h>

namespace kartovex::coords
{
enum class UserTextKind
{
  Empty,
  Code,          // "N", "EPSG:N" or "ESRI:N", the prefix in any case
  ProjString,    // starts with "+" or "proj="
  WellKnownText, // starts with a WKT 1 or WKT 2 keyword and "["
  ProjJson,      // starts with "{"
  Other          // anything else PROJ may know ("IGNF:LAMB93", "OGC:CRS84")
};

struct UserSystemText
{
  UserTextKind Kind = UserTextKind::Empty;
  std::string Text;      // the text without surrounding white space
  std::string Authority; // of a code: "EPSG", "ESRI", or empty for a bare number
  int Code = 0;          // of a code
  bool Esri = false;     // well-known text of ESRI's form (PROJCS or GEOGCS first)
};

/** What the text is, by its form only (PROJ is not asked). */
UserSystemText ReadUserSystemText(const std::string& text);

/**
 * The CRS PROJ reads from the text; a bare number is an EPSG code. Null when
 * PROJ cannot read it as a CRS, with the reason in message (if given).
 */
PJ* CreateFromUserText(PJ_CONTEXT* ctx, const std::string& text, std::string* message);

/**
 * The PROJ parameters of the text's CRS, as a vtkCoordinateSystem takes them:
 * a PROJ string as given, anything else as PROJ writes the system it reads
 * (ParameterText). Empty when there are none, with the reason in message.
 */
std::string UserTextParameters(PJ_CONTEXT* ctx, const std::string& text, std::string* message);
}

#endif
