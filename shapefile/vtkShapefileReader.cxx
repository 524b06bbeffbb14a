#include "vtkShapefileReader.h"

#include "PositionedFileRead.h"
#include "ShapefileCodec.h"
#include "ShapefileIndexSummary.h"
#include "DBaseDeletedRecords.h"
#include "DBaseTableCodec.h"
#include "NullRecordRows.h"
#include "ShapefilePieceRange.h"
#include "ShapefileRecordCounts.h"
#include "ShapefileProjectionFile.h"
#include "SideFileLookup.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkIdTypeArray.h"
#include "vtkIntArray.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkInformationIntegerVectorKey.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include "vtkDBaseReader.h"
#include "vtkESRICoordinateSystem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkShapefileReader);
vtkInformationKeyMacro(vtkShapefileReader, SKIPPED_RECORDS, IntegerVector);
vtkInformationKeyMacro(vtkShapefileReader, WITHOUT_Z, Integer);

namespace
{
// M of the points of records that carry none (a PointZ without its M field,
// records without their M section): the format's no-data measure, any value
// below -1e38.
constexpr double NoMeasure = -1e39;

// Output values gathered in pages of their own. Address room for as many
// values as the records could possibly hold is set aside first, without
// memory behind it: the pages come into being as the threads fill them, so
// the memory taken is what the records hold, whatever the file's size
// claims, and the buffer never moves or gets copied while it fills. Where
// that room cannot be had, the room grows with what the records hold (by
// half again each time, moved by the kernel rather than copied). A failed
// allocation is reported, not thrown. At the end the pages are cut to the
// length and handed to the VTK array without a copy; the array gives them
// back.
template <class ValueT>
class GrowingBuffer
{
public:
  GrowingBuffer() = default;
  ~GrowingBuffer() { Unmap(this->Map); }
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;

  // Sets aside address room for up to `values` values (no memory yet).
  void SetAside(std::uint64_t values)
  {
    if (this->Map || values > (SIZE_MAX - 2 * Lead) / sizeof(ValueT))
    {
      return;
    }
    const std::size_t bytes = PageBytes(Lead + static_cast<std::size_t>(values) * sizeof(ValueT));
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map != MAP_FAILED)
    {
      this->Adopt(map, bytes);
    }
  }

  // Room for `values` values in all; false when the memory cannot be had.
  bool Reserve(vtkIdType values)
  {
    if (values <= this->Capacity)
    {
      return true;
    }
    const vtkIdType wanted =
      std::max<vtkIdType>({ values, this->Capacity + this->Capacity / 2, 4096 });
    if (static_cast<std::uint64_t>(wanted) > (SIZE_MAX - 2 * Lead) / sizeof(ValueT))
    {
      return false;
    }
    const std::size_t bytes = PageBytes(Lead + static_cast<std::size_t>(wanted) * sizeof(ValueT));
    void* grown = this->Map
      ? mremap(this->Map, MappedBytes(this->Map), bytes, MREMAP_MAYMOVE)
      : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED)
    {
      return false;
    }
    this->Adopt(grown, bytes);
    return true;
  }
  ValueT* At(vtkIdType index) { return reinterpret_cast<ValueT*>(this->Map + Lead) + index; }

  // Gives the first `values` values to array (which unmaps them), as tuples
  // of `components` values.
  template <class ArrayT>
  void HandTo(ArrayT* array, vtkIdType values, int components)
  {
    array->SetNumberOfComponents(components);
    if (values == 0)
    {
      array->SetNumberOfTuples(0);
      return;
    }
    const std::size_t bytes = PageBytes(Lead + static_cast<std::size_t>(values) * sizeof(ValueT));
    if (bytes < MappedBytes(this->Map) &&
      mremap(this->Map, MappedBytes(this->Map), bytes, 0) != MAP_FAILED)
    {
      std::memcpy(this->Map, &bytes, sizeof bytes);
    }
    array->SetArray(this->At(0), values, 0, ArrayT::VTK_DATA_ARRAY_USER_DEFINED);
    array->SetArrayFreeFunction(&GrowingBuffer::Release);
    this->Map = nullptr;
    this->Capacity = 0;
  }

private:
  // The mapping's size is kept in its first bytes, ahead of the values.
  static constexpr std::size_t Lead = 64;

  void Adopt(void* map, std::size_t bytes)
  {
    this->Map = static_cast<unsigned char*>(map);
    std::memcpy(this->Map, &bytes, sizeof bytes);
    this->Capacity = static_cast<vtkIdType>((bytes - Lead) / sizeof(ValueT));
  }

  static std::size_t PageBytes(std::size_t bytes)
  {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
  }
  static std::size_t MappedBytes(const unsigned char* map)
  {
    std::size_t bytes;
    std::memcpy(&bytes, map, sizeof bytes);
    return bytes;
  }
  static void Unmap(unsigned char* map)
  {
    if (map)
    {
      munmap(map, MappedBytes(map));
    }
  }
  // The free function of the arrays: from the first value back to the mapping.
  static void Release(void* values) { Unmap(static_cast<unsigned char*>(values) - Lead); }

  unsigned char* Map = nullptr;
  vtkIdType Capacity = 0;
};
}

