// The built-in ESRI coordinate system catalogue: the definition table (code ->
// PROJ parameter text), the text table (code -> ESRI well-known text, ordered
// geographic rows first, then projected, each by ascending code) and the State
// Plane index (zone, datum, unit -> text row). The rows live in coords/data/,
// generated from PROJ's database by tools/generate_catalogues.
#ifndef CatalogueTables_h
#define CatalogueTables_h

#include <string>

namespace kartovex::coords
{
struct CodeText
{
  int Code;
  const char* Text;
};

struct StatePlaneIndexRow
{
  int TextRow; // row of the text table
  int Zone;    // State Plane zone code, e.g. 101 or 5400
  int Datum;   // 27 or 83
  int Feet;    // 1 = US survey feet, 0 = meters
};

// The code a lookup by name gives when no row matches.
constexpr int NoCode = -999;

// The PROJ parameter text of a code, or null when the code has no row.
const char* FindDefinition(int code);

// The ESRI text of a code, or null when the code has no row.
const char* FindText(int code);

// The name of an ESRI text: the quoted name after "PROJCS", or after "GEOGCS"
// when there is no "PROJCS"; empty when there is neither or no quoted name.
std::string NameOfText(const char* text);

// The code of a name: the text row the State Plane index names for it, else
// the first text row whose own name equals the name; when none does, the
// first row whose text contains the name anywhere; NoCode for an empty or
// unknown name.
int FindCodeByName(const std::string& name);

// The text of the first State Plane index row with that zone, datum (27 or 83)
// and unit, or null.
const char* FindStatePlaneText(int zone, int datum, bool feet);
}

#endif
