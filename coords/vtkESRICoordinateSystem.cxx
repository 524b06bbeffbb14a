#include "vtkESRICoordinateSystem.h"

#include "CatalogueTables.h"
#include "ProjDatabase.h"
#include "CoordinateSystemInternals.h"
#include "vtkObjectFactory.h"
#include "vtkStatePlaneCoordinateSystem.h"

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

vtkStandardNewMacro(vtkESRICoordinateSystem);

namespace
{
// The library parses at most this much of a PROJ parameter text.
constexpr size_t MaxDefinitionLength = 1023;

// The value of +proj in a PROJ parameter text, or the empty text.
std::string ProjectionName(const std::string& parameters)
{
  std::istringstream words(parameters);
  std::string word;
  while (words >> word)
  {
    if (word.compare(0, 6, "+proj=") == 0)
    {
      return word.substr(6);
    }
  }
  return std::string();
}

// True when the definition row and the database's CRS of its code project
// alike (the same +proj), so that the code may stand for the row.
bool SameProjection(const char* row, PJ* known, PJ_CONTEXT* ctx)
{
  if (!known)
  {
    return false;
  }
  return ProjectionName(row) == ProjectionName(kartovex::coords::ParameterText(ctx, known));
}
}

vtkESRICoordinateSystem::vtkESRICoordinateSystem()
{
  this->ESRICoordinateSystemString = new char[ESRIStringSize]();
  this->ESRICoordinateSystemId = 0;
  this->CodeFromText = true;
  this->Built = false;
  this->BuiltCode = 0;
  this->BuiltCodeFromText = true;
}

vtkESRICoordinateSystem::~vtkESRICoordinateSystem()
{
  delete[] this->ESRICoordinateSystemString;
}

char* vtkESRICoordinateSystem::GetESRICoordinateSystemString()
{
  return this->ESRICoordinateSystemString;
}

const char* vtkESRICoordinateSystem::GetESRIString()
{
  return this->GetESRICoordinateSystemString();
}

void vtkESRICoordinateSystem::StoreText(const char* text)
{
  if (text != this->ESRICoordinateSystemString) // Copy(this) keeps the text
  {
    std::strncpy(this->ESRICoordinateSystemString, text ? text : "", ESRIStringSize - 1);
  }
  this->ESRICoordinateSystemString[ESRIStringSize - 1] = '\0';
}

void vtkESRICoordinateSystem::SetESRICoordinateSystemString(const char* str)
{
  const bool same = this->ESRICoordinateSystemId == 0 && this->CodeFromText &&
    std::strncmp(this->ESRICoordinateSystemString, str ? str : "", ESRIStringSize - 1) == 0;
  this->ESRICoordinateSystemId = 0;
  this->CodeFromText = true;
  this->StoreText(str);
  if (!same)
  {
    this->Modified();
  }
}

void vtkESRICoordinateSystem::SetESRICoordinateSystemId(int code)
{
  // A code chosen by the caller, even the one the text gave, asks for the
  // catalogue's text at the next build.
  this->CodeFromText = false;
  if (this->ESRICoordinateSystemId != code)
  {
    this->ESRICoordinateSystemId = code;
    this->Modified();
  }
}

