#include "vtkVectorLayerReader.h"

#include "DgnMessageScope.h"
#include "NullRecordRows.h"
#include "OgrLayerFields.h"
#include "OgrLibraryLoad.h"
#include "ProjDatabase.h"
#include "ShapefilePieceRange.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCoordinateSystem.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkInformationStringKey.h"
#include "vtkInformationVector.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkSmartPointer.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkVectorLayerReader);
vtkInformationKeyMacro(vtkVectorLayerReader, FIELD_TYPE_NAME, String);
vtkInformationKeyMacro(vtkVectorLayerReader, FIELD_SUBTYPE_NAME, String);
vtkInformationKeyMacro(vtkVectorLayerReader, GEOMETRY_TYPE, Integer);

namespace
{
namespace ko = kartovex::ogr;

// The M of points of geometries without measures in a layer with them (any
// M below -1e38 is "no data" to the Shapefile format, which GDAL follows).
constexpr double NoMeasure = -1e39;
// Geometry collections nest; deeper ones than this are damaged or hostile.
constexpr int MaxNesting = 64;

// A dataset opened for reading, closed when the object goes.
class OpenDataset
{
public:
  OpenDataset(const ko::Functions& gdal, const char* name)
    : Gdal(gdal)
    , Handle(gdal.GDALOpenEx(
        name, GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr))
  {
  }
  ~OpenDataset()
  {
    if (this->Handle)
    {
      this->Gdal.GDALClose(this->Handle);
    }
  }
  OpenDataset(const OpenDataset&) = delete;
  OpenDataset& operator=(const OpenDataset&) = delete;
  GDALDatasetH Get() const { return this->Handle; }

private:
  const ko::Functions& Gdal;
  GDALDatasetH Handle;
};

// Points and cells of the features read, in feature order per cell kind.
class GeometryBuilder
{
public:
  GeometryBuilder(const ko::Functions& gdal, double defaultZ)
    : Gdal(gdal)
    , DefaultZ(defaultZ)
  {
    for (auto& offsets : this->Offsets)
    {
      offsets.push_back(0);
    }
  }

  // Adds the cells of geometry for the feature at row; the number of cells made.
  vtkIdType Add(OGRGeometryH geometry, vtkIdType row)
  {
    this->Row = row;
    const vtkIdType before = this->CellCount();
    if (geometry)
    {
      this->Visit(geometry, 0);
    }
    return this->CellCount() - before;
  }

  bool Nested() const { return this->TooDeep; }
  bool HasMeasures() const { return this->Measured; }

  vtkSmartPointer<vtkPoints> Points() const
  {
    vtkNew<vtkDoubleArray> coordinates;
    coordinates->SetNumberOfComponents(3);
    coordinates->SetNumberOfTuples(static_cast<vtkIdType>(this->Xyz.size() / 3));
    std::copy(this->Xyz.begin(), this->Xyz.end(), coordinates->GetPointer(0));
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(coordinates);
    return points;
  }

  vtkSmartPointer<vtkDoubleArray> Measures(const char* name) const
  {
    auto measures = vtkSmartPointer<vtkDoubleArray>::New();
    measures->SetName(name);
    measures->SetNumberOfTuples(static_cast<vtkIdType>(this->M.size()));
    std::copy(this->M.begin(), this->M.end(), measures->GetPointer(0));
    return measures;
  }

  // Cells of kind 0 (vertices), 1 (lines) or 2 (polygons).
  vtkSmartPointer<vtkCellArray> Cells(int kind) const
  {
    vtkNew<vtkIdTypeArray> offsets;
    offsets->SetNumberOfTuples(static_cast<vtkIdType>(this->Offsets[kind].size()));
    std::copy(this->Offsets[kind].begin(), this->Offsets[kind].end(), offsets->GetPointer(0));
    vtkNew<vtkIdTypeArray> connectivity;
    connectivity->SetNumberOfTuples(static_cast<vtkIdType>(this->Connectivity[kind].size()));
    std::copy(this->Connectivity[kind].begin(), this->Connectivity[kind].end(),
      connectivity->GetPointer(0));
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->SetData(offsets, connectivity);
    return cells;
  }

  // The row of each cell in VTK's cell order (vertices, lines, polygons).
  std::vector<vtkIdType> CellRows() const
  {
    std::vector<vtkIdType> rows;
    rows.reserve(static_cast<std::size_t>(this->CellCount()));
    for (const auto& kind : this->Rows)
    {
      rows.insert(rows.end(), kind.begin(), kind.end());
    }
    return rows;
  }

