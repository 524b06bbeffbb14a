/*
 * Turns one layer of a GDAL vector dataset into polydata: points and cells from the geometries,
 * cell data from the attributes. The information pass opens the file, lists its layers and
 * describes the chosen one, then closes it; the data pass opens it again, works out which features
 * belong to the requested piece, and reads them into chunks, either on several threads or in one
 * sequential run. The chunks are then joined in order. A feature's row, counted over all chunks of
 * the piece, ties everything together: cells look up their attributes by it, and features without
 * a cell are recorded by it in the field data. The layer list and the coordinate system are shared
 * state that both passes refill.
 */
#include "vtkVectorLayerReader.h"

#include "GdalMessageScope.h"
#include "NullRecordRows.h"
#include "OgrLayerRead.h"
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
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

vtkStandardNewMacro(vtkVectorLayerReader);
vtkInformationKeyMacro(vtkVectorLayerReader, FIELD_TYPE_NAME, String);
vtkInformationKeyMacro(vtkVectorLayerReader, FIELD_SUBTYPE_NAME, String);
// RequestData sets this on the record number array, so a layer's declared type travels with the
// output only when that array has a name.
vtkInformationKeyMacro(vtkVectorLayerReader, GEOMETRY_TYPE, Integer);

namespace
{
namespace ko = kartovex::ogr;

using kartovex::ogr::NoMeasure;
// Threads for large GeoPackage layers: at most this many, each reading at
// least FeaturesPerThread features.
constexpr vtkIdType MaxReadThreads = 4;
// The thread count is the number of wanted features divided by this, rounded down: 120000 features
// give 2 threads, 99999 give 1 and are read sequentially.
constexpr vtkIdType FeaturesPerThread = 50000;

// The threads a read may use: the machine's cores, at most MaxReadThreads,
// and no more than VTK_SMP_MAX_THREADS when that is set.
vtkIdType ReadThreads()
{
  // hardware_concurrency() may return 0 when the number of cores is unknown; the inner max turns
  // that into 1. With 16 cores the result is 4.
  vtkIdType threads = std::min<vtkIdType>(MaxReadThreads, std::max(1u, std::thread::hardware_concurrency()));
  if (const char* limit = std::getenv("VTK_SMP_MAX_THREADS"))
  {
    // Text that is no number parses as 0 and is ignored, as is a negative value. The variable can
    // only lower the count: "2" on eight cores gives 2, "16" leaves 4.
    const long wanted = std::strtol(limit, nullptr, 10);
    if (wanted > 0)
    {
      threads = std::min<vtkIdType>(threads, wanted);
    }
  }
  return threads;
}

// A dataset opened for reading, closed when the object goes.
class OpenDataset
{
public:
  // A failed open leaves Handle null, so callers must check Get() before using it. The function
  // table is kept by reference because the destructor needs it, so it has to outlive this object;
  // Library() holds it in a static.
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
  // A copy would hold the same handle and close it a second time.
  OpenDataset(const OpenDataset&) = delete;
  OpenDataset& operator=(const OpenDataset&) = delete;
  GDALDatasetH Get() const { return this->Handle; }

private:
  const ko::Functions& Gdal;
  GDALDatasetH Handle;
};

// The tuples `rows` of every array of table, as arrays of the same kind.
vtkSmartPointer<vtkAbstractArray> SelectTuples(vtkAbstractArray* array, vtkIdList* rows)
{
  // NewInstance() makes an array of the same class, so strings, integers and doubles keep their
  // type. A row may occur more than once: rows 0, 0, 2 copy tuple 0 twice, which is how one
  // feature's values reach several cells.
  auto selected = vtkSmartPointer<vtkAbstractArray>::Take(array->NewInstance());
  selected->SetNumberOfComponents(array->GetNumberOfComponents());
  selected->SetName(array->GetName());
  // The information keys, such as GEOMETRY_TYPE, are not part of the tuples and would be lost
  // without this.
  selected->CopyInformation(array->GetInformation(), 1);
  // SetTuple() does not allocate, so the full size has to be set before the loop.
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
  // Flattening removes both of OGR's ways of marking z and m, so the offsets below are added to
  // the bare type. A 2.5D point (0x80000001) becomes 1 and then 1001; a polygon with z and m
  // (3003) becomes 3, then 1003, then 3003.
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
  // OpenLayer refills this in both passes. Positions match GDAL's layer indices, so an entry's
  // place can be used as LayerIndex.
  std::vector<std::string> Layers;
  std::string Driver;
  std::string GeometryType;
  // One object for the reader's whole life: FillSystem changes it in place, and a pointer obtained
  // from GetCoordinateSystem() sees the system of the latest pass.
  vtkNew<vtkCoordinateSystem> System;
};

vtkVectorLayerReader::vtkVectorLayerReader()
  : Internal(new Internals)
{
  // A source has no inputs, which is why both request methods ignore their input vectors.
  this->SetNumberOfInputPorts(0);
  this->SetMArrayName("M");
  // The name also acts as a switch: when it is null or empty, RequestData writes neither the
  // record numbers nor the records of features without geometry.
  this->SetRecordNumberArrayName("vtkRecordNumber");
}

vtkVectorLayerReader::~vtkVectorLayerReader()
{
  this->SetFileName(nullptr);
  this->SetLayerName(nullptr);
  this->SetMArrayName(nullptr);
  this->SetRecordNumberArrayName(nullptr);
}

// Zero until RequestInformation has opened a file, and again after it fails to open one.
int vtkVectorLayerReader::GetNumberOfLayers()
{
  return static_cast<int>(this->Internal->Layers.size());
}

// The pointer leads into the stored list and is good only until the next pass refills it. An index
// out of range gives null, while a layer GDAL could not hand out gives an empty string.
const char* vtkVectorLayerReader::GetLayerName(int index)
{
  return index >= 0 && index < this->GetNumberOfLayers()
    ? this->Internal->Layers[static_cast<std::size_t>(index)].c_str()
    : nullptr;
}

// Set by RequestInformation alone; an empty string, not null, before that or when the file or
// layer could not be opened.
const char* vtkVectorLayerReader::GetDriverName()
{
  return this->Internal->Driver.c_str();
}

const char* vtkVectorLayerReader::GetGeometryTypeName()
{
  return this->Internal->GeometryType.c_str();
}

// The reader keeps ownership. The system has no properties when the layer has no spatial reference
// or PROJ cannot read it.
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
  // Built before the choice because both error messages below quote it; layers roads and rivers
  // give "roads, rivers".
  std::string listed;
  for (const std::string& layer : layers)
  {
    listed += (listed.empty() ? "" : ", ") + layer;
  }
  // A name takes precedence over the index, and there is no falling back: an unknown name is an
  // error even when the index is valid.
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
  // The texts continue a sentence that OpenLayer starts with the file name, such as "has no layer
  // 5 (it has 2: roads, rivers)".
  if (index < 0 || index >= static_cast<int>(layers.size()))
  {
    why = layers.empty() ? std::string("holds no vector layer")
                         : "has no layer " + std::to_string(index) + " (it has " +
        std::to_string(layers.size()) + ": " + listed + ")";
    return nullptr;
  }
  return gdal.GDALDatasetGetLayer(dataset, index);
}

