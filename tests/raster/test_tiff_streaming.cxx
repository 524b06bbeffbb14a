// Extent-streamed images: vtkImageDataStreamer over vtkTIFFReaderX and
// vtkGeoTIFFReader in several pieces (blocks and row slabs) gives the image
// of one whole read, for strips and tiles, compressed and not, planar
// separate, and the layouts of libtiff's RGBA decoder; each pass holds only
// its piece; strips and tiles outside the requested extent are not decoded.
#include "KartovexTestSupport.h"

#include "vtkCommand.h"
#include "vtkDataArray.h"
#include "vtkErrorCode.h"
#include "vtkExtentTranslator.h"
#include "vtkGeoTIFFReader.h"
#include "vtkImageData.h"
#include "vtkImageDataStreamer.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkSmartPointer.h"
#include "vtkTIFFReaderX.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using kartovex::test::ScratchDir;

namespace
{
// The tables below fill this struct by position, so a field added or moved here has to be added or
// moved in each row there too.
struct Layout
{
  const char* Name;
  std::uint32_t Width, Height;
  std::uint16_t Samples, Bits, Format, Photometric, Planar, Compression, Orientation;
  std::uint32_t TileWidth, TileLength; // 0: strips
  // Used only for strips. The tiled layouts leave it at 0.
  std::uint32_t RowsPerStrip;
};

// Writes an image of the layout with libtiff, every byte a function of its
// place, so that a misplaced row, column or sample shows.
void WriteTiff(const std::string& path, const Layout& l)
{
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  // A failed ASSERT returns from this helper only. The calling test goes on and then fails on the
  // read as well.
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, l.Height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.Samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.Bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, l.Format);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.Photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.Planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, l.Compression);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, l.Orientation);
  const bool separate = l.Planar == PLANARCONFIG_SEPARATE;
  // With separate planes the file is written once for each sample, one sample to a pixel;
  // otherwise in one pass with the samples side by side. The float32 layout thus has 3 planes of
  // 4-byte pixels, the rgb8 layout 1 plane of 3-byte pixels.
  const std::uint32_t planes = separate ? l.Samples : 1;
  const std::uint32_t perPixel = separate ? 1 : l.Samples;
  const std::uint32_t sampleBytes = l.Bits / 8;
  auto fill = [&](std::uint8_t* out, std::uint32_t x, std::uint32_t y, std::uint32_t plane) {
    for (std::uint32_t s = 0; s < perPixel; ++s)
    {
      const std::uint32_t sample = plane + s;
      for (std::uint32_t b = 0; b < sampleBytes; ++b)
      {
        // The sum wraps at 256. For x = 2, y = 1, sample 1 and byte 0 it is 14 + 13 + 61 = 88, and
        // for x = 40 alone 280 becomes 24. Columns next to each other differ by 7 and rows by 13,
        // so a shift by one shows at once.
        out[s * sampleBytes + b] = static_cast<std::uint8_t>(x * 7 + y * 13 + sample * 61 + b * 29);
      }
    }
  };
  const std::uint32_t pixelBytes = perPixel * sampleBytes;
  if (l.TileWidth)
  {
    // The tile size has to be set before the first tile is written. TIFF wants both sides to be
    // multiples of 16.
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, l.TileWidth);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, l.TileLength);
    std::vector<std::uint8_t> tile(std::size_t(l.TileWidth) * l.TileLength * pixelBytes);
    for (std::uint32_t plane = 0; plane < planes; ++plane)
    {
      for (std::uint32_t ty = 0; ty < l.Height; ty += l.TileLength)
      {
        for (std::uint32_t tx = 0; tx < l.Width; tx += l.TileWidth)
        {
          for (std::uint32_t y = 0; y < l.TileLength; ++y)
          {
            // The loops cover the full tile even past the image's edge, because TIFFWriteTile
            // takes whole tiles. An image 70 wide has its last tile at x = 64, and columns 70 to
            // 79 are padding that a reader must drop.
            for (std::uint32_t x = 0; x < l.TileWidth; ++x)
            {
              fill(&tile[(std::size_t(y) * l.TileWidth + x) * pixelBytes], tx + x, ty + y, plane);
            }
          }
          // tx and ty are pixel positions from which libtiff finds the tile. It returns -1 on
          // failure, otherwise a byte count.
          ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)), 0);
        }
      }
    }
  }
  else
  {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.RowsPerStrip);
    std::vector<std::uint8_t> row(std::size_t(l.Width) * pixelBytes);
    for (std::uint32_t plane = 0; plane < planes; ++plane)
    {
      for (std::uint32_t y = 0; y < l.Height; ++y)
      {
        for (std::uint32_t x = 0; x < l.Width; ++x)
        {
          fill(&row[std::size_t(x) * pixelBytes], x, y, plane);
        }
        // Rows go out in rising order within each plane, as libtiff can only append to a
        // compressed strip.
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane)), 1);
      }
    }
  }
  // Closing writes the last buffered data and the directory. Until then the file cannot be read
  // back.
  TIFFClose(tif);
}