  vtkIdType CellCount() const
  {
    return static_cast<vtkIdType>(this->Rows[0].size() + this->Rows[1].size() + this->Rows[2].size());
  }

private:
  // Appends the points of a point, line string or ring; the id of the first.
  vtkIdType AddPoints(OGRGeometryH geometry, int& count)
  {
    count = std::max(0, this->Gdal.OGR_G_GetPointCount(geometry));
    const vtkIdType first = static_cast<vtkIdType>(this->Xyz.size() / 3);
    if (count == 0)
    {
      return first;
    }
    const bool hasZ = this->Gdal.OGR_G_Is3D(geometry) != 0;
    const bool hasM = this->Gdal.OGR_G_IsMeasured(geometry) != 0;
    if (hasM && !this->Measured)
    {
      // The first measured geometry: every earlier point has none.
      this->Measured = true;
      this->M.assign(static_cast<std::size_t>(first), NoMeasure);
    }
    this->Xyz.resize(this->Xyz.size() + 3 * static_cast<std::size_t>(count), this->DefaultZ);
    double* at = this->Xyz.data() + 3 * first;
    double* m = nullptr;
    if (this->Measured)
    {
      this->M.resize(this->M.size() + static_cast<std::size_t>(count), NoMeasure);
      m = hasM ? this->M.data() + first : nullptr;
    }
    const int stride = 3 * static_cast<int>(sizeof(double));
    this->Gdal.OGR_G_GetPointsZM(geometry, at, stride, at + 1, stride, hasZ ? at + 2 : nullptr,
      stride, m, m ? static_cast<int>(sizeof(double)) : 0);
    return first;
  }

  void AddCell(int kind, vtkIdType first, int count, bool repeatLonePoint)
  {
    auto& connectivity = this->Connectivity[kind];
    for (int i = 0; i < count; ++i)
    {
      connectivity.push_back(first + i);
    }
    if (repeatLonePoint && count == 1)
    {
      connectivity.push_back(first); // VTK has no line of one point
    }
    this->Offsets[kind].push_back(static_cast<vtkIdType>(connectivity.size()));
    this->Rows[kind].push_back(this->Row);
  }

  void Visit(OGRGeometryH geometry, int depth)
  {
    if (depth > MaxNesting)
    {
      this->TooDeep = true;
      return;
    }
    if (this->Gdal.OGR_G_HasCurveGeometry(geometry, FALSE))
    {
      if (OGRGeometryH linear = this->Gdal.OGR_G_GetLinearGeometry(geometry, 0.0, nullptr))
      {
        this->Visit(linear, depth + 1);
        this->Gdal.OGR_G_DestroyGeometry(linear);
      }
      return;
    }
    int count = 0;
    switch (this->Gdal.OGR_GT_Flatten(this->Gdal.OGR_G_GetGeometryType(geometry)))
    {
      case wkbPoint:
      {
        const vtkIdType first = this->AddPoints(geometry, count);
        if (count > 0)
        {
          this->AddCell(0, first, 1, false);
        }
        break;
      }
      case wkbMultiPoint:
      {
        // One vertex cell of all the points, as a Shapefile multipoint.
        const vtkIdType first = static_cast<vtkIdType>(this->Xyz.size() / 3);
        int total = 0;
        for (int i = 0; i < this->Gdal.OGR_G_GetGeometryCount(geometry); ++i)
        {
          this->AddPoints(this->Gdal.OGR_G_GetGeometryRef(geometry, i), count);
          total += count;
        }
        if (total > 0)
        {
          this->AddCell(0, first, total, false);
        }
        break;
      }
      case wkbLineString:
      case wkbLinearRing:
      {
        const vtkIdType first = this->AddPoints(geometry, count);
        if (count > 0)
        {
          this->AddCell(1, first, count, true);
        }
        break;
      }
      case wkbPolygon:
      case wkbTriangle:
        for (int i = 0; i < this->Gdal.OGR_G_GetGeometryCount(geometry); ++i)
        {
          const vtkIdType first =
            this->AddPoints(this->Gdal.OGR_G_GetGeometryRef(geometry, i), count);
          if (count > 0)
          {
            this->AddCell(2, first, count, false);
          }
        }
        break;
      default:
        // Multi-part geometries, collections, polyhedral surfaces and TINs.
        for (int i = 0; i < this->Gdal.OGR_G_GetGeometryCount(geometry); ++i)
        {
          if (OGRGeometryH part = this->Gdal.OGR_G_GetGeometryRef(geometry, i))
          {
            this->Visit(part, depth + 1);
          }
        }
        break;
    }
  }

