// vtkTIFFReaderX on the layouts GDAL does not write: min-is-white gray,
// packed 1 and 2-bit images, small palettes, colour models that go through
// the RGBA decoder; CanReadFile; sub-extents and slice series.
#include "KartovexTestSupport.h"
#include "RasterTestSupport.h"

#include "vtkErrorCode.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkTIFFReaderX.h"
#include "vtkTIFFWriterX.h"

#include <gtest/gtest.h>

#include <cstring>

using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using raster_test::CapturedMessages;
using raster_test::TiffBuilder;

namespace
{
// Builds small TIFF files byte by byte, reads them through vtkTIFFReaderX and compares single
// pixels with values worked out by hand. Read writes the bytes, reads the file and expects no
// error; At then picks one component of a pixel. File rows usually run from the top and output
// rows from the bottom, so file row 0 is the highest y in the output. Other tests cover file
// probing, a slice series made with vtkTIFFWriterX, and palette access through a small subclass.
vtkSmartPointer<vtkImageData> Read(const std::string& path, const std::string& bytes)
{
  WriteFile(path, bytes);
  unsigned long code = 0;
  auto image = raster_test::ReadTiff(path, code);
  EXPECT_EQ(code, vtkErrorCode::NoError);
  return image;
}

// Valid for 8-bit images alone, as it casts the pointer without looking at the scalar type. Here y
// counts output rows, from the bottom.
unsigned char At(vtkImageData* image, int x, int y, int c = 0)
{
  return static_cast<unsigned char*>(image->GetScalarPointer(x, y, 0))[c];
}
}

TEST(TiffReader, MinIsWhiteGrayIsInverted)
{
  ScratchDir dir;
  TiffBuilder b = TiffBuilder::Gray(4, 2, 2);
  // Tag 262 set to 0 means that 0 is white, so the reader returns 255 minus the stored value: 20
  // in the second file row becomes 235 in output row 0.
  b.Set(262, 0, 3);
  b.Strips[0] = { 0, 1, 2, 255, 10, 20, 30, 40 };
  auto image = Read(dir.File("white.tif"), b.Bytes());
  EXPECT_EQ(At(image, 0, 1), 255);
  EXPECT_EQ(At(image, 3, 1), 0);
  EXPECT_EQ(At(image, 1, 0), 235);
}

TEST(TiffReader, PackedBitsAndSmallPalettes)
{
  ScratchDir dir;
  // 10 x 2 pixels of 1 bit: rows of 2 bytes, most significant bit first.
  TiffBuilder bilevel = TiffBuilder::Gray(10, 2, 2);
  bilevel.Set(258, 1, 3);
  // 0xA0 is 10100000 and 0x40 is 01000000, so pixels 0, 2 and 9 are set. The last six bits of each
  // row are padding and must not become pixels.
  bilevel.Strips[0] = { 0xA0, 0x40, 0xFF, 0xC0 };
  auto image = Read(dir.File("bits.tif"), bilevel.Bytes());
  EXPECT_EQ(image->GetScalarType(), VTK_UNSIGNED_CHAR);
  // File row 0 is output row 1.
  const int first[10] = { 1, 0, 1, 0, 0, 0, 0, 0, 0, 1 };
  for (int x = 0; x < 10; ++x)
  {
    EXPECT_EQ(At(image, x, 1), first[x]) << x;
    EXPECT_EQ(At(image, x, 0), 1) << x;
  }

  // A 2-bit palette of four entries, one of them coloured.
  TiffBuilder palette = TiffBuilder::Gray(4, 1, 1);
  palette.Set(258, 2, 3);
  palette.Set(262, 3, 3);
  // A colour map lists all reds, then all greens, then all blues, 16 bits each. Entry 3 is
  // therefore 0xFF00, 0, 0: pure red.
  palette.Set(320,
    { 0x0000, 0x4000, 0x8000, 0xFF00, 0x0000, 0x4000, 0x8000, 0x0000, 0x0000, 0x4000, 0x8000,
      0x0000 },
    3);
  // 0x1B is 00 01 10 11 in bits.
  palette.Strips[0] = { 0x1B }; // indices 0, 1, 2, 3
  CapturedMessages messages;
  image = Read(dir.File("palette.tif"), palette.Bytes());
  EXPECT_EQ(messages.Text(), "");
  ASSERT_EQ(image->GetNumberOfScalarComponents(), 3);
  // The high byte of the 16-bit entry is kept: 0x4000 gives 0x40.
  EXPECT_EQ(At(image, 1, 0, 0), 0x40);
  EXPECT_EQ(At(image, 3, 0, 0), 0xFF);
  EXPECT_EQ(At(image, 3, 0, 1), 0);
}

