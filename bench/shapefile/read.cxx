// Reading 1,000,000-point Shapefiles with their 5-column .dbf into memory:
// vtkShapefileReader against GDAL/OGR's C++ API and against shapelib's
// SHPReadObject + DBFRead*. Each peer fills coordinate arrays and all fields.
// Peak memory of our read is measured in a child process of its own, beside
// the size of the finished poly data. Our read runs on vtkSMPTools'
// threads; the line also gives its one-thread time and ratios.
#include "BenchTiming.h"
#include "ShpBenchData.h"
#include "ThreadedTiming.h"

#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// What a peer keeps: coordinates, part starts and every field's values.
struct Columns
{
  std::vector<double> X, Y;
  // Index in X and Y where each part begins, counted over the whole file, not within a shape;
  // stays empty for points.
  std::vector<int> Parts;
  // The outer index of these three is the field number. A field fills the one that suits its type
  // and leaves its place in the other two empty.
  std::vector<std::vector<long long>> Ints;
  std::vector<std::vector<double>> Doubles;
  std::vector<std::vector<std::string>> Strings;
  std::size_t Size() const { return X.size(); }
};

// Reads all shapes first, then the table record by record, and returns the number of points.
std::size_t ReadShapelib(const std::string& path)
{
  Columns out;
  SHPHandle shp = SHPOpen(path.c_str(), "rb");
  int count = 0, type = 0;
  SHPGetInfo(shp, &count, &type, nullptr, nullptr);
  for (int i = 0; i < count; ++i)
  {
    SHPObject* o = SHPReadObject(shp, i);
    for (int p = 0; p < o->nParts; ++p)
    {
      // panPartStart counts from the shape's own first vertex, so the points stored so far are
      // added: with 40 points in X, a hole starting at 12 is stored as 52. This must come before
      // the insert below, which changes X.size().
      out.Parts.push_back(static_cast<int>(out.X.size()) + o->panPartStart[p]);
    }
    out.X.insert(out.X.end(), o->padfX, o->padfX + o->nVertices);
    out.Y.insert(out.Y.end(), o->padfY, o->padfY + o->nVertices);
    SHPDestroyObject(o);
  }
  SHPClose(shp);
  DBFHandle dbf = DBFOpen((path.substr(0, path.size() - 4) + ".dbf").c_str(), "rb");
  const int fields = DBFGetFieldCount(dbf);
  const int records = DBFGetRecordCount(dbf);
  out.Ints.resize(fields);
  out.Doubles.resize(fields);
  out.Strings.resize(fields);
  std::vector<DBFFieldType> types(fields);
  for (int f = 0; f < fields; ++f)
  {
    int width = 0, decimals = 0;
    types[f] = DBFGetFieldInfo(dbf, f, nullptr, &width, &decimals);
  }
  for (int r = 0; r < records; ++r)
  {
    for (int f = 0; f < fields; ++f)
    {
      switch (types[f])
      {
        case FTInteger:
          out.Ints[f].push_back(DBFReadIntegerAttribute(dbf, r, f));
          break;
        case FTDouble:
          out.Doubles[f].push_back(DBFReadDoubleAttribute(dbf, r, f));
          break;
        default:
          // shapelib returns a pointer into a buffer that it reuses on later reads; building a
          // std::string here keeps the value.
          out.Strings[f].emplace_back(DBFReadStringAttribute(dbf, r, f));
          break;
      }
    }
  }
  DBFClose(dbf);
  return out.Size();
}

// Serves lines and polygon rings alike. The arrays grow first and getPoints then writes straight
// into the new space, with no copy of the ring between. The data() pointers must be taken after
// both resizes, as these may move the storage.
void AddRing(const OGRSimpleCurve* ring, Columns& out)
{
  const int n = ring->getNumPoints();
  const std::size_t at = out.X.size();
  out.Parts.push_back(static_cast<int>(at));
  out.X.resize(at + n);
  out.Y.resize(at + n);
  ring->getPoints(out.X.data() + at, sizeof(double), out.Y.data() + at, sizeof(double));
}

void AddGeometry(const OGRGeometry* g, Columns& out)
{
  // Flattening drops the Z and M flags from the type, so such variants take the same branch as the
  // plain 2D ones.
  switch (wkbFlatten(g->getGeometryType()))
  {
    case wkbPoint:
      out.X.push_back(g->toPoint()->getX());
      out.Y.push_back(g->toPoint()->getY());
      break;
    case wkbLineString:
      AddRing(g->toLineString(), out);
      break;
    case wkbPolygon:
    {
      const OGRPolygon* polygon = g->toPolygon();
      AddRing(polygon->getExteriorRing(), out);
      for (int r = 0; r < polygon->getNumInteriorRings(); ++r)
      {
        AddRing(polygon->getInteriorRing(r), out);
      }
      break;
    }
    default:
      // Multi-part geometries derive from OGRGeometryCollection and are taken apart by recursion;
      // another type that is not a collection adds nothing.
      if (const OGRGeometryCollection* collection = dynamic_cast<const OGRGeometryCollection*>(g))
      {
        for (int i = 0; i < collection->getNumGeometries(); ++i)
        {
          AddGeometry(collection->getGeometryRef(i), out);
        }
      }
      break;
  }
}

