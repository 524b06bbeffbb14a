/*
 * Opens TIFF data from a path, from bytes in memory or for writing, and gathers the messages
 * libtiff gives for it. Each way of opening first closes the file held before, then passes libtiff
 * options that carry this object's address, so the callbacks can append to its error and warning
 * lists. Bytes in memory are served through a small set of client I/O functions. Closing flushes a
 * written file and compares the number of errors before and after to get its result. That address
 * stays inside libtiff while a file is open, so the object must outlive the libtiff handle; the
 * destructor closes it.
 */
#include "TiffFileHandle.h"

#include "GdalTiffTags.h"
#include "RegularFileOpen.h"

#include <geotiff/xtiffio.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex::raster
{
namespace
{
// Keeps at most this many messages per file: a damaged file can make
// libtiff repeat one complaint for every strip.
constexpr std::size_t MaxMessages = 64;

std::string Format(const char* module, const char* fmt, va_list ap)
{
  // vsnprintf cuts longer messages to 1023 characters and the terminator; the module prefix is
  // added afterwards and does not count towards that limit.
  char text[1024];
  std::vsnprintf(text, sizeof text, fmt, ap);
  std::string message;
  if (module && *module)
  {
    message = module;
    message += ": ";
  }
  return message + text;
}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
  static_cast<TiffFileHandle*>(user)->AddError(Format(module, fmt, ap));
  return 1; // handled: libtiff's process-wide handler stays silent
}

int OnWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
  static_cast<TiffFileHandle*>(user)->AddWarning(Format(module, fmt, ap));
  return 1;
}

struct OptionsDeleter
{
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The options are needed only during the open call, so the callers let them go at the end of their
// function; libtiff keeps the handlers and self in the TIFF it creates.
std::unique_ptr<TIFFOpenOptions, OptionsDeleter> MakeOptions(TiffFileHandle* self)
{
  // libgeotiff reads its keys from tags libtiff must know before it reads a
  // directory, and so do GDAL's no-data and metadata tags: they are
  // registered once per process, before any file opens.
  static const bool geoTiffTags = [] {
    XTIFFInitialize();
    RegisterGdalTags();
    return true;
  }();
  (void)geoTiffTags;
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (options)
  {
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &OnError, self);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &OnWarning, self);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxLibtiffAllocation);
  }
  return options;
}
}

// Bytes in memory as libtiff's client I/O sees them: read-only, mapped as
// they are (libtiff reads strips straight out of them).
struct TiffFileHandle::MemoryInput
{
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;
  // May lie beyond Size after a seek, so a read must compare the two before subtracting.
  std::size_t Position = 0;

  static tmsize_t OnRead(thandle_t self, void* buffer, tmsize_t count)
  {
    auto* in = static_cast<MemoryInput*>(self);
    if (count <= 0 || in->Position >= in->Size)
    {
      return 0;
    }
    // Near the end the read is short: with Size 10, Position 8 and count 4, two bytes are copied
    // and Position becomes 10.
    const std::size_t n = std::min(static_cast<std::size_t>(count), in->Size - in->Position);
    std::memcpy(buffer, in->Data + in->Position, n);
    in->Position += n;
    return static_cast<tmsize_t>(n);
  }
  static tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return -1; }
  static toff_t OnSeek(thandle_t self, toff_t offset, int whence)
  {
    auto* in = static_cast<MemoryInput*>(self);
    // The sum is unsigned and wraps: from Position 100, a move of -20 arrives as 2^64 - 20 and
    // gives 80. A move of -120 gives 2^64 - 20, which is above INT64_MAX, so the seek fails and
    // Position stays as it was.
    std::uint64_t base = whence == SEEK_CUR ? in->Position : whence == SEEK_END ? in->Size : 0;
    const std::uint64_t target = base + offset; // libtiff passes negative moves as wrapped values
    if ((whence == SEEK_SET && offset > static_cast<toff_t>(INT64_MAX)) ||
      target > static_cast<std::uint64_t>(INT64_MAX))
    {
      return static_cast<toff_t>(-1);
    }
    // Seeking past the end is allowed, as on a file; reads there give nothing.
    in->Position = static_cast<std::size_t>(std::min<std::uint64_t>(target, SIZE_MAX));
    return static_cast<toff_t>(target);
  }
  // The bytes belong to the caller, so there is nothing to release here or in OnUnmap.
  static int OnClose(thandle_t) { return 0; }
  static toff_t OnSize(thandle_t self) { return static_cast<MemoryInput*>(self)->Size; }
  static int OnMap(thandle_t self, void** base, toff_t* size)
  {
    auto* in = static_cast<MemoryInput*>(self);
    *base = const_cast<unsigned char*>(in->Data);
    *size = in->Size;
    return 1;
  }
  static void OnUnmap(thandle_t, void*, toff_t) {}
};

