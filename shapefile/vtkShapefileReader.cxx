#include "vtkShapefileReader.h"

#include "ShapefileCodec.h"
#include "ShapefileProjectionFile.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkIdTypeArray.h"
#include "vtkIntArray.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerVectorKey.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"

#include "vtkDBaseReader.h"
#include "vtkESRICoordinateSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkShapefileReader);
vtkInformationKeyMacro(vtkShapefileReader, SKIPPED_RECORDS, IntegerVector);

namespace
{
// M of the points of records that carry none (a PointZ without its M field,
// records without their M section): the format's no-data measure, any value
// below -1e38.
constexpr double NoMeasure = -1e39;

// Output values gathered in a buffer of their own whose room grows with what
// the records hold (by half again each time, through realloc, so that large
// buffers move without copying), never ahead from the file's size alone: a
// sparse or lying file cannot make the reader ask for memory its records do
// not fill. A failed allocation is reported, not thrown. At the end the buffer
// is cut to its length and handed to the VTK array without a copy.
template <class ValueT>
class GrowingBuffer
{
public:
  GrowingBuffer() = default;
  ~GrowingBuffer() { std::free(this->Data); }
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;

  // Room for `values` values in all; false when the memory cannot be had.
  bool Reserve(vtkIdType values)
  {
    if (values <= this->Capacity)
    {
      return true;
    }
    const vtkIdType wanted =
      std::max<vtkIdType>({ values, this->Capacity + this->Capacity / 2, 4096 });
    if (static_cast<std::uint64_t>(wanted) > SIZE_MAX / sizeof(ValueT))
    {
      return false;
    }
    void* grown = std::realloc(this->Data, static_cast<std::size_t>(wanted) * sizeof(ValueT));
    if (!grown)
    {
      return false;
    }
    this->Data = static_cast<ValueT*>(grown);
    this->Capacity = wanted;
    return true;
  }
  ValueT* At(vtkIdType index) { return this->Data + index; }

  // Gives the first `values` values to array (which frees them), as tuples of
  // `components` values.
  template <class ArrayT>
  void HandTo(ArrayT* array, vtkIdType values, int components)
  {
    array->SetNumberOfComponents(components);
    if (values == 0)
    {
      array->SetNumberOfTuples(0);
      return;
    }
    if (values < this->Capacity)
    {
      if (void* cut = std::realloc(this->Data, static_cast<std::size_t>(values) * sizeof(ValueT)))
      {
        this->Data = static_cast<ValueT*>(cut);
      }
    }
    array->SetArray(this->Data, values, 0, ArrayT::VTK_DATA_ARRAY_FREE);
    this->Data = nullptr;
    this->Capacity = 0;
  }

private:
  ValueT* Data = nullptr;
  vtkIdType Capacity = 0;
};
}

vtkShapefileReader::vtkShapefileReader()
  : FileName(nullptr)
  , GenerateAttributedData(1)
  , CoordinateSystem(vtkESRICoordinateSystem::New())
  , DefaultZValue(0.0)
  , MArrayName(nullptr)
  , ShapeType(-1)
  , NumberOfRecords(0)
  , NumberOfSkippedRecords(0)
  , RecordNumberArrayName(nullptr)
{
  this->SetMArrayName("M");
  this->SetRecordNumberArrayName("vtkRecordNumber");
  this->SetNumberOfInputPorts(0);

}

vtkShapefileReader::~vtkShapefileReader()
{
  this->SetFileName(nullptr);
  this->SetMArrayName(nullptr);
  this->SetRecordNumberArrayName(nullptr);
  this->CoordinateSystem->Delete();
}

vtkCoordinateSystem* vtkShapefileReader::GetCoordinateSystem()
{
  return this->CoordinateSystem;
}

int vtkShapefileReader::GetFieldNames(vtkStrArray* fieldNames)
{
  const std::string fileName = this->FileName ? this->FileName : "";
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos)
  {
    vtkErrorMacro("Can't get field names, invalid filename :" << fileName);
    return 0;
  }
  return vtkDBaseReader::GetFieldNames(fieldNames, (fileName.substr(0, dot) + ".dbf").c_str());
}

