// Writing 1,000,000-point poly data with a 5-column attribute table as a
// Shapefile: vtkShapefileWriter against GDAL/OGR's C++ API writing the same
// features (geometry built from the same arrays, all fields). The polygon
// data holds outer rings with holes; ours groups them (RemoveHoles on) into
// the same records OGR writes. OGR's fields take the types, widths and
// decimals our writer chose (read back from our .dbf), so both write the
// same records; the program checks that the .dbf record lengths agree.
#include "BenchTiming.h"
#include "ShpBenchData.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The returned smart pointer holds its own reference to the output, so the data outlives the
// reader, which is destroyed on return.
vtkSmartPointer<vtkPolyData> Load(const std::string& path)
{
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkSmartPointer<vtkPolyData> data = reader->GetOutput();
  return data;
}

// Builds a new writer for every call, so a timed run covers the whole write and not just an update
// of an earlier one. A failed write is printed and the program carries on.
void WriteOurs(vtkPolyData* data, const std::string& path, bool holes)
{
  vtkNew<vtkShapefileWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(path.c_str());
  writer->SetRemoveHoles(holes ? 1 : 0);
  if (!writer->Write())
  {
    std::printf("our write failed\n");
  }
}

// One .dbf column's definition.
struct Field
{
  std::string Name;
  DBFFieldType Type;
  int Width;
  int Decimals;
};

// The columns of a .dbf, in order.
std::vector<Field> FieldsOf(const std::string& dbfPath)
{
  std::vector<Field> fields;
  DBFHandle dbf = DBFOpen(dbfPath.c_str(), "rb");
  // An unreadable table gives an empty list, which main reports as DIFFER through its check for
  // five fields.
  if (!dbf)
  {
    return fields;
  }
  for (int f = 0; f < DBFGetFieldCount(dbf); ++f)
  {
    // One byte more than the longest name, for the terminating zero.
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, decimals = 0;
    const DBFFieldType type = DBFGetFieldInfo(dbf, f, name, &width, &decimals);
    fields.push_back({ name, type, width, decimals });
  }
  DBFClose(dbf);
  return fields;
}

// Bytes per record of a .dbf (header bytes 10 and 11), 0 when unreadable.
int RecordLength(const std::string& dbfPath)
{
  std::ifstream in(dbfPath, std::ios::binary);
  unsigned char header[12] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header))
  {
    return 0;
  }
  // The length is stored low byte first: bytes 0x41 and 0x01 give 65 + 256 = 321.
  return header[10] | (header[11] << 8);
}

std::string DbfOf(const std::string& shpPath)
{
  return shpPath.substr(0, shpPath.size() - 4) + ".dbf";
}

