// Helpers of the raster tests: a little-endian TIFF assembled field by field
// (so that damaged variants can be made exactly), images of known values,
// the tags of a written file
// as libtiff reads them, an image read back, a VTK output window that keeps every message, and
// standard error captured around a call.
#ifndef RasterTestSupport_h
#define RasterTestSupport_h

#include "GdalTiffTags.h"

#include "vtkImageData.h"
#include "vtkLogger.h"
#include "vtkNew.h"
#include "vtkOutputWindow.h"
#include "vtkPointData.h"
#include "vtkSmartPointer.h"
#include "vtkTIFFReaderX.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <tiffio.h>

namespace raster_test
{
// The image vtkTIFFReaderX reads from path (a copy that outlives the reader)
// and the reader's error code.
inline vtkSmartPointer<vtkImageData> ReadTiff(const std::string& path, unsigned long& errorCode)
{
  vtkNew<vtkTIFFReaderX> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  errorCode = reader->GetErrorCode();
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->ShallowCopy(reader->GetOutput());
  return image;
}

// An image whose value at (x, y, component) is distinct and predictable:
// ((i * 7) % 120 + 1) * scale + offset for value number i.
template <class ArrayT>
vtkSmartPointer<vtkImageData> MakeTestImage(int nx, int ny, int comps, double scale = 1, double offset = 0)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(nx, ny, 1);
  vtkNew<ArrayT> values;
  values->SetNumberOfComponents(comps);
  values->SetNumberOfTuples(static_cast<vtkIdType>(nx) * ny);
  for (vtkIdType i = 0; i < values->GetNumberOfValues(); ++i)
  {
    values->SetValue(i, static_cast<typename ArrayT::ValueType>(((i * 7) % 120 + 1) * scale + offset));
  }
  image->GetPointData()->SetScalars(values);
  return image;
}

// The tags of a file's first image, read with libtiff itself.
struct StoredTags
{
  std::uint32_t Width = 0, Length = 0;
  std::uint16_t Samples = 0, Bits = 0, Compression = 0, Photometric = 0, Orientation = 0,
                SampleFormat = 0, Predictor = 0;
  std::vector<std::uint16_t> Extra;
  std::vector<std::uint16_t> Red; // the colour map's red entries
  std::string NoData;             // GDAL_NODATA
  std::vector<std::uint8_t> FirstRow;
};

inline StoredTags ReadStoredTags(const std::string& path)
{
  StoredTags t;
  kartovex::raster::RegisterGdalTags();
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif)
  {
    return t;
  }
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.Width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.Length);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.Samples);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.Bits);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.Compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.Photometric);
  TIFFGetField(tif, TIFFTAG_ORIENTATION, &t.Orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.SampleFormat);
  t.Predictor = PREDICTOR_NONE;
  if (t.Compression == COMPRESSION_LZW || t.Compression == COMPRESSION_DEFLATE ||
    t.Compression == COMPRESSION_ADOBE_DEFLATE)
  {
    TIFFGetField(tif, TIFFTAG_PREDICTOR, &t.Predictor);
  }
  std::uint16_t count = 0;
  std::uint16_t* extra = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra))
  {
    t.Extra.assign(extra, extra + count);
  }
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (t.Bits <= 16 && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red)
  {
    t.Red.assign(red, red + (std::size_t(1) << t.Bits));
  }
  const char* noData = nullptr;
  if (TIFFGetField(tif, kartovex::raster::GdalNoDataTag, &noData) && noData)
  {
    t.NoData = noData;
  }
  t.FirstRow.resize(static_cast<std::size_t>(TIFFScanlineSize64(tif)));
  if (t.Photometric != PHOTOMETRIC_YCBCR)
  {
    TIFFReadScanline(tif, t.FirstRow.data(), 0, 0);
  }
  TIFFClose(tif);
  return t;
}

// One IFD entry: tag, type (3 SHORT, 4 LONG), values.
struct Field
{
  std::uint16_t Type;
  std::vector<std::uint32_t> Values;
};

// A classic TIFF: header, image bytes at offset 8, then the directory.
// Tags 273 (StripOffsets) and 279 (StripByteCounts) are filled in from the
// strips unless given.
class TiffBuilder
{
public:
  std::map<std::uint16_t, Field> Fields;
  std::vector<std::vector<std::uint8_t>> Strips;
  bool FillStripTags = true;

  void Set(std::uint16_t tag, std::uint32_t value, std::uint16_t type = 4)
  {
    this->Fields[tag] = Field{ type, { value } };
  }
  void Set(std::uint16_t tag, std::vector<std::uint32_t> values, std::uint16_t type)
  {
    this->Fields[tag] = Field{ type, std::move(values) };
  }

