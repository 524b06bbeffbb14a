// Writing poly data read from a Shapefile as VTK XML poly data (.vtp) that
// ParaView and plain VTK open with its attributes: text columns become
// vtkStringArray, date columns vtkStringArray of "YYYY-MM-DD" (blank dates
// ""), other columns stay as they are; the ESRI text of the coordinate system,
// when there is one, rides along as the field-data string "CoordinateSystem",
// and the library's keys on the arrays (the columns' dBASE definitions, the
// M array's WITHOUT_Z) as the field-data table of kartovex_array_keys.h.
#ifndef kartovex_vtp_output_h
#define kartovex_vtp_output_h

#include <string>

class vtkCoordinateSystem;
class vtkPolyData;

namespace kartovex::apps
{
class Messages;
class Progress;

// Writes under a temporary name beside path and renames it to path once
// complete; on failure nothing is left at either name. Returns success.
bool WriteVtp(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress);
}

#endif
