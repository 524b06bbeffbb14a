// vtkShapefileWriter streaming pieces from a reader: a piece that fails to
// read ends the write (Write() returns 0 with the reader's error code), the
// temporary files go and an earlier file set stays; pieces that still
// disagree after the write started over once fail instead of starting again.
#include "KartovexTestSupport.h"
#include "ShapefileCodec.h"

#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include "vtkCellArray.h"
#include "vtkErrorCode.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataAlgorithm.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using kartovex::test::Listing;
using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;

namespace
{
// Twelve two-point lines, one per record, in pieces. With Fickle on, the
// line of record 5 leaves the plane z = 0 on every other reading of its
// piece (the first, third...), so that the pieces never agree from one pass
// to the next.
class LinePieces : public vtkPolyDataAlgorithm
{
public:
  static LinePieces* New();
  vtkTypeMacro(LinePieces, vtkPolyDataAlgorithm);
  bool Fickle = false;
  int Readings = 0;
  int FickleReadings = 0;

protected:
  LinePieces() { this->SetNumberOfInputPorts(0); }
  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    out->GetInformationObject(0)->Set(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST(), 1);
    return 1;
  }
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    vtkInformation* info = out->GetInformationObject(0);
    const int piece = info->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER());
    const int pieces = info->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES());
    ++this->Readings;
    const int first = 12 * piece / pieces;
    const int end = 12 * (piece + 1) / pieces;
    const bool fickle = this->Fickle && first <= 4 && 4 < end;
    const bool lifted = fickle && this->FickleReadings++ % 2 == 0;
    vtkNew<vtkPoints> points;
    vtkNew<vtkCellArray> lines;
    for (int r = first; r < end; ++r)
    {
      const vtkIdType ids[2] = { points->InsertNextPoint(r, 0, lifted ? r : 0),
        points->InsertNextPoint(r, 1, 0) };
      lines->InsertNextCell(2, ids);
    }
    vtkPolyData* output = vtkPolyData::GetData(out, 0);
    output->SetPoints(points);
    output->SetLines(lines);
    return 1;
  }
};
vtkStandardNewMacro(LinePieces);
}

TEST(ShapefileStreamedFailures, AFailingLaterPieceEndsTheWrite)
{
  ScratchDir dir;
  const std::string source = dir.File("in.shp");
  {
    vtkNew<LinePieces> lines;
    vtkNew<vtkShapefileWriter> writer;
    writer->SetInputConnection(lines->GetOutputPort());
    writer->SetFileName(source.c_str());
    ASSERT_EQ(writer->Write(), 1);
  }
  // Record 6 claims a content of 2 words, less than a polyline needs.
  std::string shp = ReadFile(source);
  const std::string shx = ReadFile(dir.File("in.shx"));
  const std::size_t offset = 2 * static_cast<std::size_t>(kartovex::shapefile::LoadBigInt32(
                                   reinterpret_cast<const unsigned char*>(shx.data() + 100 + 8 * 5)));
  shp[offset + 7] = 2;
  shp[offset + 4] = shp[offset + 5] = shp[offset + 6] = 0;
  std::ofstream(source, std::ios::binary | std::ios::trunc) << shp;

  std::filesystem::create_directory(dir.GetPath() / "out");
  const std::string out = dir.File("out/out.shp");
  std::ofstream(out) << "earlier";
  for (int pieces : { 3, 4 })
  {
    SCOPED_TRACE(pieces);
    vtkNew<vtkShapefileReader> reader;
    reader->SetFileName(source.c_str());
    reader->GlobalWarningDisplayOff();
    vtkNew<vtkShapefileWriter> writer;
    writer->GlobalWarningDisplayOff();
    writer->SetInputConnection(reader->GetOutputPort());
    writer->SetNumberOfPieces(pieces);
    writer->SetFileName(out.c_str());
    EXPECT_EQ(writer->Write(), 0);
    EXPECT_NE(reader->GetErrorCode(), 0u);
    EXPECT_EQ(writer->GetErrorCode(), reader->GetErrorCode());
    EXPECT_EQ(writer->GetNumberOfRecords(), 0);
    EXPECT_EQ(Listing(dir.GetPath() / "out"), std::vector<std::string>{ "out.shp" });
    EXPECT_TRUE(ReadFile(out) == "earlier");
    writer->GlobalWarningDisplayOn();
  }
}

TEST(ShapefileStreamedFailures, PiecesThatDisagreeAgainAfterARestartFail)
{
  ScratchDir dir;
  const std::string out = dir.File("out.shp");
  std::ofstream(out) << "earlier";
  vtkNew<LinePieces> lines;
  lines->Fickle = true;
  vtkNew<vtkShapefileWriter> writer;
  writer->GlobalWarningDisplayOff();
  writer->SetInputConnection(lines->GetOutputPort());
  writer->SetNumberOfPieces(3);
  writer->SetFileName(out.c_str());
  EXPECT_EQ(writer->Write(), 0);
  EXPECT_NE(writer->GetErrorCode(), 0u);
  // A first pass to piece 1, a survey of the three pieces and a second
  // pass to piece 1 again: no third pass.
  EXPECT_EQ(lines->Readings, 2 + 3 + 2);
  EXPECT_EQ(Listing(dir.GetPath()), std::vector<std::string>{ "out.shp" });
  EXPECT_TRUE(ReadFile(out) == "earlier");
  writer->GlobalWarningDisplayOn();
}
