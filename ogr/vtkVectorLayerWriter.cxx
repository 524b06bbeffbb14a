/*
 * Writes the cells of a poly data, grouped into features, as one layer of a vector file through
 * GDAL's C API. RequestData first plans the features, the field of each cell-data column and the
 * records without geometry, and only then has a dataset created or opened under a staging path.
 * The layer and its fields come next, then the features in record order, with SetValue converting
 * each attribute according to its FieldPlan. The dataset must be closed before its failures are
 * judged, and the staged result takes the target's place only at the final commit. Write forces a
 * run of this pipeline and returns its outcome through Written.
 */
#include "vtkVectorLayerWriter.h"

#include "DatasetStaging.h"
#include "GdalMessageScope.h"
#include "NullRecordRows.h"
#include "OgrFeatureGeometry.h"
#include "OgrLayerFields.h"
#include "OgrLibraryLoad.h"
#include "ProjDatabase.h"

#include "vtkCellData.h"
#include "vtkCoordinateSystem.h"
#include "vtkDBaseReader.h"
#include "vtkDataArray.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkInformationStringKey.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkVariant.h"
#include "vtkVectorLayerReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkVectorLayerWriter);
vtkCxxSetObjectMacro(vtkVectorLayerWriter, CoordinateSystem, vtkCoordinateSystem);