namespace
{
// Records decoded and counted together on one thread.
constexpr std::size_t RunRecords = 256;

struct RecordRun
{
  vtkIdType Points = 0;
  vtkIdType Connectivity = 0; // point ids of the run's cells
  vtkIdType Cells = 0;
  vtkIdType Skipped = 0;     // records that make no cell
  bool OneCellEach = true;
  std::size_t Bad = SIZE_MAX; // the first record that cannot be trusted, if any
  // The run's first point, cell and skipped record in the output.
  vtkIdType PointStart = 0;
  vtkIdType ConnectivityStart = 0;
  vtkIdType CellStart = 0;
  vtkIdType SkippedStart = 0;
};

// Cells a record makes: one for the points of a point or multipoint record
// that has any, one per part of a polyline or polygon.
vtkIdType CellsOf(const kartovex::shapefile::Record& record)
{
  namespace shp = kartovex::shapefile;
  switch (shp::CellKindOf(record.ShapeType))
  {
    case shp::CellKind::Vertex:
      return record.NumPoints > 0 ? 1 : 0;
    case shp::CellKind::Line:
    case shp::CellKind::Polygon:
      return record.NumParts;
    default:
      return 0;
  }
}

// Point ids of the cells a record makes: its points, once more the point of
// every one-point polyline part (a line cell needs two ids: the part's
// point twice), none for a record without cells.
vtkIdType ConnectivityOf(const kartovex::shapefile::Record& record)
{
  namespace shp = kartovex::shapefile;
  if (CellsOf(record) == 0)
  {
    return 0;
  }
  vtkIdType ids = record.NumPoints;
  if (shp::CellKindOf(record.ShapeType) == shp::CellKind::Line)
  {
    for (std::int32_t k = 0; k < record.NumParts; ++k)
    {
      const std::int32_t end = k + 1 == record.NumParts ? record.NumPoints : record.PartStart(k + 1);
      ids += end - record.PartStart(k) == 1 ? 1 : 0;
    }
  }
  return ids;
}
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
  , NumberOfDeletedRecords(0)
  , RecordNumberArrayName(nullptr)
  , HeaderBounds{ 0, 0, 0, 0, 0, 0 }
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

std::string vtkShapefileReader::FindSideFile(const std::string& fileName, const std::string& extension)
{
  return kartovex::frame::FindSideFile(fileName, extension);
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
  return vtkDBaseReader::GetFieldNames(fieldNames, kartovex::frame::FindSideFile(fileName, ".dbf").c_str());
}

void vtkShapefileReader::ReadProjectionFile(const std::string& fileName)
{
  // Side files in any letter case, the .shp's own first (NC.SHP, NC.DBF).
  const std::string projectionFile = kartovex::frame::FindSideFile(fileName, ".prj");
  const std::string projection = kartovex::shapefile::ReadProjectionText(projectionFile);
  // The same text as at the read before (the piece before, mostly) is told
  // about once.
  const std::string before = this->CoordinateSystem->GetESRICoordinateSystemString();
  this->CoordinateSystem->SetESRICoordinateSystemString(projection.c_str());
  const bool newText = before != this->CoordinateSystem->GetESRICoordinateSystemString();
  if (!this->CoordinateSystem->Build() && !projection.empty() && newText &&
    this->CoordinateSystem->GetESRICoordinateSystemId() == -999)
  {
    vtkWarningMacro(<< projectionFile << ": neither the catalogue nor PROJ can read its text, so "
                    << fileName << " is read without a coordinate system (a Shapefile writer "
                    << "copies such a text only with CopyUnreadableProjection on)");
  }
}

int vtkShapefileReader::DescribeFromHeaders()
{
  const std::string fileName = this->FileName ? this->FileName : "";
  this->ShapeType = -1;
  this->NumberOfRecords = 0;
  this->NumberOfSkippedRecords = 0;
  this->NumberOfDeletedRecords = 0;
  std::fill(this->HeaderBounds, this->HeaderBounds + 6, 0.0);
  if (fileName.rfind('.') == std::string::npos)
  {
    return 0;
  }
  this->ReadProjectionFile(fileName);

  // The records the table marks deleted count as neither null nor shaped.
  std::vector<std::int64_t> deleted;
  std::int64_t tableRecords = -1;
  if (this->GenerateAttributedData)
  {
    kartovex::dbase::TableReader table;
    switch (table.Open(kartovex::frame::FindSideFile(fileName, ".dbf")))
    {
      case kartovex::dbase::TableReader::OpenResult::Opened:
        if (!table.GetProblem().empty() || !kartovex::dbase::FindDeletedRecords(table, deleted))
        {
          return 0;
        }
        tableRecords = table.GetNumberOfRecords();
        break;
      case kartovex::dbase::TableReader::OpenResult::CannotOpen:
        break;
      case kartovex::dbase::TableReader::OpenResult::Damaged:
        return 0;
    }
  }
  kartovex::shapefile::IndexSummary summary;
  if (!kartovex::shapefile::SummarizeFromIndex(
        fileName, kartovex::frame::FindSideFile(fileName, ".shx"), deleted, summary) ||
    (tableRecords >= 0 && tableRecords != summary.Records))
  {
    return 0;
  }
  this->ShapeType = summary.Main.ShapeType;
  this->NumberOfRecords = static_cast<vtkIdType>(summary.Records);
  this->NumberOfSkippedRecords = static_cast<vtkIdType>(summary.NullRecords);
  this->NumberOfDeletedRecords = static_cast<vtkIdType>(deleted.size());
  const kartovex::shapefile::Header& h = summary.Main;
  const double bounds[6] = { h.XMin, h.XMax, h.YMin, h.YMax, h.ZMin, h.ZMax };
  std::copy(bounds, bounds + 6, this->HeaderBounds);
  return 1;
}

int vtkShapefileReader::RequestInformation(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  // Any piece of the records can be read on its own.
  outputVector->GetInformationObject(0)->Set(CAN_HANDLE_PIECE_REQUEST(), 1);
  return 1;
}

// What one read (one RequestData) works on, from step to step: the file,
// the piece asked for, the output being filled and the table beside it.
class vtkShapefileReaderRead
{
public:
  std::string FileName;
  vtkPolyData* Output = nullptr;
  kartovex::shapefile::ShpFileReader Reader;
  std::int32_t FileType = 0;
  kartovex::shapefile::CellKind FileKind = kartovex::shapefile::CellKind::None;
  std::int64_t RecordBytes = 0;

