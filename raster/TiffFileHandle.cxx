#include "TiffFileHandle.h"

#include "RegularFileOpen.h"

#include <tiffio.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex
{
namespace tiff
{
namespace
{
// Keeps at most this many messages per file: a damaged file can make
// libtiff repeat one complaint for every strip.
constexpr std::size_t MaxMessages = 64;

std::string Format(const char* module, const char* fmt, va_list ap)
{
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

std::unique_ptr<TIFFOpenOptions, OptionsDeleter> MakeOptions(TiffFileHandle* self)
{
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

void TiffFileHandle::ClearMessages()
{
  this->ErrorTexts.clear();
  this->WarningTexts.clear();
}

bool TiffFileHandle::OpenForReading(const std::string& path)
{
  this->Close();
  std::FILE* file = OpenRegularFileForReading(path);
  if (!file)
  {
    this->AddError(std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  // libtiff takes a descriptor of its own, closed by TIFFClose.
  const int fd = ::dup(fileno(file));
  struct stat info;
  if (fstat(fileno(file), &info) == 0)
  {
    this->FileSize = static_cast<std::int64_t>(info.st_size);
  }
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
  this->Handle = nullptr;
  // A written file gets its directory now; its failures come as errors.
  if (TIFFGetMode(handle) != O_RDONLY && !TIFFFlush(handle))
  {
    this->AddError("could not write the file's directory");
  }
  TIFFClose(handle);
  return this->ErrorTexts.size() == before;
}
}
}