  const ko::Functions& Gdal;
  double DefaultZ;
  vtkIdType Row = 0;
  std::vector<double> Xyz;
  std::vector<double> M;
  bool Measured = false;
  bool TooDeep = false;
  std::vector<vtkIdType> Offsets[3];
  std::vector<vtkIdType> Connectivity[3];
  std::vector<vtkIdType> Rows[3];
};

// The tuples `rows` of every array of table, as arrays of the same kind.
vtkSmartPointer<vtkAbstractArray> SelectTuples(vtkAbstractArray* array, vtkIdList* rows)
{
  auto selected = vtkSmartPointer<vtkAbstractArray>::Take(array->NewInstance());
  selected->SetNumberOfComponents(array->GetNumberOfComponents());
  selected->SetName(array->GetName());
  selected->CopyInformation(array->GetInformation(), 1);
  selected->SetNumberOfTuples(rows->GetNumberOfIds());
  for (vtkIdType i = 0; i < rows->GetNumberOfIds(); ++i)
  {
    selected->SetTuple(i, rows->GetId(i), array);
  }
  return selected;
}

// The WKB geometry type code of OGR's type (OGR's own codes for z, 0x80000000,
// become ISO's +1000).
int IsoGeometryType(const ko::Functions& gdal, OGRwkbGeometryType type)
{
  int code = static_cast<int>(gdal.OGR_GT_Flatten(type));
  if (gdal.OGR_GT_HasZ(type))
  {
    code += 1000;
  }
  if (gdal.OGR_GT_HasM(type))
  {
    code += 2000;
  }
  return code;
}
}

struct vtkVectorLayerReader::Internals
{
  std::vector<std::string> Layers;
  std::string Driver;
  std::string GeometryType;
  vtkNew<vtkCoordinateSystem> System;
};

vtkVectorLayerReader::vtkVectorLayerReader()
  : Internal(new Internals)
{
  this->SetNumberOfInputPorts(0);
  this->SetMArrayName("M");
  this->SetRecordNumberArrayName("vtkRecordNumber");
}

vtkVectorLayerReader::~vtkVectorLayerReader()
{
  this->SetFileName(nullptr);
  this->SetLayerName(nullptr);
  this->SetMArrayName(nullptr);
  this->SetRecordNumberArrayName(nullptr);
}

int vtkVectorLayerReader::GetNumberOfLayers()
{
  return static_cast<int>(this->Internal->Layers.size());
}

const char* vtkVectorLayerReader::GetLayerName(int index)
{
  return index >= 0 && index < this->GetNumberOfLayers()
    ? this->Internal->Layers[static_cast<std::size_t>(index)].c_str()
    : nullptr;
}

const char* vtkVectorLayerReader::GetDriverName()
{
  return this->Internal->Driver.c_str();
}

const char* vtkVectorLayerReader::GetGeometryTypeName()
{
  return this->Internal->GeometryType.c_str();
}

vtkCoordinateSystem* vtkVectorLayerReader::GetCoordinateSystem()
{
  return this->Internal->System;
}