  // The piece asked for: records [floor(p R / n), floor((p + 1) R / n)).
  int Piece = 0;
  int Pieces = 1;
  std::int64_t FirstRecord = 0;
  bool EmptyPiece = false;

  vtkNew<vtkPoints> Points;
  vtkNew<vtkCellArray> Cells;
  bool WithM = false;
  vtkNew<vtkDoubleArray> MArray;

  // The attribute rows of the piece's records, read after the geometry.
  vtkSmartPointer<vtkDBaseReader> Table;
  vtkNew<vtkFieldData> Rows;
  int TableArrays = 0;
  std::string RecordName;
  bool WithRecordNumbers = false;

  GrowingBuffer<double> XYZ;
  GrowingBuffer<double> MValues;
  GrowingBuffer<vtkIdType> OffsetValues;
  GrowingBuffer<vtkIdType> ConnectivityValues;
  GrowingBuffer<int> RecordValues; // each cell's record index
  std::vector<int> SkippedRecords; // indices of the records that made no cell

  vtkIdType NumPoints = 0;
  vtkIdType NumConnectivity = 0;
  vtkIdType NumCells = 0;
  vtkIdType RecordsRead = 0;
  bool OneCellPerRecord = true;
  bool Failed = false;
  bool Aborted = false;

  // The batch of records being decoded, and its runs.
  std::vector<kartovex::shapefile::RawRecord> Batch;
  std::vector<RecordRun> Runs;
  std::string Message;

  vtkIdType RecordsWithRows = 0; // records of the piece the table was read for
  std::vector<vtkIdType> Deleted;

  // Record i of the batch, decoded and checked. The records are decoded
  // again where they are needed rather than kept: that costs less than
  // carrying the decoded records through memory.
  kartovex::shapefile::ContentStatus Decode(std::size_t i, kartovex::shapefile::Record& record, std::string& why) const
  {
    const kartovex::shapefile::RawRecord& raw = this->Batch[i];
    record = kartovex::shapefile::Record();
    record.Offset = raw.Offset;
    record.Index = raw.Index;
    record.Number = raw.Number;
    record.ContentWords = raw.ContentWords;
    return kartovex::shapefile::DecodeRecordContent(
      raw.Content, 2 * static_cast<std::int64_t>(raw.ContentWords), this->FileType, record, why);
  }

  // The table's row of a record of the piece, -1 when it has none.
  vtkIdType RowOf(vtkIdType record) const
  {
    if (record < this->FirstRecord || record >= this->FirstRecord + this->RecordsWithRows)
    {
      return -1;
    }
    const auto before =
      std::lower_bound(this->Deleted.begin(), this->Deleted.end(), record) - this->Deleted.begin();
    return record - this->FirstRecord - static_cast<vtkIdType>(before);
  }
};

int vtkShapefileReader::RequestData(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  vtkShapefileReaderRead read;
  read.Output = vtkPolyData::GetData(outputVector, 0);
  read.FileName = this->FileName ? this->FileName : "";
  this->StartRead(read);
  if (!this->OpenMainFile(read) ||
    !this->LocatePiece(read, outputVector->GetInformationObject(0)))
  {
    return 0;
  }
  this->PrepareOutput(read);
  this->OpenTable(read);
  if (!this->ReserveOutput(read))
  {
    return 0;
  }
  while (!read.EmptyPiece && !read.Failed && !read.Aborted && this->DecodeBatch(read))
  {
  }
  this->ReadRows(read);
  this->DropDeletedRecords(read);
  this->AttachRows(read);
  this->HandOverArrays(read);
  read.Output->Modified();
  this->UpdateProgress(1.0);
  return this->CheckCounts(read) ? 1 : 0;
}

void vtkShapefileReader::StartRead(vtkShapefileReaderRead& read)
{
  this->ShapeType = -1;
  this->NumberOfRecords = 0;
  this->NumberOfSkippedRecords = 0;
  this->NumberOfDeletedRecords = 0;
  kartovex::dbase::RemoveNullRecords(read.Output->GetFieldData());
  // Each read tells its own outcome, not the one of a read before.
  this->SetErrorCode(vtkErrorCode::NoError);
}

bool vtkShapefileReader::OpenMainFile(vtkShapefileReaderRead& read)
{
  namespace shp = kartovex::shapefile;
  const std::string& fileName = read.FileName;
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos)
  {
    vtkErrorMacro("File must have .shp suffix. :" << fileName);
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return false;
  }
  this->ReadProjectionFile(fileName);

