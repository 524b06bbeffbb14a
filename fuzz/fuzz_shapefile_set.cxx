// A whole Shapefile data set in one input: .shp, .shx, .dbf and .prj, in that
// order, separated by the marker line "KVX-NEXT-FILE\n". A missing piece
// leaves that side file out. The set is read whole, then piece 1 of 3.
#include "FuzzInputFiles.h"
#include "FuzzProjLog.h"
#include "FuzzQuiet.h"

#include "vtkShapefileReader.h"

#include <vtkNew.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex_fuzz::QuietVTK();
  kartovex_fuzz::FailOnProjDefaultLog();
  auto pieces = kartovex_fuzz::SplitInput(data, size, "KVX-NEXT-FILE\n", 4);
  std::string shp = kartovex_fuzz::PutFile("set.shp", pieces[0]);
  kartovex_fuzz::PutFile("set.shx", pieces[1], false);
  kartovex_fuzz::PutFile("set.dbf", pieces[2], false);
  kartovex_fuzz::PutFile("set.prj", pieces[3], false);
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(shp.c_str());
  reader->Update();
  // A piece found through the .shx (or a walk of the .shp's headers when it
  // disagrees), with its rows of the .dbf.
  vtkNew<vtkShapefileReader> piece;
  piece->SetFileName(shp.c_str());
  piece->UpdatePiece(1, 3, 0);
  return 0;
}