int vtkShapefileReader::RequestData(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  namespace shp = kartovex::shp;
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  const std::string fileName = this->FileName ? this->FileName : "";
  this->ShapeType = -1;
  this->NumberOfRecords = 0;
  this->NumberOfSkippedRecords = 0;
  // Each read tells its own outcome, not the one of a read before.
  this->SetErrorCode(vtkErrorCode::NoError);

  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos)
  {
    vtkErrorMacro("File must have .shp suffix. :" << fileName);
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  const std::string base = fileName.substr(0, dot);

  const std::string projection = shp::ReadProjectionText(base + ".prj");
  this->CoordinateSystem->SetESRICoordinateSystemString(projection.c_str());
  this->CoordinateSystem->Build();

  shp::ShpFileReader reader;
  switch (reader.Open(fileName))
  {
    case shp::ShpFileReader::OpenStatus::Ok:
      break;
    case shp::ShpFileReader::OpenStatus::CannotOpen:
      vtkErrorMacro("error opening file :" << fileName);
      this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
      return 0;
    case shp::ShpFileReader::OpenStatus::NotShapefile:
      vtkErrorMacro(" Input file " << fileName
                                   << " does not appear to be a valid shapefile. File Code : "
                                   << reader.GetHeader().FileCode);
      this->SetErrorCode(vtkErrorCode::UnrecognizedFileTypeError);
      return 0;
    case shp::ShpFileReader::OpenStatus::BadVersion:
      vtkErrorMacro(
        "Shapefile Reader does not work on this version : " << reader.GetHeader().Version);
      this->SetErrorCode(vtkErrorCode::UnrecognizedFileTypeError);
      return 0;
    case shp::ShpFileReader::OpenStatus::Truncated:
      vtkErrorMacro("Damaged file " << fileName << ": shorter than the 100-byte Shapefile header");
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      return 0;
  }

  const std::int32_t fileType = reader.GetHeader().ShapeType;
  this->ShapeType = fileType;
  const shp::CellKind fileKind = shp::CellKindOf(fileType);
  const std::int64_t recordBytes = reader.GetRecordBytes();

  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> cells;
  const bool withM = shp::TypeCarriesM(fileType);
  vtkNew<vtkDoubleArray> mArray;
  mArray->SetName(this->MArrayName);

  output->SetPoints(points);
  switch (fileKind)
  {
    case shp::CellKind::Vertex:
      output->SetVerts(cells);
      break;
    case shp::CellKind::Line:
      output->SetLines(cells);
      break;
    case shp::CellKind::Polygon:
      output->SetPolys(cells);
      break;
    case shp::CellKind::None:
      vtkErrorMacro("Cell shape type not implemented yet.");
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      break;
  }
  if (withM)
  {
    output->GetPointData()->AddArray(mArray);
  }

  vtkCellData* cellData = output->GetCellData();
  vtkSmartPointer<vtkDBaseReader> table;
  if (this->GenerateAttributedData)
  {
    table = vtkSmartPointer<vtkDBaseReader>::New();
    table->SetFileName((base + ".dbf").c_str());
    table->Initialize(cellData);
  }
  const int tableArrays = cellData->GetNumberOfArrays();
  const std::string recordName = this->RecordNumberArrayName ? this->RecordNumberArrayName : "";
  bool withRecordNumbers = !recordName.empty();
  if (withRecordNumbers && cellData->GetAbstractArray(recordName.c_str()))
  {
    vtkWarningMacro(<< fileName << ": the attribute table has a column named " << recordName
                    << ", so the record numbers are not added");
    withRecordNumbers = false;
  }

  GrowingBuffer<double> xyz;
  GrowingBuffer<double> mValues;
  GrowingBuffer<vtkIdType> offsetValues;
  GrowingBuffer<vtkIdType> connectivityValues;
  GrowingBuffer<int> recordValues;
  std::vector<int> skippedRecords; // indices of the records that made no cell

  vtkIdType numPoints = 0;
  vtkIdType numCells = 0;
  vtkIdType numConnectivity = 0;
  const double defaultZ = this->DefaultZValue;
  bool failed = false;
  auto outOfMemory = [&](const shp::Record& record) {
    vtkErrorMacro("Not enough memory to read " << fileName << " up to record " << record.Index + 1
                                              << " (" << numPoints << " points read)");
    this->SetErrorCode(vtkErrorCode::UnknownError);
    failed = true;
  };
  if (!offsetValues.Reserve(1))
  {
    vtkErrorMacro("Not enough memory to read " << fileName);
    this->SetErrorCode(vtkErrorCode::UnknownError);
    return 0;
  }
  *offsetValues.At(0) = 0;

  // The attribute row of each cell; the further cells of a record repeat the
  // row just read instead of reading it from the table again.
  vtkIdType lastRowRecord = -1;
  auto endCell = [&](vtkIdType recordIndex) {
    ++numCells;
    *offsetValues.At(numCells) = numConnectivity;
    if (withRecordNumbers)
    {
      *recordValues.At(numCells - 1) = static_cast<int>(recordIndex);
    }
    if (!table)
    {
      return;
    }
    if (recordIndex == lastRowRecord && tableArrays > 0)
    {
      for (int a = 0; a < tableArrays; ++a)
      {
        vtkAbstractArray* column = cellData->GetAbstractArray(a);
        const vtkIdType rows = column->GetNumberOfTuples();
        if (rows > 0)
        {
          column->InsertNextTuple(rows - 1, column);
        }
      }
      return;
    }
    lastRowRecord = table->GetTuple(static_cast<int>(recordIndex), cellData) ? recordIndex : -1;
  };

  const std::int64_t step = std::max<std::int64_t>(recordBytes / 20, 1);
  std::int64_t nextMark = recordBytes;
  shp::Record record;
  std::string message;

  // The table's arrays grow through VTK, which throws when memory runs out.
  try
  {
    for (;;)
    {
      const shp::ShpFileReader::Status status = reader.Next(record, message);
      if (status == shp::ShpFileReader::Status::End)
      {
        break;
      }
      if (status == shp::ShpFileReader::Status::Error)
      {
        vtkErrorMacro(<< message);
        this->SetErrorCode(vtkErrorCode::FileFormatError);
        failed = true;
        break;
      }
      ++this->NumberOfRecords;

      const std::int32_t n = record.NumPoints;
      const shp::CellKind kind = shp::CellKindOf(record.ShapeType);
      const vtkIdType newCells = kind == shp::CellKind::Vertex ? (n > 0 ? 1 : 0)
        : kind == shp::CellKind::None                          ? 0
                                                               : record.NumParts;
      if (newCells == 0)
      {
        // Null shapes (and empty ones) make no cell; the record numbers of the
        // cells keep the rows aligned with the table.
        ++this->NumberOfSkippedRecords;
        if (withRecordNumbers)
        {
          skippedRecords.push_back(static_cast<int>(record.Index));
        }
      }
      if (!xyz.Reserve(3 * (numPoints + n)) || (withM && !mValues.Reserve(numPoints + n)) ||
        !connectivityValues.Reserve(numConnectivity + n) ||
        !offsetValues.Reserve(numCells + newCells + 1) ||
        (withRecordNumbers && !recordValues.Reserve(numCells + newCells)))
      {
        outOfMemory(record);
        break;
      }
      if (n > 0)
      {
        // Points of the record, in file order; the codec has checked that the
        // record holds all of them.
        double* p = xyz.At(3 * numPoints);
        for (std::int32_t i = 0; i < n; ++i, p += 3)
        {
          p[0] = record.X(i);
          p[1] = record.Y(i);
          p[2] = record.Z ? record.ZValue(i) : defaultZ;
        }
        if (withM)
        {
          double* m = mValues.At(numPoints);
          for (std::int32_t i = 0; i < n; ++i)
          {
            m[i] = record.M ? record.MValue(i) : NoMeasure;
          }
        }
      }

      switch (kind)
      {
        case shp::CellKind::Vertex:
          if (n > 0)
          {
            vtkIdType* c = connectivityValues.At(numConnectivity);
            for (std::int32_t i = 0; i < n; ++i)
            {
              c[i] = numPoints + i;
            }
            numConnectivity += n;
            endCell(record.Index);
          }
          break;
        case shp::CellKind::Line:
        case shp::CellKind::Polygon:
          for (std::int32_t k = 0; k < record.NumParts; ++k)
          {
            const std::int32_t start = record.PartStart(k);
            const std::int32_t end = k + 1 < record.NumParts ? record.PartStart(k + 1) : n;
            vtkIdType* c = connectivityValues.At(numConnectivity);
            for (std::int32_t i = start; i < end; ++i)
            {
              *c++ = numPoints + i;
            }
            numConnectivity += end - start;
            endCell(record.Index);
          }
          break;
        case shp::CellKind::None:
          break;
      }
      numPoints += n;

      const std::int64_t remaining = recordBytes - reader.GetBytesConsumed();
      if (remaining < nextMark)
      {
        nextMark -= step;
        this->UpdateProgress(
          static_cast<double>(reader.GetBytesConsumed()) / static_cast<double>(recordBytes));
        if (this->GetAbortExecute())
        {
          break;
        }
      }
    }
  }
  catch (const std::bad_alloc&)
  {
    outOfMemory(record);
  }

  vtkNew<vtkDoubleArray> coords;
  xyz.HandTo(coords.Get(), 3 * numPoints, 3);
  points->SetData(coords);
  vtkNew<vtkIdTypeArray> offsets;
  offsetValues.HandTo(offsets.Get(), numCells + 1, 1);
  vtkNew<vtkIdTypeArray> connectivity;
  connectivityValues.HandTo(connectivity.Get(), numConnectivity, 1);
  cells->SetData(offsets, connectivity);
  if (withM)
  {
    mValues.HandTo(mArray.Get(), numPoints, 1);
  }
  if (withRecordNumbers)
  {
    vtkNew<vtkIntArray> recordNumbers;
    recordValues.HandTo(recordNumbers.Get(), numCells, 1);
    recordNumbers->SetName(recordName.c_str());
    if (!skippedRecords.empty())
    {
      recordNumbers->GetInformation()->Set(
        SKIPPED_RECORDS(), skippedRecords.data(), static_cast<int>(skippedRecords.size()));
    }
    cellData->AddArray(recordNumbers);
  }
  output->Modified();

  if (failed)
  {
    return 0;
  }
  if (tableArrays > 0)
  {
    const vtkIdType rows = cellData->GetAbstractArray(0)->GetNumberOfTuples();
    if (rows != numCells)
    {
      vtkErrorMacro("Number of cells don't match number of rows in cell data.\nCells:"
        << numCells << " Rows:" << rows);
      this->SetErrorCode(vtkErrorCode::UnknownError);
      return 0;
    }
  }
  return 1;
}

const char* vtkShapefileReader::GetShapeTypeName()
{
  const char* name = kartovex::shp::ShapeTypeName(this->ShapeType);
  // The codec names codes outside the format "????".
  return std::string(name) == "????" ? nullptr : name;
}

void vtkShapefileReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "FileName : " << (this->FileName ? this->FileName : "") << "\n";
  os << indent << "Generate Attributed Data : " << this->GenerateAttributedData << "\n";
  os << indent << "Default Z Value : " << this->DefaultZValue << "\n";
  os << indent << "M Array Name : " << (this->MArrayName ? this->MArrayName : "") << "\n";
  os << indent << "Shape Type : " << this->ShapeType << "\n";
  os << indent << "Number Of Records : " << this->NumberOfRecords << "\n";
  os << indent << "Number Of Skipped Records : " << this->NumberOfSkippedRecords << "\n";
  os << indent << "Record Number Array Name : "
     << (this->RecordNumberArrayName ? this->RecordNumberArrayName : "") << "\n";
}

void vtkShapefileReader::CollectRevisions(ostream& os)
{
  os << "vtkShapefileReader $Revision: 3838 $\n";
}
