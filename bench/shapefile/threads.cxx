// Reading the 1,000,000-point Shapefile with its 5-column .dbf on all cores
// against one thread (vtkSMPTools::Initialize(1)): the records are decoded
// and the rows parsed on several threads, with the same output (checked by
// a checksum of coordinates and columns).
#include "BenchTiming.h"
#include "ShpBenchData.h"

#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkShapefileReader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// FNV-1a over the bytes of the points and every numeric column.
std::uint64_t Checksum(vtkPolyData* data)
{
  std::uint64_t hash = 1469598103934665603ULL;
  auto add = [&hash](vtkDataArray* array) {
    const auto* bytes = static_cast<const unsigned char*>(array->GetVoidPointer(0));
    const std::size_t n = static_cast<std::size_t>(array->GetNumberOfValues() * array->GetDataTypeSize());
    for (std::size_t i = 0; i < n; ++i)
    {
      hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
  };
  add(data->GetPoints()->GetData());
  for (int a = 0; a < data->GetCellData()->GetNumberOfArrays(); ++a)
  {
    if (vtkDataArray* array = data->GetCellData()->GetArray(a))
    {
      add(array);
    }
  }
  return hash;
}

double Read(const std::string& path, int threads, std::uint64_t& checksum)
{
  vtkSMPTools::Initialize(threads);
  vtkNew<vtkPolyData> last;
  const double seconds = bench::BestSeconds(
    [&]() {
      vtkNew<vtkShapefileReader> reader;
      reader->SetFileName(path.c_str());
      reader->Update();
      last->ShallowCopy(reader->GetOutput());
    },
    5);
  checksum = Checksum(last);
  return seconds;
}
}

int main()
{
  const shpbench::Fixture points = shpbench::Fixtures()[0];
  std::uint64_t one = 0;
  std::uint64_t all = 0;
  // All cores first: TBB keeps a thread limit once set.
  const double many = Read(points.Path, 0, all);
  const int threads = vtkSMPTools::GetEstimatedNumberOfThreads();
  const double single = Read(points.Path, 1, one);
  char notes[200];
  std::snprintf(notes, sizeof notes, "%d threads (%s); target <= 0.5 on 4+ cores; output %s",
    threads, vtkSMPTools::GetBackend(),
    one == all ? "identical" : "DIFFERS");
  bench::Report("shapefile_read_threads_points_1M", many, { { "one_thread", single } }, notes);
  return 0;
}
