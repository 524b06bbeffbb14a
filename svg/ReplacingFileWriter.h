// Writes a whole file under a temporary name beside it and renames it into
// place only once every byte is written and the file closed without error,
// so a failed write (a full disk, a size limit) never leaves a cut file under
// the final name and is always reported. No VTK types.
#ifndef ReplacingFileWriter_h
#define ReplacingFileWriter_h

#include <cstddef>
#include <string>

namespace kartovex_svg
{
class ReplacingFileWriter
{
public:
  ReplacingFileWriter() = default;
  ~ReplacingFileWriter(); // removes the temporary file when not committed
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  // Creates the temporary file beside `path` (mode 0666 less the umask).
  // False when it cannot be created.
  bool Open(const std::string& path);

  // Appends bytes; false (and the writer is spoiled) when they cannot all be written.
  bool Write(const char* data, std::size_t size);

  // Closes the temporary file and renames it to the final name. False when
  // any write, the close or the rename failed; the temporary file is removed.
  bool Commit();

  // The reason of the last failure, from the system's error text.
  const std::string& GetFailure() const { return this->Failure; }

private:
  void Discard();

  std::string Path;
  std::string TemporaryPath;
  int Noted = -1; // its place in the list of temporaries a signal removes
  int Descriptor = -1;
  bool Spoiled = false;
  std::string Failure;
};
}

#endif