vtkSmartPointer<vtkImageData> WholeRead(vtkTIFFReaderX* reader)
{
  reader->Update();
  EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  auto image = vtkSmartPointer<vtkImageData>::New();
  // A deep copy is needed because the callers may go on using the reader: streaming refills its
  // output with one piece after another, and the reference image must not follow.
  image->DeepCopy(reader->GetOutput());
  return image;
}

// Extent, type, components and tuple count are asserted before the bytes are compared, since the
// length for the comparison is taken from the first image alone.
void ExpectSameImage(vtkImageData* a, vtkImageData* b)
{
  int ea[6], eb[6];
  a->GetExtent(ea);
  b->GetExtent(eb);
  for (int i = 0; i < 6; ++i)
  {
    ASSERT_EQ(ea[i], eb[i]) << "extent " << i;
  }
  vtkDataArray* sa = a->GetPointData()->GetScalars();
  vtkDataArray* sb = b->GetPointData()->GetScalars();
  ASSERT_TRUE(sa && sb);
  ASSERT_EQ(sa->GetDataType(), sb->GetDataType());
  ASSERT_EQ(sa->GetNumberOfComponents(), sb->GetNumberOfComponents());
  ASSERT_EQ(sa->GetNumberOfTuples(), sb->GetNumberOfTuples());
  const size_t bytes = static_cast<size_t>(sa->GetNumberOfValues() * sa->GetDataTypeSize());
  // Bytes are compared, not numbers. The float layout is filled with arbitrary byte patterns, some
  // of which may be NaN, and NaN would not equal itself.
  EXPECT_EQ(0, std::memcmp(sa->GetVoidPointer(0), sb->GetVoidPointer(0), bytes));
}

// Streams the reader's image in `divisions` pieces and compares it with the
// whole read; each pass of the reader must hold only its piece.
void ExpectStreamedEqualsWhole(vtkTIFFReaderX* reader, vtkImageData* whole, int divisions, bool slabs)
{
  SCOPED_TRACE(testing::Message() << divisions << (slabs ? " row slabs" : " blocks"));
  // What each pass of the reader held.
  struct Passes
  {
    // The only member set by the braces at the end of the declaration. The counters start from
    // their own zeros, so each call counts afresh.
    vtkTIFFReaderX* Reader;
    vtkIdType Count = 0, Largest = 0, Total = 0;
    void Seen(vtkObject*, unsigned long, void*)
    {
      // Called at the reader's EndEvent, when its output holds the piece just produced and the
      // next one has not yet replaced it.
      const vtkIdType points = this->Reader->GetOutput()->GetNumberOfPoints();
      ++this->Count;
      this->Total += points;
      this->Largest = std::max(this->Largest, points);
    }
  } passes{ reader };
  vtkNew<vtkImageDataStreamer> streamer;
  streamer->SetInputConnection(reader->GetOutputPort());
  streamer->SetNumberOfStreamDivisions(divisions);
  if (slabs)
  {
    // Slabs cut the image by rows only, so a piece has the full width. Blocks may cut columns too,
    // which makes the reader take parts of strips and tiles in both directions.
    streamer->GetExtentTranslator()->SetSplitModeToYSlab();
  }
  else
  {
    streamer->GetExtentTranslator()->SetSplitModeToBlock();
  }
  const unsigned long tag = reader->AddObserver(vtkCommand::EndEvent, &passes, &Passes::Seen);
  // The reader still holds the whole image from WholeRead. Without this call the pipeline could
  // serve the pieces from that output, and no pass would be seen.
  reader->Modified();
  streamer->Update();
  // The observer points to a local object, and the reader is used again by the next call, so it
  // must be removed before this function returns.
  reader->RemoveObserver(tag);
  EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  ExpectSameImage(whole, streamer->GetOutput());
  // Overlapping pieces would still give the right image but read pixels twice. For the 61 by 53
  // layout the passes must add up to 3233 points.
  EXPECT_EQ(passes.Total, whole->GetNumberOfPoints()) << "the pieces do not overlap";
  // A single division is a whole read, so the limits on the pieces apply only from two divisions
  // on.
  if (divisions > 1)
  {
    EXPECT_GT(passes.Count, 1);
    EXPECT_LT(passes.Largest, whole->GetNumberOfPoints()) << "a pass held the whole image";
  }
}

