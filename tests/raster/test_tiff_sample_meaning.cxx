// What TIFF images say around their pixels, through vtkTIFFReaderX and
// vtkTIFFWriterX: every integer and float sample type written and read back,
// the photometric interpretation and extra samples kept as read (no band
// becomes an alpha band), palette images as indices with their colour map,
// and GDAL's no-data tag.
#include "KartovexTestSupport.h"
#include "RasterTestSupport.h"

#include "vtkCharArray.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkFloatArray.h"
#include "vtkImageData.h"
#include "vtkInformation.h"
#include "vtkInformationDoubleKey.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkShortArray.h"
#include "vtkSignedCharArray.h"
#include "vtkTIFFReaderX.h"
#include "vtkTIFFWriterX.h"
#include "vtkUnsignedCharArray.h"
#include "vtkUnsignedIntArray.h"
#include "vtkUnsignedLongLongArray.h"
#include "vtkUnsignedShortArray.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

using kartovex::test::ScratchDir;
using raster_test::CapturedMessages;
using raster_test::MakeTestImage;
using raster_test::ReadStoredTags;
using raster_test::StoredTags;

namespace
{

// Puts the values into the image's field data as a one-component int array under the given name.
// The image itself is changed, so an image held by a const Case still gains the array: the const
// covers the smart pointer, not what it points to.
void AddInts(vtkImageData* image, const char* name, const std::vector<int>& values)
{
  vtkNew<vtkIntArray> array;
  array->SetName(name);
  for (int v : values)
  {
    array->InsertNextValue(v);
  }
  image->GetFieldData()->AddArray(array);
}

// Hands back the writer's error code instead of checking it, because one test expects a failure. A
// caller that needs the file must compare the result with NoError itself. The default compression
// is lossless, so tests that leave it out can still compare pixels exactly.
int Write(vtkImageData* image, const std::string& path, int compression = vtkTIFFWriterX::Deflate)
{
  vtkNew<vtkTIFFWriterX> writer;
  writer->SetInputData(image);
  writer->SetFileName(path.c_str());
  writer->SetCompression(compression);
  writer->Write();
  return static_cast<int>(writer->GetErrorCode());
}

// Reads the file with a new reader, so nothing carries over from an earlier read of the same path.
// The error check is an EXPECT: on failure the test is marked failed but an image is still
// returned, so callers assert on types, sizes and arrays before they index into it.
vtkSmartPointer<vtkImageData> ReadBack(const std::string& path, bool expandPalette = true)
{
  vtkNew<vtkTIFFReaderX> reader;
  reader->SetFileName(path.c_str());
  reader->SetExpandPalette(expandPalette);
  reader->Update();
  EXPECT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
  auto image = vtkSmartPointer<vtkImageData>::New();
  // The shallow copy takes references to the reader's arrays, which keeps pixels and field data
  // alive after the reader is destroyed at the end of this function.
  image->ShallowCopy(reader->GetOutput());
  return image;
}
}