  std::string Bytes() const
  {
    std::string out("II*\0\0\0\0\0", 8);
    std::vector<std::uint32_t> offsets, counts;
    for (const auto& strip : this->Strips)
    {
      offsets.push_back(static_cast<std::uint32_t>(out.size()));
      counts.push_back(static_cast<std::uint32_t>(strip.size()));
      out.append(strip.begin(), strip.end());
    }
    std::map<std::uint16_t, Field> fields = this->Fields;
    if (this->FillStripTags)
    {
      fields.emplace(273, Field{ 4, offsets });
      fields.emplace(279, Field{ 4, counts });
    }
    // Out-of-line values first, then the directory.
    std::map<std::uint16_t, std::uint32_t> where;
    for (const auto& entry : fields)
    {
      const std::size_t size = entry.second.Values.size() * (entry.second.Type == 3 ? 2 : 4);
      if (size > 4)
      {
        if (out.size() % 2)
        {
          out.push_back('\0');
        }
        where[entry.first] = static_cast<std::uint32_t>(out.size());
        for (std::uint32_t v : entry.second.Values)
        {
          Append(out, v, entry.second.Type == 3 ? 2 : 4);
        }
      }
    }
    if (out.size() % 2)
    {
      out.push_back('\0');
    }
    const std::uint32_t ifd = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
    {
      out[4 + i] = static_cast<char>((ifd >> (8 * i)) & 0xFF);
    }
    Append(out, fields.size(), 2);
    for (const auto& entry : fields)
    {
      const Field& f = entry.second;
      Append(out, entry.first, 2);
      Append(out, f.Type, 2);
      Append(out, f.Values.size(), 4);
      if (where.count(entry.first))
      {
        Append(out, where[entry.first], 4);
      }
      else
      {
        std::string inline_(4, '\0');
        std::string value;
        for (std::uint32_t v : f.Values)
        {
          Append(value, v, f.Type == 3 ? 2 : 4);
        }
        inline_.replace(0, value.size(), value);
        out += inline_;
      }
    }
    Append(out, 0, 4);
    return out;
  }

  // An uncompressed 8-bit gray image of width x height in strips of rows.
  static TiffBuilder Gray(std::uint32_t width, std::uint32_t height, std::uint32_t rows)
  {
    TiffBuilder b;
    b.Set(256, width);
    b.Set(257, height);
    b.Set(258, 8, 3);
    b.Set(259, 1, 3);
    b.Set(262, 1, 3);
    b.Set(277, 1, 3);
    b.Set(278, rows);
    for (std::uint32_t y = 0; y < height; y += rows)
    {
      const std::uint32_t n = std::min(rows, height - y);
      std::vector<std::uint8_t> strip(std::size_t(width) * n);
      for (std::size_t i = 0; i < strip.size(); ++i)
      {
        strip[i] = static_cast<std::uint8_t>((y * width + i) % 251);
      }
      b.Strips.push_back(strip);
    }
    return b;
  }

private:
  static void Append(std::string& out, std::uint64_t v, int bytes)
  {
    for (int i = 0; i < bytes; ++i)
    {
      out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
  }
};

// Keeps every message VTK would print; the test checks them.
class MessageLog : public vtkOutputWindow
{
public:
  static MessageLog* New()
  {
    MessageLog* log = new MessageLog;
    log->InitializeObjectBase();
    return log;
  }
  vtkTypeMacro(MessageLog, vtkOutputWindow);
  void DisplayText(const char* text) override { this->Text += text ? text : ""; }
  std::string Text;
};

// Installs a MessageLog as VTK's output window for one scope.
class CapturedMessages
{
public:
  CapturedMessages()
    : Log(vtkSmartPointer<MessageLog>::New())
  {
    this->Previous = vtkOutputWindow::GetInstance();
    vtkOutputWindow::SetInstance(this->Log);
    // VTK's logger would print the same messages on standard error.
    this->Verbosity = vtkLogger::GetCurrentVerbosityCutoff();
    vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
  }
  ~CapturedMessages()
  {
    vtkOutputWindow::SetInstance(this->Previous);
    vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_INFO);
  }
  const std::string& Text() const { return this->Log->Text; }

private:
  vtkSmartPointer<MessageLog> Log;
  vtkSmartPointer<vtkOutputWindow> Previous;
  vtkLogger::Verbosity Verbosity;
};

// Runs f with file descriptors 1 and 2 sent to a file; returns what was written.
template <class F>
std::string CaptureStandardStreams(F&& f)
{
  std::fflush(stdout);
  std::fflush(stderr);
  char path[] = "/tmp/kartovex-streams-XXXXXX";
  const int fd = mkstemp(path);
  const int out = dup(1), err = dup(2);
  dup2(fd, 1);
  dup2(fd, 2);
  f();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
  {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  unlink(path);
  return text;
}
}

#endif