  shp::ShpFileReader& reader = read.Reader;
  switch (reader.Open(fileName))
  {
    case shp::ShpFileReader::OpenStatus::Ok:
      break;
    case shp::ShpFileReader::OpenStatus::CannotOpen:
      vtkErrorMacro("error opening file :" << fileName);
      this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
      return false;
    case shp::ShpFileReader::OpenStatus::NotShapefile:
      vtkErrorMacro(" Input file " << fileName
                                   << " does not appear to be a valid shapefile. File Code : "
                                   << reader.GetHeader().FileCode);
      this->SetErrorCode(vtkErrorCode::UnrecognizedFileTypeError);
      return false;
    case shp::ShpFileReader::OpenStatus::BadVersion:
      vtkErrorMacro(
        "Shapefile Reader does not work on this version : " << reader.GetHeader().Version);
      this->SetErrorCode(vtkErrorCode::UnrecognizedFileTypeError);
      return false;
    case shp::ShpFileReader::OpenStatus::Truncated:
      vtkErrorMacro("Damaged file " << fileName << ": shorter than the 100-byte Shapefile header");
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      return false;
  }

  // The records' bytes are read in parts on several threads.
  reader.SetReadFunction(
    [](std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t bytes) {
      constexpr std::size_t part = 128 << 10;
      const vtkIdType parts = static_cast<vtkIdType>((bytes + part - 1) / part);
      std::vector<std::size_t> got(static_cast<std::size_t>(parts));
      vtkSMPTools::For(0, parts, 1, [&](vtkIdType first, vtkIdType last) {
        for (vtkIdType k = first; k < last; ++k)
        {
          const std::size_t at = static_cast<std::size_t>(k) * part;
          got[static_cast<std::size_t>(k)] = kartovex::frame::ReadFileAt(file,
            offset + static_cast<std::int64_t>(at), buffer + at, std::min(part, bytes - at));
        }
      });
      // The bytes read without a gap from the start.
      std::size_t read = 0;
      for (std::size_t k = 0; k < got.size(); ++k)
      {
        read += got[k];
        if (got[k] < std::min(part, bytes - k * part))
        {
          break;
        }
      }
      return read;
    });

  read.FileType = reader.GetHeader().ShapeType;
  this->ShapeType = read.FileType;
  read.FileKind = shp::CellKindOf(read.FileType);
  read.RecordBytes = reader.GetRecordBytes();
  return true;
}

bool vtkShapefileReader::LocatePiece(vtkShapefileReaderRead& read, vtkInformation* outInfo)
{
  namespace shp = kartovex::shapefile;
  if (outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES()))
  {
    read.Pieces = outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES());
    read.Piece = outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER());
  }
  read.EmptyPiece = read.Pieces < 1 || read.Piece < 0 || read.Piece >= read.Pieces;
  if (!read.EmptyPiece && read.Pieces > 1)
  {
    shp::PieceRange range;
    if (!shp::FindPiece(read.FileName, kartovex::frame::FindSideFile(read.FileName, ".shx"),
          100 + read.RecordBytes, read.Piece, read.Pieces, true, range) ||
      !read.Reader.StartAt(range.Offset, range.First, range.Count))
    {
      vtkErrorMacro("error opening file :" << read.FileName);
      this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
      return false;
    }
    read.FirstRecord = range.First;
    read.EmptyPiece = range.Count == 0;
  }
  return true;
}

void vtkShapefileReader::PrepareOutput(vtkShapefileReaderRead& read)
{
  namespace shp = kartovex::shapefile;
  vtkPolyData* output = read.Output;
  read.WithM = shp::TypeCarriesM(read.FileType);
  read.MArray->SetName(this->MArrayName);

  output->SetPoints(read.Points);
  switch (read.FileKind)
  {
    case shp::CellKind::Vertex:
      output->SetVerts(read.Cells);
      break;
    case shp::CellKind::Line:
      output->SetLines(read.Cells);
      break;
    case shp::CellKind::Polygon:
      output->SetPolys(read.Cells);
      break;
    case shp::CellKind::None:
      vtkErrorMacro("Cell shape type not implemented yet.");
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      break;
  }
  if (read.WithM)
  {
    output->GetPointData()->AddArray(read.MArray);
    const std::int32_t type = read.FileType;
    if (type == shp::PointM || type == shp::PolyLineM || type == shp::PolygonM ||
      type == shp::MultiPointM)
    {
      read.MArray->GetInformation()->Set(WITHOUT_Z(), 1);
    }
  }
}

void vtkShapefileReader::OpenTable(vtkShapefileReaderRead& read)
{
  if (this->GenerateAttributedData)
  {
    read.Table = vtkSmartPointer<vtkDBaseReader>::New();
    read.Table->SetFileName(kartovex::frame::FindSideFile(read.FileName, ".dbf").c_str());
    if (!read.Table->Initialize(read.Rows))
    {
      read.Table = nullptr;
    }
  }
  read.TableArrays = read.Rows->GetNumberOfArrays();
  read.RecordName = this->RecordNumberArrayName ? this->RecordNumberArrayName : "";
  read.WithRecordNumbers = !read.RecordName.empty();
  if (read.WithRecordNumbers && read.Rows->GetAbstractArray(read.RecordName.c_str()))
  {
    vtkWarningMacro(<< read.FileName << ": the attribute table has a column named "
                    << read.RecordName << ", so the record numbers are not added");
    read.WithRecordNumbers = false;
  }
}