TEST(TiffSampleMeaning, EverySampleTypeIsWrittenAndReadsBackTheSame)
{
  ScratchDir dir;
  struct Case
  {
    const char* Name;
    vtkSmartPointer<vtkImageData> Image;
    // The scalar type expected from the reader, which need not be the type written: plain char
    // goes out as signed 8-bit samples and comes back as VTK_SIGNED_CHAR.
    int ReadType;
    // The expected BitsPerSample and SampleFormat tags. In TIFF, format 1 is unsigned integer, 2
    // is signed integer and 3 is IEEE floating point, so int is 32 and 2 while unsigned int is 32
    // and 1.
    std::uint16_t Bits, Format;
  };
  const std::vector<Case> cases = {
    { "signed char", MakeTestImage<vtkSignedCharArray>(9, 5, 1, 1, -60), VTK_SIGNED_CHAR, 8, 2 },
    { "char", MakeTestImage<vtkCharArray>(9, 5, 1, 1, -60), VTK_SIGNED_CHAR, 8, 2 },
    { "int", MakeTestImage<vtkIntArray>(9, 5, 2, -1e6, 3), VTK_INT, 32, 2 },
    { "unsigned int", MakeTestImage<vtkUnsignedIntArray>(9, 5, 1, 3e7), VTK_UNSIGNED_INT, 32, 1 },
    { "double", MakeTestImage<vtkDoubleArray>(9, 5, 1, 0.1, -1e-9), VTK_DOUBLE, 64, 3 },
    { "long long", MakeTestImage<vtkLongLongArray>(9, 5, 1, -1e15), VTK_LONG_LONG, 64, 2 },
    { "unsigned long long", MakeTestImage<vtkUnsignedLongLongArray>(9, 5, 1, 1e17),
      VTK_UNSIGNED_LONG_LONG, 64, 1 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    // These three settings are lossless, which the exact comparison below needs. They share one
    // path, so each write must also fully replace the file of the round before.
    for (int compression : { vtkTIFFWriterX::NoCompression, vtkTIFFWriterX::Deflate,
           vtkTIFFWriterX::LZW })
    {
      const std::string path = dir.File("case.tif");
      ASSERT_EQ(Write(c.Image, path, compression), vtkErrorCode::NoError);
      const StoredTags stored = ReadStoredTags(path);
      EXPECT_EQ(stored.Bits, c.Bits);
      EXPECT_EQ(stored.SampleFormat, c.Format);
      auto back = ReadBack(path);
      ASSERT_EQ(back->GetScalarType(), c.ReadType);
      vtkDataArray* got = back->GetPointData()->GetScalars();
      vtkDataArray* want = c.Image->GetPointData()->GetScalars();
      // Equal lengths are asserted first, as the loop indexes both arrays by the same counter. The
      // count is of values, not pixels: the int case has 9 * 5 * 2 = 90.
      ASSERT_EQ(got->GetNumberOfValues(), want->GetNumberOfValues());
      for (vtkIdType i = 0; i < want->GetNumberOfValues(); ++i)
      {
        // Compared as text through variants, not as doubles. A double holds integers exactly only
        // up to 2^53, about 9.0e15, so values near 1e17 could differ by a few units and still look
        // equal after conversion.
        ASSERT_EQ(got->GetVariantValue(i).ToString(), want->GetVariantValue(i).ToString()) << i;
      }
    }
  }
}

TEST(TiffSampleMeaning, PhotometricAndExtraSamplesKeepTheMeaningOfTheBands)
{
  ScratchDir dir;
  struct Case
  {
    const char* Name;
    vtkSmartPointer<vtkImageData> Image;
    // With -1 no array is added, which leaves the writer to choose from the sample type and the
    // number of bands. Values of 0 or more stand for an image whose meaning is known from a read.
    int Photometric;          // field data "Photometric", -1 for none
    // One entry for each band beyond the colour bands. An empty list adds no array at all.
    std::vector<int> Extra;   // field data "ExtraSamples"
    std::uint16_t Stored;
    // The ExtraSamples tag expected in the file. Its length is the band count less the colour
    // bands, one for gray and three for RGB: six gray bands give 6 - 1 = 5 entries, five bands
    // read as RGB give 5 - 3 = 2. The values are 0 for unspecified, 1 for associated alpha and 2
    // for unassociated alpha.
    std::vector<std::uint16_t> StoredExtra;
  };
  const std::vector<Case> cases = {
    // Six satellite bands: no RGB, no alpha (GDAL called band 4 "Alpha").
    { "six bands", MakeTestImage<vtkUnsignedCharArray>(7, 4, 6), -1, {}, 1, { 0, 0, 0, 0, 0 } },
    { "six bands read as gray", MakeTestImage<vtkUnsignedCharArray>(7, 4, 6), 1, { 0, 0, 0, 0, 0 }, 1,
      { 0, 0, 0, 0, 0 } },
    { "three gray bands", MakeTestImage<vtkUnsignedCharArray>(7, 4, 3), 1, { 0, 0 }, 1, { 0, 0 } },
    { "RGB read", MakeTestImage<vtkUnsignedCharArray>(7, 4, 3), 2, {}, 2, {} },
    { "RGBA read, unassociated", MakeTestImage<vtkUnsignedCharArray>(7, 4, 4), 2, { 2 }, 2, { 2 } },
    { "gray and alpha read", MakeTestImage<vtkUnsignedCharArray>(7, 4, 2), 1, { 2 }, 1, { 2 } },
    { "16-bit RGB read", MakeTestImage<vtkUnsignedShortArray>(7, 4, 3), 2, {}, 2, {} },
    // Of unknown origin: VTK's colour images are 3 or 4 unsigned bytes.
    { "unknown RGB", MakeTestImage<vtkUnsignedCharArray>(7, 4, 3), -1, {}, 2, {} },
    { "unknown RGBA", MakeTestImage<vtkUnsignedCharArray>(7, 4, 4), -1, {}, 2, { 1 } },
    { "unknown 16-bit triple", MakeTestImage<vtkUnsignedShortArray>(7, 4, 3), -1, {}, 1, { 0, 0 } },
    { "five bands read as RGB", MakeTestImage<vtkUnsignedCharArray>(7, 4, 5), 2, { 0, 0 }, 2,
      { 0, 0 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    if (c.Photometric >= 0)
    {
      AddInts(c.Image, "Photometric", { c.Photometric });
    }
    if (!c.Extra.empty())
    {
      AddInts(c.Image, "ExtraSamples", c.Extra);
    }
    const std::string path = dir.File("case.tif");
    ASSERT_EQ(Write(c.Image, path), vtkErrorCode::NoError);
    const StoredTags stored = ReadStoredTags(path);
    EXPECT_EQ(stored.Photometric, c.Stored);
    EXPECT_EQ(stored.Extra, c.StoredExtra);
    // Read back, the file tells the same, and writing that again keeps it.
    auto back = ReadBack(path);
    // The reader has to supply this array even for the cases that wrote none, since the tag in the
    // file is then the source. It is asserted before use because the next check reads through the
    // pointer.
    auto* photometric = back->GetFieldData()->GetArray("Photometric");
    ASSERT_NE(photometric, nullptr);
    EXPECT_EQ(photometric->GetTuple1(0), c.Stored);
    const std::string again = dir.File("again.tif");
    // The second write starts from what the reader supplied, not from the case. For the unknown
    // RGBA image the guess made in the first write, RGB with extra sample 1, must now be carried
    // through as a stated fact.
    ASSERT_EQ(Write(back, again), vtkErrorCode::NoError);
    EXPECT_EQ(ReadStoredTags(again).Photometric, c.Stored);
    EXPECT_EQ(ReadStoredTags(again).Extra, c.StoredExtra);
  }
}

TEST(TiffSampleMeaning, PaletteImagesKeepTheirIndicesAndColourMap)
{
  ScratchDir dir;
  // The two index widths differ in the size of the full colour map: 2^8 = 256 entries for bytes
  // and 2^16 = 65536 for shorts.
  for (int type : { VTK_UNSIGNED_CHAR, VTK_UNSIGNED_SHORT })
  {
    SCOPED_TRACE(type);
    auto image = type == VTK_UNSIGNED_CHAR ? MakeTestImage<vtkUnsignedCharArray>(9, 6, 1)
                                           : MakeTestImage<vtkUnsignedShortArray>(9, 6, 1);
    AddInts(image, "Photometric", { PHOTOMETRIC_PALETTE });
    vtkNew<vtkUnsignedShortArray> map;
    map->SetName("ColorMap");
    map->SetNumberOfComponents(3);
    // Fewer entries than 2^bits: the rest of TIFF's map is black.
    for (int i = 0; i < 121; ++i)
    {
      // Each entry stays within 16 bits over the loop: at i = 120 it is 60000, 29535 and 30840.
      // The three channels follow different rules, so a swapped channel shows and the expanded
      // image cannot pass for gray.
      const double entry[3] = { 500.0 * i, 65535.0 - 300 * i, 257.0 * (i % 256) };
      map->InsertNextTuple(entry);
    }
    image->GetFieldData()->AddArray(map);
    const std::string path = dir.File("palette.tif");
    ASSERT_EQ(Write(image, path, vtkTIFFWriterX::LZW), vtkErrorCode::NoError);
    const StoredTags stored = ReadStoredTags(path);
    EXPECT_EQ(stored.Photometric, PHOTOMETRIC_PALETTE);
    // The size is asserted before Red[5] is read. It is the full 2^bits length, not the 121
    // entries supplied.
    ASSERT_EQ(stored.Red.size(), type == VTK_UNSIGNED_CHAR ? 256u : 65536u);
    // Entry 5 of the red channel is 500 * 5 = 2500, stored without scaling.
    EXPECT_EQ(stored.Red[5], 2500);

    // Indices and map with ExpandPalette off ...
    auto indices = ReadBack(path, false);
    EXPECT_EQ(indices->GetScalarType(), type);
    EXPECT_EQ(indices->GetNumberOfScalarComponents(), 1);
    vtkDataArray* values = indices->GetPointData()->GetScalars();
    vtkDataArray* written = image->GetPointData()->GetScalars();
    for (vtkIdType i = 0; i < written->GetNumberOfValues(); ++i)
    {
      ASSERT_EQ(values->GetTuple1(i), written->GetTuple1(i)) << i;
    }
    auto* back = indices->GetFieldData()->GetArray("ColorMap");
    ASSERT_NE(back, nullptr);
    // The reader returns the map as the file holds it, with the filled-up entries included, so the
    // tuple count is 256 or 65536 here too.
    EXPECT_EQ(back->GetNumberOfTuples(), type == VTK_UNSIGNED_CHAR ? 256 : 65536);
    // Component 1 is green, so entry 7 must hold 65535 - 2100 = 63435. This catches a map whose
    // channels were read in the wrong order.
    EXPECT_EQ(back->GetComponent(7, 1), 65535 - 300 * 7);
    EXPECT_EQ(indices->GetFieldData()->GetArray("Photometric")->GetTuple1(0), PHOTOMETRIC_PALETTE);
    // ... written again, a palette image again.
    ASSERT_EQ(Write(indices, dir.File("again.tif")), vtkErrorCode::NoError);
    EXPECT_EQ(ReadStoredTags(dir.File("again.tif")).Photometric, PHOTOMETRIC_PALETTE);

    // Expanded (the default): the colours, gray 1 or RGB 2, and no map.
    auto colours = ReadBack(path);
    EXPECT_EQ(colours->GetNumberOfScalarComponents(), 3);
    // The pixels are colours by now, so a map left in the field data would describe indices that
    // are no longer there.
    EXPECT_EQ(colours->GetFieldData()->GetArray("ColorMap"), nullptr);
    EXPECT_EQ(colours->GetFieldData()->GetArray("Photometric")->GetTuple1(0), PHOTOMETRIC_RGB);
  }
}

TEST(TiffSampleMeaning, NoDataValuesAreReadAndWrittenAsGdalWritesThem)
{
  ScratchDir dir;
  struct Case
  {
    const char* Name;
    vtkSmartPointer<vtkImageData> Image;
    double NoData;
    // The exact characters expected in the tag, so the number format is tested as well as the
    // value.
    const char* Text;
  };
  // The values are picked to strain the formatting. With six significant digits 4294967295 would
  // become 4.29497e+09, and with six fixed decimals 1e-300 would become zero. Both must come out
  // in a form that reads back as the same double.
  const std::vector<Case> cases = {
    { "int16", MakeTestImage<vtkShortArray>(6, 4, 1), -32768, "-32768" },
    { "float nan", MakeTestImage<vtkFloatArray>(6, 4, 1), std::nan(""), "nan" },
    { "double", MakeTestImage<vtkDoubleArray>(6, 4, 1), -9999.5, "-9999.5" },
    { "tiny", MakeTestImage<vtkDoubleArray>(6, 4, 1), 1e-300, "1e-300" },
    { "uint32", MakeTestImage<vtkUnsignedIntArray>(6, 4, 1), 4294967295.0, "4294967295" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    vtkNew<vtkDoubleArray> noData;
    noData->SetName("NoDataValue");
    noData->InsertNextValue(c.NoData);
    c.Image->GetFieldData()->AddArray(noData);
    const std::string path = dir.File("nodata.tif");
    ASSERT_EQ(Write(c.Image, path), vtkErrorCode::NoError);
    EXPECT_EQ(ReadStoredTags(path).NoData, c.Text);

    vtkNew<vtkTIFFReaderX> reader;
    reader->SetFileName(path.c_str());
    reader->UpdateInformation();
    // Checked after UpdateInformation and before Update, so the no-data value must be known from
    // the tags alone, before the pixels are asked for.
    EXPECT_EQ(reader->GetHasNoDataValue(), 1);
    reader->Update();
    vtkImageData* out = reader->GetOutput();
    auto* field = out->GetFieldData()->GetArray("NoDataValue");
    ASSERT_NE(field, nullptr);
    vtkInformation* info = out->GetPointData()->GetScalars()->GetInformation();
    ASSERT_TRUE(info->Has(vtkTIFFReaderX::NO_DATA_VALUE()));
    // The value is published in three places: the reader's getter, a field data array and a key in
    // the scalars' information. All three must agree, whichever one a consumer looks at.
    for (double got : { reader->GetNoDataValue(), field->GetTuple1(0),
           info->Get(vtkTIFFReaderX::NO_DATA_VALUE()) })
    {
      // NaN compares unequal to itself, so EXPECT_EQ would fail even for a correct result.
      if (std::isnan(c.NoData))
      {
        EXPECT_TRUE(std::isnan(got));
      }
      else
      {
        EXPECT_EQ(got, c.NoData);
      }
    }
  }
  // A file without the tag has none, and an image without one writes none.
  const std::string plain = dir.File("plain.tif");
  ASSERT_EQ(Write(MakeTestImage<vtkShortArray>(6, 4, 1), plain), vtkErrorCode::NoError);
  EXPECT_EQ(ReadStoredTags(plain).NoData, "");
  auto back = ReadBack(plain);
  EXPECT_EQ(back->GetFieldData()->GetArray("NoDataValue"), nullptr);
  EXPECT_FALSE(back->GetPointData()->GetScalars()->GetInformation()->Has(
    vtkTIFFReaderX::NO_DATA_VALUE()));
}

TEST(TiffSampleMeaning, SmallPalettesAreWrittenWithIndicesOfTheirBits)
{
  ScratchDir dir;
  // Palettes of 2, 4 and 16 entries need 1, 2 and 4 bits for an index. At 13 columns a row takes
  // 13, 26 or 52 bits, which leaves 3, 6 or 4 unused bits in its last byte.
  for (int entries : { 2, 4, 16 })
  {
    SCOPED_TRACE(entries);
    // 13 columns: the packed rows end inside a byte.
    auto image = MakeTestImage<vtkUnsignedCharArray>(13, 5, 1);
    vtkDataArray* indices = image->GetPointData()->GetScalars();
    for (vtkIdType i = 0; i < indices->GetNumberOfTuples(); ++i)
    {
      // The remainder keeps each index below the number of entries. The term i / 13 is the row
      // number and shifts the pattern from row to row: with 16 entries row 0 starts at 0 and row 1
      // at (65 + 1) % 16 = 2, so rows packed without a fresh byte start would show.
      indices->SetTuple1(i, (i * 5 + i / 13) % entries);
    }
    AddInts(image, "Photometric", { PHOTOMETRIC_PALETTE });
    vtkNew<vtkUnsignedShortArray> map;
    map->SetName("ColorMap");
    map->SetNumberOfComponents(3);
    for (int i = 0; i < entries; ++i)
    {
      const double entry[3] = { 4000.0 * i, 0, 65535 };
      map->InsertNextTuple(entry);
    }
    image->GetFieldData()->AddArray(map);
    const std::string path = dir.File("small.tif");
    ASSERT_EQ(Write(image, path), vtkErrorCode::NoError);
    const StoredTags stored = ReadStoredTags(path);
    EXPECT_EQ(1 << stored.Bits, entries);
    EXPECT_EQ(stored.Red.size(), static_cast<std::size_t>(entries));
    // Expansion is turned off so that the unpacked indices can be compared. The default would
    // return colours.
    auto back = ReadBack(path, false);
    vtkDataArray* got = back->GetPointData()->GetScalars();
    ASSERT_EQ(got->GetNumberOfTuples(), indices->GetNumberOfTuples());
    for (vtkIdType i = 0; i < got->GetNumberOfTuples(); ++i)
    {
      ASSERT_EQ(got->GetTuple1(i), indices->GetTuple1(i)) << i;
    }

    // An index the palette does not have cannot be packed: the write fails.
    indices->SetTuple1(3, entries);
    CapturedMessages messages;
    EXPECT_EQ(Write(image, dir.File("beyond.tif")), vtkErrorCode::FileFormatError);
    EXPECT_NE(messages.Text().find("palette index " + std::to_string(entries)), std::string::npos)
      << messages.Text();
    // A refused write must leave nothing behind under the requested name, not even a file cut
    // short.
    EXPECT_FALSE(std::filesystem::exists(dir.File("beyond.tif")));
  }
}
