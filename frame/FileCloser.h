// A C stream owned by std::unique_ptr: FileCloser closes it when the owner
// goes. For files that are only read, or whose close result does not matter
// (a write checks its own close). Plain C++.
#ifndef FileCloser_h
#define FileCloser_h

#include <cstdio>
#include <memory>

namespace kartovex::frame
{
struct FileCloser
{
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;
}

#endif
