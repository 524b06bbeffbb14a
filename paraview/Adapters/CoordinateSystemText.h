// Coordinate systems named by text in the plugin's properties: an authority
// code ("EPSG:32633", or a bare number read as an EPSG code), PROJ parameters
// ("+proj=utm +zone=33") or well-known text (a .prj's). PROJ turns codes and
// well-known text into the PROJ parameters a vtkCoordinateSystem holds. And
// the other way: what the plugin's readers show of the system a file holds.
#ifndef CoordinateSystemText_h
#define CoordinateSystemText_h

#include <string>

class vtkCoordinateSystem;
class vtkInformation;

namespace kartovex::paraview
{
// Replaces system's properties with those text names and builds it. Returns 1
// on success, else 0 with the reason in message (PROJ cannot read the text,
// or the system does not build).
int FillCoordinateSystem(const char* text, vtkCoordinateSystem* system, std::string& message);

// A coordinate system as the readers show it: its authority code
// ("EPSG:32633"; empty when it has none), its name, and well-known text.
struct CoordinateSystemDescription
{
  std::string Code;
  std::string Name;
  std::string Text;
};

// Describes the system of a well-known text (ESRI or OGC). A catalogueCode
// above 0 (the code the library's catalogue found) is the code; else the text's
// own authority, else the EPSG system PROJ identifies it with at full
// confidence. The text is kept as given when keepText is set (a .prj's), else
// it is PROJ's ESRI well-known text of the system, the dialect of .prj files.
// All empty for an empty definition; a text PROJ cannot read keeps only itself.
CoordinateSystemDescription DescribeCoordinateSystem(
  const std::string& definition, int catalogueCode, bool keepText);

// Adds the description to the field data of the output that outInfo
// describes, as the one-value string arrays CoordinateSystemCode,
// CoordinateSystemName and CoordinateSystemWKT, which ParaView's Information
// panel lists. Only piece 0 carries them (ParaView would list the values of
// every rank's piece one after another); none when the text is empty.
void AddCoordinateSystemFieldData(
  const CoordinateSystemDescription& description, vtkInformation* outInfo);
}

#endif