namespace
{
namespace ko = kartovex::ogr;

std::string Lower(std::string text)
{
  for (char& c : text)
  {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// The driver named, else the first vector driver that creates files with
// path's extension.
GDALDriverH ChooseDriver(const ko::Functions& gdal, const std::string& path, const char* name)
{
  // An explicit name skips the extension and capability checks below; an unknown one gives null,
  // which RequestData reports.
  if (name && *name)
  {
    return gdal.GDALGetDriverByName(name);
  }
  std::string extension = Lower(std::filesystem::path(path).extension().string());
  if (extension.empty())
  {
    return nullptr;
  }
  // Drops the leading dot, so "roads.GPKG" is looked up as "gpkg".
  extension.erase(0, 1);
  for (int i = 0; i < gdal.GDALGetDriverCount(); ++i)
  {
    GDALDriverH driver = gdal.GDALGetDriver(i);
    auto has = [&gdal, driver](const char* item) {
      const char* value = gdal.GDALGetMetadataItem(driver, item, nullptr);
      return value ? std::string(value) : std::string();
    };
    // A missing metadata item reads as empty text and so counts as not supported.
    if (Lower(has(GDAL_DCAP_VECTOR)) != "yes" || Lower(has(GDAL_DCAP_CREATE)) != "yes")
    {
      continue;
    }
    // The list is separated by spaces, so padding both sides makes the search match whole entries
    // only: "json" is found in " json geojson " but not in " geojson ".
    const std::string extensions = " " + Lower(has(GDAL_DMD_EXTENSIONS)) + " ";
    if (extensions.find(" " + extension + " ") != std::string::npos ||
      Lower(has(GDAL_DMD_EXTENSION)) == extension)
    {
      return driver;
    }
  }
  return nullptr;
}

// GDAL's field type or subtype of the name a reader noted, or -1.
template <typename Enum>
int NamedType(const char* name, Enum last, const char* (*nameOf)(Enum))
{
  if (!name)
  {
    return -1;
  }
  // The bound is inclusive because last is itself a valid enumerator. The value found may be 0, so
  // callers test for >= 0 rather than for non-zero.
  for (int t = 0; t <= static_cast<int>(last); ++t)
  {
    const char* candidate = nameOf(static_cast<Enum>(t));
    if (candidate && std::strcmp(candidate, name) == 0)
    {
      return t;
    }
  }
  return -1;
}

// Every numeric type VTK stores but the floating ones (and bits).
bool IsIntegerType(int type)
{
  // The size test drops types without a fixed element size, such as strings. PlanField and
  // SetValue both rely on this test; bit arrays fail it and are handled as reals unless a noted
  // type says otherwise.
  return type != VTK_FLOAT && type != VTK_DOUBLE && type != VTK_BIT &&
    vtkDataArray::GetDataTypeSize(type) > 0;
}

// One attribute column and the field it becomes.
struct FieldPlan
{
  // Borrowed from the input's cell data, so a plan must not outlive the input.
  vtkAbstractArray* Array = nullptr;
  // Counts every cell-data array, skipped ones included, because the null records look up their
  // column by it. With record numbers at place 0 and a name column at place 1, the name has Place
  // 1 but becomes the first field created.
  int Place = 0; // in the cell data
  std::string Name;
  OGRFieldType Type = OFTString;
  OGRFieldSubType SubType = OFSTNone;
  int Width = 0;
  int Precision = 0;
  // Stays -1 until the field has been created in the layer; SetValue must not be called before
  // then.
  int Index = -1; // in the layer
};

// The field an array becomes: the type a reader noted, else by class and
// dBASE definition.
bool PlanField(const ko::Functions& gdal, vtkAbstractArray* array, int place, FieldPlan& plan)
{
  plan.Array = array;
  plan.Place = place;
  const char* name = array->GetName();
  // An unnamed array at place 3 becomes "vtkfield3".
  plan.Name = name && *name ? name : "vtkfield" + std::to_string(place);
  vtkInformation* info = array->GetInformation();
  const int letter = info->Has(vtkDBaseReader::FIELD_TYPE()) ? info->Get(vtkDBaseReader::FIELD_TYPE()) : 0;
  const int length = info->Has(vtkDBaseReader::FIELD_LENGTH()) ? info->Get(vtkDBaseReader::FIELD_LENGTH()) : 0;
  // The default is -1 rather than 0, since a definition with 0 decimals marks an integer field
  // below while an absent one must not.
  const int decimals =
    info->Has(vtkDBaseReader::FIELD_DECIMALS()) ? info->Get(vtkDBaseReader::FIELD_DECIMALS()) : -1;
  const int named = NamedType<OGRFieldType>(
    info->Get(vtkVectorLayerReader::FIELD_TYPE_NAME()), OFTMaxType, gdal.OGR_GetFieldTypeName);
  const bool text = vtkStrArray::SafeDownCast(array) || vtkStringArray::SafeDownCast(array);
  const bool date = vtkDateArray::SafeDownCast(array) != nullptr;
  auto* numbers = vtkDataArray::SafeDownCast(array);
  // Dates are let through although they have three components. Past this test, an array that is
  // neither text nor date is a one-component numeric array, so the branches below use numbers
  // without checking it.
  if (!text && !date && (!numbers || numbers->GetNumberOfComponents() != 1))
  {
    return false;
  }
  // A noted type wins over the array's class. DateTime values held as text return to a DateTime
  // field, and an integer column held as doubles because of missing values returns to an integer
  // field.
  if (named >= 0)
  {
    plan.Type = static_cast<OGRFieldType>(named);
    const int sub = NamedType<OGRFieldSubType>(
      info->Get(vtkVectorLayerReader::FIELD_SUBTYPE_NAME()), OFSTMaxSubType, gdal.OGR_GetFieldSubTypeName);
    plan.SubType = sub >= 0 ? static_cast<OGRFieldSubType>(sub) : OFSTNone;
  }
  else if (text)
  {
    plan.Type = OFTString;
  }
  else if (date)
  {
    plan.Type = OFTDate;
  }
  else if (letter == 'L')
  {
    plan.Type = OFTInteger;
    plan.SubType = OFSTBoolean;
  }
  else if (IsIntegerType(numbers->GetDataType()))
  {
    const int type = numbers->GetDataType();
    // Nine digits fit in 32 bits but ten may not, so an int array with a noted length of 10 gets a
    // 64-bit field, as do the wider integer types whatever their length.
    plan.Type = (type == VTK_INT || type == VTK_SHORT || type == VTK_SIGNED_CHAR ||
                  type == VTK_UNSIGNED_SHORT || type == VTK_UNSIGNED_CHAR || type == VTK_CHAR) &&
        (length == 0 || length < 10)
      ? OFTInteger
      : OFTInteger64;
  }
  else if (letter == 'N' && decimals == 0 && length > 0)
  {
    // A dBASE integer field holding missing values reads as reals: GDAL's
    // reading of the field goes by its width.
    plan.Type = length < 10 ? OFTInteger : length < 19 ? OFTInteger64 : OFTReal;
  }
  else
  {
    plan.Type = OFTReal;
  }
  // A width of 0 leaves the field unlimited in GDAL. Length 12 with 3 decimals gives a Real field
  // width 12 and precision 3, while the integer and text types keep precision 0.
  if (length > 0 && (plan.Type == OFTString || plan.Type == OFTReal || plan.Type == OFTInteger ||
                      plan.Type == OFTInteger64))
  {
    plan.Width = length;
    plan.Precision = plan.Type == OFTReal && decimals > 0 ? decimals : 0;
  }
  return true;
}

// Sets field `index` of feature from tuple `tuple` of the plan's array (of
// `array`, the same column for the records without geometry).
void SetValue(const ko::Functions& gdal, OGRFeatureH feature, const FieldPlan& plan,
  vtkAbstractArray* array, vtkIdType tuple, bool emptyAsNull, std::string& scratch)
{
  const int index = plan.Index;
  const char* text = nullptr;
  if (auto* strings = vtkStrArray::SafeDownCast(array))
  {
    text = strings->GetString(tuple);
  }
  else if (auto* plain = vtkStringArray::SafeDownCast(array))
  {
    scratch = plain->GetValue(tuple);
    text = scratch.c_str();
  }
  if (text)
  {
    // An empty text stays an empty string only in a String field with emptyAsNull off. For other
    // types, such as DateTime, it stands for a missing value and becomes null.
    if (!*text && (emptyAsNull || plan.Type != OFTString))
    {
      gdal.OGR_F_SetFieldNull(feature, index);
    }
    else
    {
      // GDAL parses the text according to the field's type, which is how DateTime, Time and list
      // values kept as text are restored.
      gdal.OGR_F_SetFieldString(feature, index, text);
    }
    return;
  }
  if (auto* dates = vtkDateArray::SafeDownCast(array))
  {
    const int year = dates->GetComponent(tuple, 0);
    const int month = dates->GetComponent(tuple, 1);
    const int day = dates->GetComponent(tuple, 2);
    // The blank date (0, 0, 0) marks a missing value.
    if (year == 0 && month == 0 && day == 0)
    {
      gdal.OGR_F_SetFieldNull(feature, index);
    }
    else
    {
      gdal.OGR_F_SetFieldDateTimeEx(feature, index, year, month, day, 0, 0, 0.0f, 0);
    }
    return;
  }
  auto* numbers = vtkDataArray::SafeDownCast(array);
  if (!numbers)
  {
    gdal.OGR_F_SetFieldNull(feature, index);
    return;
  }
  if (IsIntegerType(numbers->GetDataType()))
  {
    // Goes through a variant because GetComponent returns a double, which cannot hold every
    // integer above 2^53: 9007199254740993 would come back as 9007199254740992.
    const long long value = numbers->GetVariantValue(tuple).ToLongLong();
    // A negative boolean marks a missing value; any other non-zero value is written as 1.
    if (plan.SubType == OFSTBoolean && value < 0)
    {
      gdal.OGR_F_SetFieldNull(feature, index);
    }
    else if (plan.SubType == OFSTBoolean)
    {
      gdal.OGR_F_SetFieldInteger(feature, index, value != 0);
    }
    else
    {
      gdal.OGR_F_SetFieldInteger64(feature, index, value);
    }
    return;
  }
  const double value = numbers->GetComponent(tuple, 0);
  if (std::isnan(value))
  {
    gdal.OGR_F_SetFieldNull(feature, index);
  }
  else if ((plan.Type == OFTInteger || plan.Type == OFTInteger64) && std::abs(value) < 9.2e18)
  {
    gdal.OGR_F_SetFieldInteger64(feature, index, static_cast<long long>(std::llround(value)));
  }
  else
  {
    gdal.OGR_F_SetFieldDouble(feature, index, value);
  }
}

// The layer's spatial reference for a coordinate system, or null.
OGRSpatialReferenceH SpatialReference(const ko::Functions& gdal, vtkCoordinateSystem* system)
{
  // The PROJ object stays owned by the coordinate system and is not destroyed here. The caller
  // must release the reference this function returns.
  auto* crs = system ? static_cast<PJ*>(system->GetInternalCS()) : nullptr;
  if (!crs)
  {
    return nullptr;
  }
  kartovex::coords::ContextOrOwn context(nullptr);
  // PROJ keeps the returned text with crs, so it is not freed here.
  const char* wkt = proj_as_wkt(context.Get(), crs, PJ_WKT2_2019, nullptr);
  if (!wkt)
  {
    return nullptr;
  }
  OGRSpatialReferenceH reference = gdal.OSRNewSpatialReference(wkt);
  if (reference)
  {
    // x is the longitude (easting), as in the library's points.
    gdal.OSRSetAxisMappingStrategy(reference, OAMS_TRADITIONAL_GIS_ORDER);
  }
  return reference;
}
}

vtkVectorLayerWriter::vtkVectorLayerWriter()
{
  // The writer ends a pipeline: its result is the file, so it has no output port and
  // FillOutputPortInformation has nothing to describe.
  this->SetNumberOfOutputPorts(0);
  this->SetMArrayName("M");
  this->SetRecordNumberArrayName("vtkRecordNumber");
}

vtkVectorLayerWriter::~vtkVectorLayerWriter()
{
  // Setting null frees each string, and for the coordinate system it gives up the reference the
  // setter took.
  this->SetFileName(nullptr);
  this->SetDriverName(nullptr);
  this->SetLayerName(nullptr);
  this->SetMArrayName(nullptr);
  this->SetRecordNumberArrayName(nullptr);
  this->SetLayerOptions(nullptr);
  this->SetCoordinateSystem(nullptr);
}

int vtkVectorLayerWriter::FillOutputPortInformation(int, vtkInformation*)
{
  return 1;
}

int vtkVectorLayerWriter::Write()
{
  this->Written = 0;
  // Without Modified, a second Write on an unchanged input would not execute again, and Written
  // would remain at the 0 just set.
  this->Modified();
  this->Update();
  return this->Written;
}

int vtkVectorLayerWriter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*)
{
  // Both results are reset first and set again only after the commit, so each early return leaves
  // Written and NumberOfFeatures at 0.
  this->Written = 0;
  this->NumberOfFeatures = 0;
  this->SetErrorCode(vtkErrorCode::NoError);
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  auto fail = [this](unsigned long code, const std::string& message) {
    vtkErrorMacro(<< message);
    this->SetErrorCode(code);
    return 0;
  };
  if (!input)
  {
    return fail(vtkErrorCode::UnknownError, "No input poly data");
  }
  if (!this->FileName || !*this->FileName)
  {
    return fail(vtkErrorCode::NoFileNameError, "No file name given");
  }
  const std::string target = this->FileName;
  const ko::Functions* gdal = ko::Library().Get();
  if (!gdal)
  {
    return fail(vtkErrorCode::CannotOpenFileError, ko::Library().GetError());
  }
  kartovex::frame::MessageScope messages(this);
  GDALDriverH driver = ChooseDriver(*gdal, target, this->DriverName);
  if (!driver)
  {
    return fail(vtkErrorCode::UnrecognizedFileTypeError,
      (this->DriverName && *this->DriverName)
        ? std::string("GDAL has no driver ") + this->DriverName
        : "No GDAL driver writes vector files ending in " +
          std::filesystem::path(target).extension().string() + ": " + target);
  }

  // The features and their geometry, before anything is created.
  ko::FeaturePlan features(input, this->RecordNumberArrayName, this->MArrayName);
  std::vector<FieldPlan> fields;
  vtkCellData* cellData = input->GetCellData();
  for (int a = 0; a < cellData->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* array = cellData->GetAbstractArray(a);
    // The record numbers decide the grouping and order of the features, so they are not written as
    // an attribute as well.
    if (!array || array == features.RecordNumbers())
    {
      continue;
    }
    FieldPlan plan;
    if (PlanField(*gdal, array, a, plan))
    {
      fields.push_back(plan);
    }
    else
    {
      vtkWarningMacro(<< "Column " << (array->GetName() ? array->GetName() : "(unnamed)")
                      << " has several components and is not written");
    }
  }
  const kartovex::dbase::NullRecords nulls =
    kartovex::dbase::FindNullRecords(input->GetFieldData(), cellData);

  kartovex::ogr::DatasetStaging staging;
  // With AddLayer set but no file at the target, the write goes on as for a new file.
  const bool existing = this->AddLayer && std::filesystem::exists(target);
  if (const int error = staging.Begin(target, existing))
  {
    return fail(vtkErrorCode::CannotOpenFileError,
      "Cannot prepare the write of " + target + ": " + std::strerror(error));
  }
  // An existing dataset is opened for update, so its other layers stay. A new one is created with
  // no raster size, bands or pixel type, as a vector dataset has none.
  GDALDatasetH dataset = existing
    ? gdal->GDALOpenEx(staging.Path().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE | GDAL_OF_VERBOSE_ERROR,
        nullptr, nullptr, nullptr)
    : gdal->GDALCreate(driver, staging.Path().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!dataset)
  {
    return fail(vtkErrorCode::CannotOpenFileError,
      "GDAL cannot " + std::string(existing ? "open " : "create ") + target +
        messages.TakeFailureSuffix());
  }
  // Closes the dataset on every early return. It holds a reference to the handle, so setting
  // dataset to null after the explicit close below prevents a second close. Being declared after
  // staging, it is destroyed first, and the dataset is closed before the staging object goes.
  struct Closer
  {
    const ko::Functions& Gdal;
    GDALDatasetH& Handle;
    ~Closer()
    {
      if (this->Handle)
      {
        this->Gdal.GDALClose(this->Handle);
      }
    }
  } closer{ *gdal, dataset };

  std::string layerName = this->LayerName && *this->LayerName
    ? std::string(this->LayerName)
    : std::filesystem::path(target).stem().string();
  if (existing)
  {
    // Runs from the last layer down because deleting one shifts the indices of those after it.
    // Names are compared without case, so writing "Roads" replaces a layer "roads".
    for (int i = gdal->GDALDatasetGetLayerCount(dataset) - 1; i >= 0; --i)
    {
      OGRLayerH layer = gdal->GDALDatasetGetLayer(dataset, i);
      if (layer && Lower(gdal->OGR_L_GetName(layer)) == Lower(layerName))
      {
        gdal->GDALDatasetDeleteLayer(dataset, i);
      }
    }
  }
  OGRSpatialReferenceH reference = SpatialReference(*gdal, this->CoordinateSystem);
  std::vector<std::string> options;
  // Options are split at white space, so "A=1 B=2" gives two options and a value cannot contain a
  // space.
  std::istringstream words(this->LayerOptions ? this->LayerOptions : "");
  for (std::string word; words >> word;)
  {
    options.push_back(word);
  }
  const bool flatGeobuf = std::strcmp(gdal->GDALGetDriverShortName(driver), "FlatGeobuf") == 0;
  // A FlatGeobuf spatial index stores the features in the index's own order, which would lose the
  // record order kept here. It is therefore turned off unless the options name SPATIAL_INDEX
  // themselves, in any case.
  if (flatGeobuf &&
    std::none_of(options.begin(), options.end(),
      [](const std::string& o) { return Lower(o).rfind("spatial_index=", 0) == 0; }))
  {
    options.emplace_back("SPATIAL_INDEX=NO");
  }
  // GDAL expects a null-terminated array of char pointers. These point into the strings of
  // options, which must not change until the layer has been created.
  std::vector<char*> optionList;
  for (std::string& option : options)
  {
    optionList.push_back(&option[0]);
  }
  optionList.push_back(nullptr);
  OGRLayerH layer = gdal->GDALDatasetCreateLayer(
    dataset, layerName.c_str(), reference, features.LayerType(*gdal), optionList.data());
  // Drops only the reference taken by SpatialReference; the layer keeps its own hold on the
  // system.
  if (reference)
  {
    gdal->OSRRelease(reference);
  }
  if (!layer)
  {
    return fail(vtkErrorCode::CannotOpenFileError,
      "GDAL cannot create layer " + layerName + " in " + target + messages.TakeFailureSuffix());
  }
  // Iterates by reference so that the Index stored at the end of each pass reaches SetValue.
  for (FieldPlan& plan : fields)
  {
    OGRFieldDefnH definition = gdal->OGR_Fld_Create(plan.Name.c_str(), plan.Type);
    gdal->OGR_Fld_SetSubType(definition, plan.SubType);
    gdal->OGR_Fld_SetWidth(definition, plan.Width);
    gdal->OGR_Fld_SetPrecision(definition, plan.Precision);
    // TRUE lets the driver adapt a definition it cannot store exactly instead of refusing it. GDAL
    // copies the definition, so it is destroyed on success and failure alike.
    const OGRErr made = gdal->OGR_L_CreateField(layer, definition, TRUE);
    gdal->OGR_Fld_Destroy(definition);
    if (made != OGRERR_NONE)
    {
      return fail(vtkErrorCode::CannotOpenFileError,
        "GDAL cannot create field " + plan.Name + " in " + target + messages.TakeFailureSuffix());
    }
    // A new field is appended, so its index is the count less one, also when the layer already had
    // fields of its own.
    plan.Index = gdal->OGR_FD_GetFieldCount(gdal->OGR_L_GetLayerDefn(layer)) - 1;
  }

  // The features, with the records without geometry at their places.
  const bool transaction = gdal->GDALDatasetStartTransaction(dataset, FALSE) == OGRERR_NONE;
  messages.TakeFailures();
  std::string scratch;
  const vtkIdType records = features.NumberOfRecords();
  const vtkIdType nullCount = nulls.Count();
  vtkIdType r = 0;
  vtkIdType n = 0;
  vtkIdType written = 0;
  const vtkIdType total = records + nullCount;
  // At least 1, so that the modulo below never divides by zero. With 1000 records progress is
  // reported every 50 features, with fewer than 40 after each one.
  const vtkIdType step = std::max<vtkIdType>(1, total / 20);
  // Merges two sequences by record number. Records 0, 2, 3 with geometry and a null record 1 are
  // written as 0, 1, 2, 3; on equal numbers the record with geometry goes first. Both sequences
  // must ascend for the output to do so.
  while (r < records || n < nullCount)
  {
    const bool takeNull = n < nullCount &&
      (r >= records || nulls.Numbers->GetComponent(n, 0) < static_cast<double>(features.RecordNumber(r)));
    OGRFeatureH feature = gdal->OGR_F_Create(gdal->OGR_L_GetLayerDefn(layer));
    for (const FieldPlan& plan : fields)
    {
      if (takeNull)
      {
        // A field for which the null records have no column is left unset in the feature.
        if (vtkAbstractArray* values = nulls.ValuesOf(plan.Place))
        {
          SetValue(*gdal, feature, plan, values, n, this->EmptyTextAsNull != 0, scratch);
        }
      }
      else
      {
        // A feature may cover several cells, such as the rings of a polygon; its attributes are
        // taken from the first one alone.
        SetValue(*gdal, feature, plan, plan.Array, features.FirstCell(r), this->EmptyTextAsNull != 0,
          scratch);
      }
    }
    if (!takeNull)
    {
      // The feature takes ownership of the geometry, and OGR_F_Destroy below frees both.
      gdal->OGR_F_SetGeometryDirectly(feature, features.Geometry(*gdal, r));
    }
    const OGRErr created = gdal->OGR_L_CreateFeature(layer, feature);
    gdal->OGR_F_Destroy(feature);
    if (created != OGRERR_NONE)
    {
      if (transaction)
      {
        gdal->GDALDatasetRollbackTransaction(dataset);
      }
      return fail(vtkErrorCode::UnknownError,
        "GDAL cannot write feature " + std::to_string(written) + " to " + target +
          messages.TakeFailureSuffix());
    }
    (takeNull ? n : r) += 1;
    if (++written % step == 0)
    {
      // Stops at 0.95 because the commit, the close and the replacement of the target are still to
      // come.
      this->UpdateProgress(0.95 * static_cast<double>(written) / static_cast<double>(total));
    }
  }
  if (transaction && gdal->GDALDatasetCommitTransaction(dataset) != OGRERR_NONE)
  {
    return fail(vtkErrorCode::UnknownError,
      "GDAL cannot complete " + target + messages.TakeFailureSuffix());
  }
  // Closed explicitly rather than by Closer because drivers may write much of the file only on
  // closing, and failures there must be seen before the target is replaced.
  gdal->GDALClose(dataset);
  dataset = nullptr;
  const std::string failures = messages.TakeFailures();
  if (!failures.empty())
  {
    return fail(vtkErrorCode::UnknownError, "GDAL failed writing " + target + ": " + failures);
  }
  // Some drivers leave features without geometry out without a word
  // (FlatGeobuf): the layer as written tells, where it counts cheaply.
  GDALDatasetH reopened = nullCount > 0
    ? gdal->GDALOpenEx(staging.Path().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr)
    : nullptr;
  if (reopened)
  {
    OGRLayerH kept = gdal->GDALDatasetGetLayerByName(reopened, layerName.c_str());
    // FALSE asks for the count only if it is cheap; GDAL then returns -1 when it is not, and the
    // number written stands uncorrected.
    const long long count = kept ? gdal->OGR_L_GetFeatureCount(kept, FALSE) : -1;
    gdal->GDALClose(reopened);
    if (count >= 0 && count < written)
    {
      vtkWarningMacro(<< "GDAL's " << gdal->GDALGetDriverShortName(driver) << " driver kept "
                      << count << " of the " << written << " features written to " << target
                      << " (features without geometry are left out)");
      // NumberOfFeatures then reports what the layer holds, not what was handed to the driver.
      written = count;
    }
  }
  messages.TakeFailures();
  std::string failedTarget;
  // GDAL has worked only on the staging path until now. Commit returns an errno value, 0 on
  // success, and names the file it could not replace; a full disk or an exhausted quota gets its
  // own error code.
  if (const int error = staging.Commit(failedTarget))
  {
    return fail(error == ENOSPC || error == EDQUOT ? vtkErrorCode::OutOfDiskSpaceError
                                                   : vtkErrorCode::CannotOpenFileError,
      "Cannot replace " + failedTarget + ": " + std::strerror(error));
  }
  this->NumberOfFeatures = written;
  this->Written = 1;
  this->UpdateProgress(1.0);
  return 1;
}

void vtkVectorLayerWriter::CollectRevisions(ostream& os)
{
  os << "vtkVectorLayerWriter $Revision: 1 $\n";
}

void vtkVectorLayerWriter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "FileName: " << (this->FileName ? this->FileName : "(none)") << "\n";
  os << indent << "DriverName: " << (this->DriverName ? this->DriverName : "(none)") << "\n";
  os << indent << "LayerName: " << (this->LayerName ? this->LayerName : "(none)") << "\n";
  os << indent << "AddLayer: " << this->AddLayer << "\n";
  os << indent << "CoordinateSystem: " << this->CoordinateSystem << "\n";
  os << indent << "MArrayName: " << (this->MArrayName ? this->MArrayName : "(none)") << "\n";
  os << indent << "RecordNumberArrayName: "
     << (this->RecordNumberArrayName ? this->RecordNumberArrayName : "(none)") << "\n";
  os << indent << "EmptyTextAsNull: " << this->EmptyTextAsNull << "\n";
  os << indent << "LayerOptions: " << (this->LayerOptions ? this->LayerOptions : "(none)") << "\n";
}