namespace
{
// The chosen layer of an open dataset, or null with the reason in why.
OGRLayerH ChooseLayer(const ko::Functions& gdal, GDALDatasetH dataset, const char* name, int index,
  const std::vector<std::string>& layers, std::string& why)
{
  std::string listed;
  for (const std::string& layer : layers)
  {
    listed += (listed.empty() ? "" : ", ") + layer;
  }
  if (name && *name)
  {
    if (OGRLayerH layer = gdal.GDALDatasetGetLayerByName(dataset, name))
    {
      return layer;
    }
    why = std::string("has no layer named ") + name + " (its layers: " +
      (listed.empty() ? "none" : listed) + ")";
    return nullptr;
  }
  if (index < 0 || index >= static_cast<int>(layers.size()))
  {
    why = layers.empty() ? std::string("holds no vector layer")
                         : "has no layer " + std::to_string(index) + " (it has " +
        std::to_string(layers.size()) + ": " + listed + ")";
    return nullptr;
  }
  return gdal.GDALDatasetGetLayer(dataset, index);
}

// Fills system from a layer's spatial reference; false when it has one that
// PROJ cannot read.
bool FillSystem(const ko::Functions& gdal, OGRLayerH layer, vtkCoordinateSystem* system)
{
  system->ClearProperties();
  system->SetAuthoritySource(nullptr);
  OGRSpatialReferenceH reference = gdal.OGR_L_GetSpatialRef(layer);
  if (!reference)
  {
    return true;
  }
  char* text = nullptr;
  std::string wkt;
  if (gdal.OSRExportToWkt(reference, &text) == OGRERR_NONE && text)
  {
    wkt = text;
  }
  gdal.VSIFree(text);
  // GeoPackage's placeholders for layers without a system (srs_id 0 and -1).
  for (const char* undefined : { "[\"Undefined geographic SRS\"", "[\"Undefined Cartesian SRS\"" })
  {
    if (wkt.find(undefined) != std::string::npos && wkt.find(undefined) < 16)
    {
      return true;
    }
  }
  kartovex_proj::ContextOrOwn context(nullptr);
  PJ* crs = wkt.empty() ? nullptr : kartovex_proj::CreateFromText(context.Get(), wkt.c_str());
  if (!crs)
  {
    return false;
  }
  const std::string parameters = kartovex_proj::ParameterText(context.Get(), crs);
  const std::string authority = kartovex_proj::CarriedAuthority(crs);
  proj_destroy(crs);
  if (parameters.empty())
  {
    return false;
  }
  system->SetPropertyString(parameters.c_str());
  // Built from its code (or its own text), the system keeps its names.
  system->SetAuthoritySource(authority.empty() ? wkt.c_str() : authority.c_str());
  return true;
}
}

