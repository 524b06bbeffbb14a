// TIFF bytes decoded straight from memory (the fuzz harnesses' path): the
// same pixels as from the file, for GDAL-made files in several compressions,
// and damaged buffers fail with an error instead of reading past their end.
#include "KartovexTestSupport.h"

#include "GeoTiffPlacement.h"
#include "TiffFileHandle.h"
#include "TiffImageDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::RunCommand;
using kartovex::test::ScratchDir;

namespace kt = kartovex::raster;

namespace
{
// Decodes the first directory whole; false with the reason in error.
bool Decode(kt::TiffFileHandle& file, std::vector<std::uint8_t>& pixels, std::string& error)
{
  kt::TiffImageLayout layout;
  // The order matters: CheckPlausible needs the layout that ReadLayout fills, and the buffer below
  // is sized from that layout, so an implausible size must be turned away before the allocation.
  if (!kt::ReadLayout(file.Get(), layout, error) || !kt::CheckPlausible(file, layout, error))
  {
    return false;
  }
  kt::OutputWindow window;
  // X1 and Y1 are the last column and row, not one past them: 8 and 6 for the 9 x 7 grid used
  // below.
  window.X1 = static_cast<std::int64_t>(layout.Width) - 1;
  window.Y1 = static_cast<std::int64_t>(layout.Height) - 1;
  // Rows follow each other without padding, so two decoded images can be compared as whole
  // vectors.
  window.RowStride = static_cast<std::int64_t>(layout.Width) * layout.PixelBytes();
  pixels.assign(static_cast<std::size_t>(window.RowStride * layout.Height), 0);
  window.Data = pixels.data();
  return kt::DecodeBottomUp(file, layout, window, error);
}
}

TEST(TiffMemory, MemoryDecodesAsTheFileDoesAndCutsFail)
{
  ScratchDir dir;
  const std::string grid = dir.File("grid.asc");
  {
    std::string text = "ncols 9\nnrows 7\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int j = 0; j < 7; ++j)
    {
      for (int i = 0; i < 9; ++i)
      {
        // The remainder keeps values below 200, so they fit in a byte without clamping.
        text += std::to_string((i * 37 + j * 11) % 200) + " ";
      }
      text += "\n";
    }
    kartovex::test::WriteFile(grid, text);
  }
  // The 16 x 16 tile is larger than the 9 x 7 image, so the decoder must drop the tile's padding.
  for (const char* options : { "-co COMPRESS=NONE", "-co COMPRESS=LZW -co PREDICTOR=2",
         "-co COMPRESS=DEFLATE -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16",
         "-co COMPRESS=PACKBITS -ot UInt16" })
  {
    const std::string tif = dir.File("made.tif");
    int status = -1;
    const std::string output = RunCommand(
      "gdal_translate -q -ot Byte " + std::string(options) + " " + grid + " " + tif + " 2>&1",
      &status);
    ASSERT_EQ(status, 0) << options << ": " << output;
    kt::TiffFileHandle onDisk;
    ASSERT_TRUE(onDisk.OpenForReading(tif)) << options;
    std::vector<std::uint8_t> expected, got;
    std::string error;
    ASSERT_TRUE(Decode(onDisk, expected, error)) << options << ": " << error;

    const std::string bytes = ReadFile(tif);
    kt::TiffFileHandle inMemory;
    ASSERT_TRUE(inMemory.OpenMemoryForReading(bytes.data(), bytes.size(), "made.tif")) << options;
    EXPECT_EQ(inMemory.GetFileSize(), static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(Decode(inMemory, got, error)) << options << ": " << error;
    EXPECT_EQ(got, expected) << options;

    // Cut inside the header, inside the directory, and before the last byte.
    for (std::size_t cut : { std::size_t(5), bytes.size() / 2, bytes.size() - 1 })
    {
      // The cut is copied into a buffer of exactly that size. A read past its end then leaves the
      // allocation, where a memory checker can see it, instead of landing in the rest of the
      // file's bytes.
      const std::vector<char> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      kt::TiffFileHandle damaged;
      // Either outcome is accepted, but a refusal to open must leave a reason in Errors.
      if (!damaged.OpenMemoryForReading(part.data(), part.size(), "cut.tif"))
      {
        EXPECT_FALSE(damaged.Errors().empty()) << options << " cut " << cut;
        continue;
      }
      std::vector<std::uint8_t> pixels;
      // Success is allowed as well, since a cut may fall in bytes that the pixels do not need; a
      // failure has to explain itself.
      if (!Decode(damaged, pixels, error))
      {
        EXPECT_FALSE(error.empty()) << options << " cut " << cut;
      }
    }
  }
}
