// One libtiff file with a message sink of its own: libtiff's errors and
// warnings for this file are collected here (never printed), its single
// allocations are capped, and input files are opened through the library's
// regular-file opener. Plain C++, free of VTK types.
#ifndef TiffFileHandle_h
#define TiffFileHandle_h

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct tiff TIFF;

namespace kartovex::raster
{
// The largest single allocation libtiff may make for one file (strip or
// tile buffers, offset arrays).
constexpr std::int64_t MaxLibtiffAllocation = std::int64_t(1) << 30;

class TiffFileHandle
{
public:
  TiffFileHandle();
  ~TiffFileHandle();
  TiffFileHandle(const TiffFileHandle&) = delete;
  TiffFileHandle& operator=(const TiffFileHandle&) = delete;

  /**
   * Opens a regular file for reading. False when it cannot be opened or is
   * no TIFF file; the reason is in Errors().
   */
  bool OpenForReading(const std::string& path);

  /**
   * Opens bytes in memory for reading, under the given name for messages.
   * The bytes are not copied: they must stay unchanged until Close.
   */
  bool OpenMemoryForReading(const void* data, std::size_t size, const std::string& name);

  /**
   * Creates (truncates) a file for writing; "w8" as mode gives BigTIFF.
   */
  bool OpenForWriting(const std::string& path, bool bigTiff);

  /**
   * Closes the file (a written file gets its directory). False when libtiff
   * reported an error while closing.
   */
  bool Close();

  TIFF* Get() const { return this->Handle; }
  std::int64_t GetFileSize() const { return this->FileSize; }

  /** libtiff's messages for this file, oldest first. */
  const std::vector<std::string>& Errors() const { return this->ErrorTexts; }
  const std::vector<std::string>& Warnings() const { return this->WarningTexts; }
  /** The last error, or empty. */
  std::string LastError() const;

  // Used by the message callbacks.
  void AddError(const std::string& text);
  void AddWarning(const std::string& text);

  struct MemoryInput;

private:
  TIFF* Handle = nullptr;
  std::unique_ptr<MemoryInput> Memory; // the bytes read by OpenMemoryForReading
  std::int64_t FileSize = 0;
  std::vector<std::string> ErrorTexts;
  std::vector<std::string> WarningTexts;
};
}

#endif