// A file opened and its layer chosen, or why not (message and error code).
struct OpenedLayer
{
  // Layer is a handle into this dataset and dies with it, so the two are kept together, and the
  // whole struct must stay alive for as long as the layer is used. The unique_ptr lets the struct
  // be returned by value although OpenDataset cannot be copied.
  std::unique_ptr<OpenDataset> Dataset;
  OGRLayerH Layer = nullptr;
  std::string Error;
  unsigned long Code = vtkErrorCode::NoError;
};

// Both passes open the file through this. The caller's list is filled before the layer is chosen,
// so after a wrong name or index the available layers can still be asked for; when the file itself
// does not open, the list is left as it was.
OpenedLayer OpenLayer(const ko::Functions& gdal, const char* fileName, const char* layerName,
  int layerIndex, std::vector<std::string>& layers, kartovex::frame::MessageScope& messages)
{
  OpenedLayer opened;
  opened.Dataset = std::make_unique<OpenDataset>(gdal, fileName);
  if (!opened.Dataset->Get())
  {
    opened.Error = std::string("GDAL cannot open ") + fileName + " as a vector file" +
      messages.TakeFailureSuffix();
    opened.Code = vtkErrorCode::CannotOpenFileError;
    return opened;
  }
  layers.clear();
  for (int i = 0; i < gdal.GDALDatasetGetLayerCount(opened.Dataset->Get()); ++i)
  {
    OGRLayerH layer = gdal.GDALDatasetGetLayer(opened.Dataset->Get(), i);
    // A layer that cannot be fetched still takes a place, with an empty name, so that later
    // entries keep their GDAL index.
    layers.emplace_back(layer ? gdal.OGR_L_GetName(layer) : "");
  }
  std::string why;
  opened.Layer = ChooseLayer(gdal, opened.Dataset->Get(), layerName, layerIndex, layers, why);
  if (!opened.Layer)
  {
    opened.Error = std::string(fileName) + " " + why;
    opened.Code = vtkErrorCode::FileFormatError;
  }
  return opened;
}