TiffFileHandle::TiffFileHandle() = default;

TiffFileHandle::~TiffFileHandle()
{
  this->Close();
}

void TiffFileHandle::AddError(const std::string& text)
{
  if (this->ErrorTexts.size() < MaxMessages)
  {
    this->ErrorTexts.push_back(text);
  }
}

void TiffFileHandle::AddWarning(const std::string& text)
{
  if (this->WarningTexts.size() < MaxMessages)
  {
    this->WarningTexts.push_back(text);
  }
}

std::string TiffFileHandle::LastError() const
{
  return this->ErrorTexts.empty() ? std::string() : this->ErrorTexts.back();
}

bool TiffFileHandle::OpenForReading(const std::string& path)
{
  this->Close();
  std::FILE* file = frame::OpenRegularFileForReading(path);
  if (!file)
  {
    this->AddError(std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  // libtiff takes a descriptor of its own, closed by TIFFClose.
  const int fd = ::dup(fileno(file));
  struct stat info;
  // The size comes from the open file, not from a second look at the path, which could name
  // another file by then.
  if (fstat(fileno(file), &info) == 0)
  {
    this->FileSize = static_cast<std::int64_t>(info.st_size);
  }
  // Closes only the stream's own descriptor; the duplicate keeps the file open for libtiff.
  std::fclose(file);
  if (fd < 0)
  {
    this->AddError(std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  auto options = MakeOptions(this);
  this->Handle = TIFFFdOpenExt(fd, path.c_str(), "r", options.get());
  if (!this->Handle)
  {
    ::close(fd);
    // Keeps libtiff's own reason when there is one; the general text is only a fallback.
    if (this->ErrorTexts.empty())
    {
      this->AddError("not a TIFF file");
    }
    return false;
  }
  return true;
}

bool TiffFileHandle::OpenMemoryForReading(
  const void* data, std::size_t size, const std::string& name)
{
  this->Close();
  // Held on the heap because libtiff keeps this address as its client handle and passes it to each
  // callback until TIFFClose.
  this->Memory.reset(new MemoryInput);
  this->Memory->Data = static_cast<const unsigned char*>(data);
  this->Memory->Size = size;
  this->FileSize = static_cast<std::int64_t>(size);
  auto options = MakeOptions(this);
  this->Handle = TIFFClientOpenExt(name.c_str(), "r", this->Memory.get(), &MemoryInput::OnRead,
    &MemoryInput::OnWrite, &MemoryInput::OnSeek, &MemoryInput::OnClose, &MemoryInput::OnSize,
    &MemoryInput::OnMap, &MemoryInput::OnUnmap, options.get());
  if (!this->Handle)
  {
    this->Memory.reset();
    if (this->ErrorTexts.empty())
    {
      this->AddError("not a TIFF file");
    }
    return false;
  }
  return true;
}

bool TiffFileHandle::OpenForWriting(const std::string& path, bool bigTiff)
{
  this->Close();
  auto options = MakeOptions(this);
  this->Handle = TIFFOpenExt(path.c_str(), bigTiff ? "w8" : "w", options.get());
  if (!this->Handle && this->ErrorTexts.empty())
  {
    this->AddError(std::string("cannot create: ") + std::strerror(errno));
  }
  return this->Handle != nullptr;
}

bool TiffFileHandle::Close()
{
  if (!this->Handle)
  {
    return true;
  }
  const std::size_t before = this->ErrorTexts.size();
  TIFF* handle = this->Handle;
  // Cleared before the closing work, so a further Close finds no handle and returns true instead
  // of closing the same TIFF twice.
  this->Handle = nullptr;
  // A written file gets its directory now; its failures come as errors.
  if (TIFFGetMode(handle) != O_RDONLY && !TIFFFlush(handle))
  {
    this->AddError("could not write the file's directory");
  }
  TIFFClose(handle);
  // Must follow TIFFClose, which still calls the client functions on this object. For files opened
  // by path it is already null.
  this->Memory.reset();
  return this->ErrorTexts.size() == before;
}
}
