// Writing a data set as VTK XML under a temporary name beside the target and
// renaming it once complete, so that a failed write leaves nothing at either
// name and an earlier file of that name stays until the new one is whole.
#ifndef kartovex_xml_output_h
#define kartovex_xml_output_h

#include <string>

class vtkDataObject;
class vtkXMLWriter;

namespace kartovex::apps
{
class Messages;
class Progress;

// Writes data to path with writer (a VTK XML writer of data's type), watched
// for messages and progress; "could not write PATH" when the writer failed
// without saying why. Returns success.
bool WriteXmlReplacing(vtkXMLWriter* writer, vtkDataObject* data, const std::string& path,
  Messages& messages, Progress& progress);
}

#endif
