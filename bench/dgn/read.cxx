// Reading 100,000 line strings of 10 vertices (and 20,000 complex chains of
// 100) from a DGN file made from seed_3d: vtkDGNReader against dgnlib's
// own element loop (DGNOpen, DGNReadElement, DGNFreeElement, taking every
// vertex of every line work element), which is the same work: both decode
// with dgnlib and keep the vertices. OGR's DGN driver through GDAL's C API
// is the second peer; it also builds a feature with 10 attribute fields per
// element, which our reader does not (it has no attribute columns).
#include "BenchTiming.h"
#include "DgnBenchData.h"
#include "DgnLibrary.h"

#include "vtkDGNReader.h"
#include "vtkDGNWriter.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <string>

namespace
{
// The benchmark makes each DGN file with vtkDGNWriter, then times ReadOurs and ReadOgr on that
// same file and prints both times beside both point totals. ReadOurs takes its total from the
// reader's output, while ReadOgr walks the features of layer 0 and passes each geometry to
// AddPoints, which adds to a shared sum and count. A case's file must be written before either
// reader runs, and that writing stays outside the timings.
vtkIdType ReadOurs(const std::string& path)
{
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  reader->SetDimensionTo3D();
  reader->Update();
  return reader->GetOutput()->GetNumberOfPoints();
}

void AddPoints(OGRGeometryH geometry, double& sum, long& count)
{
  const int parts = OGR_G_GetGeometryCount(geometry);
  // A geometry with parts adds nothing itself and only recurses, so points are counted at the
  // leaves: three parts of 10 points add 30.
  if (parts > 0)
  {
    for (int i = 0; i < parts; ++i)
    {
      AddPoints(OGR_G_GetGeometryRef(geometry, i), sum, count);
    }
    return;
  }
  const int n = OGR_G_GetPointCount(geometry);
  for (int i = 0; i < n; ++i)
  {
    double x, y, z;
    OGR_G_GetPoint(geometry, i, &x, &y, &z);
    sum += x + y + z;
  }
  count += n;
}

// Every vertex of every line, line string and shape element, chains'
// members among them (a joint two members share counts twice).
long ReadDgnlib(const std::string& path)
{
  namespace dgnlib = kartovex::dgn;
  dgnlib::Handle handle = dgnlib::DGNOpen(path.c_str(), 0);
  if (!handle)
  {
    std::printf("dgnlib could not open %s\n", path.c_str());
    return 0;
  }
  double sum = 0;
  long count = 0;
  while (dgnlib::ElemCore* core = dgnlib::DGNReadElement(handle))
  {
    if (core->stype == dgnlib::StructureMultiPoint && !core->deleted &&
      (core->type == dgnlib::TypeLine || core->type == dgnlib::TypeLineString ||
        core->type == dgnlib::TypeShape))
    {
      const auto* multi = reinterpret_cast<const dgnlib::ElemMultiPoint*>(core);
      for (int i = 0; i < multi->num_vertices; ++i)
      {
        sum += multi->vertices[i].x + multi->vertices[i].y + multi->vertices[i].z;
      }
      count += multi->num_vertices;
    }
    dgnlib::DGNFreeElement(handle, core);
  }
  dgnlib::DGNClose(handle);
  return sum == 0.5 ? 0 : count;
}

long ReadOgr(const std::string& path)
{
  // The null-terminated list restricts GDAL to this one driver, so no other can open the file.
  const char* drivers[] = { "DGN", nullptr };
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
  if (!ds)
  {
    std::printf("OGR could not open %s\n", path.c_str());
    return 0;
  }
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  double sum = 0;
  long count = 0;
  while (OGRFeatureH feature = OGR_L_GetNextFeature(layer))
  {
    if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature))
    {
      AddPoints(geometry, sum, count);
    }
    // The geometry belongs to the feature, so it must not be used after this call.
    OGR_F_Destroy(feature);
  }
  GDALClose(ds);
  // Testing the sum gives the coordinates a use, so the reads cannot be optimised away.
  return sum == 0.5 ? 0 : count;
}
}

int main()
{
  GDALAllRegister();
  const std::string dir = dgnbench::WorkDir();
  struct Case
  {
    const char* Name;
    vtkIdType Lines;
    vtkIdType Vertices;
  };
  for (const Case& c : { Case{ "dgn_read_100k_lines_10_vertices", 100000, 10 },
         Case{ "dgn_read_20k_lines_100_vertices", 20000, 100 } })
  {
    const std::string path = dir + "/read_" + std::to_string(c.Vertices) + ".dgn";
    {
      vtkNew<vtkDGNWriter> writer;
      writer->SetInputData(dgnbench::LineStrings(c.Lines, c.Vertices));
      writer->SetFileName(path.c_str());
      writer->SetSeedFileName(dgnbench::Seed3D().c_str());
      writer->Write();
    }
    vtkIdType ourPoints = 0;
    long dgnlibPoints = 0;
    long ogrPoints = 0;
    const double oursTime = bench::BestSeconds([&] { ourPoints = ReadOurs(path); });
    const double dgnlibTime = bench::BestSeconds([&] { dgnlibPoints = ReadDgnlib(path); });
    const double ogrTime = bench::BestSeconds([&] { ogrPoints = ReadOgr(path); });
    bench::Report(c.Name, oursTime, { { "dgnlib", dgnlibTime }, { "ogr", ogrTime } },
      "points ours " + std::to_string(ourPoints) + " dgnlib " + std::to_string(dgnlibPoints) +
        " ogr " + std::to_string(ogrPoints) +
        "; dgnlib's loop is the same work, ogr adds 10 fields a feature; target ogr <= 0.5");
  }
  return 0;
}