std::size_t ReadOgr(const std::string& path)
{
  Columns out;
  GDALDataset* ds =
    static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  OGRLayer* layer = ds->GetLayer(0);
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  const int fields = defn->GetFieldCount();
  out.Ints.resize(fields);
  out.Doubles.resize(fields);
  out.Strings.resize(fields);
  OGRFeature* feature;
  // The caller owns each feature returned, hence the DestroyFeature at the end of the loop body.
  while ((feature = layer->GetNextFeature()) != nullptr)
  {
    // A feature without geometry adds no points, but its fields are still stored, so the columns
    // keep one value per feature.
    if (const OGRGeometry* g = feature->GetGeometryRef())
    {
      AddGeometry(g, out);
    }
    for (int f = 0; f < fields; ++f)
    {
      switch (defn->GetFieldDefn(f)->GetType())
      {
        // Both integer widths go to the same long long column, so the field's declared width does
        // not matter here.
        case OFTInteger:
        case OFTInteger64:
          out.Ints[f].push_back(feature->GetFieldAsInteger64(f));
          break;
        case OFTReal:
          out.Doubles[f].push_back(feature->GetFieldAsDouble(f));
          break;
        default:
          out.Strings[f].emplace_back(feature->GetFieldAsString(f));
          break;
      }
    }
    OGRFeature::DestroyFeature(feature);
  }
  GDALClose(ds);
  return out.Size();
}

// A new reader each time makes Update do the whole read; a reader kept between runs could return
// its finished output.
vtkIdType ReadOurs(const std::string& path)
{
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  return reader->GetOutput()->GetNumberOfPoints();
}

// The second number in statm is the resident size in pages: 25600 pages of 4096 bytes give 100
// MiB.
double ResidentMiB()
{
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Peak resident memory since the last reset (VmHWM), in MiB.
double HighWaterMiB()
{
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key)
  {
    // Reads word by word until the label turns up; the next word is its value in KiB.
    if (key == "VmHWM:")
    {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
  }
  // Reached only when the file or the label is not there.
  return bench::PeakMiB();
}

// Peak memory our read adds, and the size of its output, in a fresh child.
std::pair<double, double> OurMemory(const std::string& path)
{
  // The pipe brings the child's two numbers back, as memory written after the fork is not shared.
  // If the pipe or the fork fails, the result is a pair of zeros.
  int fds[2];
  if (pipe(fds) != 0)
  {
    return { 0, 0 };
  }
  const pid_t child = fork();
  if (child == 0)
  {
    close(fds[0]);
    // A fresh high-water mark: the parent's history does not count.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The child starts with pages inherited from the parent, so this baseline is subtracted from
    // the peak to leave what the read added.
    const double before = ResidentMiB();
    double result[2];
    {
      vtkNew<vtkShapefileReader> reader;
      reader->SetFileName(path.c_str());
      reader->Update();
      // Taken straight after Update, before anything else can raise the peak.
      result[0] = HighWaterMiB() - before;
      // GetActualMemorySize counts in KiB; the division gives MiB, the unit of the peak.
      result[1] = reader->GetOutput()->GetActualMemorySize() / 1024.0;
    }
    const ssize_t written = write(fds[1], result, sizeof result);
    // _exit skips exit handlers and stdio flushing, so output buffered by the parent before the
    // fork is not printed twice.
    _exit(written == sizeof result ? 0 : 1);
  }
  // The parent has to drop its write end before reading; otherwise a child that died without
  // writing would leave read waiting forever.
  close(fds[1]);
  double result[2] = { 0, 0 };
  const ssize_t got = read(fds[0], result, sizeof result);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return got == sizeof result ? std::make_pair(result[0], result[1]) : std::make_pair(0.0, 0.0);
}
}

int main()
{
  GDALAllRegister();
  // Sends GDAL's log messages to /dev/null, which keeps them out of the report.
  CPLSetConfigOption("CPL_LOG", "/dev/null");
  // Read before any run held to one thread changes vtkSMPTools' settings.
  const int threads = bench::Threads();
  const std::vector<shpbench::Fixture> fixtures = shpbench::Fixtures();
  std::vector<std::pair<double, double>> memories;
  // All memory runs come before the timed reads. Those leave freed heap in this process, which a
  // later child would inherit and could reuse without its resident size growing, making the peak
  // look too small.
  for (const shpbench::Fixture& f : fixtures)
  {
    memories.push_back(OurMemory(f.Path));
  }
  for (std::size_t i = 0; i < fixtures.size(); ++i)
  {
    const shpbench::Fixture& f = fixtures[i];
    const auto memory = memories[i];
    // Adding up the point counts uses each read's result, and a total of 0 reveals below that
    // nothing was read.
    std::size_t sink = 0;
    const double ours = bench::BestSeconds([&] { sink += ReadOurs(f.Path); });
    double oneThread = 0;
    bench::OneThread([&] { oneThread = bench::BestSeconds([&] { sink += ReadOurs(f.Path); }); });
    const double ogr = bench::BestSeconds([&] { sink += ReadOgr(f.Path); });
    const double shapelib = bench::BestSeconds([&] { sink += ReadShapelib(f.Path); });
    char notes[256];
    // An output size of 0, as after a failed memory run, prints a ratio of 0.0 instead of dividing
    // by zero.
    std::snprintf(notes, sizeof notes,
      "peak %.1f MiB / output %.1f MiB = %.2f (target <= 1.5); targets ogr <= 0.5, shapelib <= 1.0",
      memory.first, memory.second, memory.second > 0 ? memory.first / memory.second : 0.0);
    const std::vector<std::pair<std::string, double>> peers = { { "ogr", ogr }, { "shapelib", shapelib } };
    bench::Report("shapefile_read_" + f.Name, ours, peers,
      bench::OneThreadNote(threads, oneThread, peers) + "; " + notes);
    if (sink == 0)
    {
      std::printf("nothing read\n");
    }
  }
  return 0;
}