// Fills system from a layer's spatial reference; false when it has one that
// PROJ cannot read.
bool FillSystem(const ko::Functions& gdal, OGRLayerH layer, vtkCoordinateSystem* system)
{
  // Emptied first, so every early return below leaves a system without properties, not the one of
  // a layer read before.
  system->ClearProperties();
  system->SetAuthoritySource(nullptr);
  OGRSpatialReferenceH reference = gdal.OGR_L_GetSpatialRef(layer);
  // Having no spatial reference is a valid state, hence true: the caller should not warn about it.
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
  // GDAL allocated the text, so it has to be released by GDAL's own function. This runs after a
  // failed export too; text is then null or a buffer that still needs freeing.
  gdal.VSIFree(text);
  // GeoPackage's placeholders for layers without a system (srs_id 0 and -1).
  for (const char* undefined : { "[\"Undefined geographic SRS\"", "[\"Undefined Cartesian SRS\"" })
  {
    // Only a match near the start counts, where the outermost keyword has just ended: in
    // GEOGCS["Undefined geographic SRS" it lies at position 6. The same name deeper inside another
    // system's text does not make that system undefined.
    if (wkt.find(undefined) != std::string::npos && wkt.find(undefined) < 16)
    {
      return true;
    }
  }
  kartovex::coords::ContextOrOwn context(nullptr);
  // An export that failed left wkt empty; it is treated like text PROJ cannot parse and ends in
  // false.
  PJ* crs = wkt.empty() ? nullptr : kartovex::coords::CreateFromText(context.Get(), wkt.c_str());
  if (!crs)
  {
    return false;
  }
  const std::string parameters = kartovex::coords::ParameterText(context.Get(), crs);
  const std::string authority = kartovex::coords::CarriedAuthority(crs);
  // The PROJ object is owned here. Both strings have been taken from it by now, so it can go
  // before the early return below.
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
  // The previous description is dropped before the first check, so a failure leaves no layers,
  // driver or count from an earlier file. A NumberOfFeatures of -1 means unknown.
  Internals& in = *this->Internal;
  in.Layers.clear();
  in.Driver.clear();
  in.GeometryType.clear();
  this->NumberOfFeatures = -1;
  this->SetErrorCode(vtkErrorCode::NoError);
  // Tells the pipeline that RequestData can produce one piece out of several; it reads the piece
  // numbers from the output information itself.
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
    return this->Fail(ko::Library().GetError(), vtkErrorCode::CannotOpenFileError);
  }
  // Declared before the dataset, so it is destroyed after it, and whatever GDAL reports from
  // opening to closing falls within its lifetime.
  kartovex::frame::MessageScope messages(this);
  const OpenedLayer opened =
    OpenLayer(*gdal, this->FileName, this->LayerName, this->LayerIndex, in.Layers, messages);
  if (!opened.Layer)
  {
    return this->Fail(opened.Error, opened.Code);
  }
  OGRLayerH layer = opened.Layer;
  in.Driver = gdal->GDALGetDriverShortName(gdal->GDALGetDatasetDriver(opened.Dataset->Get()));
  in.GeometryType = gdal->OGRGeometryTypeToName(gdal->OGR_L_GetGeomType(layer));
  // TRUE asks for a count even if the driver must scan the layer for it, so this may be slow on
  // large files. A driver that cannot count returns a negative number, which is kept as it is.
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
  // Cleared before anything can fail, so an error below does not leave the system of an earlier
  // read next to an empty output.
  in.System->ClearProperties();
  in.System->SetAuthoritySource(nullptr);
  const ko::Functions* gdal = ko::Library().Get();
  // One test for two failures, told apart by gdal below: a library that did not load is reported
  // first, whatever the file name.
  if (!gdal || !this->FileName || !*this->FileName)
  {
    vtkErrorMacro(<< (gdal ? std::string("No file name given") : ko::Library().GetError()));
    this->SetErrorCode(gdal ? vtkErrorCode::NoFileNameError : vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  kartovex::frame::MessageScope messages(this);
  // The dataset of the information pass was closed when that pass returned, so the file is opened
  // and the layer chosen afresh.
  const OpenedLayer opened =
    OpenLayer(*gdal, this->FileName, this->LayerName, this->LayerIndex, in.Layers, messages);
  OGRLayerH layer = opened.Layer;
  if (!layer)
  {
    return this->Fail(opened.Error, opened.Code);
  }
  const OpenDataset& dataset = *opened.Dataset;
  const OGRwkbGeometryType layerType = gdal->OGR_L_GetGeomType(layer);
  // Geometry and attributes are still usable without a coordinate system, so this is a warning and
  // the read goes on.
  if (!FillSystem(*gdal, layer, in.System))
  {
    vtkWarningMacro(<< "The coordinate system of layer " << gdal->OGR_L_GetName(layer) << " of "
                    << this->FileName << " cannot be read by PROJ: the output has none");
  }

  // The piece's features.
  vtkIdType features = static_cast<vtkIdType>(gdal->OGR_L_GetFeatureCount(layer, TRUE));
  // Drops what the count may have reported; otherwise it would be collected with the read's own
  // failures further down and make the pass fail.
  messages.TakeFailures();
  // A request that names no piece is taken as piece 0 of 1, the whole layer.
  const int piece = outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
    ? outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
    : 0;
  const int pieces = outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES())
    ? outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES())
    : 1;
  vtkIdType first = 0;
  // For the whole layer the end stays open, so no count is needed and a driver that cannot count
  // is read until it runs out of features.
  vtkIdType end = VTK_ID_MAX;
  if (pieces > 1 || piece > 0)
  {
    // Splitting needs the total, so the layer is read through once just for counting. Each feature
    // returned belongs to the caller and must be destroyed.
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
    // A piece ends where the next one starts, so neighbouring pieces neither overlap nor leave a
    // gap. A piece number outside 0 to pieces - 1 gets first and end 0, an empty range.
    first = piece >= 0 && piece < pieces ? kartovex::shapefile::PieceStart(features, piece, pieces) : 0;
    end = piece >= 0 && piece < pieces ? kartovex::shapefile::PieceStart(features, piece + 1, pieces) : 0;
  }
  // Large GeoPackage layers are read in ranges of feature ids on several
  // threads; everything else from the piece's first feature on, here.
  const vtkIdType wanted = features >= 0 ? std::max<vtkIdType>(0, std::min(end, features) - first)
                                         : end - first;
  kartovex::ogr::LayerChunks chunks;
  // For a whole layer of 120000 features, wanted is 120000 and 120000 / 50000 gives at most 2
  // threads. Small layers give 0, which the test below treats like 1. An unknown count cannot be
  // divided into ranges, hence 1.
  const int threads =
    features >= 0 ? static_cast<int>(std::min<vtkIdType>(ReadThreads(), wanted / FeaturesPerThread)) : 1;
  // Tried only with two or more threads. When it returns false, for whatever reason, the
  // sequential read below takes over the same range of features.
  const bool ranged = threads > 1 &&
    kartovex::ogr::ReadInFeatureIdRanges(*gdal, this->FileName, dataset.Get(), layer, first,
      first + wanted, threads, this->DefaultZValue, chunks);
  if (!ranged)
  {
    // The attempt by ranges may have left chunks behind; keeping them would put their features in
    // the output twice.
    chunks.clear();
    chunks.push_back(std::make_unique<kartovex::ogr::LayerChunk>(
      *gdal, gdal->OGR_L_GetLayerDefn(layer), this->DefaultZValue));
    gdal->OGR_L_ResetReading(layer);
    vtkIdType skip = 0;
    // Jumping to the first feature is tried first. If the driver refuses, reading restarts at the
    // beginning and first features are read and thrown away instead, so both ways end at the same
    // feature.
    if (first > 0 && gdal->OGR_L_SetNextByIndex(layer, first) != OGRERR_NONE)
    {
      gdal->OGR_L_ResetReading(layer);
      skip = first;
    }
    // A refused jump has just been dealt with, so its message must not count as a failure of the
    // read.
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
    // The callback reports progress and returns false once an abort is requested. With nothing
    // wanted it reports 0.5 in place of a division by zero; with an open end, wanted is VTK_ID_MAX
    // and progress stays near 0.
    kartovex::ogr::ReadFeatures(*gdal, layer, wanted, *chunks.front(), [this, wanted](vtkIdType read) {
      this->UpdateProgress(wanted > 0 ? static_cast<double>(read) / wanted : 0.5);
      return !this->GetAbortExecute();
    });
  }
  // The chunks one after another: their rows counted from their offsets.
  std::string failures = messages.TakeFailures();
  // These lists hold pointers into the chunks, so chunks must stay alive and unchanged until the
  // output arrays have been built. Geometries, fields and rowOffsets have one entry per chunk, in
  // the same order.
  kartovex::ogr::GeometryBuilder::Parts geometries;
  std::vector<const kartovex::ogr::LayerFields*> fields;
  std::vector<vtkIdType> rowOffsets;
  std::vector<vtkIdType> withoutGeometry; // rows of features that made no cell
  vtkIdType row = 0;
  bool nested = false;
  // Rows inside a chunk start at 0 and are shifted by the rows of the chunks before it. With
  // chunks of 3 and 2 rows the offsets are 0 and 3, and row 1 of the second chunk becomes row 4.
  for (const auto& chunk : chunks)
  {
    for (const std::string& warning : chunk->Warnings)
    {
      vtkWarningMacro(<< "GDAL: " << warning);
    }
    if (!chunk->Failures.empty())
    {
      failures += (failures.empty() ? "" : "; ") + chunk->Failures;
    }
    geometries.push_back(&chunk->Geometry);
    fields.push_back(&chunk->Fields);
    rowOffsets.push_back(row);
    for (vtkIdType r : chunk->WithoutGeometry)
    {
      withoutGeometry.push_back(r + row);
    }
    row += chunk->Rows;
    nested = nested || chunk->Geometry.Nested();
  }
  // No return here: the features read so far still go into the output, and the failure is passed
  // on by the return value at the end.
  if (!failures.empty())
  {
    vtkErrorMacro(<< "Reading layer " << gdal->OGR_L_GetName(layer) << " of " << this->FileName
                  << " stopped after " << row << " features: " << failures);
    this->SetErrorCode(vtkErrorCode::FileFormatError);
  }
  if (nested)
  {
    vtkWarningMacro(<< "Geometry collections nested deeper than " << kartovex::ogr::MaxNesting
                    << " levels in " << this->FileName << " were left out");
  }

  // Points, cells, M.
  using kartovex::ogr::GeometryBuilder;
  output->SetPoints(GeometryBuilder::Points(geometries));
  // VTK numbers the cells of polydata with verts first, then lines, then polys. Cell data has to
  // follow that order, not the order of the features in the file.
  output->SetVerts(GeometryBuilder::Cells(geometries, 0));
  output->SetLines(GeometryBuilder::Cells(geometries, 1));
  output->SetPolys(GeometryBuilder::Cells(geometries, 2));
  const bool measured = GeometryBuilder::HasMeasures(geometries);
  // The layer's declared type counts as well as the geometries read, so a piece that happens to
  // hold no measured geometry still gets the array, filled with NoMeasure, and matches the other
  // pieces.
  if (measured || gdal->OGR_GT_HasM(layerType))
  {
    vtkSmartPointer<vtkDoubleArray> measures = GeometryBuilder::Measures(geometries, this->MArrayName);
    if (!measured)
    {
      measures->SetNumberOfTuples(output->GetNumberOfPoints());
      measures->FillValue(NoMeasure);
    }
    if (gdal->OGR_GT_HasM(layerType) && !gdal->OGR_GT_HasZ(layerType))
    {
      // Records that the layer declares M but no z.
      measures->GetInformation()->Set(vtkShapefileReader::WITHOUT_Z(), 1);
    }
    output->GetPointData()->AddArray(measures);
  }

  // Attributes: one row per feature, repeated on each of its cells.
  // Pieces read apart (on other ranks) must agree on their arrays' kinds
  // and widths: those of the whole layer.
  const kartovex::ogr::LayerFields::LayerColumns layerColumns = pieces > 1
    ? kartovex::ogr::LayerColumnFacts(*gdal, dataset.Get(), layer)
    : kartovex::ogr::LayerFields::LayerColumns();
  messages.TakeFailures();
  vtkSmartPointer<vtkFieldData> table = kartovex::ogr::LayerFields::Arrays(fields, layerColumns);
  vtkNew<vtkIntArray> numbers;
  numbers->SetNumberOfTuples(row);
  for (vtkIdType r = 0; r < row; ++r)
  {
    // Numbers count from 0 over the whole layer, not the piece: if the piece starts at feature
    // 100, its row 5 is number 105.
    numbers->SetValue(r, static_cast<int>(first + r));
  }
  const bool numbered = this->RecordNumberArrayName && *this->RecordNumberArrayName;
  if (numbered)
  {
    numbers->SetName(this->RecordNumberArrayName);
    numbers->GetInformation()->Set(GEOMETRY_TYPE(), IsoGeometryType(*gdal, layerType));
    // Added last on purpose: the loop over features without geometry leaves out the table's last
    // array, counting on it being this one.
    table->AddArray(numbers);
  }
  // One entry per cell, giving the row of its feature. The table can serve as cell data unchanged
  // only if cell c belongs to row c throughout. Three features with cell rows 0, 1, 1, 2 fail on
  // the count; two features with cell rows 1, 0 have the right count but the wrong order.
  const std::vector<vtkIdType> cellRows = GeometryBuilder::CellRows(geometries, rowOffsets);
  bool identity = static_cast<vtkIdType>(cellRows.size()) == row;
  for (std::size_t c = 0; identity && c < cellRows.size(); ++c)
  {
    identity = cellRows[c] == static_cast<vtkIdType>(c);
  }
  vtkCellData* cellData = output->GetCellData();
  vtkNew<vtkIdList> rows;
  // Left empty in the identity case, where SelectTuples is not called.
  if (!identity)
  {
    rows->SetNumberOfIds(static_cast<vtkIdType>(cellRows.size()));
    std::copy(cellRows.begin(), cellRows.end(), rows->GetPointer(0));
  }
  for (int a = 0; a < table->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* column = table->GetAbstractArray(a);
    // In the identity case the column itself is added and nothing is copied, so table and cell
    // data then share the array.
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
      // The index of the attribute column each array in values was taken from.
      places.push_back(a);
    }
    vtkNew<vtkIntArray> nullNumbers;
    nullNumbers->SetNumberOfTuples(nullRows->GetNumberOfIds());
    for (vtkIdType i = 0; i < nullRows->GetNumberOfIds(); ++i)
    {
      // Row indices are turned into layer-wide numbers exactly as for the record number array, so
      // the two can be matched.
      nullNumbers->SetValue(i, static_cast<int>(first + nullRows->GetId(i)));
    }
    kartovex::dbase::SetNullRecords(output->GetFieldData(), nullNumbers, values, places);
  }
  this->UpdateProgress(1.0);
  // Zero tells the pipeline that the pass failed, even though the output holds what was read
  // before the failure.
  return failures.empty() ? 1 : 0;
}

// Always returns 0, the pipeline's failure value, so that a request method can report, set the
// code and leave in one statement.
int vtkVectorLayerReader::Fail(const std::string& message, unsigned long code)
{
  vtkErrorMacro(<< message);
  this->SetErrorCode(code);
  return 0;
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
  // Prints -1 until a pass has counted the features; a negative number afterwards means the driver
  // could not count them.
  os << indent << "NumberOfFeatures: " << this->NumberOfFeatures << "\n";
}
