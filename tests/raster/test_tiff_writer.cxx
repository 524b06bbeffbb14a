// vtkTIFFWriterX: the tags of the files it writes (read back with libtiff
// itself), the rows in file order, the compression property, and the
// caller's image left as it was.
#include "KartovexTestSupport.h"
#include "RasterTestSupport.h"

#include "vtkErrorCode.h"
#include "vtkFloatArray.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkShortArray.h"
#include "vtkTIFFReaderX.h"
#include "vtkTIFFWriterX.h"
#include "vtkUnsignedCharArray.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using raster_test::CapturedMessages;
using raster_test::MakeTestImage;
using raster_test::ReadStoredTags;
using raster_test::StoredTags;

namespace
{

// Checks the error code itself and returns the path, so a call can be passed straight to
// ReadStoredTags. It suits only writes that should succeed; the failure test drives the writer
// directly.
std::string Write(vtkImageData* image, const std::string& path, int compression)
{
  vtkNew<vtkTIFFWriterX> writer;
  writer->SetInputData(image);
  writer->SetFileName(path.c_str());
  writer->SetCompression(compression);
  writer->Write();
  EXPECT_EQ(writer->GetErrorCode(), vtkErrorCode::NoError);
  return path;
}
}

TEST(TiffWriter, RgbImageWithDefaultCompression)
{
  ScratchDir dir;
  auto image = MakeTestImage<vtkUnsignedCharArray>(4, 3, 3);
  const StoredTags t = ReadStoredTags(Write(image, dir.File("rgb.tif"), vtkTIFFWriterX::PackBits));
  EXPECT_EQ(t.Width, 4u);
  EXPECT_EQ(t.Length, 3u);
  EXPECT_EQ(t.Samples, 3);
  EXPECT_EQ(t.Bits, 8);
  EXPECT_EQ(t.Compression, COMPRESSION_PACKBITS);
  EXPECT_EQ(t.Photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(t.Orientation, ORIENTATION_TOPLEFT);
  // The first scanline is the image's top row (y = 2).
  ASSERT_EQ(t.FirstRow.size(), 12u);
  // VTK counts rows from the bottom, TIFF here from the top, so of three rows y = 2 must come
  // first. The 12 bytes are 4 pixels of 3 samples.
  EXPECT_EQ(std::memcmp(t.FirstRow.data(), image->GetScalarPointer(0, 2, 0), 12), 0);
}

TEST(TiffWriter, TagsPerSampleTypeAndCompression)
{
  ScratchDir dir;
  struct Case
  {
    const char* Name;
    vtkSmartPointer<vtkImageData> Image;
    int Compression;
    // The numbers are TIFF's own. Compression is 1 for none, 5 for LZW, 7 for JPEG, 8 for Deflate
    // and 32773 for PackBits. Predictor is 1 for none, 2 for differences between neighbouring
    // samples and 3 for the floating-point form, so gray LZW expects 5 and 2, float Deflate 8 and
    // 3.
    std::uint16_t Bits, SampleFormat, Photometric, CompressionTag, Predictor;
    std::vector<std::uint16_t> Extra;
  };
  // Photometric 6 for the JPEG case is YCbCr, although the input is RGB. The float image asked for
  // as JPEG ends up uncompressed, with compression 1 and predictor 1. Three floats count as one
  // gray band and two unspecified extras, since only unsigned bytes are taken for colour here.
  const std::vector<Case> cases = {
    { "rgba", MakeTestImage<vtkUnsignedCharArray>(5, 4, 4), vtkTIFFWriterX::NoCompression, 8, 1, 2, 1, 1,
      { EXTRASAMPLE_ASSOCALPHA } },
    { "gray lzw", MakeTestImage<vtkUnsignedCharArray>(5, 4, 1), vtkTIFFWriterX::LZW, 8, 1, 1, 5, 2, {} },
    { "float deflate", MakeTestImage<vtkFloatArray>(5, 4, 1), vtkTIFFWriterX::Deflate, 32, 3, 1, 8, 3, {} },
    { "float of 3", MakeTestImage<vtkFloatArray>(5, 4, 3), vtkTIFFWriterX::LZW, 32, 3, 1, 5, 3,
      { EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED } },
    { "short", MakeTestImage<vtkShortArray>(5, 4, 1), vtkTIFFWriterX::PackBits, 16, 2, 1, 32773, 1, {} },
    { "rgb jpeg", MakeTestImage<vtkUnsignedCharArray>(16, 16, 3), vtkTIFFWriterX::JPEG, 8, 1, 6, 7, 1, {} },
    { "float jpeg falls back", MakeTestImage<vtkFloatArray>(5, 4, 1), vtkTIFFWriterX::JPEG, 32, 3, 1, 1, 1, {} },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    // Made before the write and anew for each case, so the text checked below holds the messages
    // of this case alone.
    CapturedMessages messages;
    const StoredTags t = ReadStoredTags(Write(c.Image, dir.File("case.tif"), c.Compression));
    EXPECT_EQ(t.Bits, c.Bits);
    EXPECT_EQ(t.SampleFormat, c.SampleFormat);
    EXPECT_EQ(t.Photometric, c.Photometric);
    EXPECT_EQ(t.Compression, c.CompressionTag);
    EXPECT_EQ(t.Predictor, c.Predictor);
    EXPECT_EQ(t.Extra, c.Extra);
    // LZW is an ordinary choice; only the JPEG fall-back warns.
    EXPECT_EQ(messages.Text().find("ERROR"), std::string::npos) << messages.Text();
    // Both sides are booleans, so the check works in two directions: the fall-back must warn and
    // the other cases must not.
    EXPECT_EQ(messages.Text().find("Warning") != std::string::npos,
      std::string(c.Name) == "float jpeg falls back")
      << messages.Text();
  }
}

TEST(TiffWriter, CompressionIsClampedAndKeptPerWriter)
{
  vtkNew<vtkTIFFWriterX> writer;
  EXPECT_EQ(writer->GetCompression(), vtkTIFFWriterX::PackBits);
  // Values outside the range move to its nearest end: 9 becomes LZW, the highest, and -2 becomes
  // NoCompression, the lowest.
  writer->SetCompression(9);
  EXPECT_EQ(writer->GetCompression(), vtkTIFFWriterX::LZW);
  writer->SetCompression(-2);
  EXPECT_EQ(writer->GetCompression(), vtkTIFFWriterX::NoCompression);

  // A float file does not change the property for the files after it.
  ScratchDir dir;
  writer->SetCompressionToDeflate();
  writer->SetInputData(MakeTestImage<vtkFloatArray>(6, 5, 1));
  writer->SetFileName(dir.File("a.tif").c_str());
  writer->Write();
  // The predictor depends on the sample type, so the writer must make such choices for each file
  // without storing them in the property. The byte image written next by the same writer shows
  // whether the setting survived.
  EXPECT_EQ(writer->GetCompression(), vtkTIFFWriterX::Deflate);
  writer->SetInputData(MakeTestImage<vtkUnsignedCharArray>(6, 5, 1));
  writer->SetFileName(dir.File("b.tif").c_str());
  writer->Write();
  EXPECT_EQ(ReadStoredTags(dir.File("b.tif")).Compression, COMPRESSION_ADOBE_DEFLATE);
}

TEST(TiffWriter, WrittenImagesReadBackUnchangedAndTheInputStaysAsItWas)
{
  ScratchDir dir;
  const std::vector<vtkSmartPointer<vtkImageData>> images = {
    MakeTestImage<vtkUnsignedCharArray>(33, 17, 1),
    MakeTestImage<vtkUnsignedCharArray>(33, 17, 3),
    MakeTestImage<vtkShortArray>(33, 17, 2),
    MakeTestImage<vtkFloatArray>(33, 17, 1),
  };
  // Runs over the settings by number, from 0 up to LZW as the highest. A setting added above LZW
  // would not be covered.
  for (int compression = 0; compression <= vtkTIFFWriterX::LZW; ++compression)
  {
    // JPEG is lossy, so byte images would not come back equal.
    if (compression == vtkTIFFWriterX::JPEG)
    {
      continue;
    }
    for (const auto& image : images)
    {
      SCOPED_TRACE(compression);
      vtkDataArray* scalars = image->GetPointData()->GetScalars();
      const std::size_t bytes =
        static_cast<std::size_t>(scalars->GetNumberOfValues() * scalars->GetDataTypeSize());
      // A copy of the pixels from before the write, used twice: the writer must not have flipped
      // or altered the caller's rows in place, and the file must give the same bytes back.
      const std::vector<char> before(static_cast<char*>(scalars->GetVoidPointer(0)),
        static_cast<char*>(scalars->GetVoidPointer(0)) + bytes);
      const std::string path = Write(image, dir.File("round.tif"), compression);
      EXPECT_EQ(std::memcmp(before.data(), scalars->GetVoidPointer(0), bytes), 0);

      vtkNew<vtkTIFFReaderX> reader;
      reader->SetFileName(path.c_str());
      reader->Update();
      vtkImageData* back = reader->GetOutput();
      ASSERT_EQ(reader->GetErrorCode(), vtkErrorCode::NoError);
      EXPECT_EQ(back->GetScalarType(), image->GetScalarType());
      EXPECT_EQ(back->GetNumberOfScalarComponents(), image->GetNumberOfScalarComponents());
      ASSERT_EQ(back->GetNumberOfPoints(), image->GetNumberOfPoints());
      // The type and point count checks come first. The comparison also proves the row order,
      // because the rows are turned over on writing and must be turned back on reading.
      EXPECT_EQ(std::memcmp(before.data(), back->GetScalarPointer(), bytes), 0);
    }
  }
}

TEST(TiffWriter, FailedWritesReportAndKeepTheEarlierFile)
{
  ScratchDir dir;
  const std::string path = Write(MakeTestImage<vtkUnsignedCharArray>(4, 4, 1), dir.File("keep.tif"), 1);
  // The file's full content is kept, so the later comparison notices any change to it, not just
  // its removal.
  const std::string earlier = ReadFile(path);

  CapturedMessages messages;
  vtkNew<vtkTIFFWriterX> writer;
  // Samples of bits: no TIFF sample type holds them.
  auto bits = vtkSmartPointer<vtkImageData>::New();
  bits->SetDimensions(3, 3, 1);
  bits->AllocateScalars(VTK_BIT, 1);
  writer->SetInputData(bits);
  writer->SetFileName(path.c_str());
  writer->Write();
  EXPECT_EQ(writer->GetErrorCode(), vtkErrorCode::FileFormatError);
  EXPECT_NE(messages.Text().find("Unsupported data type: bit"), std::string::npos);
  // The failed write was aimed at this same path, so the writer must refuse the sample type before
  // it touches the existing file.
  EXPECT_EQ(ReadFile(path), earlier);

  // A folder that does not exist: the error names the file.
  writer->SetInputData(MakeTestImage<vtkUnsignedCharArray>(4, 4, 1));
  writer->SetFileName(dir.File("no/such/folder.tif").c_str());
  writer->Write();
  // The same writer is used again, so the code must be that of the latest write and not the
  // FileFormatError left by the first.
  EXPECT_EQ(writer->GetErrorCode(), vtkErrorCode::CannotOpenFileError);
  EXPECT_NE(messages.Text().find("folder.tif"), std::string::npos);

  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.GetPath()))
  {
    (void)entry;
    ++entries;
  }
  // Only keep.tif may remain. A leftover temporary file from either failure, or a folder created
  // for the second path, would raise the count.
  EXPECT_EQ(entries, 1u);
}