bool vtkShapefileReader::ReserveOutput(vtkShapefileReaderRead& read)
{
  // Every point takes at least 16 bytes of record content and every cell
  // 4 (a part start) or, for point records, a 28-byte record.
  const bool vertices = read.FileKind == kartovex::shapefile::CellKind::Vertex;
  const std::uint64_t bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(read.RecordBytes, 0));
  const std::uint64_t mostPoints = bytes / 16 + 1;
  const std::uint64_t mostCells = (vertices ? bytes / 28 : bytes / 4) + 1;
  read.XYZ.SetAside(3 * mostPoints);
  if (read.WithM)
  {
    read.MValues.SetAside(mostPoints);
  }
  // A one-point polyline part (4 bytes of part start, 16 of point) takes two ids.
  read.ConnectivityValues.SetAside(
    read.FileKind == kartovex::shapefile::CellKind::Line ? bytes / 10 + 1 : mostPoints);
  read.OffsetValues.SetAside(mostCells + 1);
  read.RecordValues.SetAside(mostCells);
  if (!read.OffsetValues.Reserve(1) || !read.RecordValues.Reserve(1))
  {
    vtkErrorMacro("Not enough memory to read " << read.FileName);
    this->SetErrorCode(vtkErrorCode::UnknownError);
    return false;
  }
  *read.OffsetValues.At(0) = 0;
  return true;
}

namespace
{
// Decodes, checks and counts the batch's runs of records on several threads.
void CountRuns(vtkShapefileReaderRead& read)
{
  const std::size_t count = read.Batch.size();
  const std::size_t runCount = (count + RunRecords - 1) / RunRecords;
  read.Runs.assign(runCount, RecordRun());
  vtkSMPTools::For(0, static_cast<vtkIdType>(runCount), 1, [&](vtkIdType first, vtkIdType last) {
    std::string why;
    kartovex::shapefile::Record record;
    for (std::size_t r = static_cast<std::size_t>(first); r < static_cast<std::size_t>(last); ++r)
    {
      RecordRun& run = read.Runs[r];
      const std::size_t end = std::min(count, (r + 1) * RunRecords);
      for (std::size_t i = r * RunRecords; i < end; ++i)
      {
        if (read.Decode(i, record, why) != kartovex::shapefile::ContentStatus::Ok)
        {
          // The records before the first that cannot be trusted are kept.
          run.Bad = i;
          break;
        }
        const vtkIdType newCells = CellsOf(record);
        run.Points += record.NumPoints;
        run.Connectivity += ConnectivityOf(record);
        run.Cells += newCells;
        run.Skipped += newCells == 0 ? 1 : 0;
        run.OneCellEach = run.OneCellEach && newCells == 1;
      }
    }
  });
}

// Fills the places of the first goodRuns runs, records up to good, on
// several threads.
void FillRuns(vtkShapefileReaderRead& read, std::size_t goodRuns, std::size_t good, double defaultZ)
{
  namespace shp = kartovex::shapefile;
  vtkSMPTools::For(0, static_cast<vtkIdType>(goodRuns), 1, [&](vtkIdType first, vtkIdType last) {
    std::string why;
    shp::Record record;
    for (std::size_t r = static_cast<std::size_t>(first); r < static_cast<std::size_t>(last); ++r)
    {
      const RecordRun& run = read.Runs[r];
      vtkIdType p0 = run.PointStart;
      vtkIdType c0 = run.ConnectivityStart;
      vtkIdType cell = run.CellStart;
      vtkIdType skipped = run.SkippedStart;
      const std::size_t end = std::min(good, (r + 1) * RunRecords);
      for (std::size_t i = r * RunRecords; i < end; ++i)
      {
        read.Decode(i, record, why);
        const std::int32_t n = record.NumPoints;
        // Points of the record, in file order; the codec has checked that
        // the record holds all of them.
        double* p = read.XYZ.At(3 * p0);
        for (std::int32_t k = 0; k < n; ++k, p += 3)
        {
          p[0] = record.X(k);
          p[1] = record.Y(k);
          p[2] = record.Z ? record.ZValue(k) : defaultZ;
        }
        if (read.WithM)
        {
          double* m = read.MValues.At(p0);
          for (std::int32_t k = 0; k < n; ++k)
          {
            m[k] = record.M ? record.MValue(k) : NoMeasure;
          }
        }
        const vtkIdType cells = CellsOf(record);
        if (cells == 0 && read.WithRecordNumbers)
        {
          read.SkippedRecords[static_cast<std::size_t>(skipped)] = static_cast<int>(record.Index);
        }
        skipped += cells == 0 ? 1 : 0;
        const bool lines = shp::CellKindOf(record.ShapeType) == shp::CellKind::Line;
        for (vtkIdType k = 0; k < cells; ++k, ++cell)
        {
          // A vertex cell holds all the record's points, a line or polygon
          // cell one part; a one-point polyline part is a line from its
          // point to itself.
          const std::int32_t partStart =
            record.NumParts == 0 ? 0 : record.PartStart(static_cast<std::int32_t>(k));
          const std::int32_t partEnd = record.NumParts == 0 || k + 1 == record.NumParts
            ? n
            : record.PartStart(static_cast<std::int32_t>(k + 1));
          for (std::int32_t j = partStart; j < partEnd; ++j)
          {
            *read.ConnectivityValues.At(c0++) = p0 + j;
          }
          if (lines && partEnd - partStart == 1)
          {
            *read.ConnectivityValues.At(c0++) = p0 + partStart;
          }
          *read.OffsetValues.At(cell + 1) = c0;
          *read.RecordValues.At(cell) = static_cast<int>(record.Index);
        }
        p0 += n;
      }
    }
  });
}
}

