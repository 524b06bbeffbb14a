// A polyline part of a single point (GDAL: LINESTRING (1 1)) is kept: read
// as a line cell that names its point twice, which VTK can index, and
// written back as a part of one point; every command of the tool copes
// with such a file.
#include "KartovexTestSupport.h"
#include "ShpTestFiles.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkExecutive.h"
#include "vtkGenericCell.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using shp_test::PartsContent;
using shp_test::Record;

// Record 1: a one-point part, then a two-point part; record 2: one part of
// one point; record 3: a plain line.
void WriteOnePointFile(const kartovex::test::ScratchDir& dir)
{
  const std::vector<shp_test::Bytes> records = {
    Record(1, PartsContent(3, { 0, 1 }, { 1, 1, 0, 0, 2, 2 })),
    Record(2, PartsContent(3, { 0 }, { 5, 5 })),
    Record(3, PartsContent(3, { 0 }, { 3, 3, 4, 4 })),
  };
  kartovex::test::WriteFile(dir.File("onept.shp"), shp_test::ShpFile(3, records));
  kartovex::test::WriteFile(dir.File("onept.dbf"), shp_test::IdTable({ 10, 20, 30 }));
}

std::int32_t LittleInt(const std::string& bytes, std::size_t at)
{
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return static_cast<std::int32_t>(v);
}

// The part starts and point count of every polyline record of a .shp.
std::vector<std::vector<std::int32_t>> PartsOf(const std::string& shp)
{
  std::vector<std::vector<std::int32_t>> parts;
  for (std::size_t at = 100; at + 8 <= shp.size();)
  {
    const unsigned char* h = reinterpret_cast<const unsigned char*>(shp.data() + at);
    const std::size_t words = (std::size_t(h[4]) << 24) | (h[5] << 16) | (h[6] << 8) | h[7];
    const std::size_t content = at + 8;
    std::vector<std::int32_t> record;
    const std::int32_t p = LittleInt(shp, content + 36);
    record.push_back(LittleInt(shp, content + 40)); // the number of points
    for (std::int32_t k = 0; k < p; ++k)
    {
      record.push_back(LittleInt(shp, content + 44 + 4 * std::size_t(k)));
    }
    parts.push_back(record);
    at = content + 2 * words;
  }
  return parts;
}
}

TEST(OnePointParts, ReadAsIndexableLinesAndWrittenBackAsTheSameParts)
{
  kartovex::test::ScratchDir dir;
  WriteOnePointFile(dir);
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(dir.File("onept.shp").c_str());
  ASSERT_EQ(reader->GetExecutive()->Update(), 1);
  vtkPolyData* data = reader->GetOutput();
  EXPECT_EQ(data->GetNumberOfPoints(), 6);
  ASSERT_EQ(data->GetNumberOfLines(), 4);
  // Every line cell has two ids or more; the one-point parts name their point twice.
  const std::vector<std::vector<vtkIdType>> expected = { { 0, 0 }, { 1, 2 }, { 3, 3 }, { 4, 5 } };
  for (vtkIdType c = 0; c < 4; ++c)
  {
    vtkIdType npts;
    const vtkIdType* ids;
    data->GetLines()->GetCellAtId(c, npts, ids);
    EXPECT_EQ(std::vector<vtkIdType>(ids, ids + npts), expected[static_cast<std::size_t>(c)]) << c;
  }
  // VTK's cell lookup works on them (it fails on a line of one point).
  vtkNew<vtkGenericCell> cell;
  for (vtkIdType c = 0; c < data->GetNumberOfCells(); ++c)
  {
    data->GetCell(c, cell);
    EXPECT_EQ(cell->GetCellType(), VTK_LINE) << c;
  }

  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputConnection(reader->GetOutputPort());
  writer->SetFileName(dir.File("back.shp").c_str());
  ASSERT_EQ(writer->Write(), 1);
  // Points and part starts as in the source file.
  EXPECT_EQ(PartsOf(kartovex::test::ReadFile(dir.File("back.shp"))),
    PartsOf(kartovex::test::ReadFile(dir.File("onept.shp"))));
  EXPECT_EQ(PartsOf(kartovex::test::ReadFile(dir.File("back.shp"))),
    (std::vector<std::vector<std::int32_t>>{ { 3, 0, 1 }, { 1, 0 }, { 2, 0 } }));
}

TEST(OnePointParts, EveryCommandExitsZeroOrOneWithoutACrash)
{
  const char* bin = std::getenv("KARTOVEX_BIN_DIR");
  const std::string kartovex = std::string(bin ? bin : KARTOVEX_BINARY_DIR "/bin") + "/kartovex";
  if (!std::filesystem::exists(kartovex))
  {
    GTEST_SKIP() << "no " << kartovex;
  }
  kartovex::test::ScratchDir dir;
  WriteOnePointFile(dir);
  const std::string in = dir.File("onept.shp");
  const std::vector<std::string> commands = {
    "info " + in,
    "info --json " + in,
    "convert " + in + " " + dir.File("c.shp"),
    "convert " + in + " " + dir.File("c.vtp"),
    "convert " + in + " " + dir.File("c.dgn"),
    "convert " + dir.File("c.vtp") + " " + dir.File("v.shp"),
    "filter --intersects " + in + " " + in + " " + dir.File("f.shp"),
    "filter --within " + in + " " + in + " " + dir.File("w.shp"),
    "where " + in + " " + dir.File("q.shp") + " 'ID = 20'",
    "join --on ID " + in + " " + dir.File("onept.dbf") + " " + dir.File("j.vtp"),
    "hull " + in + " " + dir.File("h.shp"),
    "vertices " + in + " " + dir.File("p.shp"),
    "dedup " + in + " " + dir.File("d.shp"),
    "polygonize " + in + " " + dir.File("g.shp"),
    "svg --label ID " + in + " " + dir.File("s.svg"),
    "clip " + in + " " + dir.File("x.tif") + " --bounds 0 1 0 1",
  };
  for (const std::string& command : commands)
  {
    int status = 0;
    const std::string output =
      kartovex::test::RunCommand("'" + kartovex + "' " + command + " 2>&1 < /dev/null", &status);
    EXPECT_TRUE(status == 0 || status == 1) << command << ": status " << status << "\n" << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << command << "\n" << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << command << "\n" << output;
  }
}
