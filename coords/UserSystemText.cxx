/*
 * Sorts a typed coordinate system text into a kind by its form, then has PROJ create the system or
 * give its parameters. Both PROJ functions start with ReadUserSystemText, which trims the text and
 * tests for a code, then a well-known text keyword, then the leading characters.
 * CreateFromUserText turns that result into one definition for proj_create and hands the caller an
 * object to destroy. UserTextParameters builds on it, except for PROJ strings, which it returns
 * directly.
 */
#include "UserSystemText.h"

#include "ProjDatabase.h"

#include <cctype>
#include <cstdlib>
#include <memory>

namespace kartovex::coords
{
namespace
{
std::string Upper(std::string text)
{
  for (char& c : text)
  {
    // The cast keeps toupper defined for bytes above 127, which are negative where char is signed.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

bool IsDigits(const std::string& text)
{
  // At most nine digits keep the later atoi in range: 999999999 fits a 32-bit int, while a
  // ten-digit number might not.
  if (text.empty() || text.size() > 9)
  {
    return false;
  }
  for (char c : text)
  {
    if (!std::isdigit(static_cast<unsigned char>(c)))
    {
      return false;
    }
  }
  return true;
}

// The keyword a well-known text starts with ("PROJCS" of "PROJCS["), or empty.
std::string LeadingKeyword(const std::string& text)
{
  std::string::size_type end = 0;
  while (end < text.size() &&
    (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
  {
    ++end;
  }
  // White space may stand before the bracket, so "geogcs [" gives GEOGCS, while a bare "GEOGCS"
  // gives an empty string.
  const std::string::size_type open = text.find_first_not_of(" \t\r\n", end);
  if (end == 0 || open == std::string::npos || (text[open] != '[' && text[open] != '('))
  {
    return std::string();
  }
  return Upper(text.substr(0, end));
}

bool IsWktKeyword(const std::string& keyword)
{
  static const char* const keywords[] = { "PROJCS", "GEOGCS", "GEOCCS", "COMPD_CS", "VERT_CS",
    "LOCAL_CS", "FITTED_CS", "PROJCRS", "PROJECTEDCRS", "GEOGCRS", "GEOGRAPHICCRS", "GEODCRS",
    "GEODETICCRS", "BASEGEOGCRS", "VERTCRS", "VERTICALCRS", "COMPOUNDCRS", "BOUNDCRS",
    "ENGCRS", "ENGINEERINGCRS", "DERIVEDPROJCRS", "TIMECRS" };
  for (const char* known : keywords)
  {
    if (keyword == known)
    {
      return true;
    }
  }
  return false;
}

struct ObjectRelease
{
  void operator()(PJ* object) const { proj_destroy(object); }
};
}

UserSystemText ReadUserSystemText(const std::string& text)
{
  UserSystemText result;
  const std::string::size_type first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
  {
    return result;
  }
  const std::string::size_type last = text.find_last_not_of(" \t\r\n");
  result.Text = text.substr(first, last - first + 1);
  const std::string& trimmed = result.Text;
  const std::string::size_type colon = trimmed.find(':');
  const std::string authority = colon == std::string::npos ? "" : Upper(trimmed.substr(0, colon));
  const std::string digits = colon == std::string::npos ? trimmed : trimmed.substr(colon + 1);
  // What follows the colon must be digits only: "epsg:32633" becomes authority EPSG and code
  // 32633, but "EPSG: 32633" fails on the blank and ends as Other.
  if ((colon == std::string::npos || authority == "EPSG" || authority == "ESRI") &&
    IsDigits(digits))
  {
    result.Kind = UserTextKind::Code;
    result.Authority = authority;
    result.Code = std::atoi(digits.c_str());
    return result;
  }
  const std::string keyword = LeadingKeyword(trimmed);
  if (IsWktKeyword(keyword))
  {
    result.Kind = UserTextKind::WellKnownText;
    result.Esri = keyword == "PROJCS" || keyword == "GEOGCS";
  }
  else if (trimmed[0] == '+' || trimmed.compare(0, 5, "proj=") == 0)
  {
    result.Kind = UserTextKind::ProjString;
  }
  else if (trimmed[0] == '{')
  {
    result.Kind = UserTextKind::ProjJson;
  }
  else
  {
    result.Kind = UserTextKind::Other;
  }
  return result;
}

PJ* CreateFromUserText(PJ_CONTEXT* ctx, const std::string& text, std::string* message)
{
  const UserSystemText read = ReadUserSystemText(text);
  const auto fail = [message](const std::string& why) -> PJ* {
    if (message)
    {
      *message = why;
    }
    return nullptr;
  };
  if (read.Kind == UserTextKind::Empty)
  {
    return fail("no coordinate system given");
  }
  ContextOrOwn context(ctx);
  ctx = context.Get();
  // A bare 4326 becomes "EPSG:4326". A PROJ string without +type=crs goes through CrsDefinition,
  // because proj_create reads a plain "+proj=utm +zone=33" as an operation, which the CRS test
  // below rejects.
  const std::string definition = read.Kind == UserTextKind::Code
    ? (read.Authority.empty() ? "EPSG" : read.Authority) + ":" + std::to_string(read.Code)
    : read.Kind == UserTextKind::ProjString && read.Text.find("+type=crs") == std::string::npos
    ? CrsDefinition(read.Text)
    : read.Text;
  std::unique_ptr<PJ, ObjectRelease> crs(proj_create(ctx, definition.c_str()));
  if (!crs)
  {
    return fail("PROJ cannot read \"" + definition +
      "\": " + proj_context_errno_string(ctx, proj_context_errno(ctx)));
  }
  // proj_create also accepts ellipsoids, datums and operations, so a non-null object is not yet a
  // coordinate system.
  if (!proj_is_crs(crs.get()))
  {
    return fail("\"" + definition + "\" is no coordinate system");
  }
  return crs.release();
}

std::string UserTextParameters(PJ_CONTEXT* ctx, const std::string& text, std::string* message)
{
  const UserSystemText read = ReadUserSystemText(text);
  // A PROJ string is returned trimmed but not parsed by PROJ, and message is left as it was.
  if (read.Kind == UserTextKind::ProjString)
  {
    return read.Text;
  }
  ContextOrOwn context(ctx);
  ctx = context.Get();
  // Declared after context so that it is destroyed first: a PJ must not outlive the context it was
  // made in.
  std::unique_ptr<PJ, ObjectRelease> crs(CreateFromUserText(ctx, text, message));
  if (!crs)
  {
    return std::string();
  }
  const std::string parameters = ParameterText(ctx, crs.get());
  if (parameters.empty() && message)
  {
    *message = "PROJ gives no PROJ parameters for \"" + read.Text + "\"";
  }
  return parameters;
}
}
