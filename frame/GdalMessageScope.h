// GDAL's messages during a read or write through GDAL (DGN files, GDAL's
// vector layers), turned into the VTK warnings and
// errors of the object doing the work instead of text on stderr. A scope
// pushes a CPL error handler on the calling thread (CPL keeps its handler
// stack per thread) and pops it when it ends.
#ifndef GdalMessageScope_h
#define GdalMessageScope_h

#include <string>
#include <utility>
#include <vector>

class vtkAlgorithm;

namespace kartovex::frame
{
struct GdalMessageFunctions;

class MessageScope
{
public:
  explicit MessageScope(vtkAlgorithm* owner);
  /** Reports the failures no caller took as errors of the owner, then pops the handler. */
  ~MessageScope();
  MessageScope(const MessageScope&) = delete;
  MessageScope& operator=(const MessageScope&) = delete;

  /**
   * The failure texts GDAL gave since the last call, joined by "; " (empty
   * when none), for a caller that reports the failure in its own message.
   */
  std::string TakeFailures();

  /** The same, as ": text" to append to a message, or empty. */
  std::string TakeFailureSuffix();

  /**
   * GDAL is handed an open file as /dev/fd/N: its messages name the file
   * the user gave instead.
   */
  void AddPathAlias(const std::string& gdalPath, const std::string& userPath);

  // Called by the CPL handler.
  void Receive(int errorClass, const char* message);

private:
  vtkAlgorithm* Owner;
  const GdalMessageFunctions* Gdal = nullptr; // null: GDAL could not be loaded
  std::string Failures;
  std::vector<std::pair<std::string, std::string>> Aliases;
};
}

#endif
