/*
 * Checks an input path and runs a reader's full or information-only update, adding a general error
 * only when the reader reported none itself.
 */
#include "kartovex_reader_run.h"

#include "kartovex_messages.h"

#include "vtkAlgorithm.h"
#include "vtkExecutive.h"

#include <filesystem>
#include <system_error>

namespace kartovex::apps
{
bool CheckInputFile(const std::string& path, Messages& messages)
{
  std::error_code error;
  // The error_code form does not throw, and status follows symbolic links, so a link to a regular
  // file passes.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status))
  {
    messages.Error(path + ": no such file");
    return false;
  }
  if (!std::filesystem::is_regular_file(status))
  {
    messages.Error(path + " is not a regular file");
    return false;
  }
  return true;
}

bool UpdateReader(vtkAlgorithm* reader, const std::string& path, Messages& messages)
{
  const int errorsBefore = messages.GetNumberOfErrors();
  // Both are checked, as a reader can leave an error code although the request itself succeeded.
  const bool read = reader->GetExecutive()->Update(0) != 0 && reader->GetErrorCode() == 0;
  if (!read && messages.GetNumberOfErrors() == errorsBefore)
  {
    messages.Error("could not read " + path);
  }
  return read;
}

bool UpdateReaderInformation(vtkAlgorithm* reader, const std::string& path, Messages& messages)
{
  const int errorsBefore = messages.GetNumberOfErrors();
  const bool done = reader->GetExecutive()->UpdateInformation() != 0;
  // Stricter than UpdateReader: a new error message alone makes the step fail.
  if (!done || reader->GetErrorCode() != 0 || messages.GetNumberOfErrors() != errorsBefore)
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not read " + path);
    }
    return false;
  }
  return true;
}
}