TEST(TiffWriter, OneFilePerSliceFromPrefixAndPattern)
{
  ScratchDir dir;
  auto volume = vtkSmartPointer<vtkImageData>::New();
  volume->SetDimensions(4, 3, 2);
  volume->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  auto* values = static_cast<unsigned char*>(volume->GetScalarPointer());
  for (int i = 0; i < 24; ++i)
  {
    // Each voxel holds its own position in memory, with x running fastest, then y, then z, so a
    // value tells its slice and row.
    values[i] = static_cast<unsigned char>(i);
  }
  vtkNew<vtkTIFFWriterX> writer;
  writer->SetInputData(volume);
  writer->SetFilePrefix(dir.File("slice").c_str());
  // The pattern takes the prefix and then the slice number, which gives slice_0.tif and
  // slice_1.tif.
  writer->SetFilePattern("%s_%d.tif");
  writer->Write();
  ASSERT_EQ(writer->GetErrorCode(), vtkErrorCode::NoError);
  for (int z = 0; z < 2; ++z)
  {
    const StoredTags t = ReadStoredTags(dir.File("slice_" + std::to_string(z) + ".tif"));
    EXPECT_EQ(t.Length, 3u);
    ASSERT_EQ(t.FirstRow.size(), 4u);
    // A slice has 4 * 3 = 12 values and its top row, y = 2, starts 8 values in. The first sample
    // is thus 8 in slice 0 and 20 in slice 1, which checks both the choice of slice and the row
    // order.
    EXPECT_EQ(t.FirstRow[0], 12 * z + 8);
  }
}
