// vtkShapefileWriter on 100,000 polygon cells (neighbours sharing edges,
// holes, islands in holes) with a 3-column attribute table: the write with
// RemoveHoles on (ring grouping) against the same write with it off.
// Target: grouped at most 3 x ungrouped.
#include "BenchTiming.h"
#include "ring_grouping_maps.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkIdTypeArray.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileWriter.h"
#include "vtkSmartPointer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ring_grouping_maps;

namespace
{
// Turns a RingSet into poly data with one polygon cell per ring and times vtkShapefileWriter on
// it. Run builds the data once, outside the timed calls, and hands the same object to Write with
// grouping off and then on, so the two times differ only by the writer's work. Both settings write
// to the same path, so the grouped file replaces the ungrouped one.
vtkSmartPointer<vtkPolyData> ToPolyData(const RingSet& set)
{
  const vtkIdType pointCount = static_cast<vtkIdType>(set.XY.size() / 2);
  vtkNew<vtkPoints> points;
  // The type is set before the points are allocated. The map's y values start near 4,000,000,
  // where neighbouring float values lie about 0.25 apart, so single precision would round the
  // jittered vertices.
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(pointCount);
  for (vtkIdType p = 0; p < pointCount; ++p)
  {
    points->SetPoint(p, set.XY[2 * p], set.XY[2 * p + 1], 0.0);
  }
  vtkNew<vtkIdTypeArray> offsets;
  vtkNew<vtkIdTypeArray> connectivity;
  offsets->SetNumberOfValues(static_cast<vtkIdType>(set.Count()) + 1);
  connectivity->SetNumberOfValues(pointCount);
  for (std::size_t i = 0; i < set.Count(); ++i)
  {
    offsets->SetValue(static_cast<vtkIdType>(i), static_cast<vtkIdType>(set.Starts[i]));
  }
  // Starts holds no end for the last ring, but cell c spans offsets[c] to offsets[c + 1], so the
  // point count closes the array: rings of 16 and 10 points give 0, 16, 26.
  offsets->SetValue(static_cast<vtkIdType>(set.Count()), pointCount);
  for (vtkIdType p = 0; p < pointCount; ++p)
  {
    // Each ring keeps its own points; vertices on a common edge are repeated with equal
    // coordinates, not shared ids.
    connectivity->SetValue(p, p);
  }
  vtkNew<vtkCellArray> polys;
  polys->SetData(offsets, connectivity);

  vtkNew<vtkIntArray> id;
  id->SetName("ID");
  vtkNew<vtkDoubleArray> value;
  value->SetName("VALUE");
  vtkNew<vtkIntArray> code;
  code->SetName("CODE");
  const vtkIdType cells = static_cast<vtkIdType>(set.Count());
  id->SetNumberOfValues(cells);
  value->SetNumberOfValues(cells);
  code->SetNumberOfValues(cells);
  for (vtkIdType c = 0; c < cells; ++c)
  {
    id->SetValue(c, static_cast<int>(c));
    value->SetValue(c, 0.001 * static_cast<double>(c) + 0.5);
    code->SetValue(c, static_cast<int>(c % 97));
  }

  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetPolys(polys);
  data->GetCellData()->AddArray(id);
  data->GetCellData()->AddArray(value);
  data->GetCellData()->AddArray(code);
  return data;
}

void Write(vtkPolyData* data, const std::string& path, bool grouping)
{
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(path.c_str());
  writer->SetRemoveHoles(grouping ? 1 : 0);
  // Ends the process on failure, so a failed write is not reported as a time.
  if (!writer->Write())
  {
    std::printf("write of %s failed\n", path.c_str());
    std::exit(1);
  }
}

void Run(const std::string& name, const RingSet& set, const std::string& work)
{
  vtkSmartPointer<vtkPolyData> data = ToPolyData(set);
  const std::string path = work + "/ring_grouping_write.shp";
  double ungrouped = bench::BestSeconds([&] { Write(data, path, false); });
  double grouped = bench::BestSeconds([&] { Write(data, path, true); });
  char notes[160];
  std::snprintf(notes, sizeof(notes), "%zu polygon cells, %zu points, 3 columns; target <= 3x ungrouped",
    set.Count(), set.XY.size() / 2);
  bench::Report(name, grouped, { { "ungrouped", ungrouped } }, notes);
}
}

int main()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  // The null test must come before the read of *dir; unset and empty both mean the current
  // directory.
  std::string work = dir && *dir ? dir : ".";
  Run("shapefile write RemoveHoles (cw)", MakeMap(300, 300, 4, 13, true), work);
  Run("shapefile write RemoveHoles (ccw)", MakeMap(300, 300, 4, 13, false), work);
  return 0;
}
