// Coordinate systems named by text in the plugin's properties: an authority
// code ("EPSG:32633", or a bare number read as an EPSG code), PROJ parameters
// ("+proj=utm +zone=33") or well-known text (a .prj's). PROJ turns codes and
// well-known text into the PROJ parameters a vtkCoordinateSystem holds.
#ifndef CoordinateSystemText_h
#define CoordinateSystemText_h

#include <string>

class vtkCoordinateSystem;

namespace kartovex
{
// Replaces system's properties with those text names and builds it. Returns 1
// on success, else 0 with the reason in message (PROJ cannot read the text,
// or the system does not build).
int FillCoordinateSystem(const char* text, vtkCoordinateSystem* system, std::string& message);
}

#endif