// Expects the five named columns in data, fields in that same order, and for polygons an even
// number of cells, each outer ring directly followed by its one hole.
void WriteOgr(vtkPolyData* data, const std::string& path, int type, const std::vector<Field>& fields)
{
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
  GDALDataset* ds = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  const OGRwkbGeometryType geometry =
    type == SHPT_POINT ? wkbPoint : (type == SHPT_ARC ? wkbLineString : wkbPolygon);
  OGRLayer* layer = ds->CreateLayer("data", nullptr, geometry, nullptr);
  vtkCellData* cd = data->GetCellData();
  const char* names[5] = { "ID", "VALUE", "KIND", "CODE", "SCORE" };
  // The creation order matters: the SetField calls below address the fields by index, 0 to 4.
  for (const Field& f : fields)
  {
    const OGRFieldType fieldType = f.Type == FTString ? OFTString
      : f.Type == FTInteger                          ? OFTInteger
      : f.Type == FTDate                             ? OFTDate
                                                     : OFTReal;
    OGRFieldDefn field(f.Name.c_str(), fieldType);
    field.SetWidth(f.Width);
    field.SetPrecision(f.Decimals);
    layer->CreateField(&field);
  }
  vtkDataArray* columns[5];
  for (int f = 0; f < 5; ++f)
  {
    columns[f] = cd->GetArray(names[f]);
  }
  // KIND holds strings and GetArray returns only vtkDataArray columns, so it is looked up as an
  // abstract array; columns[2] is not read.
  vtkStrArray* kind = vtkStrArray::SafeDownCast(cd->GetAbstractArray("KIND"));

  vtkCellArray* cells = type == SHPT_POINT ? data->GetVerts()
                                           : (type == SHPT_ARC ? data->GetLines() : data->GetPolys());
  const vtkIdType numCells = cells->GetNumberOfCells();
  // Cells 0 and 1 make the first polygon feature, 2 and 3 the second, so there are half as many
  // features as cells.
  const int step = type == SHPT_POLYGON ? 2 : 1; // outer ring then its hole
  vtkIdType npts;
  const vtkIdType* ids;
  double p[3];
  // Copies one cell's points, in stored order, into a curve. FALSE skips zeroing the new points,
  // as the loop sets each of them.
  auto ring = [&](vtkIdType cell, OGRSimpleCurve* curve) {
    cells->GetCellAtId(cell, npts, ids);
    curve->setNumPoints(static_cast<int>(npts), FALSE);
    for (vtkIdType i = 0; i < npts; ++i)
    {
      data->GetPoint(ids[i], p);
      curve->setPoint(static_cast<int>(i), p[0], p[1]);
    }
  };
  // c is both the position in the cell array and the row in the cell data, so the two must be
  // numbered alike. A polygon takes its attributes from the outer ring's row; the hole's row is
  // skipped.
  for (vtkIdType c = 0; c < numCells; c += step)
  {
    OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
    if (type == SHPT_POINT)
    {
      cells->GetCellAtId(c, npts, ids);
      data->GetPoint(ids[0], p);
      // The Directly calls hand ownership over: rings belong to their polygon and the geometry to
      // the feature, so DestroyFeature frees them all.
      feature->SetGeometryDirectly(new OGRPoint(p[0], p[1]));
    }
    else if (type == SHPT_ARC)
    {
      auto* line = new OGRLineString();
      ring(c, line);
      feature->SetGeometryDirectly(line);
    }
    else
    {
      auto* polygon = new OGRPolygon();
      auto* outer = new OGRLinearRing();
      ring(c, outer);
      polygon->addRingDirectly(outer);
      auto* hole = new OGRLinearRing();
      ring(c + 1, hole);
      polygon->addRingDirectly(hole);
      feature->SetGeometryDirectly(polygon);
    }
    feature->SetField(0, static_cast<int>(columns[0]->GetComponent(c, 0)));
    feature->SetField(1, columns[1]->GetComponent(c, 0));
    feature->SetField(2, kind->GetString(c));
    feature->SetField(3, static_cast<int>(columns[3]->GetComponent(c, 0)));
    feature->SetField(4, columns[4]->GetComponent(c, 0));
    if (layer->CreateFeature(feature) != OGRERR_NONE)
    {
      std::printf("OGR write failed\n");
    }
    OGRFeature::DestroyFeature(feature);
  }
  // Closing flushes the layer and the .dbf header, so it belongs to the timed work and must come
  // before main reads the record length.
  GDALClose(ds);
}
}

int main()
{
  // Drivers must be registered before GetDriverByName can find one.
  GDALAllRegister();
  const std::string dir = shpbench::WorkDir();
  int status = 0;
  for (const shpbench::Fixture& f : shpbench::Fixtures())
  {
    vtkSmartPointer<vtkPolyData> data = Load(f.Path);
    const bool holes = f.Type == SHPT_POLYGON;
    const std::string ours = dir + "/out_ours_" + f.Name + ".shp";
    const std::string ogr = dir + "/out_ogr_" + f.Name + ".shp";
    const double oursTime = bench::BestSeconds([&] { WriteOurs(data, ours, holes); });
    // Needs our finished .dbf, so our writer has to run before OGR's.
    const std::vector<Field> fields = FieldsOf(DbfOf(ours));
    const double ogrTime = bench::BestSeconds(
      [&] {
        // Removes the previous output with its companion files, so that each run creates its layer
        // afresh.
        if (shpbench::Exists(ogr))
        {
          GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")->Delete(ogr.c_str());
        }
        WriteOgr(data, ogr, f.Type, fields);
      },
      2);
    const int ourRecord = RecordLength(DbfOf(ours));
    const int ogrRecord = RecordLength(DbfOf(ogr));
    char notes[160];
    std::snprintf(notes, sizeof notes, "%s.dbf records ours %d bytes, ogr %d%s; target ogr <= 0.5",
      holes ? "RemoveHoles on; " : "", ourRecord, ogrRecord,
      ourRecord == ogrRecord && fields.size() == 5 ? "" : " DIFFER");
    bench::Report("shapefile_write_" + f.Name, oursTime, { { "ogr", ogrTime } }, notes);
    // One mismatch makes the exit status 1 for good. The test for > 0 keeps two unreadable tables,
    // both of length 0, from passing as equal.
    status |= ourRecord == ogrRecord && ourRecord > 0 ? 0 : 1;
  }
  return status;
}
