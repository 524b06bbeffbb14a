#include "vtkESRICoordinateSystem.h"

#include "CatalogueTables.h"
#include "vtkCoordinateSystemInternals.h"
#include "vtkObjectFactory.h"
#include "vtkStatePlaneCoordinateSystem.h"

#include <cstring>
#include <sstream>

vtkStandardNewMacro(vtkESRICoordinateSystem);

namespace
{
// The library parses at most this much of a PROJ parameter text.
constexpr size_t MaxDefinitionLength = 1023;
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
  this->ESRICoordinateSystemId = 0;
  this->CodeFromText = true;
  this->StoreText(str);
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

  const char* definition = nullptr;
  if (this->ESRICoordinateSystemId == 0 || this->CodeFromText)
  {
    // By text: the code follows from the text's name every time (a -999 found
    // earlier is no code to look up) and the caller's text stays.
    this->ESRICoordinateSystemId = kartovex_catalogue::FindCodeByName(
      kartovex_catalogue::NameOfText(this->ESRICoordinateSystemString));
    this->CodeFromText = true;
    definition = kartovex_catalogue::FindDefinition(this->ESRICoordinateSystemId);
  }
  else
  {
    definition = kartovex_catalogue::FindDefinition(this->ESRICoordinateSystemId);
    const char* text = kartovex_catalogue::FindText(this->ESRICoordinateSystemId);
    this->StoreText(text ? text : "BAD CODE");
  }
  std::string parameters = definition ? definition : "BAD CODE";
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
  const int built = this->Superclass::Build();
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
      text = kartovex_catalogue::FindStatePlaneText(zone->GetZone(), datum, units[0] == 'f');
    }
    this->StoreText(text ? text : "BAD Coordinate System");
  }
  else
  {
    this->StoreText(cs ? cs->GetESRIString() : "");
  }
  this->CodeFromText = true;
  this->ESRICoordinateSystemId = kartovex_catalogue::FindCodeByName(
    kartovex_catalogue::NameOfText(this->ESRICoordinateSystemString));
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
