/*
 * Keeps named PROJ parameters and turns them into a PROJ CRS on demand. Property changes only
 * alter the stored set; Build composes it into one text, checks the projection name, and creates
 * the CRS from a named source or else from that text. GetInternalCS and GetWellKnownText call
 * Build first, so they follow the current properties. The text a projection was built from stays
 * in Internals, where vtkCoordinateSystemTransform compares it to decide whether its own
 * transformation still holds.
 */
#include "vtkCoordinateSystem.h"

#include "ProjDatabase.h"
#include "CoordinateSystemInternals.h"
#include "vtkObjectFactory.h"

#include <cstring>
#include <sstream>
#include <string>

vtkStandardNewMacro(vtkCoordinateSystem);

namespace
{
// A source named by a subclass: a database code ("EPSG:27700"), a full PROJ
// text, or else a well-known text, which is read as nothing but that.
PJ* CreateSource(PJ_CONTEXT* ctx, const std::string& source)
{
  if (source.compare(0, 5, "EPSG:") == 0 || source.compare(0, 5, "ESRI:") == 0 ||
    source.compare(0, 1, "+") == 0)
  {
    return proj_create(ctx, source.c_str());
  }
  PROJ_STRING_LIST warnings = nullptr;
  PROJ_STRING_LIST errors = nullptr;
  PJ* crs = proj_create_from_wkt(ctx, source.c_str(), nullptr, &warnings, &errors);
  // PROJ hands both lists to the caller, so they are freed whether or not a system came out.
  proj_string_list_destroy(warnings);
  proj_string_list_destroy(errors);
  return crs;
}
}

vtkCoordinateSystem::vtkCoordinateSystem()
{
  // The empty parentheses zero the buffer, which makes GetESRIString return an empty string until
  // something fills it.
  this->ESRIString = new char[ESRIStringSize]();
  this->ErrorCode = 0;
  this->ErrorStatus = new char[ErrorStatusSize]();
  std::strcpy(this->ErrorStatus, "No Error");
  this->Internals = new vtkCoordinateSystemInternals;
}

vtkCoordinateSystem::~vtkCoordinateSystem()
{
  delete[] this->ErrorStatus;
  delete this->Internals;
  delete[] this->ESRIString;
}

int vtkCoordinateSystem::GetId()
{
  return this->Internals->Id;
}

const char* vtkCoordinateSystem::GetESRIString()
{
  return this->ESRIString;
}

void vtkCoordinateSystem::SetError(int code, const char* text)
{
  this->ErrorCode = code;
  // strncpy writes no terminator when the text fills the space, so at most 127 characters are
  // copied and the last byte is set by hand. A null text becomes an empty one.
  std::strncpy(this->ErrorStatus, text ? text : "", ErrorStatusSize - 1);
  this->ErrorStatus[ErrorStatusSize - 1] = '\0';
}

int vtkCoordinateSystem::Build()
{
  vtkCoordinateSystemInternals& in = *this->Internals;
  // Cleared first so that a build without an +init number reports -1; the shortcut below restores
  // the id of the kept projection.
  in.Id = -1;

  // Unchanged properties since a successful build compose the same text and
  // so give the same projection: keep it.
  if (!in.Changed && in.Projection)
  {
    in.Id = in.BuiltId;
    this->ErrorCode = 0;
    return 1;
  }

  int code = 0;
  const char* text = nullptr;
  std::string composed;
  if (in.empty())
  {
    code = -1;
    text = "no arguments in initialization list";
  }
  else
  {
    composed = in.ComposeText(&in.Id);
    // Both spellings are looked up because names are stored exactly as passed. If both are
    // present, each must name a known projection.
    const auto plain = in.find("proj");
    const auto plus = in.find("+proj");
    if (plain == in.end() && plus == in.end())
    {
      code = -4;
      text = "projection not named";
    }
    else if ((plain != in.end() &&
               !vtkCoordinateSystemInternals::IsKnownProjectionName(plain->second)) ||
      (plus != in.end() && !vtkCoordinateSystemInternals::IsKnownProjectionName(plus->second)))
    {
      code = -5;
      text = "unknown projection id";
    }
  }

  // A source named by a subclass stands for the properties while they still
  // compose the text it was named for (see SetSource).
  const bool useSource = !in.empty() && !in.Sources.empty() && composed == in.SourceFor;
  // The key records what the projection is made from. With text T and source EPSG:31985 it is T, a
  // newline and EPSG:31985, so it differs from a build of T alone and either change forces a
  // rebuild.
  std::string key = composed;
  if (useSource)
  {
    for (const std::string& candidate : in.Sources)
    {
      key += '\n';
      key += candidate;
    }
  }

  // Properties may have been changed and then changed back; an equal key shows that the projection
  // at hand still fits. A source counts even when the name check above set a code, since it does
  // not depend on the proj property.
  if ((code == 0 || useSource) && in.Projection && key == in.BuiltText)
  {
    in.BuiltId = in.Id; // an +init change alters the id, not the text
    in.Changed = false;
    this->ErrorCode = 0;
    return 1;
  }

  // Any other outcome replaces the projection of the previous build.
  in.ReleaseProjection();
  in.Changed = true;

  PJ* projection = nullptr;
  if (useSource)
  {
    // Sources are tried in order and the first that yields a CRS wins; objects of another type are
    // destroyed and passed over.
    for (const std::string& candidate : in.Sources)
    {
      projection = CreateSource(in.Context, candidate);
      if (projection && !proj_is_crs(projection))
      {
        proj_destroy(projection);
        projection = nullptr;
      }
      if (projection)
      {
        break;
      }
    }
    if (!projection)
    {
      key = composed; // built from the composed text below, if at all
    }
  }

  // A failed name check skips this step, so -1, -4 or -5 is reported without asking PROJ.
  if (!projection && code == 0)
  {
    const std::string definition = kartovex::coords::CrsDefinition(composed);
    projection = proj_create(in.Context, definition.c_str());
    if (projection && !proj_is_crs(projection))
    {
      proj_destroy(projection);
      projection = nullptr;
      // PROJ did create an object here, so it has no error of its own to report, and a code is
      // supplied to keep the failure from looking like 0.
      code = PROJ_ERR_INVALID_OP_WRONG_SYNTAX;
    }
    else if (!projection)
    {
      code = proj_context_errno(in.Context);
      if (code == 0)
      {
        code = PROJ_ERR_INVALID_OP;
      }
    }
    if (!projection)
    {
      text = proj_context_errno_string(in.Context, code);
    }
  }

  if (projection)
  {
    in.Projection = projection;
    in.BuiltText = key;
    in.BuiltId = in.Id;
    in.Changed = false;
    this->ErrorCode = 0;
    return 1;
  }

  // SetError copies the text, so ErrorStatus does not depend on how long PROJ keeps its string.
  this->SetError(code, text);
  vtkDebugMacro(<< "Coordinate System failed to initialize");
  return 0;
}

