// Reprojection speed: 1,000,000 points NAD83 geographic -> UTM zone 15
// through vtkTransformFilter on a vtkPolyData, against raw
// proj_trans_generic over the same coordinates (the floor) and pyproj's
// Transformer.transform on numpy arrays; setup is included on every side.
// Then 10,000 single-point TransformPoint calls against 10,000 single-point
// proj_trans calls, geographic -> UTM and between two catalogue systems
// (ESRI 4269 -> 26915), which rebuild both systems on every call.
// The filter reprojects on vtkSMPTools' threads: the 1M line says how many
// and gives its one-thread time and ratios.
#include "BenchTiming.h"
#include "ThreadedTiming.h"

#include "vtkCoordinateSystemTransform.h"
#include "vtkDoubleArray.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkTransformFilter.h"
#include "vtkUTMCoordinateSystem.h"

#include <proj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
// The systems the library builds for a NAD 1983 geographic and UTM zone 15
// system, and for the catalogue's 4269 and 26915: PROJ's EPSG systems, so
// that both sides run the same operation.
const char* const Geographic = "EPSG:4269";
const char* const Utm15 = "EPSG:26915";
const char* const Esri4269 = "EPSG:4269";
const char* const Esri26915 = "EPSG:26915";

// EPSG lists NAD83 latitude first, while the benchmark points hold longitude first; the normalised
// copy takes longitude, latitude and gives easting, northing. It is a new object, so the first one
// is released here and the caller destroys the returned one before its context.
PJ* MakeRawTransformation(PJ_CONTEXT* ctx, const char* from = Geographic, const char* to = Utm15)
{
  PJ* op = proj_create_crs_to_crs(ctx, from, to, nullptr);
  PJ* norm = proj_normalize_for_visualization(ctx, op);
  proj_destroy(op);
  return norm;
}

// Adds x and y of n packed xyz triples and leaves z out: (1, 2, 9) and (3, 4, 9) give 10.
// Comparing two such sums shows whether both sides produced about the same coordinates.
double Checksum(const double* xyz, size_t n)
{
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
  {
    sum += xyz[3 * i] + xyz[3 * i + 1];
  }
  return sum;
}
}

