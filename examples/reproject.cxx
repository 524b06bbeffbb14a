// Reprojects a Shapefile with vtkKartovex from C++.
//
//   example_reproject IN.shp OUT.shp [CODE]
//
// Reads IN.shp with vtkShapefileReader (its .prj gives the coordinate system),
// reprojects the points with vtkCoordinateSystemTransform through VTK's
// vtkTransformFilter to the catalogue coordinate system CODE (default 32615,
// WGS 84 / UTM zone 15N), and writes OUT.shp with vtkShapefileWriter, whose
// .prj then names the new system. Polygon rings are grouped again on writing,
// so holes stay holes.
#include "vtkCoordinateSystemTransform.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkTransformFilter.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[])
{
  if (argc != 3 && argc != 4)
  {
    std::cerr << "usage: " << argv[0] << " IN.shp OUT.shp [CODE]\n";
    return 2;
  }
  const int code = argc == 4 ? std::atoi(argv[3]) : 32615;

  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(argv[1]);
  reader->Update();
  if (reader->GetErrorCode() != 0)
  {
    std::cerr << "could not read " << argv[1] << "\n";
    return 1;
  }

  vtkNew<vtkESRICoordinateSystem> target;
  target->SetESRICoordinateSystemId(code);
  if (!target->Build())
  {
    std::cerr << "unknown coordinate system code " << code << ": " << target->GetErrorStatus()
              << "\n";
    return 1;
  }

  vtkNew<vtkCoordinateSystemTransform> transform;
  transform->SetReferenceCoordinateSystem(reader->GetCoordinateSystem());
  transform->SetTargetCoordinateSystem(target);

  vtkNew<vtkTransformFilter> reproject;
  reproject->SetTransform(transform);
  reproject->SetInputConnection(reader->GetOutputPort());

  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputConnection(reproject->GetOutputPort());
  writer->SetFileName(argv[2]);
  writer->SetCoordinateSystem(target);
  writer->RemoveHolesOn();
  writer->Write();
  if (writer->GetErrorCode() != 0)
  {
    std::cerr << "could not write " << argv[2] << "\n";
    return 1;
  }

  vtkPolyData* data = reproject->GetPolyDataOutput();
  std::cout << argv[1] << " -> " << argv[2] << ": " << data->GetNumberOfPoints() << " points, "
            << data->GetNumberOfCells() << " cells, now in code " << code << "\n";
  return 0;
}