int vtkESRICoordinateSystem::Build()
{
  // Nothing changed since the last successful build: the catalogue would give
  // the same parameters again, so keep the projection (the base class then
  // restores its Id and ErrorCode as a full build would).
  const vtkCoordinateSystemInternals& in = *this->Internals;
  if (this->Built && !in.Changed && in.Projection &&
    this->ESRICoordinateSystemId == this->BuiltCode &&
    this->CodeFromText == this->BuiltCodeFromText &&
    // One pass over both texts, terminator included (the buffer holds more).
    std::memcmp(this->BuiltText.c_str(), this->ESRICoordinateSystemString,
      this->BuiltText.size() + 1) == 0)
  {
    return this->Superclass::Build();
  }

  vtkCoordinateSystemInternals& internals = *this->Internals;
  PJ_CONTEXT* ctx = internals.Context;
  std::string parameters;
  // What PROJ builds instead of the parameters while nobody has changed them.
  std::vector<std::string> sources;
  const bool byText = this->ESRICoordinateSystemId == 0 || this->CodeFromText;
  if (byText)
  {
    // By text: the code follows from the text's name every time (a -999 found
    // earlier is no code to look up) and the caller's text stays.
    this->ESRICoordinateSystemId = kartovex::coords::FindCodeByName(
      kartovex::coords::NameOfText(this->ESRICoordinateSystemString));
    this->CodeFromText = true;
    if (this->ESRICoordinateSystemId != kartovex::coords::NoCode)
    {
      // A name is no proof: a text PROJ cannot read (nested without end, a
      // spheroid without its flattening) describes no system, whatever name
      // it opens with.
      PJ* parsed = kartovex::coords::CreateFromText(ctx, this->ESRICoordinateSystemString);
      if (!parsed)
      {
        this->ESRICoordinateSystemId = kartovex::coords::NoCode;
      }
      proj_destroy(parsed);
    }
  }
  const int code = this->ESRICoordinateSystemId;
  // A code PROJ's database holds for something it cannot project with (a
  // grid system of zones such as 32700): what it names, for the error.
  std::string unusable;

  if (byText && code == kartovex::coords::NoCode)
  {
    // A name the catalogue does not hold: PROJ reads ESRI and OGC texts
    // itself. The system keeps -999 unless PROJ names its code for certain.
    PJ* parsed = kartovex::coords::CreateFromText(ctx, this->ESRICoordinateSystemString);
    if (parsed)
    {
      std::string authority;
      const int identified = kartovex::coords::IdentifiedCode(ctx, parsed, &authority);
      const char* row = identified > 0 ? kartovex::coords::FindDefinition(identified) : nullptr;
      parameters = row ? std::string(row) : kartovex::coords::ParameterText(ctx, parsed);
      if (identified > 0)
      {
        this->ESRICoordinateSystemId = identified;
        sources.push_back(authority);
      }
      sources.push_back(this->ESRICoordinateSystemString);
    }
    proj_destroy(parsed);
  }
  else
  {
    const char* row = kartovex::coords::FindDefinition(code);
    const char* text = byText ? nullptr : kartovex::coords::FindText(code);
    std::string authority;
    PJ* known = kartovex::coords::CreateByCode(ctx, code, &authority);
    if (row)
    {
      parameters = row;
    }
    else if (known)
    {
      // No definition row: the definition PROJ's database has for the code.
      parameters = kartovex::coords::ParameterText(ctx, known);
      if (parameters.empty())
      {
        // PROJ holds the code but has no projection for it.
        const char* name = proj_get_name(known);
        unusable = authority + " (" + (name ? name : "") + ")";
        proj_destroy(known);
        known = nullptr;
      }
    }
    if (known && (!row || SameProjection(row, known, ctx)))
    {
      sources.push_back(authority);
    }
    if (!byText)
    {
      std::string fromProj;
      if (!text && known)
      {
        // No text row: the ESRI text PROJ writes for the code.
        fromProj = kartovex::coords::EsriText(ctx, known);
      }
      this->StoreText(text ? text : (fromProj.empty() ? "BAD CODE" : fromProj.c_str()));
    }
    proj_destroy(known);
  }
  if (parameters.empty())
  {
    parameters = "BAD CODE";
  }
  if (parameters.size() > MaxDefinitionLength)
  {
    parameters.resize(MaxDefinitionLength);
  }

  // The parameters of the previous catalogue build go first, so that none of
  // them (a +towgs84, a +zone) survives into the new system.
  std::istringstream previous(this->AppliedDefinition);
  std::string word;
  while (previous >> word)
  {
    this->RemoveProperty(word.substr(0, word.find('=')).c_str());
  }
  this->AppliedDefinition = parameters;
  this->SetPropertyString(parameters.c_str());

  // While the properties are the definition's alone, PROJ builds the system
  // from its database code (or from the text it read), so that reprojection
  // takes the datum transformation its operation factory picks, as GDAL's.
  int id = -1;
  const std::string composed = internals.ComposeText(&id);
  if (!sources.empty() &&
    composed == vtkCoordinateSystemInternals::ComposeDefinition(parameters))
  {
    internals.SetSource(std::move(sources), composed);
  }
  else
  {
    internals.ClearSource();
  }
  int built = 0;
  if (unusable.empty())
  {
    built = this->Superclass::Build();
  }
  else
  {
    // Refused now rather than built from what earlier builds left and
    // failing at the first transform.
    internals.ReleaseProjection();
    internals.Changed = true;
    const std::string why = "code " + std::to_string(code) + ", " + unusable +
      ", is no coordinate system PROJ can project with";
    this->SetError(PROJ_ERR_INVALID_OP_MISSING_ARG, why.c_str());
  }
  this->Built = built == 1;
  this->BuiltCode = this->ESRICoordinateSystemId;
  this->BuiltCodeFromText = this->CodeFromText;
  this->BuiltText = this->ESRICoordinateSystemString;
  return built;
}

void vtkESRICoordinateSystem::Copy(vtkCoordinateSystem* cs)
{
  if (vtkStatePlaneCoordinateSystem* zone = vtkStatePlaneCoordinateSystem::SafeDownCast(cs))
  {
    const char* units = zone->GetUnits();
    const char* datumName = zone->GetDatum();
    int datum = 0;
    if (std::strcmp(datumName, "nad83") == 0)
    {
      datum = 83;
    }
    else if (std::strcmp(datumName, "nad27") == 0)
    {
      datum = 27;
    }
    const char* text = nullptr;
    if (datum != 0 && (units[0] == 'f' || units[0] == 'm'))
    {
      text = kartovex::coords::FindStatePlaneText(zone->GetZone(), datum, units[0] == 'f');
    }
    this->StoreText(text ? text : "BAD Coordinate System");
  }
  else
  {
    this->StoreText(cs ? cs->GetESRIString() : "");
  }
  this->CodeFromText = true;
  this->ESRICoordinateSystemId = kartovex::coords::FindCodeByName(
    kartovex::coords::NameOfText(this->ESRICoordinateSystemString));
}

void vtkESRICoordinateSystem::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "ESRI Id :" << this->ESRICoordinateSystemId << "\n";
  os << indent << "ESRI String :" << this->ESRICoordinateSystemString << "\n";
}

void vtkESRICoordinateSystem::CollectRevisions(ostream& os)
{
  this->Superclass::CollectRevisions(os);
  os << "vtkESRICoordinateSystem $Revision: 2325 $\n";
}
