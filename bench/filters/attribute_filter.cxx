// Attribute filter over a 1,000,000-point Shapefile with three queries (an
// integer range end, a text comparison and a date comparison): our
// vtkAttributeFilter against GDAL/OGR's SetAttributeFilter over the same
// file, counting the passing features. OGR's time always includes opening
// the file and building every feature, so the line that compares the same
// work is our read plus filter ("read+filter"); the other line ("in_memory")
// times our filter alone on poly data already read, against the same OGR
// time, for what the filter itself costs. Our read runs on vtkSMPTools'
// threads: that line also gives its one-thread time and ratio.
#include "BenchTiming.h"
#include "ThreadedTiming.h"

#include "vtkAttributeFilter.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <shapefil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
// The program makes a point Shapefile once, reads it with vtkShapefileReader, and times
// vtkAttributeFilter and OGR selecting from the same records. OurFilter receives poly data, which
// is either read once before timing or read anew in every timed run; OgrFilter opens the file
// itself each time. The conditions stand twice, in AddQueries and in OgrFilter's text, and must be
// changed together, because main compares the two counts and fails when they differ.
constexpr int Records = 1000000;

std::string FixturePath()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  std::string path = dir && *dir ? dir : "/tmp";
  // mkdir creates one level only, so the parent of the work directory must exist; a directory
  // already there just makes the call fail harmlessly.
  mkdir(path.c_str(), 0755);
  path += "/filters";
  mkdir(path.c_str(), 0755);
  return path + "/attribute_points.shp";
}

// Points with POP (integer), NAME (text) and WHEN (date), from a fixed
// pseudo-random sequence; written once with shapelib.
void CreateFixture(const std::string& path)
{
  struct stat info;
  // An existing file is reused as it is, so a change to the generated records takes effect only
  // once the old file is deleted.
  if (stat(path.c_str(), &info) == 0)
  {
    return;
  }
  SHPHandle shp = SHPCreate(path.c_str(), SHPT_POINT);
  // Dropping the last 4 characters removes ".shp", which gives the table the same base name, as
  // the Shapefile format requires.
  DBFHandle dbf = DBFCreate((path.substr(0, path.size() - 4) + ".dbf").c_str());
  DBFAddField(dbf, "POP", FTInteger, 10, 0);
  DBFAddField(dbf, "NAME", FTString, 16, 0);
  DBFAddNativeFieldType(dbf, "WHEN", 'D', 8, 0);
  std::uint64_t state = 14;
  auto draw = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat with short periods, so only the upper 31 bits are
    // used.
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (int r = 0; r < Records; ++r)
  {
    // Points fill a grid row by row: record 2345 lies at x = 345, y = 2.
    const double x = r % 1000, y = r / 1000;
    SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
    SHPWriteObject(shp, -1, point);
    SHPDestroyObject(point);
    DBFWriteIntegerAttribute(dbf, r, 0, static_cast<int>(draw() % 1000000));
    char name[8];
    std::snprintf(name, sizeof name, "%c%c%c", 'A' + draw() % 26, 'A' + draw() % 26, 'A' + draw() % 26);
    DBFWriteStringAttribute(dbf, r, 1, name);
    char date[12];
    // Days stop at 28, so each date is valid in every month; years run from 2000 to 2019.
    std::snprintf(date, sizeof date, "%04u%02u%02u", 2000 + draw() % 20, 1 + draw() % 12, 1 + draw() % 28);
    DBFWriteAttributeDirectly(dbf, r, 2, date);
  }
  DBFClose(dbf);
  SHPClose(shp);
}

void AddQueries(vtkAttributeFilter* filter)
{
  filter->AddQuery("POP", vtkAttributeFilter::FieldLess, 500000);
  filter->AddQuery("NAME", vtkAttributeFilter::FieldGreater, "M");
  filter->AddQuery("WHEN", vtkAttributeFilter::FieldGreater, "20090101");
}

vtkIdType OurFilter(vtkPolyData* input)
{
  vtkNew<vtkAttributeFilter> filter;
  filter->SetInputData(input);
  AddQueries(filter);
  filter->Update();
  return filter->GetOutput()->GetNumberOfCells();
}

long long OgrFilter(const std::string& path)
{
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  OGRLayer* layer = ds->GetLayer(0);
  // About half the POP values, 14 of 26 first letters (M counts, since "MAA" sorts after "M") and
  // 55% of the dates pass, so roughly 148,000 records should remain.
  layer->SetAttributeFilter("POP < 500000 AND NAME > 'M' AND WHEN > '2009/01/01'");
  long long count = 0;
  for (OGRFeature* feature; (feature = layer->GetNextFeature()) != nullptr;)
  {
    ++count;
    OGRFeature::DestroyFeature(feature);
  }
  GDALClose(ds);
  return count;
}
}

int main()
{
  GDALAllRegister();
  // Read before any run held to one thread changes vtkSMPTools' settings.
  const int threads = bench::Threads();
  const std::string path = FixturePath();
  CreateFixture(path);

  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkNew<vtkPolyData> input;
  input->ShallowCopy(reader->GetOutput());

  vtkIdType ours = 0;
  long long theirs = 0;
  const double filterOnly = bench::BestSeconds([&] { ours = OurFilter(input); });
  const auto readAndFilterOnce = [&] {
    vtkNew<vtkShapefileReader> r;
    r->SetFileName(path.c_str());
    r->Update();
    ours = OurFilter(r->GetOutput());
  };
  const double readAndFilter = bench::BestSeconds(readAndFilterOnce);
  double readAndFilterOneThread = 0;
  bench::OneThread([&] { readAndFilterOneThread = bench::BestSeconds(readAndFilterOnce); });
  const double ogr = bench::BestSeconds([&] { theirs = OgrFilter(path); });
  const std::string passing =
    "passing " + std::to_string(ours) + " / ogr " + std::to_string(theirs) + " of 1M";
  bench::Report("attribute_filter_in_memory_1M_3q", filterOnly, { { "ogr", ogr } },
    passing + "; ours on poly data already read, ogr opens and builds features");
  bench::Report("attribute_filter_read+filter_1M_3q", readAndFilter, { { "ogr", ogr } },
    passing + "; " + bench::OneThreadNote(threads, readAndFilterOneThread, { { "ogr", ogr } }) +
      "; target <= 0.3x ogr");
  return ours == theirs ? 0 : 1;
}