TEST(TiffReader, OtherColourModelsComeAsRGBA)
{
  ScratchDir dir;
  // CIE L*a*b*, 8 bits: libtiff's RGBA decoder converts it.
  TiffBuilder lab = TiffBuilder::Gray(2, 1, 1);
  lab.Set(262, 8, 3);
  lab.Set(277, 3, 3);
  lab.Set(258, { 8, 8, 8 }, 3);
  // Two pixels of L, a and b. An L byte of 255 stands for 100, and a and b of 0 are neutral, so
  // the result is white and then black.
  lab.Strips[0] = { 255, 0, 0, 0, 0, 0 };
  auto image = Read(dir.File("lab.tif"), lab.Bytes());
  ASSERT_EQ(image->GetNumberOfScalarComponents(), 4);
  EXPECT_GT(At(image, 0, 0, 0), 240); // L = 100: white
  EXPECT_LT(At(image, 1, 0, 0), 15);  // L = 0: black
  EXPECT_EQ(At(image, 0, 0, 3), 255);
}

TEST(TiffReader, CanReadFile)
{
  ScratchDir dir;
  vtkNew<vtkTIFFReaderX> reader;
  WriteFile(dir.File("ok.tif"), TiffBuilder::Gray(3, 2, 2).Bytes());
  WriteFile(dir.File("text.tif"), "just some text");
  // 3 is the strongest answer on VTK's CanReadFile scale and 0 means no.
  EXPECT_EQ(reader->CanReadFile(dir.File("ok.tif").c_str()), 3);
  EXPECT_EQ(reader->CanReadFile(dir.File("text.tif").c_str()), 0);
  EXPECT_EQ(reader->CanReadFile(dir.File("missing.tif").c_str()), 0);
  EXPECT_STREQ(reader->GetFileExtensions(), ".tif .tiff");
  EXPECT_STREQ(reader->GetDescriptiveName(), "TIFF");
}

TEST(TiffReader, SubExtentsAndSliceSeries)
{
  ScratchDir dir;
  // Two slices of 40 x 30 written as slice_0.tif and slice_1.tif, LZW.
  vtkNew<vtkImageData> volume;
  volume->SetDimensions(40, 30, 2);
  volume->AllocateScalars(VTK_UNSIGNED_SHORT, 1);
  auto* values = static_cast<unsigned short*>(volume->GetScalarPointer());
  for (int i = 0; i < 40 * 30 * 2; ++i)
  {
    // The largest value is 2399 * 13 = 31187, which does not wrap, so no two pixels are equal and
    // a misplaced row or slice would show.
    values[i] = static_cast<unsigned short>(i * 13);
  }
  vtkNew<vtkTIFFWriterX> writer;
  writer->SetInputData(volume);
  writer->SetFilePrefix(dir.File("slice").c_str());
  writer->SetFilePattern("%s_%d.tif");
  writer->SetCompressionToLZW();
  writer->Write();
  ASSERT_EQ(writer->GetErrorCode(), vtkErrorCode::NoError);

  vtkNew<vtkTIFFReaderX> reader;
  reader->SetFilePrefix(dir.File("slice").c_str());
  reader->SetFilePattern("%s_%d.tif");
  // Just the slice range 0 to 1 matters here; width and height come from the files, as the
  // dimensions below show.
  reader->SetDataExtent(0, 0, 0, 0, 0, 1);
  reader->Update();
  ASSERT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  vtkImageData* all = reader->GetOutput();
  int dims[3];
  all->GetDimensions(dims);
  EXPECT_EQ(dims[0], 40);
  EXPECT_EQ(dims[1], 30);
  EXPECT_EQ(dims[2], 2);
  EXPECT_EQ(std::memcmp(all->GetScalarPointer(), values, 40 * 30 * 2 * 2), 0);

  // A sub-extent holds the same values at the same indices.
  int part[6] = { 5, 17, 3, 21, 1, 1 };
  // Extents include both ends: 13 columns and 19 rows of slice 1.
  reader->UpdateExtent(part);
  vtkImageData* some = reader->GetOutput();
  for (int y = part[2]; y <= part[3]; ++y)
  {
    for (int x = part[0]; x <= part[1]; ++x)
    {
      ASSERT_EQ(*static_cast<unsigned short*>(some->GetScalarPointer(x, y, 1)),
        values[(1 * 30 + y) * 40 + x])
        << x << " " << y;
    }
  }
}

