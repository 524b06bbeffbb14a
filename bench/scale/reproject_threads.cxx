// Threaded reprojection: 10,000,000 points NAD83 geographic -> UTM zone 15
// through vtkCoordinateSystemTransform::TransformPoints on all of
// vtkSMPTools' threads (VTK_SMP_MAX_THREADS limits them) against the same on
// one thread, and against pyproj's Transformer.transform on numpy arrays.
// The transformation is made inside every timed run on every side.
#include "BenchTiming.h"

#include "vtkCoordinateSystemTransform.h"
#include "vtkDoubleArray.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkSMPTools.h"
#include "vtkUTMCoordinateSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace
{
// Times the reprojection of one set of random points with one SMP thread, with all threads and
// with pyproj in a Python child process. main makes the points once, hands them to Time in memory
// and to the script through a binary file. Each side also yields the sum of its x and y results,
// and the report shows the differences, which should be tiny next to the sums when the sides
// agree. Checksum reads the coordinates as doubles, so the points it gets must be stored in double
// precision.
double Checksum(vtkPoints* pts)
{
  const double* xyz = static_cast<const double*>(pts->GetVoidPointer(0));
  double sum = 0;
  for (vtkIdType i = 0; i < pts->GetNumberOfPoints(); ++i)
  {
    sum += xyz[3 * i] + xyz[3 * i + 1];
  }
  return sum;
}

// Best of three: reproject all points with `threads` SMP threads.
double Time(int threads, vtkPoints* in, double& checksum)
{
  vtkSMPTools::Initialize(threads);
  vtkNew<vtkPoints> out;
  // Checksum casts the raw buffer to double, and vtkPoints would otherwise hold floats.
  out->SetDataTypeToDouble();
  const double seconds = bench::BestSeconds([&] {
    vtkNew<vtkGeographicCoordinateSystem> gcs;
    vtkNew<vtkUTMCoordinateSystem> utm;
    vtkNew<vtkCoordinateSystemTransform> t;
    t->SetReferenceCoordinateSystem(gcs);
    t->SetTargetCoordinateSystem(utm);
    // Empties the points but keeps their memory, so each run starts at zero points and later runs
    // can reuse the buffer.
    out->Reset();
    t->TransformPoints(in, out);
  });
  // Summed after the timing, from the output of the last run.
  checksum = Checksum(out);
  return seconds;
}
}

int main()
{
  const char* workDir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  const std::string work = workDir ? workDir : ".";
  const vtkIdType n = 10000000;

  vtkNew<vtkDoubleArray> coords;
  coords->SetNumberOfComponents(3);
  coords->SetNumberOfTuples(n);
  double* lonlat = coords->GetPointer(0);
  // The fixed seed gives the same points on every launch, so checksums can be compared between
  // launches.
  std::mt19937_64 random(19);
  // Longitudes 96 to 90 degrees west are the span of UTM zone 15.
  std::uniform_real_distribution<double> lon(-96.0, -90.0), lat(25.0, 49.0);
  for (vtkIdType i = 0; i < n; ++i)
  {
    lonlat[3 * i] = lon(random);
    lonlat[3 * i + 1] = lat(random);
    lonlat[3 * i + 2] = 0;
  }
  vtkNew<vtkPoints> in;
  in->SetData(coords);
  const std::string pointsFile = work + "/scale_reproject_points.f64";
  {
    // The inner block closes the stream, so all 240,000,000 bytes are flushed before Python opens
    // the file.
    std::ofstream out(pointsFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(lonlat), static_cast<std::streamsize>(sizeof(double) * 3 * n));
  }

  // VTK's default thread count (VTK_SMP_MAX_THREADS or all cores), read
  // before anything asks for another.
  const int cores = vtkSMPTools::GetEstimatedNumberOfThreads();
  double oneSum = 0, allSum = 0;
  const double one = Time(1, in, oneSum);
  const double all = Time(cores, in, allSum);

  // The script regroups the file into rows of three doubles. It copies x and y into contiguous
  // arrays before the clock starts, because a column of that table is strided. always_xy keeps
  // longitude first, as in the VTK points. It prints the best time and the sum, in the order
  // fscanf expects below.
  const std::string script = "import time,numpy as np\n"
                             "from pyproj import Transformer\n"
                             "a=np.fromfile('" + pointsFile + "').reshape(-1,3)\n"
    "x=np.ascontiguousarray(a[:,0]);y=np.ascontiguousarray(a[:,1])\n"
    "best=1e300\n"
    "for _ in range(3):\n"
    " s=time.perf_counter()\n"
    " t=Transformer.from_crs('EPSG:4269','EPSG:26915',always_xy=True)\n"
    " e,n=t.transform(x,y)\n"
    " best=min(best,time.perf_counter()-s)\n"
    "print(best, float(np.sum(e)+np.sum(n)))\n";
  const std::string scriptFile = work + "/scale_reproject_pyproj.py";
  {
    std::ofstream out(scriptFile, std::ios::trunc);
    out << script;
  }
  double pyproj = 0, pyprojSum = 0;
  if (FILE* pipe = popen(("/usr/bin/python3 " + scriptFile).c_str(), "r"))
  {
    if (std::fscanf(pipe, "%lf %lf", &pyproj, &pyprojSum) != 2)
    {
      // The first number may have been parsed before the second failed, so the time goes back to
      // 0.
      pyproj = 0;
    }
    pclose(pipe);
  }
  // pclose has waited for the script by now, so nothing reads the file any more.
  std::remove(pointsFile.c_str());

  char notes[320];
  // The target scales with threads up to 8: 4 threads give 1.2 / 4 = 0.300, while 16 give 1.2 / 8
  // = 0.150.
  std::snprintf(notes, sizeof notes,
    "1e7 points, %d threads; target ratio/one_thread <= %.3f (1.2/min(threads,8)), "
    "ratio/pyproj <= 0.25 on 8 threads; checksum all-one %.3g, all-pyproj %.3g; peak %.0f MiB",
    cores, 1.2 / std::min(cores, 8), allSum - oneSum, allSum - pyprojSum, bench::PeakMiB());
  bench::Report("scale_reproject_10M_all_threads", all,
    { { "one_thread", one }, { "pyproj", pyproj } }, notes);
  return 0;
}
