// GDAL's side file <image>.aux.xml through vtkTIFFReaderX and vtkTIFFWriterX:
// its items shown over those of the GDAL_METADATA tag (in GDAL's doubly
// escaped form), its class tables written beside a copy, a stale one of the
// copy's name removed, and damaged or hostile ones left aside with a warning.
#include "KartovexTestSupport.h"
#include "RasterTestSupport.h"

#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkStringArray.h"
#include "vtkTIFFReaderX.h"
#include "vtkTIFFWriterX.h"
#include "vtkUnsignedCharArray.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using kartovex::test::ScratchDir;
using raster_test::CapturedMessages;
using raster_test::MakeTestImage;

namespace
{
// The tag GDAL writes for UNITS=m of band 1 and NOTE="a & b" of the image.
const char* const TagXml = "<GDALMetadata>\n"
                           "  <Item name=\"NOTE\">a &amp;amp; b</Item>\n"
                           "  <Item name=\"UNITS\" sample=\"0\">m</Item>\n"
                           "</GDALMetadata>\n";

// Binary mode and the string's own length let NUL bytes and line ends reach the file unchanged.
// The stream closes on return, so the file is complete before a reader opens it.
void WriteText(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A missing array, one of another type and one without exactly one value all give an empty string,
// so a test that expects "" accepts each of these.
std::string FieldText(vtkImageData* image, const char* name)
{
  auto* array = vtkStringArray::SafeDownCast(image->GetFieldData()->GetAbstractArray(name));
  return array && array->GetNumberOfValues() == 1 ? array->GetValue(0) : std::string();
}

int Write(vtkImageData* image, const std::string& path)
{
  vtkNew<vtkTIFFWriterX> writer;
  writer->SetInputData(image);
  writer->SetFileName(path.c_str());
  writer->Write();
  return static_cast<int>(writer->GetErrorCode());
}

// A wrong error code is recorded as a failure but the image is still returned. Every read in these
// tests goes through here, so even a damaged side file must leave the reader's code at NoError.
vtkSmartPointer<vtkImageData> Read(const std::string& path)
{
  unsigned long code = 0;
  auto image = raster_test::ReadTiff(path, code);
  EXPECT_EQ(code, vtkErrorCode::NoError);
  return image;
}

// The writer takes the tag's text from the GDALMetadata field array. The tests put their own side
// file beside the returned path afterwards.
std::string TaggedImage(const ScratchDir& dir)
{
  auto image = MakeTestImage<vtkUnsignedCharArray>(5, 4, 1);
  vtkNew<vtkStringArray> metadata;
  metadata->SetName("GDALMetadata");
  metadata->InsertNextValue(TagXml);
  image->GetFieldData()->AddArray(metadata);
  const std::string path = dir.File("tagged.tif");
  EXPECT_EQ(Write(image, path), 0);
  return path;
}
}

TEST(GdalSideFile, ItemsShowOverTheTagAndClassTablesGoBesideTheCopy)
{
  ScratchDir dir;
  const std::string path = TaggedImage(dir);
  // The entries cover each outcome of the merge: SURVEY is new, UNITS is also in the tag and
  // replaces its "m", and the band's description becomes an item. The IMAGE_STRUCTURE domain, the
  // MDI without a key, the histogram and the band numbered "x" must leave no trace in either
  // array.
  WriteText(path + ".aux.xml",
    "<PAMDataset>\n"
    "  <Metadata><MDI key=\"SURVEY\">R &amp; D &lt;2&gt;</MDI></Metadata>\n"
    "  <Metadata domain=\"IMAGE_STRUCTURE\"><MDI key=\"COMPRESSION\">LZW</MDI></Metadata>\n"
    "  <PAMRasterBand band=\"1\">\n"
    "    <Description>depth \"d\"</Description>\n"
    "    <Metadata><MDI key=\"UNITS\">ft</MDI><MDI>no key</MDI></Metadata>\n"
    "    <CategoryNames><Category>clay &amp; silt</Category><Category>sand</Category></CategoryNames>\n"
    "    <Histograms><HistItem><HistMin>0</HistMin></HistItem></Histograms>\n"
    "  </PAMRasterBand>\n"
    "  <PAMRasterBand band=\"x\"><Description>none</Description></PAMRasterBand>\n"
    "</PAMDataset>\n");
  CapturedMessages messages;
  auto image = Read(path);
  // Bands count from 1 in the side file and samples from 0 in the tag, so band 1 becomes sample 0.
  // Text is unescaped once and escaped twice: "&amp;" stands for "&" and comes out as "&amp;amp;".
  // NOTE, which only the tag has, stays as it was.
  EXPECT_EQ(FieldText(image, "GDALMetadata"),
    "<GDALMetadata>\n"
    "  <Item name=\"NOTE\">a &amp;amp; b</Item>\n"
    "  <Item name=\"SURVEY\">R &amp;amp; D &amp;lt;2&amp;gt;</Item>\n"
    "  <Item name=\"UNITS\" sample=\"0\">ft</Item>\n"
    "  <Item name=\"DESCRIPTION\" sample=\"0\" role=\"description\">depth &amp;quot;d&amp;quot;</Item>\n"
    "</GDALMetadata>\n");
  // Of the band's elements only the class names are carried here; the metadata went into the other
  // array.
  EXPECT_EQ(FieldText(image, "GDALAuxiliary"),
    "<PAMDataset>\n"
    "  <PAMRasterBand band=\"1\">\n"
    "    <CategoryNames>\n"
    "      <Category>clay &amp; silt</Category>\n"
    "      <Category>sand</Category>\n"
    "    </CategoryNames>\n"
    "  </PAMRasterBand>\n"
    "</PAMDataset>\n");
  // Skipping the unusable entries is silent.
  EXPECT_EQ(messages.Text(), "");

  const std::string copy = dir.File("copy.tif");
  ASSERT_EQ(Write(image, copy), 0);
  auto again = Read(copy);
  // The merged items are now in the copy's own tag, and reading them back must neither double them
  // nor escape them again.
  EXPECT_EQ(FieldText(again, "GDALMetadata"), FieldText(image, "GDALMetadata"));
  EXPECT_EQ(FieldText(again, "GDALAuxiliary"), FieldText(image, "GDALAuxiliary"));

  // Written again without class tables, the copy loses the side file it had.
  image->GetFieldData()->RemoveArray("GDALAuxiliary");
  ASSERT_EQ(Write(image, copy), 0);
  EXPECT_FALSE(std::filesystem::exists(copy + ".aux.xml"));
  EXPECT_EQ(FieldText(Read(copy), "GDALAuxiliary"), "");
  // Without a side file the tag's text comes as stored.
  std::filesystem::remove(path + ".aux.xml");
  // Also shows that the earlier merged read left the image file itself unchanged.
  EXPECT_EQ(FieldText(Read(path), "GDALMetadata"), TagXml);
}

TEST(GdalSideFile, DamagedOrHostileSideFilesAreLeftAsideWithAWarning)
{
  // 200000 open elements take about 600 kB, far below the 16 MiB limit, so it is the nesting and
  // not the size that is tested. A parser that recursed once per element could run out of stack.
  const std::string deep = std::string("<PAMDataset>") +
    [] {
      std::string nested;
      for (int i = 0; i < 200000; ++i)
      {
        nested += "<a>";
      }
      return nested;
    }();
  const struct
  {
    const char* Name;
    // A std::string rather than a C string, because the first case starts with a NUL byte and
    // gives its length of 4 explicitly.
    std::string Text;
    // False for well-formed XML that merely holds nothing usable, such as bands 0, -1 and
    // 99999999999 or another root element: it is ignored without a word.
    bool Warns;
  } cases[] = {
    { "not XML", std::string("\0\xff<<", 4), true },
    { "cut short", "<PAMDataset><PAMRasterBand band=\"1\"><Metadata><MDI key=\"A\">", true },
    { "nested without end", deep, true },
    { "bands out of range", "<PAMDataset><PAMRasterBand band=\"0\"><Description>a</Description>"
                            "</PAMRasterBand><PAMRasterBand band=\"99999999999\"><Description>b"
                            "</Description></PAMRasterBand><PAMRasterBand band=\"-1\"/></PAMDataset>",
      false },
    { "another document", "<GDALMetadata><Item name=\"X\">1</Item></GDALMetadata>", false },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    const std::string path = TaggedImage(dir);
    WriteText(path + ".aux.xml", c.Text);
    // Made after the image is written, so only messages from the read are collected; its
    // destructor restores VTK's window before the next case.
    CapturedMessages messages;
    auto image = Read(path);
    // Exact equality with the tag's text shows that nothing of the side file was merged before it
    // was given up.
    EXPECT_EQ(FieldText(image, "GDALMetadata"), TagXml);
    EXPECT_EQ(FieldText(image, "GDALAuxiliary"), "");
    if (c.Warns)
    {
      EXPECT_NE(messages.Text().find("tagged.tif.aux.xml"), std::string::npos) << messages.Text();
      // VTK starts its error messages with "ERROR", so this tells a warning from an error.
      EXPECT_EQ(messages.Text().find("ERROR"), std::string::npos) << messages.Text();
    }
    else
    {
      EXPECT_EQ(messages.Text(), "");
    }
  }

  // A side file beyond 16 MiB is not read at all.
  ScratchDir dir;
  const std::string path = TaggedImage(dir);
  WriteText(path + ".aux.xml", "<PAMDataset>");
  // One byte over the limit: 16 * 1048576 + 1 = 16777217. The file is padded with zero bytes,
  // which are no valid XML either, so the check of the message's wording below is what shows that
  // the size was the reason.
  std::filesystem::resize_file(path + ".aux.xml", (16u << 20) + 1);
  CapturedMessages messages;
  EXPECT_EQ(FieldText(Read(path), "GDALMetadata"), TagXml);
  EXPECT_NE(messages.Text().find("larger than 16 MiB"), std::string::npos) << messages.Text();
}
