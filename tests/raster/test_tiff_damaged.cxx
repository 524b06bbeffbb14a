// Damaged and hostile TIFF files: each read fails with an error of the
// reader and an error code, never a crash, a hang, an unbounded allocation
// or text of libtiff's own on the standard streams.
#include "KartovexTestSupport.h"
#include "RasterTestSupport.h"

#include "vtkErrorCode.h"
#include "vtkGeoTIFFReader.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkTIFFReaderX.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <zlib.h>

using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using raster_test::CapturedMessages;
using raster_test::CaptureStandardStreams;
using raster_test::TiffBuilder;

namespace
{
// Feeds a table of broken TIFF files to both readers and checks that each one is reported as an
// error. A case pairs a name with a function that builds the file's bytes and a piece of the
// expected message. ExpectEveryCaseFails writes each file, reads it with a fresh reader and
// examines the error code, the captured messages, the standard streams and the output. Most cases
// start from a sound image made by TiffBuilder and change a few tags or strips, so a separate test
// proves that such an image reads. A last test covers paths that are not regular files.
struct DamagedCase
{
  const char* Name;
  // A function rather than a string, so the bytes of a case are built when its turn comes and not
  // while the table is made.
  std::function<std::string()> Bytes;
  const char* Message; // part of the reader's error
};

// compressBound gives the worst-case size; compress then stores the real length in size, and the
// resize drops the unused tail. The result is a zlib stream, which is what TIFF compression 8
// holds.
std::string Deflated(const std::vector<std::uint8_t>& raw)
{
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, raw.data(), raw.size());
  out.resize(size);
  return out;
}

