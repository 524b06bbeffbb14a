#include "kartovex_xml_output.h"

#include "kartovex_messages.h"
#include "kartovex_progress.h"

#include "PendingTemporaryFiles.h"

#include "vtkDataObject.h"
#include "vtkXMLWriter.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace kartovex
{
bool WriteXmlReplacing(vtkXMLWriter* writer, vtkDataObject* data, const std::string& path,
  Messages& messages, Progress& progress)
{
  const std::string partial = path + "." + std::to_string(getpid()) + ".partial";
  struct Noted
  {
    int Handle;
    ~Noted() { ForgetTemporaryFile(this->Handle); }
  } noted{ NoteTemporaryFile(partial.c_str()) };
  writer->SetFileName(partial.c_str());
  writer->SetInputData(data);
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + path);
  const int errorsBefore = messages.GetNumberOfErrors();
  const int ok = writer->Write();
  std::error_code ignored;
  if (!ok || writer->GetErrorCode() != 0)
  {
    std::filesystem::remove(partial, ignored);
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + path);
    }
    return false;
  }
  std::error_code renamed;
  std::filesystem::rename(partial, path, renamed);
  if (renamed)
  {
    std::filesystem::remove(partial, ignored);
    messages.Error("could not write " + path + ": " + renamed.message());
    return false;
  }
  return true;
}
}
