// A whole Shapefile data set in one input: .shp, .shx, .dbf and .prj, in that
// order, separated by the marker line "KVX-NEXT-FILE\n". A missing piece
// leaves that side file out. The set is read whole and its cells walked as
// every VTK filter walks them (type and points of each cell), then piece 1
// of 3 is read, and the set is written back in three pieces streamed from a
// reader into a scratch folder.
#include "FuzzInputFiles.h"
#include "FuzzProjLog.h"
#include "FuzzQuiet.h"

#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPolyData.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  kartovex::fuzz::FailOnProjDefaultLog();
  auto pieces = kartovex::fuzz::SplitInput(data, size, "KVX-NEXT-FILE\n", 4);
  std::string shp = kartovex::fuzz::PutFile("set.shp", pieces[0]);
  kartovex::fuzz::PutFile("set.shx", pieces[1], false);
  kartovex::fuzz::PutFile("set.dbf", pieces[2], false);
  kartovex::fuzz::PutFile("set.prj", pieces[3], false);
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(shp.c_str());
  reader->Update();
  vtkPolyData* output = reader->GetOutput();
  vtkNew<vtkIdList> ids;
  vtkIdType seen = 0;
  for (vtkIdType c = 0; c < output->GetNumberOfCells(); ++c)
  {
    seen += output->GetCellType(c);
    output->GetCellPoints(c, ids);
    for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i)
    {
      // Every cell point must be a point of the output.
      if (ids->GetId(i) < 0 || ids->GetId(i) >= output->GetNumberOfPoints())
      {
        __builtin_trap();
      }
    }
  }
  (void)seen;
  // A piece found through the .shx (or a walk of the .shp's headers when it
  // disagrees), with its rows of the .dbf.
  vtkNew<vtkShapefileReader> piece;
  piece->SetFileName(shp.c_str());
  piece->UpdatePiece(1, 3, 0);
  // A streamed write of the set: it must end, whatever its pieces hold.
  vtkNew<vtkShapefileReader> source;
  source->SetFileName(shp.c_str());
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputConnection(source->GetOutputPort());
  writer->SetNumberOfPieces(3);
  writer->SetMArrayName("M");
  const std::string out = kartovex::fuzz::ScratchFolder() + "/written.shp";
  writer->SetFileName(out.c_str());
  writer->Write();
  return 0;
}