// Tags are given by their TIFF numbers: 256 and 257 are width and height, 258 bits per sample, 259
// compression, 273 and 279 strip offsets and byte counts, 278 rows per strip, and 322 to 325 tile
// width, height, offsets and byte counts.
std::vector<DamagedCase> Cases()
{
  return {
    { "empty file", [] { return std::string(); }, "Unable to open file" },
    { "not a TIFF", [] { return std::string("GIF89a not a tiff at all"); }, "Unable to open file" },
    { "header only", [] { return std::string("II*\0\x08\0\0\0", 8); }, "Unable to open file" },
    { "truncated directory",
      [] {
        const std::string bytes = TiffBuilder::Gray(16, 8, 4).Bytes();
        return bytes.substr(0, bytes.size() - 40);
      },
      "" },
    { "truncated strip data",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 4);
        // Four rows of 16 one-byte pixels need 64 bytes; the second strip keeps 10.
        b.Strips[1].resize(10);
        return b.Bytes();
      },
      "truncated" },
    { "strip byte count beyond the file",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 4);
        // Stops the builder from filling in the true offsets and counts, so that the values set
        // below reach the file.
        b.FillStripTags = false;
        // Strip 0 follows the 8-byte header and strip 1 starts at 8 + 64 = 72. Its count then
        // claims 1 GiB.
        b.Set(273, std::vector<std::uint32_t>{ 8, 72 }, 4);
        b.Set(279, std::vector<std::uint32_t>{ 64, 1u << 30 }, 4);
        return b.Bytes();
      },
      "outside the file" },
    { "strip offset beyond the file",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.FillStripTags = false;
        b.Set(273, 0x7FFFFFF0);
        b.Set(279, 128);
        return b.Bytes();
      },
      "outside the file" },
    { "zero strips",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.FillStripTags = false;
        b.Set(273, std::vector<std::uint32_t>{}, 4);
        b.Set(279, std::vector<std::uint32_t>{}, 4);
        return b.Bytes();
      },
      "" },
    { "fewer strips than rows need",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 2);
        // Eight rows at two per strip need four strips, and two remain.
        b.Strips.resize(2);
        return b.Bytes();
      },
      "strip" },
    { "huge dimensions, uncompressed",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        // Each side is 4294967280, so the pixel count is about 1.8e19, beyond the signed 64-bit
        // range of about 9.2e18. Size arithmetic must notice this before it wraps.
        b.Set(256, 0xFFFFFFF0u);
        b.Set(257, 0xFFFFFFF0u);
        b.Set(278, 0xFFFFFFF0u);
        return b.Bytes();
      },
      "" },
    { "huge dimensions, one small deflated strip",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Set(256, 60000);
        b.Set(257, 60000);
        b.Set(278, 60000);
        b.Strips.clear();
        // The strip would have to yield 60000 * 60000 = 3.6e9 bytes, but unpacks to 4096.
        const std::string packed = Deflated(std::vector<std::uint8_t>(4096, 0));
        b.Strips.push_back(std::vector<std::uint8_t>(packed.begin(), packed.end()));
        b.Set(259, 8, 3);
        return b.Bytes();
      },
      "stored in the file" },
    { "huge dimensions, every strip listing the same small deflated bytes",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Set(256, 60000);
        b.Set(257, 60000);
        b.Set(278, 60);
        b.Strips.clear();
        // This unpacks to one full strip, 60000 * 60 = 3,600,000 bytes. No strip's data is too
        // short by itself; it is the whole image of 1000 strips that is out of proportion to the
        // file.
        const std::string packed = Deflated(std::vector<std::uint8_t>(60000 * 60, 0));
        b.Strips.push_back(std::vector<std::uint8_t>(packed.begin(), packed.end()));
        b.Set(273, std::vector<std::uint32_t>(1000, 8), 4);
        b.Set(279, std::vector<std::uint32_t>(1000, static_cast<std::uint32_t>(packed.size())), 4);
        b.Set(259, 8, 3);
        return b.Bytes();
      },
      "stored in the file" },
    { "a 43 KB compressed strip claiming a 2.7 GB image",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Set(256, 42113);
        b.Set(257, 65535);
        b.Set(278, 65535);
        // Deflate can expand data about 1032 times, so 43000 bytes give at most some 44 MB. The
        // bytes are no valid zlib stream either, yet the expected message is about size: that
        // check has to come before decoding.
        b.Strips.assign(1, std::vector<std::uint8_t>(43000, 0x5A));
        b.Set(259, 8, 3);
        return b.Bytes();
      },
      "stored in the file" },
    { "one tile offset listed for the 766,080 tiles of an uncompressed image",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        // Rows per strip belongs to a strip layout; tags 322 to 325 describe tiles instead.
        b.Fields.erase(278);
        b.FillStripTags = false;
        b.Strips.assign(1, std::vector<std::uint8_t>(256, 7));
        b.Set(256, 9217);
        b.Set(257, 21280);
        b.Set(322, 16);
        b.Set(323, 16);
        b.Set(324, 8);
        // Byte counts that differ make libtiff estimate them all; it fills
        // the missing offsets with 0.
        b.Set(325, { 256, 300 }, 4);
        return b.Bytes();
      },
      "strips or tiles, more than a file of" },
    { "rows per strip 0",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        // The number of strips is the height divided by this value, so zero has to be caught
        // before the division.
        b.Set(278, 0);
        return b.Bytes();
      },
      "" },
    { "zero width",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Set(256, 0);
        return b.Bytes();
      },
      "" },
    { "unsupported bit depth",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Set(258, 3, 3);
        return b.Bytes();
      },
      "" },
    { "corrupt deflate data",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Set(259, 8, 3);
        // The low four bits of a zlib stream's first byte name the method and must be 8. In 0xA5
        // they are 5, so decoding fails at once.
        b.Strips[0] = std::vector<std::uint8_t>(40, 0xA5);
        return b.Bytes();
      },
      "cannot decode strip 0" },
    { "tiles of size 0",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Fields.erase(278);
        b.FillStripTags = false;
        b.Set(322, 0);
        b.Set(323, 0);
        b.Set(324, 8);
        b.Set(325, 128);
        return b.Bytes();
      },
      "" },
    { "huge tiles of a small image",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Fields.erase(278);
        b.FillStripTags = false;
        const std::string packed = Deflated(std::vector<std::uint8_t>(64, 0));
        b.Strips.clear();
        b.Strips.push_back(std::vector<std::uint8_t>(packed.begin(), packed.end()));
        b.Set(259, 8, 3);
        // One tile would decode to 2^40 bytes, a tebibyte, for an image of 128 pixels. A tile
        // buffer must not be allocated on the word of these tags.
        b.Set(322, 1u << 20);
        b.Set(323, 1u << 20);
        b.Set(324, 8);
        b.Set(325, static_cast<std::uint32_t>(packed.size()));
        return b.Bytes();
      },
      "" },
    { "old-style JPEG",
      [] {
        TiffBuilder b = TiffBuilder::Gray(16, 8, 8);
        b.Set(259, 6, 3);
        return b.Bytes();
      },
      "" },
  };
}

