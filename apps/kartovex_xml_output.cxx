/*
 * Lets the writer fill a partial file and commits it to the target path only after the write has
 * succeeded, so every earlier return leaves the commit undone.
 */
#include "kartovex_xml_output.h"

#include "kartovex_messages.h"
#include "kartovex_progress.h"

#include "FileSetReplacement.h"

#include "vtkDataObject.h"
#include "vtkXMLWriter.h"

#include <cerrno>
#include <cstring>

namespace kartovex::apps
{
bool WriteXmlReplacing(vtkXMLWriter* writer, vtkDataObject* data, const std::string& path,
  Messages& messages, Progress& progress)
{
  frame::FileSetReplacement files;
  const std::string partial = files.Add(path);
  if (partial.empty())
  {
    messages.Error("could not write " + path + ": " + std::strerror(errno));
    return false;
  }
  writer->SetFileName(partial.c_str());
  writer->SetInputData(data);
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + path);
  // Watching the writer may already have recorded its error, so the plain message below is added
  // only if the count has not risen.
  const int errorsBefore = messages.GetNumberOfErrors();
  const int ok = writer->Write();
  if (!ok || writer->GetErrorCode() != 0)
  {
    // The temporary file goes with files.
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + path);
    }
    return false;
  }
  std::string failedTarget;
  // A nonzero result is an errno value, passed to strerror.
  if (const int error = files.Commit(failedTarget))
  {
    messages.Error("could not write " + path + ": " + std::strerror(error));
    return false;
  }
  return true;
}
}