bool vtkShapefileReader::DecodeBatch(vtkShapefileReaderRead& read)
{
  namespace shp = kartovex::shapefile;
  // Records come in batches of some megabytes. Each batch is decoded and
  // checked on several threads, its records' places in the output are
  // summed up in order, then the threads fill those places: the output is
  // the same, bit for bit, with any number of threads.
  // About twenty batches per file (for progress and abort), of at most 1 MiB:
  // large enough to share among threads, small enough to add little memory.
  const std::size_t batchBytes = static_cast<std::size_t>(
    std::min<std::int64_t>(std::max<std::int64_t>(read.RecordBytes / 20, 1), 1 << 20));
  const shp::ShpFileReader::Status status = read.Reader.NextBatch(batchBytes, read.Batch, read.Message);
  if (status == shp::ShpFileReader::Status::End)
  {
    return false;
  }
  if (status == shp::ShpFileReader::Status::Error)
  {
    vtkErrorMacro(<< read.Message);
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    read.Failed = true;
    return false;
  }
  const std::size_t count = read.Batch.size();
  // Runs of records are decoded, checked and counted on several threads;
  // the runs' counts summed in order give each run its place in the output.
  CountRuns(read);
  const std::size_t runCount = read.Runs.size();
  std::size_t good = count;
  vtkIdType batchPoints = 0;
  vtkIdType batchConnectivity = 0;
  vtkIdType batchCells = 0;
  vtkIdType batchSkipped = 0;
  std::size_t goodRuns = 0;
  for (; goodRuns < runCount && good == count; ++goodRuns)
  {
    RecordRun& run = read.Runs[goodRuns];
    run.PointStart = read.NumPoints + batchPoints;
    run.ConnectivityStart = read.NumConnectivity + batchConnectivity;
    run.CellStart = read.NumCells + batchCells;
    run.SkippedStart = static_cast<vtkIdType>(read.SkippedRecords.size()) + batchSkipped;
    batchPoints += run.Points;
    batchConnectivity += run.Connectivity;
    batchCells += run.Cells;
    batchSkipped += run.Skipped;
    read.OneCellPerRecord = read.OneCellPerRecord && run.OneCellEach;
    good = std::min(good, run.Bad);
  }
  // Null shapes (and empty ones) make no cell; the record numbers of the
  // cells keep the rows aligned with the table.
  this->NumberOfSkippedRecords += batchSkipped;
  if (read.WithRecordNumbers)
  {
    read.SkippedRecords.resize(read.SkippedRecords.size() + static_cast<std::size_t>(batchSkipped));
  }
  if (!read.XYZ.Reserve(3 * (read.NumPoints + batchPoints)) ||
    (read.WithM && !read.MValues.Reserve(read.NumPoints + batchPoints)) ||
    !read.ConnectivityValues.Reserve(read.NumConnectivity + batchConnectivity) ||
    !read.OffsetValues.Reserve(read.NumCells + batchCells + 1) ||
    !read.RecordValues.Reserve(read.NumCells + batchCells))
  {
    const std::int64_t index = good < count ? read.Batch[good].Index : read.Batch[count - 1].Index;
    vtkErrorMacro("Not enough memory to read " << read.FileName << " up to record " << index + 1
                                              << " (" << read.NumPoints << " points read)");
    this->SetErrorCode(vtkErrorCode::UnknownError);
    read.Failed = true;
    return false;
  }

  FillRuns(read, goodRuns, good, this->DefaultZValue);
  read.NumPoints += batchPoints;
  read.NumConnectivity += batchConnectivity;
  read.NumCells += batchCells;
  read.RecordsRead += static_cast<vtkIdType>(good);
  this->NumberOfRecords += static_cast<vtkIdType>(good);

  if (good < count)
  {
    // Said as the record-by-record reading says it, and the reading ends.
    shp::Record bad;
    std::string why;
    const shp::ContentStatus badStatus = read.Decode(good, bad, why);
    if (badStatus == shp::ContentStatus::Unsupported)
    {
      read.Message = why;
    }
    else
    {
      read.Reader.Fail(bad, why, read.Message);
    }
    vtkErrorMacro(<< read.Message);
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    read.Failed = true;
    return false;
  }
  if (read.RecordBytes > 0)
  {
    this->UpdateProgress(static_cast<double>(read.Reader.GetBytesConsumed()) /
      static_cast<double>(read.RecordBytes));
  }
  if (this->GetAbortExecute())
  {
    read.Aborted = true;
    return false;
  }
  return true;
}