// Sizes are chosen to leave partial strips and tiles: 53 rows in strips of 7 make 8 strips, the
// last with 4 rows, and 70 by 45 in tiles of 16 makes 5 by 3 tiles. The damage test below picks
// rows 1, 2 and 6 by index, so new rows belong at the end.
const Layout Layouts[] = {
  { "gray8-strips-raw", 61, 53, 1, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG,
    COMPRESSION_NONE, ORIENTATION_TOPLEFT, 0, 0, 7 },
  { "int16-strips-deflate", 40, 37, 1, 16, SAMPLEFORMAT_INT, PHOTOMETRIC_MINISBLACK,
    PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, ORIENTATION_TOPLEFT, 0, 0, 5 },
  { "rgb8-tiles-lzw", 70, 45, 3, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG,
    COMPRESSION_LZW, ORIENTATION_TOPLEFT, 16, 16, 0 },
  { "float32-tiles-separate-deflate", 50, 33, 3, 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_RGB,
    PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, ORIENTATION_TOPLEFT, 16, 16, 0 },
  { "gray8-bottom-up-strips", 30, 29, 1, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK,
    PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, ORIENTATION_BOTLEFT, 0, 0, 4 },
  // libtiff's RGBA decoder: CIE Lab, mirrored columns, bottom-up and mirrored.
  { "lab8-strips-rgba", 45, 31, 3, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_CIELAB, PLANARCONFIG_CONTIG,
    COMPRESSION_NONE, ORIENTATION_TOPLEFT, 0, 0, 4 },
  { "gray8-mirrored-tiles-rgba", 50, 41, 1, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK,
    PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, ORIENTATION_TOPRIGHT, 16, 16, 0 },
  { "gray8-bottom-right-strips-rgba", 33, 27, 1, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK,
    PLANARCONFIG_CONTIG, COMPRESSION_LZW, ORIENTATION_BOTRIGHT, 0, 0, 6 },
};
}

TEST(TiffStreaming, StreamedPiecesGiveTheWholeImage)
{
  ScratchDir dir;
  for (const Layout& layout : Layouts)
  {
    SCOPED_TRACE(layout.Name);
    const std::string path = dir.File(std::string(layout.Name) + ".tif");
    WriteTiff(path, layout);
    for (bool geo : { false, true })
    {
      SCOPED_TRACE(geo ? "vtkGeoTIFFReader" : "vtkTIFFReaderX");
      // The geo branch is converted to the base pointer explicitly, since both branches of the
      // conditional must have one type.
      vtkSmartPointer<vtkTIFFReaderX> reader = geo
        ? vtkSmartPointer<vtkTIFFReaderX>(vtkSmartPointer<vtkGeoTIFFReader>::New())
        : vtkSmartPointer<vtkTIFFReaderX>::New();
      reader->SetFileName(path.c_str());
      vtkSmartPointer<vtkImageData> whole = WholeRead(reader);
      ASSERT_EQ(whole->GetNumberOfPoints(), vtkIdType(layout.Width) * layout.Height);
      for (int divisions : { 1, 3, 7 })
      {
        for (bool slabs : { false, true })
        {
          ExpectStreamedEqualsWhole(reader, whole, divisions, slabs);
        }
      }
    }
  }
}

