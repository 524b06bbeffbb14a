// MPI pipeline: examples/parallel's C++ program (read -> reproject ->
// spatial filter -> parallel VTK XML, one piece per rank) on a Shapefile of
// 4,000,000 points (500,000 polylines of 8 points in WGS 84 longitude and
// latitude) against 2,000 mask squares, with 4 ranks against 1 rank. Each
// rank runs one SMP thread (VTK_SMP_MAX_THREADS=1), so the ratio shows what
// the ranks share out. Wall time of the whole mpirun, best of two; the ranks
// talk through shared memory, as on any single machine.
#include "BenchTiming.h"

#include <shapefil.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const Wgs84 =
  "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
  "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

void WritePrj(const std::string& base)
{
  std::ofstream(base + ".prj") << Wgs84;
}

void WriteLines(const std::string& base, int count, int points)
{
  SHPHandle shp = SHPCreate(base.c_str(), SHPT_ARC);
  DBFHandle dbf = DBFCreate(base.c_str());
  DBFAddField(dbf, "ID", FTInteger, 10, 0);
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> lon(-96.0, -90.0), lat(30.0, 48.0), step(-0.002, 0.002);
  std::vector<double> x(points), y(points);
  for (int i = 0; i < count; ++i)
  {
    x[0] = lon(random);
    y[0] = lat(random);
    for (int k = 1; k < points; ++k)
    {
      x[k] = x[k - 1] + step(random);
      y[k] = y[k - 1] + step(random);
    }
    SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, points, x.data(), y.data(), nullptr);
    SHPWriteObject(shp, -1, object);
    SHPDestroyObject(object);
    DBFWriteIntegerAttribute(dbf, i, 0, i);
  }
  SHPClose(shp);
  DBFClose(dbf);
  WritePrj(base);
}

void WriteSquares(const std::string& base, int count)
{
  SHPHandle shp = SHPCreate(base.c_str(), SHPT_POLYGON);
  DBFHandle dbf = DBFCreate(base.c_str());
  DBFAddField(dbf, "ID", FTInteger, 10, 0);
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> lon(-96.0, -90.1), lat(30.0, 47.9);
  for (int i = 0; i < count; ++i)
  {
    const double x0 = lon(random), y0 = lat(random), d = 0.1;
    double x[5] = { x0, x0, x0 + d, x0 + d, x0 };
    double y[5] = { y0, y0 + d, y0 + d, y0, y0 };
    SHPObject* object = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
    SHPWriteObject(shp, -1, object);
    SHPDestroyObject(object);
    DBFWriteIntegerAttribute(dbf, i, 0, i);
  }
  SHPClose(shp);
  DBFClose(dbf);
  WritePrj(base);
}

std::string ProgramDir()
{
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  return self.substr(0, self.rfind('/'));
}
}

int main()
{
  const char* workDir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  const std::string work = workDir ? workDir : ".";
  const std::string program = ProgramDir() + "/../bin/example_parallel_pipeline";
  const unsigned cores = std::thread::hardware_concurrency();
  if (access(program.c_str(), X_OK) != 0 || std::system("command -v mpirun >/dev/null 2>&1") != 0)
  {
    std::printf("%-34s skipped: example_parallel_pipeline or mpirun missing\n", "scale_mpi_pipeline_4M_4_ranks");
    return 0;
  }
  const std::string lines = work + "/scale_mpi_lines";
  const std::string mask = work + "/scale_mpi_mask";
  WriteLines(lines, 500000, 8);
  WriteSquares(mask, 2000);

  const auto run = [&](int ranks) {
    const std::string out = work + "/scale_mpi_out_" + std::to_string(ranks) + "/lines.pvtp";
    // One machine: shared memory between the ranks (Open MPI's ob1 over its
    // shared-memory transport), without the start-up of network transports.
    const std::string command = "VTK_SMP_MAX_THREADS=1 OMPI_MCA_pml=ob1 OMPI_MCA_btl_vader_single_copy_mechanism=none "
                                "mpirun -n " + std::to_string(ranks) +
      " --oversubscribe --bind-to none" + (geteuid() == 0 ? " --allow-run-as-root " : " ") +
      program + " " + lines + ".shp " + mask + ".shp " + out + " > /dev/null";
    int status = 0;
    const double seconds = bench::BestSeconds([&] { status |= std::system(command.c_str()); }, 2);
    return status == 0 ? seconds : -1.0;
  };
  const double one = run(1);
  const double four = run(4);
  char notes[256];
  std::snprintf(notes, sizeof notes,
    "4e6 points, 2000 mask squares, 1 SMP thread a rank, %u cores; target ratio <= 0.4 with 4+ cores%s",
    cores, one < 0 || four < 0 ? "; A RUN FAILED" : "");
  bench::Report("scale_mpi_pipeline_4M_4_ranks", four, { { "one_rank", one } }, notes);
  return 0;
}