void vtkShapefileReader::ReadRows(vtkShapefileReaderRead& read)
{
  // Attribute rows: one per record read, repeated for the further cells of
  // a record. Records the table marks deleted are left out with their cells
  // and points, and their rows are not read.
  if (!read.Table || read.TableArrays == 0 || read.RecordsRead == 0)
  {
    return;
  }
  const vtkIdType available = std::max<vtkIdType>(
    0, std::min<vtkIdType>(read.RecordsRead, read.Table->GetNumberOfTuples() - read.FirstRecord));
  if (available > 0)
  {
    read.RecordsWithRows = read.Table->ReadRecords(read.FirstRecord, available, read.Rows);
  }
  vtkNew<vtkIdList> marked;
  read.Table->GetDeletedRecords(marked);
  for (vtkIdType i = 0; i < marked->GetNumberOfIds(); ++i)
  {
    const vtkIdType record = marked->GetId(i);
    if (record >= read.FirstRecord && record < read.FirstRecord + read.RecordsWithRows)
    {
      read.Deleted.push_back(record);
    }
  }
}

void vtkShapefileReader::DropDeletedRecords(vtkShapefileReaderRead& read)
{
  const std::vector<vtkIdType>& deleted = read.Deleted;
  if (!deleted.empty())
  {
    auto isDeleted = [&deleted](vtkIdType record) {
      return std::binary_search(deleted.begin(), deleted.end(), record);
    };
    // The points of the deleted records' cells go; the others close up, in
    // order, and so do the kept cells, their point ids renumbered.
    std::vector<vtkIdType> newId(static_cast<std::size_t>(read.NumPoints), 0);
    vtkIdType cellEnd = 0;
    for (vtkIdType c = 0; c < read.NumCells; ++c)
    {
      const vtkIdType begin = cellEnd;
      cellEnd = *read.OffsetValues.At(c + 1);
      if (isDeleted(*read.RecordValues.At(c)))
      {
        for (vtkIdType k = begin; k < cellEnd; ++k)
        {
          newId[static_cast<std::size_t>(*read.ConnectivityValues.At(k))] = -1;
        }
      }
    }
    vtkIdType pointsKept = 0;
    for (vtkIdType p = 0; p < read.NumPoints; ++p)
    {
      if (newId[static_cast<std::size_t>(p)] < 0)
      {
        continue;
      }
      if (p != pointsKept)
      {
        std::memmove(read.XYZ.At(3 * pointsKept), read.XYZ.At(3 * p), 3 * sizeof(double));
        if (read.WithM)
        {
          *read.MValues.At(pointsKept) = *read.MValues.At(p);
        }
      }
      newId[static_cast<std::size_t>(p)] = pointsKept++;
    }
    vtkIdType cellsKept = 0;
    vtkIdType idsKept = 0;
    cellEnd = 0;
    for (vtkIdType c = 0; c < read.NumCells; ++c)
    {
      const vtkIdType begin = cellEnd;
      cellEnd = *read.OffsetValues.At(c + 1);
      const int record = *read.RecordValues.At(c);
      if (isDeleted(record))
      {
        continue;
      }
      for (vtkIdType k = begin; k < cellEnd; ++k)
      {
        *read.ConnectivityValues.At(idsKept++) =
          newId[static_cast<std::size_t>(*read.ConnectivityValues.At(k))];
      }
      *read.RecordValues.At(cellsKept) = record;
      *read.OffsetValues.At(++cellsKept) = idsKept;
    }
    read.NumCells = cellsKept;
    read.NumPoints = pointsKept;
    read.NumConnectivity = idsKept;
    std::vector<int>& skippedRecords = read.SkippedRecords;
    const std::size_t skippedBefore = skippedRecords.size();
    skippedRecords.erase(std::remove_if(skippedRecords.begin(), skippedRecords.end(), isDeleted),
      skippedRecords.end());
    // Deleted records that made no cell are deleted, not skipped.
    vtkIdType deletedNulls = static_cast<vtkIdType>(skippedBefore - skippedRecords.size());
    if (!read.WithRecordNumbers)
    {
      deletedNulls = 0; // not listed: counted as skipped
    }
    this->NumberOfSkippedRecords -= deletedNulls;
  }
  this->NumberOfDeletedRecords = static_cast<vtkIdType>(deleted.size());
}

void vtkShapefileReader::AttachRows(vtkShapefileReaderRead& read)
{
  vtkCellData* cellData = read.Output->GetCellData();
  if (read.Table && read.TableArrays > 0 && read.RecordsRead > 0)
  {
    if (read.OneCellPerRecord && read.RecordsWithRows == read.RecordsRead)
    {
      for (int a = 0; a < read.TableArrays; ++a)
      {
        cellData->AddArray(read.Rows->GetAbstractArray(a));
      }
    }
    else
    {
      vtkNew<vtkIdList> rowOfCell;
      rowOfCell->Allocate(read.NumCells);
      for (vtkIdType c = 0; c < read.NumCells; ++c)
      {
        const vtkIdType row = read.RowOf(*read.RecordValues.At(c));
        if (row < 0)
        {
          break;
        }
        rowOfCell->InsertNextId(row);
      }
      for (int a = 0; a < read.TableArrays; ++a)
      {
        vtkAbstractArray* column = read.Rows->GetAbstractArray(a);
        vtkSmartPointer<vtkAbstractArray> perCell = vtk::TakeSmartPointer(column->NewInstance());
        perCell->SetName(column->GetName());
        perCell->SetNumberOfComponents(column->GetNumberOfComponents());
        perCell->CopyInformation(column->GetInformation(), 1);
        perCell->SetNumberOfTuples(rowOfCell->GetNumberOfIds());
        column->GetTuples(rowOfCell, perCell);
        cellData->AddArray(perCell);
      }
    }
  }
  else if (read.Table)
  {
    for (int a = 0; a < read.TableArrays; ++a)
    {
      cellData->AddArray(read.Rows->GetAbstractArray(a));
    }
  }
}

