// Coordinate systems the user names on the command line: a catalogue code
// (--to), a PROJ text (--to-proj), or any text GDAL's OSRSetFromUserInput
// takes (--from, as ogr2ogr's -s_srs takes them; kartovex_proj's
// ReadUserSystemText tells the forms apart). Built before anything is
// read, so that a system that does not build stops the command first.
#ifndef kartovex_system_text_h
#define kartovex_system_text_h

#include "vtkCoordinateSystem.h"
#include "vtkSmartPointer.h"

#include <string>

namespace kartovex::apps
{
class Messages;

// A built system and how messages name it ("NAME (code N)", "code N", or
// the text in quotes).
struct NamedSystem
{
  vtkSmartPointer<vtkCoordinateSystem> System;
  std::string Description;
};

// The catalogue's system of code when byCode, else the system of the PROJ
// text proj; false (with a message) when it does not build.
bool MakeSystem(
  bool byCode, int code, const std::string& proj, NamedSystem& named, Messages& messages);

// The system of text: a catalogue code ("26915", "EPSG:26915",
// "ESRI:102003"), ESRI well-known text as a .prj holds it, a PROJ text, or
// OGC's WKT 2, PROJJSON or another name PROJ knows (built from the PROJ
// parameters PROJ gives the system); false (with a message naming option)
// when it does not build.
bool MakeSystemFromText(
  const std::string& option, const std::string& text, NamedSystem& named, Messages& messages);
}

#endif
