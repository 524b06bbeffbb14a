// A seed file for the DGN writer: checked on its own first (in memory, fast),
// then, when it passes, used to write a short and a long line.
#include "FuzzInputFiles.h"
#include "FuzzQuiet.h"

#include "DgnFileStructure.h"
#include "vtkDGNWriter.h"

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0)
  {
    std::FILE* memory = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (memory)
    {
      kartovex::dgn::CheckSeedFile(memory);
      std::fclose(memory);
    }
  }
  std::string seed = kartovex::fuzz::PutFile("seed.dgn", bytes);

  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  for (int i = 0; i < 45; ++i)
  {
    points->InsertNextPoint(1000.0 + 3.5 * i, 2000.0 + (i % 7), 0.0);
  }
  vtkIdType shortLine[3] = { 0, 1, 2 };
  lines->InsertNextCell(3, shortLine);
  lines->InsertNextCell(45);
  for (vtkIdType i = 0; i < 45; ++i)
  {
    lines->InsertCellPoint(i);
  }
  vtkNew<vtkPolyData> drawing;
  drawing->SetPoints(points);
  drawing->SetLines(lines);

  vtkNew<vtkDGNWriter> writer;
  writer->SetInputData(drawing);
  writer->SetSeedFileName(seed.c_str());
  writer->SetFileName(kartovex::fuzz::PutFile("written.dgn", "").c_str());
  writer->Write();
  return 0;
}