void vtkShapefileReader::HandOverArrays(vtkShapefileReaderRead& read)
{
  namespace shp = kartovex::dbase;
  vtkNew<vtkDoubleArray> coords;
  read.XYZ.HandTo(coords.Get(), 3 * read.NumPoints, 3);
  read.Points->SetData(coords);
  vtkNew<vtkIdTypeArray> offsets;
  read.OffsetValues.HandTo(offsets.Get(), read.NumCells + 1, 1);
  vtkNew<vtkIdTypeArray> connectivity;
  read.ConnectivityValues.HandTo(connectivity.Get(), read.NumConnectivity, 1);
  read.Cells->SetData(offsets, connectivity);
  if (read.WithM)
  {
    read.MValues.HandTo(read.MArray.Get(), read.NumPoints, 1);
  }
  if (!read.WithRecordNumbers)
  {
    return;
  }
  vtkNew<vtkIntArray> recordNumbers;
  read.RecordValues.HandTo(recordNumbers.Get(), read.NumCells, 1);
  recordNumbers->SetName(read.RecordName.c_str());
  const std::vector<int>& skippedRecords = read.SkippedRecords;
  if (!skippedRecords.empty())
  {
    recordNumbers->GetInformation()->Set(
      SKIPPED_RECORDS(), skippedRecords.data(), static_cast<int>(skippedRecords.size()));
    // The rows of the records without geometry, keyed by record number,
    // in the field data.
    vtkNew<vtkIntArray> nullNumbers;
    nullNumbers->SetNumberOfValues(static_cast<vtkIdType>(skippedRecords.size()));
    vtkNew<vtkIdList> nullRows;
    nullRows->SetNumberOfIds(static_cast<vtkIdType>(skippedRecords.size()));
    bool withRows = read.Table && read.TableArrays > 0;
    for (std::size_t i = 0; i < skippedRecords.size(); ++i)
    {
      const vtkIdType k = static_cast<vtkIdType>(i);
      nullNumbers->SetValue(k, skippedRecords[i]);
      nullRows->SetId(k, read.RowOf(skippedRecords[i]));
      withRows = withRows && nullRows->GetId(k) >= 0;
    }
    std::vector<int> places(static_cast<std::size_t>(read.TableArrays));
    for (int a = 0; a < read.TableArrays; ++a)
    {
      places[static_cast<std::size_t>(a)] = a; // the table's columns lead the cell data
    }
    shp::SetNullRecords(read.Output->GetFieldData(), nullNumbers,
      withRows ? shp::SelectRows(read.Rows, nullRows).Get() : nullptr, places);
  }
  read.Output->GetCellData()->AddArray(recordNumbers);
}

bool vtkShapefileReader::CheckCounts(vtkShapefileReaderRead& read)
{
  if (read.Failed)
  {
    return false;
  }
  if (read.TableArrays > 0)
  {
    const vtkIdType tableRows = read.Output->GetCellData()->GetAbstractArray(0)->GetNumberOfTuples();
    if (tableRows != read.NumCells)
    {
      vtkErrorMacro("Number of cells don't match number of rows in cell data.\nCells:"
        << read.NumCells << " Rows:" << tableRows);
      this->SetErrorCode(vtkErrorCode::UnknownError);
      return false;
    }
  }
  if (read.Piece == read.Pieces - 1 && !read.Aborted)
  {
    // A main file cut short at a record boundary reads as a shorter file:
    // its header's length, the index and the table tell how many records
    // it had. The last piece (or the whole read) ends where the file does.
    const std::string problem = kartovex::shapefile::CountsDisagree(read.FileName,
      read.Reader.GetFileBytes(), read.Reader.GetHeader().FileLengthWords,
      read.FirstRecord + this->NumberOfRecords, kartovex::frame::FindSideFile(read.FileName, ".shx"),
      read.Table ? static_cast<std::int64_t>(read.Table->GetNumberOfTuples()) : -1,
      read.Table ? std::string(read.Table->GetFileName()) : std::string());
    if (!problem.empty())
    {
      vtkErrorMacro(<< problem);
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      return false;
    }
  }
  return true;
}

const char* vtkShapefileReader::GetShapeTypeName()
{
  const char* name = kartovex::shapefile::ShapeTypeName(this->ShapeType);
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
  os << indent << "Number Of Deleted Records : " << this->NumberOfDeletedRecords << "\n";
  os << indent << "Record Number Array Name : "
     << (this->RecordNumberArrayName ? this->RecordNumberArrayName : "") << "\n";
}

void vtkShapefileReader::CollectRevisions(ostream& os)
{
  os << "vtkShapefileReader $Revision: 3838 $\n";
}