int vtkVectorLayerReader::RequestInformation(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  Internals& in = *this->Internal;
  in.Layers.clear();
  in.Driver.clear();
  in.GeometryType.clear();
  this->NumberOfFeatures = -1;
  this->SetErrorCode(vtkErrorCode::NoError);
  outputVector->GetInformationObject(0)->Set(CAN_HANDLE_PIECE_REQUEST(), 1);
  if (!this->FileName || !*this->FileName)
  {
    vtkErrorMacro(<< "No file name given");
    this->SetErrorCode(vtkErrorCode::NoFileNameError);
    return 0;
  }
  const ko::Functions* gdal = ko::Library().Get();
  if (!gdal)
  {
    vtkErrorMacro(<< ko::Library().GetError());
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  kartovex::dgn::MessageScope messages(this);
  OpenDataset dataset(*gdal, this->FileName);
  if (!dataset.Get())
  {
    vtkErrorMacro(<< "GDAL cannot open " << this->FileName << " as a vector file"
                  << messages.TakeFailureSuffix());
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  in.Driver = gdal->GDALGetDriverShortName(gdal->GDALGetDatasetDriver(dataset.Get()));
  for (int i = 0; i < gdal->GDALDatasetGetLayerCount(dataset.Get()); ++i)
  {
    OGRLayerH layer = gdal->GDALDatasetGetLayer(dataset.Get(), i);
    in.Layers.emplace_back(layer ? gdal->OGR_L_GetName(layer) : "");
  }
  std::string why;
  OGRLayerH layer =
    ChooseLayer(*gdal, dataset.Get(), this->LayerName, this->LayerIndex, in.Layers, why);
  if (!layer)
  {
    vtkErrorMacro(<< this->FileName << " " << why);
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return 0;
  }
  in.GeometryType = gdal->OGRGeometryTypeToName(gdal->OGR_L_GetGeomType(layer));
  this->NumberOfFeatures = static_cast<vtkIdType>(gdal->OGR_L_GetFeatureCount(layer, TRUE));
  // The system is part of the layer's description (the data step refills it).
  FillSystem(*gdal, layer, in.System);
  messages.TakeFailures(); // a count the driver cannot give is no failure of the read
  return 1;
}

int vtkVectorLayerReader::RequestData(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkPolyData* output = vtkPolyData::GetData(outInfo);
  Internals& in = *this->Internal;
  in.System->ClearProperties();
  in.System->SetAuthoritySource(nullptr);
  const ko::Functions* gdal = ko::Library().Get();
  if (!gdal || !this->FileName || !*this->FileName)
  {
    vtkErrorMacro(<< (gdal ? std::string("No file name given") : ko::Library().GetError()));
    this->SetErrorCode(gdal ? vtkErrorCode::NoFileNameError : vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  kartovex::dgn::MessageScope messages(this);
  OpenDataset dataset(*gdal, this->FileName);
  if (!dataset.Get())
  {
    vtkErrorMacro(<< "GDAL cannot open " << this->FileName << " as a vector file"
                  << messages.TakeFailureSuffix());
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  std::string why;
  OGRLayerH layer =
    ChooseLayer(*gdal, dataset.Get(), this->LayerName, this->LayerIndex, in.Layers, why);
  if (!layer)
  {
    vtkErrorMacro(<< this->FileName << " " << why);
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return 0;
  }
  const OGRwkbGeometryType layerType = gdal->OGR_L_GetGeomType(layer);
  if (!FillSystem(*gdal, layer, in.System))
  {
    vtkWarningMacro(<< "The coordinate system of layer " << gdal->OGR_L_GetName(layer) << " of "
                    << this->FileName << " cannot be read by PROJ: the output has none");
  }

  // The piece's features.
  vtkIdType features = static_cast<vtkIdType>(gdal->OGR_L_GetFeatureCount(layer, TRUE));
  messages.TakeFailures();
  const int piece = outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
    ? outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
    : 0;
  const int pieces = outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES())
    ? outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES())
    : 1;
  vtkIdType first = 0;
  vtkIdType end = VTK_ID_MAX;
  if (pieces > 1 || piece > 0)
  {
    if (features < 0)
    {
      // A driver that cannot count: count by reading.
      features = 0;
      gdal->OGR_L_ResetReading(layer);
      while (OGRFeatureH feature = gdal->OGR_L_GetNextFeature(layer))
      {
        gdal->OGR_F_Destroy(feature);
        ++features;
      }
    }
    first = piece >= 0 && piece < pieces ? kartovex::shp::PieceStart(features, piece, pieces) : 0;
    end = piece >= 0 && piece < pieces ? kartovex::shp::PieceStart(features, piece + 1, pieces) : 0;
  }
  gdal->OGR_L_ResetReading(layer);
  vtkIdType skip = 0;
  if (first > 0 && gdal->OGR_L_SetNextByIndex(layer, first) != OGRERR_NONE)
  {
    gdal->OGR_L_ResetReading(layer);
    skip = first;
  }
  messages.TakeFailures();
  while (skip > 0)
  {
    OGRFeatureH feature = gdal->OGR_L_GetNextFeature(layer);
    if (!feature)
    {
      break;
    }
    gdal->OGR_F_Destroy(feature);
    --skip;
  }

  kartovex::ogr::LayerFields fields(*gdal, gdal->OGR_L_GetLayerDefn(layer));
  GeometryBuilder geometry(*gdal, this->DefaultZValue);
  std::vector<vtkIdType> withoutGeometry; // rows of features that made no cell
  const vtkIdType wanted = end - first;
  const vtkIdType step = features > 0 ? std::max<vtkIdType>(1, std::min(wanted, features) / 20) : 1 << 16;
  vtkIdType row = 0;
  for (; row < wanted; ++row)
  {
    OGRFeatureH feature = gdal->OGR_L_GetNextFeature(layer);
    if (!feature)
    {
      break;
    }
    fields.Append(feature);
    if (geometry.Add(gdal->OGR_F_GetGeometryRef(feature), row) == 0)
    {
      withoutGeometry.push_back(row);
    }
    gdal->OGR_F_Destroy(feature);
    if ((row + 1) % step == 0)
    {
      this->UpdateProgress(features > 0 ? static_cast<double>(row + 1) / std::min(wanted, features) : 0.5);
      if (this->GetAbortExecute())
      {
        ++row;
        break;
      }
    }
  }
  const std::string failures = messages.TakeFailures();
  if (!failures.empty())
  {
    vtkErrorMacro(<< "Reading layer " << gdal->OGR_L_GetName(layer) << " of " << this->FileName
                  << " stopped after " << row << " features: " << failures);
    this->SetErrorCode(vtkErrorCode::FileFormatError);
  }
  if (geometry.Nested())
  {
    vtkWarningMacro(<< "Geometry collections nested deeper than " << MaxNesting << " levels in "
                    << this->FileName << " were left out");
  }

  // Points, cells, M.
  output->SetPoints(geometry.Points());
  output->SetVerts(geometry.Cells(0));
  output->SetLines(geometry.Cells(1));
  output->SetPolys(geometry.Cells(2));
  if (geometry.HasMeasures() || gdal->OGR_GT_HasM(layerType))
  {
    vtkSmartPointer<vtkDoubleArray> measures = geometry.Measures(this->MArrayName);
    if (!geometry.HasMeasures())
    {
      measures->SetNumberOfTuples(output->GetNumberOfPoints());
      measures->FillValue(NoMeasure);
    }
    if (gdal->OGR_GT_HasM(layerType) && !gdal->OGR_GT_HasZ(layerType))
    {
      measures->GetInformation()->Set(vtkShapefileReader::WITHOUT_Z(), 1);
    }
    output->GetPointData()->AddArray(measures);
  }

  // Attributes: one row per feature, repeated on each of its cells.
  vtkSmartPointer<vtkFieldData> table = fields.Arrays();
  vtkNew<vtkIntArray> numbers;
  numbers->SetNumberOfTuples(row);
  for (vtkIdType r = 0; r < row; ++r)
  {
    numbers->SetValue(r, static_cast<int>(first + r));
  }
  const bool numbered = this->RecordNumberArrayName && *this->RecordNumberArrayName;
  if (numbered)
  {
    numbers->SetName(this->RecordNumberArrayName);
    numbers->GetInformation()->Set(GEOMETRY_TYPE(), IsoGeometryType(*gdal, layerType));
    table->AddArray(numbers);
  }
  const std::vector<vtkIdType> cellRows = geometry.CellRows();
  bool identity = static_cast<vtkIdType>(cellRows.size()) == row;
  for (std::size_t c = 0; identity && c < cellRows.size(); ++c)
  {
    identity = cellRows[c] == static_cast<vtkIdType>(c);
  }
  vtkCellData* cellData = output->GetCellData();
  vtkNew<vtkIdList> rows;
  if (!identity)
  {
    rows->SetNumberOfIds(static_cast<vtkIdType>(cellRows.size()));
    std::copy(cellRows.begin(), cellRows.end(), rows->GetPointer(0));
  }
  for (int a = 0; a < table->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* column = table->GetAbstractArray(a);
    cellData->AddArray(identity ? vtkSmartPointer<vtkAbstractArray>(column) : SelectTuples(column, rows));
  }

  // Features without geometry keep their rows in the field data.
  if (!withoutGeometry.empty() && numbered)
  {
    vtkNew<vtkIdList> nullRows;
    nullRows->SetNumberOfIds(static_cast<vtkIdType>(withoutGeometry.size()));
    std::copy(withoutGeometry.begin(), withoutGeometry.end(), nullRows->GetPointer(0));
    vtkNew<vtkFieldData> values;
    std::vector<int> places;
    for (int a = 0; a < table->GetNumberOfArrays() - 1; ++a)
    {
      values->AddArray(SelectTuples(table->GetAbstractArray(a), nullRows));
      places.push_back(a);
    }
    vtkNew<vtkIntArray> nullNumbers;
    nullNumbers->SetNumberOfTuples(nullRows->GetNumberOfIds());
    for (vtkIdType i = 0; i < nullRows->GetNumberOfIds(); ++i)
    {
      nullNumbers->SetValue(i, static_cast<int>(first + nullRows->GetId(i)));
    }
    kartovex::shp::SetNullRecords(output->GetFieldData(), nullNumbers, values, places);
  }
  this->UpdateProgress(1.0);
  return failures.empty() ? 1 : 0;
}

void vtkVectorLayerReader::CollectRevisions(ostream& os)
{
  os << "vtkVectorLayerReader $Revision: 1 $\n";
}

void vtkVectorLayerReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "FileName: " << (this->FileName ? this->FileName : "(none)") << "\n";
  os << indent << "LayerName: " << (this->LayerName ? this->LayerName : "(none)") << "\n";
  os << indent << "LayerIndex: " << this->LayerIndex << "\n";
  os << indent << "DefaultZValue: " << this->DefaultZValue << "\n";
  os << indent << "MArrayName: " << (this->MArrayName ? this->MArrayName : "(none)") << "\n";
  os << indent << "RecordNumberArrayName: "
     << (this->RecordNumberArrayName ? this->RecordNumberArrayName : "(none)") << "\n";
  os << indent << "NumberOfFeatures: " << this->NumberOfFeatures << "\n";
}