TEST(TiffStreaming, StripsAndTilesOutsideTheExtentAreNotDecoded)
{
  ScratchDir dir;
  // The last stored strip or tile holds the bottom rows (output rows from 0);
  // garbage in it fails a whole read but not a read of the top rows.
  const Layout layouts[] = { Layouts[1], Layouts[2], Layouts[6] };
  for (const Layout& layout : layouts)
  {
    SCOPED_TRACE(layout.Name);
    const std::string path = dir.File(std::string(layout.Name) + ".tif");
    WriteTiff(path, layout);
    vtkNew<vtkTIFFReaderX> sound;
    sound->SetFileName(path.c_str());
    vtkSmartPointer<vtkImageData> whole = WholeRead(sound);

    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // Strips and tiles are numbered from 0 in file order. The 40 by 37 image has 8 strips of 5
    // rows, so number 7 holds file rows 35 and 36; the 70 by 45 image has 15 tiles, and number 14
    // is the one at the lower right.
    const std::uint32_t last = (layout.TileWidth ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif)) - 1;
    const std::uint64_t offset = TIFFGetStrileOffset(tif, last);
    const std::uint64_t length = TIFFGetStrileByteCount(tif, last);
    TIFFClose(tif);
    {
      // Opening for both reading and writing keeps the file's content, where writing alone would
      // empty it. The enclosing block closes the stream, so the bytes are on disk before a reader
      // opens the file.
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(offset));
      // The garbage has exactly the stored length, so the neighbouring data and the directory stay
      // intact and only this strip or tile is spoilt.
      const std::string garbage(static_cast<size_t>(length), '\xff');
      file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }

    vtkNew<vtkTIFFReaderX> reader;
    reader->SetFileName(path.c_str());
    reader->UpdateInformation();
    // VTK's y runs upwards, so the top 16 file rows are the highest y values: for 37 rows y = 21
    // to 36, which is file rows 0 to 15 and strips 0 to 3. For the tiled layouts they are exactly
    // the first row of tiles.
    const int top[6] = { 0, int(layout.Width) - 1, int(layout.Height) - 16, int(layout.Height) - 1, 0, 0 };
    reader->UpdateExtent(top);
    EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
    vtkImageData* part = reader->GetOutput();
    int extent[6];
    part->GetExtent(extent);
    EXPECT_EQ(extent[2], top[2]);
    EXPECT_EQ(extent[3], top[3]);
    for (int y = top[2]; y <= top[3]; ++y)
    {
      for (int x = 0; x < int(layout.Width); ++x)
      {
        // The component count comes from the image read, not the layout, because the RGBA decoder
        // may return a different number of components than the file has samples.
        for (int c = 0; c < whole->GetNumberOfScalarComponents(); ++c)
        {
          ASSERT_EQ(part->GetScalarComponentAsDouble(x, y, 0, c),
            whole->GetScalarComponentAsDouble(x, y, 0, c))
            << x << "," << y;
        }
      }
    }

    vtkNew<vtkTIFFReaderX> all;
    all->SetFileName(path.c_str());
    // The switch is global to VTK, not to this reader, so it must be turned on again right after
    // the expected failure or later tests would lose their messages.
    all->GlobalWarningDisplayOff();
    all->Update();
    all->GlobalWarningDisplayOn();
    // This is the control for the check above: it shows that the damage really makes decoding
    // fail, so the clean partial read means that the strip or tile was left alone.
    EXPECT_NE(all->GetErrorCode(), vtkErrorCode::NoError) << "the damaged strip or tile was not read";
  }
}