namespace
{
// Makes GetColor callable from the test through the using declaration. New does by hand what VTK's
// standard macro does, including InitializeObjectBase, so that vtkNew can create and release the
// object as usual.
class PaletteProbe : public vtkTIFFReaderX
{
public:
  static PaletteProbe* New()
  {
    PaletteProbe* probe = new PaletteProbe;
    probe->InitializeObjectBase();
    return probe;
  }
  using vtkTIFFReaderX::GetColor;
};
}

TEST(TiffReader, PixelConversionAndPaletteLookUp)
{
  ScratchDir dir;
  TiffBuilder palette = TiffBuilder::Gray(2, 1, 1);
  palette.Set(262, 3, 3);
  std::vector<std::uint32_t> map(3 * 256, 0);
  map[5] = 0x1200;           // red of entry 5
  map[256 + 5] = 0x3400;     // green
  map[512 + 5] = 0x5600;     // blue
  palette.Set(320, map, 3);
  const std::string path = dir.File("palette8.tif");
  WriteFile(path, palette.Bytes());
  vtkNew<PaletteProbe> reader;
  reader->SetFileName(path.c_str());
  // Reads the header and palette without the pixels, which is enough for the look-ups below.
  reader->UpdateInformation();
  unsigned char index = 5, rgb[3] = { 0, 0, 0 };
  // The output comes first and the index second; the return value is the number of components
  // written.
  EXPECT_EQ(reader->EvaluateImageAt(rgb, &index), 3);
  EXPECT_EQ(rgb[0], 0x12);
  EXPECT_EQ(rgb[2], 0x56);
  float value = 1.5f, copy = 0;
  EXPECT_EQ(reader->EvaluateImageAt(&copy, &value), 0);
  unsigned short r, g, b;
  EXPECT_EQ(reader->GetColor(5, &r, &g, &b), 1);
  // GetColor returns the full 16-bit entry, where EvaluateImageAt gave its high byte.
  EXPECT_EQ(g, 0x3400);
  CapturedMessages messages;
  // 256 is the first index past a palette of 256 entries.
  EXPECT_EQ(reader->GetColor(256, &r, &g, &b), 0);
  EXPECT_NE(messages.Text().find("Color index has to be less than number of colors (256)"),
    std::string::npos);
}

TEST(TiffReader, OrientationOfTheStoredRows)
{
  ScratchDir dir;
  // Bottom-left: the first stored row is the bottom one, output row 0.
  TiffBuilder b = TiffBuilder::Gray(3, 2, 1);
  // The stored rows are 0, 1, 2 and 3, 4, 5. Orientation 4 puts the first at the bottom, so the
  // reader must not flip them.
  b.Set(274, 4, 3);
  auto image = Read(dir.File("bottom.tif"), b.Bytes());
  EXPECT_EQ(At(image, 0, 0), 0);
  EXPECT_EQ(At(image, 0, 1), 3);
  // Top-right (mirrored columns) goes through the RGBA decoder.
  b.Set(274, 2, 3);
  image = Read(dir.File("mirrored.tif"), b.Bytes());
  ASSERT_EQ(image->GetNumberOfScalarComponents(), 4);
  // The first stored pixel, 0, is now the rightmost of the top row, and the third, 2, the
  // leftmost.
  EXPECT_EQ(At(image, 2, 1, 0), 0);
  EXPECT_EQ(At(image, 0, 1, 0), 2);
}