template <class Reader>
void ExpectEveryCaseFails()
{
  ScratchDir dir;
  for (const DamagedCase& c : Cases())
  {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File("damaged.tif");
    WriteFile(path, c.Bytes());
    // Has to exist before the reader runs, or the reader's errors would not be collected.
    CapturedMessages messages;
    vtkNew<Reader> reader;
    reader->SetFileName(path.c_str());
    // libtiff prints to the standard error stream unless its handlers are replaced; anything
    // printed during the read fails the case.
    const std::string streams = CaptureStandardStreams([&] { reader->Update(); });
    EXPECT_EQ(streams, "");
    EXPECT_NE(reader->GetErrorCode(), vtkErrorCode::NoError);
    // The class name shows that the message came from the reader under test, whichever type the
    // template was given.
    EXPECT_NE(messages.Text().find(reader->GetClassName()), std::string::npos) << messages.Text();
    EXPECT_NE(messages.Text().find(c.Message), std::string::npos) << messages.Text();
    // A failed read reports no image as if it were one.
    EXPECT_EQ(reader->GetOutput()->GetPointData()->GetScalars(), nullptr);
  }
}
}

TEST(TiffDamaged, EveryDamagedFileFailsWithAnErrorOfTheReader)
{
  ExpectEveryCaseFails<vtkTIFFReaderX>();
}

TEST(TiffDamaged, TheGeoTIFFReaderFailsTheSameWay)
{
  ExpectEveryCaseFails<vtkGeoTIFFReader>();
}

TEST(TiffDamaged, TheSoundBaselineReads)
{
  ScratchDir dir;
  const std::string path = dir.File("sound.tif");
  // Eight rows at three per strip make strips of 3, 3 and 2 rows, so a short last strip is covered
  // too.
  WriteFile(path, TiffBuilder::Gray(16, 8, 3).Bytes());
  vtkNew<vtkTIFFReaderX> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  ASSERT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  vtkImageData* image = reader->GetOutput();
  int dims[3];
  image->GetDimensions(dims);
  EXPECT_EQ(dims[0], 16);
  EXPECT_EQ(dims[1], 8);
  // Output row 0 is the file's last row.
  EXPECT_EQ(*static_cast<unsigned char*>(image->GetScalarPointer(0, 0, 0)), (7 * 16) % 251);
  EXPECT_EQ(*static_cast<unsigned char*>(image->GetScalarPointer(3, 7, 0)), 3);
}

TEST(TiffDamaged, NonRegularFilesAreRefusedWithoutWaiting)
{
  ScratchDir dir;
  const std::string fifo = dir.File("pipe.tif");
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a reader that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : { fifo, dir.GetPath().string(), dir.File("missing.tif") })
  {
    CapturedMessages messages;
    vtkNew<vtkTIFFReaderX> reader;
    reader->SetFileName(path.c_str());
    reader->Update();
    EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::CannotOpenFileError) << path;
    // The probe is held to the same rule: it answers 0 for a pipe, a folder and a missing file,
    // and does not wait.
    EXPECT_EQ(reader->CanReadFile(path.c_str()), 0);
  }
}