void vtkCoordinateSystem::SetAuthoritySource(const char* code)
{
  vtkCoordinateSystemInternals& in = *this->Internals;
  if (code && *code)
  {
    int id = -1;
    // The source is tied to the properties as they are now, so set them before calling this; after
    // a later change Build uses the properties instead. The local id leaves the one of the last
    // build untouched.
    in.SetSource({ code }, in.ComposeText(&id));
  }
  else
  {
    in.ClearSource();
  }
  this->Modified();
}

void vtkCoordinateSystem::SetDatumToNAD83()
{
  this->SetProperty("+datum", "NAD83");
}

void vtkCoordinateSystem::SetDatumToNAD27()
{
  this->SetProperty("+datum", "NAD27");
}

void vtkCoordinateSystem::SetProperty(const char* propName, const char* propValue)
{
  if (!propName)
  {
    return;
  }
  if (std::strcmp(propName, "+no_defs") == 0)
  {
    return;
  }
  if (!propValue)
  {
    propValue = "";
  }
  vtkDebugMacro(<< "Setting Property : " << propName << " --> " << propValue);
  const auto found = this->Internals->find(propName);
  // Setting the same value again returns before Modified, so pipelines do not rerun for nothing.
  if (found != this->Internals->end() && found->second == propValue)
  {
    return;
  }
  this->Internals->Set(propName, propValue);
  // A changed system changes every result made with it: pipelines that
  // reproject with it must run again.
  this->Modified();
}

const char* vtkCoordinateSystem::GetProperty(const char* propName)
{
  if (!propName)
  {
    return nullptr;
  }
  const auto found = this->Internals->find(propName);
  // The pointer refers to the stored string, so copy the value before changing or removing the
  // property.
  return found == this->Internals->end() ? nullptr : found->second.c_str();
}

void vtkCoordinateSystem::SetPropertyString(const char* argBuffer)
{
  if (!argBuffer)
  {
    return;
  }
  std::istringstream words(argBuffer);
  std::string token;
  while (words >> token)
  {
    // Only the first "=" splits: "+init=esri:102003" gives name "+init" and value "esri:102003",
    // and a further "=" would stay in the value. Words end at white space, so a value cannot
    // contain a blank.
    const std::string::size_type equal = token.find('=');
    if (equal == std::string::npos)
    {
      this->SetProperty(token.c_str(), "");
    }
    else
    {
      this->SetProperty(token.substr(0, equal).c_str(), token.substr(equal + 1).c_str());
    }
  }
}

void* vtkCoordinateSystem::GetInternalCS()
{
  // The result can be ignored because a failed build has already released the old projection,
  // which leaves null to return.
  this->Build();
  return this->Internals->Projection;
}

const char* vtkCoordinateSystem::GetWellKnownText()
{
  PJ* crs = static_cast<PJ*>(this->GetInternalCS());
  if (!crs)
  {
    return nullptr;
  }
  const char* const options[] = { "MULTILINE=NO", nullptr };
  return proj_as_wkt(this->Internals->Context, crs, PJ_WKT2_2019, options);
}

void vtkCoordinateSystem::RemoveProperty(const char* propName)
{
  if (propName && this->Internals->find(propName) != this->Internals->end())
  {
    this->Internals->Remove(propName);
    this->Modified();
  }
}

void vtkCoordinateSystem::ClearProperties()
{
  // Must be read before Clear, which empties the set; clearing an empty system does not mark it
  // modified.
  const bool had = !this->Internals->empty();
  this->Internals->Clear();
  if (had)
  {
    this->Modified();
  }
}

void vtkCoordinateSystem::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "PROJ.4 Properties:\n";
  const vtkIndent next = indent.GetNextIndent();
  for (const auto& entry : *this->Internals)
  {
    os << next << "Property: " << entry.first << " = " << entry.second << "\n";
  }
  // Printing does not build, so these two lines show the last Build and may lag behind the
  // properties listed above.
  os << indent << "Error Code: " << this->ErrorCode << "\n";
  os << indent << "Error Status: " << this->ErrorStatus << "\n";
}

void vtkCoordinateSystem::CollectRevisions(ostream& os)
{
  os << "vtkCoordinateSystem $Revision: 2332 $\n";
}
