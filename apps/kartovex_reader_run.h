// What the commands do around every reader they run: the input must be a
// regular file that is there, and a failed read always says so.
#ifndef kartovex_reader_run_h
#define kartovex_reader_run_h

#include <string>

class vtkAlgorithm;

namespace kartovex::apps
{
class Messages;

// False, with "PATH: no such file" or "PATH is not a regular file", unless
// path names a regular file.
bool CheckInputFile(const std::string& path, Messages& messages);

// Updates reader's first output; false when the request fails or leaves an
// error code, with "could not read PATH" when the reader said nothing itself.
bool UpdateReader(vtkAlgorithm* reader, const std::string& path, Messages& messages);

// Runs only the reader's information step (the layout, not the data); false
// with a message when it fails.
bool UpdateReaderInformation(vtkAlgorithm* reader, const std::string& path, Messages& messages);
}

#endif