int main()
{
  const char* workDir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  const std::string work = workDir ? workDir : ".";
  const size_t n = 1000000;
  // Read before any run held to one thread changes vtkSMPTools' settings.
  const int threads = bench::Threads();

  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> lon(-96.0, -90.0);
  std::uniform_real_distribution<double> lat(25.0, 49.0);
  std::vector<double> lonlat(3 * n);
  for (size_t i = 0; i < n; ++i)
  {
    lonlat[3 * i] = lon(random);
    lonlat[3 * i + 1] = lat(random);
    lonlat[3 * i + 2] = 0;
  }
  const std::string pointsFile = work + "/coords_reproject_points.f64";
  {
    std::ofstream out(pointsFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(lonlat.data()),
      static_cast<std::streamsize>(lonlat.size() * sizeof(double)));
  }

  vtkNew<vtkDoubleArray> coords;
  coords->SetNumberOfComponents(3);
  coords->SetNumberOfTuples(static_cast<vtkIdType>(n));
  std::memcpy(coords->GetPointer(0), lonlat.data(), lonlat.size() * sizeof(double));
  vtkNew<vtkPoints> points;
  points->SetData(coords);
  vtkNew<vtkPolyData> input;
  input->SetPoints(points);

  double oursSum = 0;
  const auto reproject = [&] {
    vtkNew<vtkGeographicCoordinateSystem> gcs;
    vtkNew<vtkUTMCoordinateSystem> utm;
    vtkNew<vtkCoordinateSystemTransform> t;
    t->SetReferenceCoordinateSystem(gcs);
    t->SetTargetCoordinateSystem(utm);
    vtkNew<vtkTransformFilter> filter;
    filter->SetInputData(input);
    filter->SetTransform(t);
    filter->Update();
    vtkPoints* out = filter->GetOutput()->GetPoints();
    oursSum = Checksum(static_cast<double*>(out->GetVoidPointer(0)), n);
  };
  const double ours = bench::BestSeconds(reproject);
  double oneThread = 0;
  bench::OneThread([&] { oneThread = bench::BestSeconds(reproject); });

  // The raw side, like the filter, writes into a new array of its own.
  double rawSum = 0;
  const double raw = bench::BestSeconds([&] {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* op = MakeRawTransformation(ctx);
    std::vector<double> xyz(lonlat);
    proj_trans_generic(op, PJ_FWD, xyz.data(), 3 * sizeof(double), n, xyz.data() + 1,
      3 * sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
    rawSum = Checksum(xyz.data(), n);
    proj_destroy(op);
    proj_context_destroy(ctx);
  });

  // pyproj on numpy arrays of the same points, timed inside Python.
  const std::string script = "import time,numpy as np\n"
                             "from pyproj import Transformer\n"
                             "a=np.fromfile('" +
    pointsFile +
    "').reshape(-1,3)\n"
    "x=np.ascontiguousarray(a[:,0]);y=np.ascontiguousarray(a[:,1])\n"
    "best=1e300\n"
    "for _ in range(3):\n"
    " s=time.perf_counter()\n"
    " t=Transformer.from_crs('" +
    std::string(Geographic) + "','" + Utm15 +
    "',always_xy=True)\n"
    " e,n=t.transform(x,y)\n"
    " best=min(best,time.perf_counter()-s)\n"
    "print(best)\n";
  const std::string scriptFile = work + "/coords_reproject_pyproj.py";
  {
    std::ofstream out(scriptFile, std::ios::trunc);
    out << script;
  }
  double pyproj = 0;
  if (FILE* pipe = popen(("/usr/bin/python3 " + scriptFile).c_str(), "r"))
  {
    if (std::fscanf(pipe, "%lf", &pyproj) != 1)
    {
      pyproj = 0;
    }
    pclose(pipe);
  }

  char notes[256];
  std::snprintf(notes, sizeof notes,
    "1e6 points, setup included; target ratio/proj <= 1.05; checksum diff %.3g; peak %.0f MiB",
    oursSum - rawSum, bench::PeakMiB());
  const std::vector<std::pair<std::string, double>> peers = { { "proj_trans_generic", raw },
    { "pyproj", pyproj } };
  bench::Report("coords_reproject_1M_geo_to_utm15", ours, peers,
    bench::OneThreadNote(threads, oneThread, peers) + "; " + notes);

  // Single points: one transform (or transformation) made beforehand.
  const int calls = 10000;
  const auto singlePoints = [&](vtkCoordinateSystem* from, vtkCoordinateSystem* to,
                              const char* rawFrom, const char* rawTo, const char* name) {
    vtkNew<vtkCoordinateSystemTransform> t;
    t->SetReferenceCoordinateSystem(from);
    t->SetTargetCoordinateSystem(to);
    double warm[3] = { -93, 45, 0 };
    t->TransformPoint(warm, warm);
    double singleSum = 0;
    const double single = bench::BestSeconds(
      [&] {
        double sum = 0;
        for (int i = 0; i < calls; ++i)
        {
          double p[3] = { lonlat[3 * i], lonlat[3 * i + 1], 0 };
          t->TransformPoint(p, p);
          sum += p[0] + p[1];
        }
        singleSum = sum;
      },
      5);

    PJ_CONTEXT* ctx = proj_context_create();
    PJ* op = MakeRawTransformation(ctx, rawFrom, rawTo);
    double rawSingleSum = 0;
    const double rawSingle = bench::BestSeconds(
      [&] {
        double sum = 0;
        for (int i = 0; i < calls; ++i)
        {
          PJ_COORD c = proj_coord(lonlat[3 * i], lonlat[3 * i + 1], 0, 0);
          c = proj_trans(op, PJ_FWD, c);
          sum += c.xy.x + c.xy.y;
        }
        rawSingleSum = sum;
      },
      5);
    proj_destroy(op);
    proj_context_destroy(ctx);

    char line[256];
    std::snprintf(line, sizeof line, "10000 single points; target ratio <= 3; checksum diff %.3g",
      singleSum - rawSingleSum);
    bench::Report(name, single, { { "proj_trans", rawSingle } }, line);
  };

  vtkNew<vtkGeographicCoordinateSystem> gcs;
  vtkNew<vtkUTMCoordinateSystem> utm;
  singlePoints(gcs, utm, Geographic, Utm15, "coords_transform_point_10k");

  vtkNew<vtkESRICoordinateSystem> esriGeographic;
  esriGeographic->SetESRICoordinateSystemId(4269);
  vtkNew<vtkESRICoordinateSystem> esriUtm;
  esriUtm->SetESRICoordinateSystemId(26915);
  singlePoints(esriGeographic, esriUtm, Esri4269, Esri26915, "coords_transform_point_10k_esri");
  return 0;
}
