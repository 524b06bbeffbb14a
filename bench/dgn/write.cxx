// Writing line strings into a DGN file made from seed_3d: vtkDGNWriter
// against OGR's DGN driver through GDAL's C API, writing the same
// geometries. 100,000 lines of 10 vertices (one line string each), and
// 20,000 of 100 vertices (one complex chain each, for both).
#include "BenchTiming.h"
#include "DgnBenchData.h"

#include "vtkDGNWriter.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <string>

namespace
{
// Each case builds one poly data, then times WriteOurs and WriteOgr storing it into separate files
// made from the same seed. WriteOurs hands the whole data set to vtkDGNWriter, while WriteOgr
// copies it cell by cell into OGR features. The input is built before timing, so only the writing
// is measured, and failures are printed without ending the run.
void WriteOurs(vtkPolyData* data, const std::string& path)
{
  vtkNew<vtkDGNWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(path.c_str());
  writer->SetSeedFileName(dgnbench::Seed3D().c_str());
  if (!writer->Write())
  {
    std::printf("our write failed\n");
  }
}

void WriteOgr(vtkPolyData* data, const std::string& path)
{
  // The timed function may run repeatedly on one path, so the previous output goes first and each
  // run creates its file anew.
  std::remove(path.c_str());
  GDALDriverH driver = GDALGetDriverByName("DGN");
  const std::string seed = "SEED=" + dgnbench::Seed3D();
  const char* options[] = { seed.c_str(), "3D=YES", nullptr };
  // Zero size, zero bands and GDT_Unknown ask GDAL for a dataset that holds vector layers only.
  GDALDatasetH ds =
    GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(options));
  if (!ds)
  {
    std::printf("OGR could not create %s\n", path.c_str());
    return;
  }
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "elements", nullptr, wkbLineString25D, nullptr);
  vtkCellArray* lines = data->GetLines();
  vtkPoints* points = data->GetPoints();
  vtkIdType npts;
  const vtkIdType* ids;
  double p[3];
  for (vtkIdType c = 0; c < lines->GetNumberOfCells(); ++c)
  {
    lines->GetCellAtId(c, npts, ids);
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString25D);
    // Setting the count first allocates the points once; the loop then fills slots 0 to npts - 1
    // without growing the line.
    OGR_G_SetPointCount(line, static_cast<int>(npts));
    for (vtkIdType i = 0; i < npts; ++i)
    {
      points->GetPoint(ids[i], p);
      OGR_G_SetPoint(line, static_cast<int>(i), p[0], p[1], p[2]);
    }
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    // Ownership of the line passes to the feature here, so destroying the feature below frees both
    // and the line needs no destroy call.
    OGR_F_SetGeometryDirectly(feature, line);
    if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
    {
      std::printf("OGR write failed\n");
    }
    OGR_F_Destroy(feature);
  }
  // Closing flushes what is still pending, so it belongs inside the timed function.
  GDALClose(ds);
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
    const char* Target;
  };
  const Case cases[] = { { "dgn_write_100k_lines_10_vertices", 100000, 10, "target ogr <= 0.8" },
    { "dgn_write_20k_lines_100_vertices", 20000, 100, "complex chains; target ogr <= 0.9" } };
  for (const Case& c : cases)
  {
    vtkSmartPointer<vtkPolyData> data = dgnbench::LineStrings(c.Lines, c.Vertices);
    const std::string ours = dir + "/out_ours.dgn";
    const std::string ogr = dir + "/out_ogr.dgn";
    const double oursTime = bench::BestSeconds([&] { WriteOurs(data, ours); });
    const double ogrTime = bench::BestSeconds([&] { WriteOgr(data, ogr); });
    bench::Report(c.Name, oursTime, { { "ogr", ogrTime } }, c.Target);
  }
  return 0;
}
