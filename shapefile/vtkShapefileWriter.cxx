#include "vtkShapefileWriter.h"

#include "ShapefileCodec.h"
#include "FileSetReplacement.h"
#include "NullRecordRows.h"
#include "ShapefileProjectionFile.h"
#include "PolyDataCellSizeCheck.h"
#include "SideFileLookup.h"

#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCommand.h"
#include "vtkCompositeDataPipeline.h"
#include "vtkDemandDrivenPipeline.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerVectorKey.h"
#include "vtkInformationIntegerKey.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkIntArray.h"
#include "vtkKartovexErrorCode.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include "RingGeometry.h"
#include "ShapefileRingGrouping.h"
#include "vtkCoordinateSystem.h"
#include "vtkDBaseWriter.h"
#include "vtkESRICoordinateSystem.h"
#include "ProjDatabase.h"
#include "vtkShapefileReader.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <iterator>
#include <utility>
#include <limits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkShapefileWriter);

namespace
{
namespace shp = kartovex::shapefile;

// No-data measures written where the input has no M values: any value below
// -1e38 means "no measure" to the format's readers.
constexpr double NoMeasure = -1e39;
constexpr double MultiPointNoM = -1e299;

// Passes the dBASE writer's messages on as the Shapefile writer's, with the
// temporary file's name replaced by the target's.
struct TableMessages
{
  vtkShapefileWriter* Writer;
  std::string Temporary;
  std::string Target;

  static void Forward(vtkObject*, unsigned long event, void* clientData, void* callData)
  {
    const auto* self = static_cast<TableMessages*>(clientData);
    std::string text = callData ? static_cast<const char*>(callData) : "";
    for (std::size_t at = text.find(self->Temporary); at != std::string::npos;
         at = text.find(self->Temporary, at + self->Target.size()))
    {
      text.replace(at, self->Temporary.size(), self->Target);
    }
    // Only the message: without the table writer's "Warning: In file, line
    // n" and "vtkDBaseWriter (0x...): " lines and the trailing line ends.
    const std::size_t source = text.find("vtkDBaseWriter (");
    const std::size_t prefix = source == std::string::npos ? source : text.find("): ", source);
    if (prefix != std::string::npos)
    {
      text.erase(0, prefix + 3);
    }
    while (!text.empty() && text.back() == '\n')
    {
      text.pop_back();
    }
    if (event == vtkCommand::ErrorEvent)
    {
      vtkErrorWithObjectMacro(self->Writer, << text);
    }
    else
    {
      vtkWarningWithObjectMacro(self->Writer, << text);
    }
  }
};

// A main file header of the type and the box (VTK bounds order).
shp::Header HeaderOf(std::int32_t type, const double bounds[6])
{
  shp::Header header;
  header.ShapeType = type;
  header.XMin = bounds[0];
  header.YMin = bounds[2];
  header.XMax = bounds[1];
  header.YMax = bounds[3];
  header.ZMin = bounds[4];
  header.ZMax = bounds[5];
  return header;
}

using kartovex::frame::IsDiskFull;

// One part of a record: the cell's point ids, in order or reversed.
struct RingPart
{
  vtkIdType Cell;
  bool Reverse;
};

// The .dbf beside a new .shp must hold the records it was given: a table cut
// short by a full disk shows here even if the table writer did not say so.
bool TableIsComplete(const std::string& path, long long records)
{
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
  {
    return false;
  }
  unsigned char head[12];
  const bool read = std::fread(head, 1, 12, file) == 12;
  std::fseek(file, 0, SEEK_END);
  const long long size = std::ftell(file);
  std::fclose(file);
  if (!read)
  {
    return false;
  }
  const long long count =
    head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<long long>(head[7]) << 24);
  const long long headerLength = head[8] | (head[9] << 8);
  const long long recordLength = head[10] | (head[11] << 8);
  return count == records && size >= headerLength + count * recordLength;
}

// The columns a piece's records get: its cell data without the record number
// array (which is ignored when it does not hold one value per cell), or, for
// cell data without arrays and without record numbers, a "vtkid" column
// numbering the cells from firstCell.
struct PieceColumns
{
  vtkDataArray* RecordNumbers = nullptr;
  bool BadRecordNumbers = false;
  vtkSmartPointer<vtkFieldData> Table;
  bool DummyIds = false;
  // The records without geometry (the field data's null records): their
  // record numbers, ascending, and the tuple of Table holding each one's
  // row (after the cells' rows), -1 for a blank row.
  std::vector<std::pair<int, vtkIdType>> NullRecords;
};

PieceColumns ColumnsOf(vtkPolyData* input, const char* recordNumberName, vtkIdType firstCell)
{
  PieceColumns piece;
  vtkFieldData* cellData = input->GetCellData();
  const vtkIdType numCells = input->GetNumberOfCells();
  piece.Table = cellData;
  if (recordNumberName && *recordNumberName)
  {
    piece.RecordNumbers = vtkDataArray::SafeDownCast(cellData->GetAbstractArray(recordNumberName));
    if (piece.RecordNumbers &&
      (piece.RecordNumbers->GetNumberOfComponents() != 1 ||
        piece.RecordNumbers->GetNumberOfTuples() != numCells))
    {
      piece.RecordNumbers = nullptr;
      piece.BadRecordNumbers = true;
    }
    if (piece.RecordNumbers)
    {
      piece.Table = vtkSmartPointer<vtkFieldData>::New();
      for (int a = 0; a < cellData->GetNumberOfArrays(); ++a)
      {
        if (cellData->GetAbstractArray(a) != piece.RecordNumbers)
        {
          piece.Table->AddArray(cellData->GetAbstractArray(a));
        }
      }
      // The rows of the records without geometry follow those of the cells,
      // when the field data holds values for every column.
      const kartovex::dbase::NullRecords nulls = kartovex::dbase::FindNullRecords(input->GetFieldData(), cellData);
      vtkNew<vtkFieldData> nullRows;
      bool complete = nulls.Count() > 0;
      for (int a = 0; complete && a < cellData->GetNumberOfArrays(); ++a)
      {
        if (cellData->GetAbstractArray(a) != piece.RecordNumbers)
        {
          vtkAbstractArray* values = nulls.ValuesOf(a);
          complete = values != nullptr;
          if (complete)
          {
            nullRows->AddArray(values);
          }
        }
      }
      vtkSmartPointer<vtkFieldData> withNulls =
        complete ? kartovex::dbase::AppendRows(piece.Table, numCells, nullRows) : nullptr;
      for (vtkIdType k = 0; k < nulls.Count(); ++k)
      {
        piece.NullRecords.emplace_back(static_cast<int>(nulls.Numbers->GetComponent(k, 0)),
          withNulls ? numCells + k : -1);
      }
      std::sort(piece.NullRecords.begin(), piece.NullRecords.end());
      if (withNulls)
      {
        piece.Table = withNulls;
      }
    }
  }
  if (piece.Table->GetNumberOfArrays() == 0 && !piece.RecordNumbers)
  {
    vtkNew<vtkIntArray> ids;
    ids->SetName("vtkid");
    ids->SetNumberOfComponents(1);
    ids->SetNumberOfTuples(numCells);
    for (vtkIdType k = 0; k < numCells; ++k)
    {
      ids->SetValue(k, static_cast<int>(k + firstCell));
    }
    piece.Table = vtkSmartPointer<vtkFieldData>::New();
    piece.Table->AddArray(ids);
    piece.DummyIds = true;
  }
  return piece;
}
}

vtkShapefileWriter::vtkShapefileWriter()
  : FileName(nullptr)
  , RemoveHoles(0)
  , MArrayName(nullptr)
  , CoordinateSystem(nullptr)
  , Dimension(3)
  , StringFieldWidth(8)
  , IntFieldWidth(16)
  , LongFieldWidth(16)
  , FloatFieldWidth(24)
  , DoubleFieldWidth(24)
  , DecimalPlaces(15)
  , RecordNumberArrayName(nullptr)
  , NumberOfRecords(0)
  , EmptyShapeType(0)
  , CopyUnreadableProjection(0)
  , MeasuresWithoutZ(0)
  , Written(0)
  , NumberOfPieces(1)
  , CurrentPiece(0)
  , PiecesInUse(1)
  , ReadWhole(false)
  , Restarted(false)
  , Pending(false)
{
  this->SetRecordNumberArrayName("vtkRecordNumber");
  this->SetFileName("");
  this->SetMArrayName("");
  this->CoordinateSystem = vtkCoordinateSystem::New();
}

vtkShapefileWriter::~vtkShapefileWriter()
{
  this->SetFileName(nullptr);
  this->SetMArrayName(nullptr);
  this->SetRecordNumberArrayName(nullptr);
  if (this->CoordinateSystem)
  {
    this->CoordinateSystem->UnRegister(this);
  }
}

void vtkShapefileWriter::SetCoordinateSystem(vtkCoordinateSystem* cs)
{
  if (cs == this->CoordinateSystem)
  {
    return;
  }
  if (cs)
  {
    cs->Register(this);
  }
  if (this->CoordinateSystem)
  {
    this->CoordinateSystem->UnRegister(this);
  }
  this->CoordinateSystem = cs;
  this->Modified();
}

vtkCoordinateSystem* vtkShapefileWriter::GetCoordinateSystem()
{
  return this->CoordinateSystem;
}

// What one write keeps from piece to piece: the files being written, and the
// choices made from the first piece with points, which every later piece
// must agree with for the file set to be the one a write of the whole input
// gives.
class vtkShapefileWriterStream
{
public:
  ~vtkShapefileWriterStream()
  {
    // The table writer may outlive this write (a survey's writer serves the
    // pass after it): its table ends here, before the file set's temporaries
    // go, and this write's relay hears nothing more from it.
    if (this->Attributes)
    {
      this->Attributes->Finalize();
      this->Attributes->RemoveObserver(this->Forward);
    }
  }

  bool Started = false;
  std::string FileName;
  std::int32_t Type = shp::NullShape;
  int Kind = 0; // 1 vertices, 2 lines, 3 polygons, 0 an empty file set
  bool WithZ = false;
  bool ZType = false;
  bool Polygons = false;
  bool MultiPart = false;
  bool Grouping = false;
  bool HasRecordNumbers = false;
  bool DummyIds = false;
  bool MType = false; // the measure-only types: M values without z
  bool HasM = false;
  double NoM = NoMeasure;
  double MRange[2] = { 0, 0 }; // of every M value written, for the header
  bool HasMRange = false;
  double Bounds[6] = { 0, 0, 0, 0, 0, 0 };
  bool HasBounds = false;
  vtkIdType CellOffset = 0; // cells of the pieces before
  std::int32_t Written = 0;
  // The records without geometry still to write, ascending: record number,
  // and the tuple of the piece's table holding the row (-1: blank).
  std::vector<std::pair<int, vtkIdType>> Skipped;
  std::size_t NextSkipped = 0;
  // Rows of records without geometry of pieces before the file started,
  // and their records (tuples of Held).
  vtkSmartPointer<vtkFieldData> Held;
  std::vector<std::pair<int, vtkIdType>> HeldSkipped;
  kartovex::frame::FileSetReplacement Files;
  std::string DbfTemp;
  std::string PrjTemp;
  shp::ShpFileWriter Geometry;
  vtkSmartPointer<vtkDBaseWriter> Attributes;
  vtkNew<vtkCallbackCommand> Forward;
  TableMessages Relay{ nullptr, std::string(), std::string() };
  bool TableWritten = true;
};

// What a survey of all pieces found that the first piece does not show:
// the choices the write pass that follows makes from the first piece.
class vtkShapefileWriterPlan
{
public:
  bool Surveying = true; // false once every piece was surveyed
  bool SeenPoints = false;
  double ZRange[2] = { 0, 0 }; // of all pieces: one z only keeps the flat types
  bool MultiPoints = false;    // a vertex cell of several points
  vtkIdType Cells = 0;         // cells of the pieces surveyed
  vtkNew<vtkDBaseWriter> Attributes; // holds the fields' widest values
};

namespace
{
// The writer asks the pipeline to go on after each piece but the last; a
// piece that fails upstream never reaches the writer, which then cannot
// take that back, and the pipeline would ask for the failing piece
// forever. This executive stops the loop at the first failed update.
class StopAtFailedPiece : public vtkCompositeDataPipeline
{
public:
  static StopAtFailedPiece* New();
  vtkTypeMacro(StopAtFailedPiece, vtkCompositeDataPipeline);

protected:
  StopAtFailedPiece() = default;

  int UpdateData(int outputPort) override
  {
    const int done = this->Superclass::UpdateData(outputPort);
    if (!done)
    {
      this->ContinueExecuting = 0;
    }
    return done;
  }
};
vtkStandardNewMacro(StopAtFailedPiece);
}

vtkExecutive* vtkShapefileWriter::CreateDefaultExecutive()
{
  // An application's own kind of executive (ParaView sets one) is kept.
  if (vtkAlgorithm::DefaultExecutivePrototype)
  {
    return this->Superclass::CreateDefaultExecutive();
  }
  return StopAtFailedPiece::New();
}

std::string vtkShapefileWriter::GetSideFileName(const std::string& fileName, const std::string& extension)
{
  return kartovex::frame::SideFileToWrite(fileName, extension);
}

void vtkShapefileWriter::EndWrite()
{
  this->Stream.reset(); // its temporary files go with it
  this->Plan.reset();
  this->CurrentPiece = 0;
  this->ReadWhole = false;
  this->Pending = false;
}

int vtkShapefileWriter::Write()
{
  // A write the pipeline broke off (a piece that failed upstream) is over.
  this->EndWrite();
  this->Restarted = false;
  this->Written = 0;
  this->Pending = true;
  this->Modified();
  this->Update();
  if (this->Pending)
  {
    // A piece failed upstream, so the write never came to its end: the
    // temporary files go, and the write fails with the code of the step
    // that failed (its message said why).
    this->EndWrite();
    this->NumberOfRecords = 0;
    unsigned long code = vtkErrorCode::UnknownError;
    vtkAlgorithm* upstream =
      this->GetNumberOfInputConnections(0) ? this->GetInputAlgorithm(0, 0) : nullptr;
    for (int depth = 0; upstream && depth < 100; ++depth)
    {
      if (upstream->GetErrorCode() != vtkErrorCode::NoError)
      {
        code = upstream->GetErrorCode();
        break;
      }
      upstream = upstream->GetNumberOfInputPorts() && upstream->GetNumberOfInputConnections(0)
        ? upstream->GetInputAlgorithm(0, 0)
        : nullptr;
    }
    this->SetErrorCode(code);
  }
  return this->Written;
}

namespace
{
// Whether every source upstream of algorithm answers piece requests with its
// share of the data. Other sources, and a data set set as input (whose
// trivial producer hands it out whole for any piece), are read whole.
bool SourcesAnswerPieces(vtkAlgorithm* algorithm, int depth)
{
  if (!algorithm || depth > 100 || algorithm->IsA("vtkTrivialProducer"))
  {
    return false;
  }
  bool connected = false;
  for (int port = 0; port < algorithm->GetNumberOfInputPorts(); ++port)
  {
    for (int c = 0; c < algorithm->GetNumberOfInputConnections(port); ++c)
    {
      connected = true;
      if (!SourcesAnswerPieces(algorithm->GetInputAlgorithm(port, c), depth + 1))
      {
        return false;
      }
    }
  }
  if (connected)
  {
    return true;
  }
  vtkInformation* info =
    algorithm->GetNumberOfOutputPorts() > 0 ? algorithm->GetOutputInformation(0) : nullptr;
  return info && info->Has(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST()) &&
    info->Get(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST()) != 0;
}
}

int vtkShapefileWriter::RequestInformation(
  vtkInformation*, vtkInformationVector**, vtkInformationVector*)
{
  if (!this->Stream)
  {
    this->CurrentPiece = 0;
    const bool pieces = this->NumberOfPieces > 1 && !this->ReadWhole &&
      SourcesAnswerPieces(this->GetInputAlgorithm(0, 0), 0);
    this->PiecesInUse = pieces ? this->NumberOfPieces : 1;
  }
  return 1;
}

int vtkShapefileWriter::RequestUpdateExtent(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*)
{
  // The pieces of the input one after another, as the loop in RequestData
  // goes through them.
  if (vtkInformation* inInfo = inputVector[0]->GetInformationObject(0))
  {
    inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER(), this->CurrentPiece);
    inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES(), this->PiecesInUse);
    inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_GHOST_LEVELS(), 0);
  }
  return 1;
}

int vtkShapefileWriter::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector*)
{
  const bool surveying = this->Plan && this->Plan->Surveying;
  if (!surveying && (this->CurrentPiece == 0 || !this->Stream))
  {
    this->CurrentPiece = 0;
    this->Stream = std::make_unique<vtkShapefileWriterStream>();
    // A write after a survey chooses the fields the survey found.
    this->Stream->Attributes = this->Plan ? this->Plan->Attributes.Get()
                                          : vtkSmartPointer<vtkDBaseWriter>::New().Get();
    this->Written = 0;
    this->NumberOfRecords = 0;
    // Each write tells its own outcome, not the one of a write before.
    this->SetErrorCode(vtkErrorCode::NoError);
  }
  const bool last = this->CurrentPiece + 1 >= this->PiecesInUse;
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  PieceResult result = PieceResult::Written;
  if (surveying)
  {
    result = this->SurveyPiece(input) ? PieceResult::Written : PieceResult::WriteWhole;
  }
  else
  {
    result = this->WritePiece(input, last);
  }
  const bool startAgain = result == PieceResult::WriteWhole || result == PieceResult::SurveyFirst;
  auto stop = [this, request]() {
    this->EndWrite();
    request->Remove(vtkStreamingDemandDrivenPipeline::CONTINUE_EXECUTING());
  };
  // The pipeline keeps a streaming writer's input until the last piece; a
  // producer that asks for its data to go once used loses each piece here,
  // before the next one is made.
  auto releasePiece = [inputVector]() {
    vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
    vtkDataObject* piece = inInfo ? inInfo->Get(vtkDataObject::DATA_OBJECT()) : nullptr;
    if (piece &&
      (vtkDataObject::GetGlobalReleaseDataFlag() ||
        (inInfo->Has(vtkDemandDrivenPipeline::RELEASE_DATA()) &&
          inInfo->Get(vtkDemandDrivenPipeline::RELEASE_DATA()))))
    {
      piece->ReleaseData();
    }
  };
  if (startAgain && this->Restarted && !surveying)
  {
    // The write started again once already (after a survey, or whole), and
    // the pieces disagree with what that pass found: they are not the same
    // from one reading to the next. No further pass would settle it.
    vtkErrorMacro("Aborting, piece " << this->CurrentPiece
                                     << " of the input disagrees with the pieces read before");
    this->SetErrorCode(vtkErrorCode::UnknownError);
    stop();
    return 0;
  }
  if (result == PieceResult::SurveyFirst && !this->Plan)
  {
    // A later piece needs other choices than the first (a shape type with
    // Z or multipoints, a wider field): survey all pieces, then write them.
    vtkDebugMacro("Piece " << this->CurrentPiece << " disagrees with the first; surveying the pieces");
    this->Stream.reset();
    this->Plan = std::make_unique<vtkShapefileWriterPlan>();
    this->CurrentPiece = 0;
    this->Restarted = true;
    releasePiece();
    request->Set(vtkStreamingDemandDrivenPipeline::CONTINUE_EXECUTING(), 1);
    return 1;
  }
  if (startAgain)
  {
    // A later piece needs what only the whole input shows (ring grouping,
    // record numbers or M values in some pieces only, other columns), or
    // disagrees even with the survey: start again, whole.
    vtkDebugMacro("Piece " << this->CurrentPiece << " disagrees with the first; writing the input whole");
    this->Stream.reset();
    this->Plan.reset();
    this->CurrentPiece = 0;
    this->ReadWhole = true;
    this->Restarted = true;
    this->PiecesInUse = 1;
    request->Set(vtkStreamingDemandDrivenPipeline::CONTINUE_EXECUTING(), 1);
    return 1;
  }
  if (result == PieceResult::Failed)
  {
    stop();
    return 0;
  }
  if (surveying && last)
  {
    // Every piece surveyed: now the write, from the first piece.
    this->Plan->Surveying = false;
    this->CurrentPiece = 0;
    releasePiece();
    request->Set(vtkStreamingDemandDrivenPipeline::CONTINUE_EXECUTING(), 1);
    return 1;
  }
  if (!last)
  {
    releasePiece();
    ++this->CurrentPiece;
    request->Set(vtkStreamingDemandDrivenPipeline::CONTINUE_EXECUTING(), 1);
    return 1;
  }
  const int finished = this->FinishWrite();
  stop();
  return finished;
}

// What writing one piece works on, from step to step.
class vtkShapefileWriterPiece
{
public:
  vtkPolyData* Input = nullptr;
  bool Last = false;
  bool Streamed = false; // the input comes in several pieces
  std::string FileName;
  vtkIdType NumCells = 0;
  vtkIdType NumPoints = 0;

  // Record numbers: cells sharing one are the parts of one record. That
  // array is no column of the table.
  PieceColumns Columns;
  vtkDataArray* RecordNumbers = nullptr;
  vtkSmartPointer<vtkFieldData> Table;
  // The records the reader skipped (null shapes), which become null
  // records again at their places among the numbered ones, with the rows the
  // field data keeps for them (else blank); records a filter removed since
  // leave no trace.
  std::vector<std::pair<int, vtkIdType>> Skipped;
  bool RowsOnly = false; // rows of records without geometry, and nothing else

  double Bounds[6] = { 0, 0, 0, 0, 0, 0 };
  vtkAbstractArray* NamedM = nullptr;
  vtkIdType NumVerts = 0;
  vtkIdType NumLines = 0;
  vtkIdType NumPolys = 0;
  int Kind = 0; // as vtkShapefileWriterStream::Kind
  vtkDoubleArray* MArray = nullptr;
  bool MeasuresOnly = false;

  std::int32_t Type = kartovex::shapefile::NullShape;
  vtkCellArray* Cells = nullptr;

  // Coordinates as doubles, x y z per point id.
  std::vector<double> Copied;
  const double* XYZ = nullptr;

  // The records of the rings grouped by nesting, in increasing outer ring;
  // their rings are indices into NestCells.
  std::vector<vtkIdType> NestCells;
  std::vector<kartovex::shapefile::GroupedRecord> Nested;

  vtkIdType NumberOf(vtkIdType c) const
  {
    return this->RecordNumbers ? static_cast<vtkIdType>(this->RecordNumbers->GetComponent(c, 0))
                               : -1;
  }
};

vtkShapefileWriter::PieceResult vtkShapefileWriter::WritePiece(vtkPolyData* input, bool last)
{
  vtkShapefileWriterPiece piece;
  piece.Input = input;
  piece.Last = last;
  piece.Streamed = this->PiecesInUse > 1;
  using Step = PieceResult (vtkShapefileWriter::*)(vtkShapefileWriterPiece&);
  for (const Step step : { &vtkShapefileWriter::CheckInput, &vtkShapefileWriter::TakeColumns,
         &vtkShapefileWriter::PlaceRowsWithoutGeometry, &vtkShapefileWriter::CheckCells,
         &vtkShapefileWriter::PlanShapeType, &vtkShapefileWriter::CheckFileName,
         &vtkShapefileWriter::GatherCoordinates, &vtkShapefileWriter::GroupRings,
         &vtkShapefileWriter::OpenFileSet, &vtkShapefileWriter::WriteRecords })
  {
    const PieceResult result = (this->*step)(piece);
    if (result != PieceResult::Continue)
    {
      return result;
    }
  }
  return PieceResult::Written;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::CheckInput(vtkShapefileWriterPiece& piece)
{
  vtkPolyData* input = piece.Input;
  if (!input)
  {
    vtkErrorMacro("No input poly data.");
    this->SetErrorCode(vtkKartovexErrorCode::EmptyInputDatasetError);
    return PieceResult::Failed;
  }
  // Cells VTK cannot index (a line of one point, a ring of fewer than 3) are
  // refused before anything is written.
  const std::string undersized = kartovex::frame::DescribeUndersizedCell(input);
  if (!undersized.empty())
  {
    vtkErrorMacro("Aborting, invalid input: " << undersized);
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return PieceResult::Failed;
  }
  piece.FileName = this->FileName ? this->FileName : "";
  piece.NumCells = input->GetNumberOfCells();
  piece.NumPoints = input->GetNumberOfPoints();
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::TakeColumns(vtkShapefileWriterPiece& piece)
{
  piece.Columns = ColumnsOf(piece.Input, this->RecordNumberArrayName, this->Stream->CellOffset);
  if (piece.Columns.BadRecordNumbers)
  {
    vtkWarningMacro("The record number array " << this->RecordNumberArrayName
                                               << " does not hold one value per cell; ignored");
  }
  piece.RecordNumbers = piece.Columns.RecordNumbers;
  piece.Table = piece.Columns.Table;
  piece.Skipped = piece.Columns.NullRecords;
  vtkDataArray* recordNumbers = piece.RecordNumbers;
  if (recordNumbers && recordNumbers->GetInformation()->Has(vtkShapefileReader::SKIPPED_RECORDS()))
  {
    const int* skipped = recordNumbers->GetInformation()->Get(vtkShapefileReader::SKIPPED_RECORDS());
    const int count = recordNumbers->GetInformation()->Length(vtkShapefileReader::SKIPPED_RECORDS());
    for (int k = 0; k < count; ++k)
    {
      const auto at = std::lower_bound(piece.Skipped.begin(), piece.Skipped.end(),
        std::make_pair(skipped[k], std::numeric_limits<vtkIdType>::min()));
      if (at == piece.Skipped.end() || at->first != skipped[k])
      {
        piece.Skipped.insert(at, { skipped[k], -1 });
      }
    }
  }
  piece.RowsOnly = piece.NumCells == 0 && piece.NumPoints == 0 &&
    !piece.Columns.NullRecords.empty() && piece.Columns.NullRecords.front().second >= 0;
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::PlaceRowsWithoutGeometry(
  vtkShapefileWriterPiece& piece)
{
  vtkShapefileWriterStream& st = *this->Stream;
  if (piece.RowsOnly && piece.Streamed && !st.Started && !piece.Last)
  {
    // Rows without geometry before the first piece with any: kept until
    // that piece starts the file, whose table they join.
    const vtkIdType held = st.Held ? st.Held->GetNumberOfTuples() : 0;
    if (st.Held)
    {
      vtkSmartPointer<vtkFieldData> joined = kartovex::dbase::AppendRows(st.Held, held, piece.Columns.Table);
      if (!joined)
      {
        return PieceResult::WriteWhole; // pieces of other columns
      }
      st.Held = joined;
    }
    else
    {
      st.Held = vtkSmartPointer<vtkFieldData>::New();
      st.Held->DeepCopy(piece.Columns.Table);
    }
    for (const auto& entry : piece.Skipped)
    {
      st.HeldSkipped.emplace_back(entry.first, entry.second < 0 ? -1 : held + entry.second);
    }
    return PieceResult::Written;
  }
  st.Skipped.erase(st.Skipped.begin(), st.Skipped.begin() + static_cast<std::ptrdiff_t>(st.NextSkipped));
  st.NextSkipped = 0;
  st.Skipped.insert(st.Skipped.end(), piece.Skipped.begin(), piece.Skipped.end());
  // Pieces without points and cells add nothing else (but their rows).
  if (piece.NumCells == 0 && piece.NumPoints == 0 && (!piece.Last || st.Started))
  {
    if (piece.RowsOnly && st.Started)
    {
      if (!st.Attributes->ContinueWith(piece.Columns.Table))
      {
        return PieceResult::SurveyFirst;
      }
      if (piece.Last)
      {
        return PieceResult::Written; // written by FinishWrite, the table still given
      }
      this->FillSkippedRecords(std::numeric_limits<vtkIdType>::max());
      st.Attributes->ReleaseTable();
    }
    return PieceResult::Written;
  }
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::CheckCells(vtkShapefileWriterPiece& piece)
{
  const vtkShapefileWriterStream& st = *this->Stream;
  vtkPolyData* input = piece.Input;
  if (piece.NumPoints > 0)
  {
    input->GetBounds(piece.Bounds);
  }
  vtkPointData* pointData = input->GetPointData();
  piece.NamedM = this->MArrayName ? pointData->GetAbstractArray(this->MArrayName) : nullptr;

  // All cells of one kind.
  piece.NumVerts = input->GetNumberOfVerts();
  piece.NumLines = input->GetNumberOfLines();
  piece.NumPolys = input->GetNumberOfPolys();
  piece.Kind = piece.NumPolys > 0 ? 3 : piece.NumLines > 0 ? 2 : piece.NumVerts > 0 ? 1 : 0;
  const vtkIdType numCells = piece.NumCells;
  if ((numCells != piece.NumVerts && numCells != piece.NumLines && numCells != piece.NumPolys) ||
    (st.Started && piece.Kind != 0 && st.Kind != piece.Kind))
  {
    vtkErrorMacro("Aborting, Shapefile writer requires all input cells to be of the same type");
    this->SetErrorCode(vtkKartovexErrorCode::ShapefileMultipleCellTypesError);
    return PieceResult::Failed;
  }
  if (st.Started && (piece.RecordNumbers != nullptr) != st.HasRecordNumbers)
  {
    return PieceResult::WriteWhole;
  }

  // Attribute table: the cell data, or a "vtkid" column numbering the cells.
  // Records read from a Shapefile whose table had no columns get none again.
  vtkFieldData* table = piece.Table;
  if (!piece.Columns.DummyIds && table->GetNumberOfArrays() > 0)
  {
    // The table's count is its first column's; a shorter later column would
    // be read past its end, so every column must hold a row per cell.
    const auto& nulls = piece.Columns.NullRecords;
    const vtkIdType rows = numCells +
      (nulls.empty() || nulls.front().second < 0 ? 0 : static_cast<vtkIdType>(nulls.size()));
    bool rowsMatch = table->GetNumberOfTuples() == rows;
    for (int a = 1; rowsMatch && a < table->GetNumberOfArrays(); ++a)
    {
      rowsMatch = table->GetAbstractArray(a)->GetNumberOfTuples() >= rows;
    }
    if (!rowsMatch)
    {
      vtkErrorMacro("Aborting, Shapefile writer requires the number of input cells equal to the "
                    "number of cell data tuples");
      return PieceResult::Failed;
    }
  }
  if (st.Started && piece.Columns.DummyIds != st.DummyIds)
  {
    return PieceResult::WriteWhole;
  }

  // M values: a double array of one value per point.
  piece.MArray = vtkDoubleArray::SafeDownCast(piece.NamedM);
  if (piece.MArray && piece.MArray->GetNumberOfTuples() < piece.NumPoints)
  {
    vtkWarningMacro("The M array " << (this->MArrayName ? this->MArrayName : "")
                                   << " has fewer tuples than there are points; "
                                   << "no M values are written.");
    piece.MArray = nullptr;
  }
  // Measures without z: the M types, when the input says it has no z (as
  // vtkShapefileReader marks the M array of an M-type file) or the caller does.
  vtkDoubleArray* mArray = piece.MArray;
  piece.MeasuresOnly = mArray &&
    (this->MeasuresWithoutZ ||
      (mArray->GetInformation()->Has(vtkShapefileReader::WITHOUT_Z()) &&
        mArray->GetInformation()->Get(vtkShapefileReader::WITHOUT_Z()) != 0));
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::PlanShapeType(vtkShapefileWriterPiece& piece)
{
  vtkShapefileWriterStream& st = *this->Stream;
  const PieceResult planned = st.Started ? this->KeepShapeType(piece) : this->ChooseShapeType(piece);
  if (planned != PieceResult::Continue)
  {
    return planned;
  }
  if (st.Grouping && piece.Streamed)
  {
    // Rings without record numbers are grouped with the rings of the whole input.
    for (vtkIdType c = 0; c < piece.NumCells; ++c)
    {
      if (piece.NumberOf(c) < 0)
      {
        return PieceResult::WriteWhole;
      }
    }
  }
  if (piece.NumPoints > 0)
  {
    const double* bounds = piece.Bounds;
    if (!st.HasBounds)
    {
      std::copy(bounds, bounds + 6, st.Bounds);
      st.HasBounds = true;
    }
    for (int k = 0; k < 3; ++k)
    {
      st.Bounds[2 * k] = std::min(st.Bounds[2 * k], bounds[2 * k]);
      st.Bounds[2 * k + 1] = std::max(st.Bounds[2 * k + 1], bounds[2 * k + 1]);
    }
  }
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::ChooseShapeType(vtkShapefileWriterPiece& piece)
{
  vtkShapefileWriterStream& st = *this->Stream;
  vtkPolyData* input = piece.Input;
  const double* bounds = piece.Bounds;
  const vtkIdType numPoints = piece.NumPoints;
  const vtkIdType numCells = piece.NumCells;
  // One z in all pieces (as the survey found) keeps the flat types.
  const vtkShapefileWriterPlan* plan = this->Plan.get();
  const bool flat = this->Dimension == 2 ||
    (plan && plan->SeenPoints ? plan->ZRange[0] == plan->ZRange[1] : bounds[4] == bounds[5]);
  const bool withZ = !(flat && !piece.NamedM);
  // Shape type of a header-only file set, 0 when empty input is refused.
  const std::int32_t emptyType = this->EmptyShapeType;
  // Records without geometry only: a file of null shapes when no other
  // type is asked for.
  const bool onlyNulls =
    numPoints == 0 && numCells == 0 && (!st.Skipped.empty() || !st.HeldSkipped.empty());
  const bool writeEmpty = numPoints == 0 && numCells == 0 &&
    ((emptyType == shp::NullShape && onlyNulls) || emptyType == shp::Point ||
      emptyType == shp::PolyLine || emptyType == shp::Polygon || emptyType == shp::MultiPoint ||
      emptyType == shp::PointZ || emptyType == shp::PolyLineZ || emptyType == shp::PolygonZ ||
      emptyType == shp::MultiPointZ || emptyType == shp::PointM || emptyType == shp::PolyLineM ||
      emptyType == shp::PolygonM || emptyType == shp::MultiPointM);
  // The Z types with z and M, the M types with M alone.
  auto measured = [&piece](std::int32_t zType) { return piece.MeasuresOnly ? zType + 10 : zType; };
  std::int32_t type = shp::NullShape;
  if (numPoints == 0 && !writeEmpty)
  {
    vtkErrorMacro("No points in dataset.");
    this->SetErrorCode(vtkKartovexErrorCode::EmptyInputDatasetError);
    return PieceResult::Failed;
  }
  if (writeEmpty)
  {
    type = emptyType;
  }
  else if (piece.NumPolys > 0)
  {
    type = withZ ? measured(shp::PolygonZ) : shp::Polygon;
    piece.Cells = input->GetPolys();
  }
  else if (piece.NumLines > 0)
  {
    type = withZ ? measured(shp::PolyLineZ) : shp::PolyLine;
    piece.Cells = input->GetLines();
  }
  else if (piece.NumVerts > 0)
  {
    piece.Cells = input->GetVerts();
    const bool multi = piece.Cells->GetMaxCellSize() > 1 || (plan && plan->MultiPoints);
    type = multi ? (withZ ? measured(shp::MultiPointZ) : shp::MultiPoint)
                 : (withZ ? measured(shp::PointZ) : shp::Point);
  }
  else
  {
    vtkErrorMacro(<< type << "Shape type is not supported");
    this->SetErrorCode(vtkErrorCode::UnrecognizedFileTypeError);
    return PieceResult::Failed;
  }
  vtkDebugMacro("Using shape type: " << type);
  piece.Type = type;
  st.Type = type;
  st.Kind = piece.Kind;
  st.WithZ = withZ;
  st.HasM = piece.MArray != nullptr;
  st.HasRecordNumbers = piece.RecordNumbers != nullptr;
  st.DummyIds = piece.Columns.DummyIds;
  st.Polygons = type == shp::Polygon || type == shp::PolygonZ || type == shp::PolygonM;
  st.MultiPart =
    st.Polygons || type == shp::PolyLine || type == shp::PolyLineZ || type == shp::PolyLineM;
  st.Grouping = st.Polygons && this->RemoveHoles;
  st.ZType = type == shp::PointZ || type == shp::MultiPointZ || type == shp::PolyLineZ ||
    type == shp::PolygonZ;
  st.MType = type == shp::PointM || type == shp::MultiPointM || type == shp::PolyLineM ||
    type == shp::PolygonM;
  // Z does not matter to the M types: no later piece needs other types for it.
  st.WithZ = st.WithZ || st.MType;
  st.NoM = type == shp::MultiPointZ || type == shp::MultiPointM ? MultiPointNoM : NoMeasure;
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::KeepShapeType(vtkShapefileWriterPiece& piece)
{
  // A later piece: the choices of the first must hold for it too.
  const vtkShapefileWriterStream& st = *this->Stream;
  vtkPolyData* input = piece.Input;
  const double* bounds = piece.Bounds;
  const std::int32_t type = st.Type;
  piece.Type = type;
  piece.Cells =
    st.Kind == 3 ? input->GetPolys() : st.Kind == 2 ? input->GetLines() : input->GetVerts();
  const bool flatHere = this->Dimension == 2 || piece.NumPoints == 0 ||
    (bounds[4] == bounds[5] && (!st.HasBounds || bounds[4] == st.Bounds[4]));
  if ((piece.MArray != nullptr) != st.HasM || (st.HasM && piece.MeasuresOnly != st.MType))
  {
    return PieceResult::WriteWhole;
  }
  if ((!st.WithZ && !flatHere) ||
    ((type == shp::Point || type == shp::PointZ || type == shp::PointM) &&
      piece.Cells->GetMaxCellSize() > 1))
  {
    return PieceResult::SurveyFirst;
  }
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::CheckFileName(vtkShapefileWriterPiece& piece)
{
  vtkShapefileWriterStream& st = *this->Stream;
  if (!st.Started && st.Held)
  {
    // The rows held from the pieces before join this one's table.
    vtkFieldData* table = piece.Table;
    const vtkIdType own = table->GetNumberOfArrays() > 0 ? table->GetNumberOfTuples() : 0;
    vtkSmartPointer<vtkFieldData> startTable = kartovex::dbase::AppendRows(table, own, st.Held);
    if (!startTable)
    {
      return PieceResult::WriteWhole; // the held rows do not fit this piece's columns
    }
    for (const auto& entry : st.HeldSkipped)
    {
      st.Skipped.emplace_back(entry.first, entry.second < 0 ? -1 : own + entry.second);
    }
    std::sort(st.Skipped.begin() + static_cast<std::ptrdiff_t>(st.NextSkipped), st.Skipped.end());
    st.Held = nullptr;
    st.HeldSkipped.clear();
    piece.Table = startTable;
  }
  if (!st.Started)
  {
    const std::size_t dot = piece.FileName.rfind('.');
    if (dot == std::string::npos)
    {
      vtkErrorMacro("Shapefile " << piece.FileName << " must have .shp extension");
      this->SetErrorCode(vtkKartovexErrorCode::ShapefileBadExtensionError);
      return PieceResult::Failed;
    }
    // The side files are named in the letter case of the .shp's extension.
    st.FileName = piece.FileName;
  }
  else if (!st.Attributes->ContinueWith(piece.Table))
  {
    return PieceResult::SurveyFirst;
  }
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::GatherCoordinates(
  vtkShapefileWriterPiece& piece)
{
  vtkPolyData* input = piece.Input;
  const vtkIdType numPoints = piece.NumPoints;
  vtkDoubleArray* pointArray =
    input->GetPoints() ? vtkDoubleArray::SafeDownCast(input->GetPoints()->GetData()) : nullptr;
  if (pointArray && pointArray->GetNumberOfComponents() == 3)
  {
    piece.XYZ = pointArray->GetPointer(0);
  }
  else
  {
    piece.Copied.resize(3 * static_cast<std::size_t>(numPoints));
    for (vtkIdType p = 0; p < numPoints; ++p)
    {
      input->GetPoint(p, piece.Copied.data() + 3 * p);
    }
    piece.XYZ = piece.Copied.data();
  }
  // NaN and infinite coordinates have no place in a Shapefile (its readers
  // take the records and the header box as numbers): the write is refused,
  // as the DGN writer refuses such a cell.
  for (vtkIdType p = 0; p < numPoints; ++p)
  {
    const double* point = piece.XYZ + 3 * p;
    if (std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]))
    {
      continue;
    }
    vtkIdType owner = -1;
    vtkIdType npts;
    const vtkIdType* ids;
    for (vtkIdType c = 0; c < piece.NumCells && owner < 0; ++c)
    {
      piece.Cells->GetCellAtId(c, npts, ids);
      if (std::find(ids, ids + npts, p) != ids + npts)
      {
        owner = c;
      }
    }
    if (owner >= 0)
    {
      // Worded as the DGN writer words it.
      vtkErrorMacro("Cell " << owner + this->Stream->CellOffset << " has a point (" << point[0]
                            << ", " << point[1] << ", " << point[2]
                            << ") with a coordinate that is not finite; " << piece.FileName
                            << " not written");
    }
    else
    {
      vtkErrorMacro("Point " << p << " (" << point[0] << ", " << point[1] << ", " << point[2]
                             << ") of no cell has a coordinate that is not finite; "
                             << piece.FileName << " not written");
    }
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return PieceResult::Failed;
  }
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::GroupRings(vtkShapefileWriterPiece& piece)
{
  // For polygons with RemoveHoles on, the rings of the cells without a
  // record number are grouped by nesting, ahead of the writing.
  if (!this->Stream->Grouping)
  {
    return PieceResult::Continue;
  }
  vtkCellArray* cells = piece.Cells;
  vtkIdType pointIds = 0; // of the cells grouped
  for (vtkIdType c = 0; c < piece.NumCells; ++c)
  {
    if (piece.NumberOf(c) < 0)
    {
      piece.NestCells.push_back(c);
      pointIds += cells->GetCellSize(c);
    }
  }
  // All rings' x, y in one buffer, viewed ring by ring.
  std::vector<double> flatXY;
  flatXY.reserve(2 * static_cast<std::size_t>(pointIds));
  std::vector<std::size_t> starts;
  starts.reserve(piece.NestCells.size() + 1);
  vtkIdType npts;
  const vtkIdType* ids;
  const double* xyz = piece.XYZ;
  for (const vtkIdType c : piece.NestCells)
  {
    starts.push_back(flatXY.size());
    cells->GetCellAtId(c, npts, ids);
    for (vtkIdType i = 0; i < npts; ++i)
    {
      flatXY.push_back(xyz[3 * ids[i]]);
      flatXY.push_back(xyz[3 * ids[i] + 1]);
    }
  }
  starts.push_back(flatXY.size());
  std::vector<kartovex::shapefile::RingView> rings(piece.NestCells.size());
  for (std::size_t c = 0; c < rings.size(); ++c)
  {
    rings[c] = { flatXY.data() + starts[c], (starts[c + 1] - starts[c]) / 2 };
  }
  // In increasing outer ring, so in increasing cell, as the records are
  // written. The rings' containers are searched for on several threads; the
  // records do not depend on how many.
  piece.Nested = kartovex::shapefile::GroupPolygonRings(rings,
    [](std::size_t count, const std::function<void(std::size_t, std::size_t)>& body) {
      vtkSMPTools::For(0, static_cast<vtkIdType>(count), [&body](vtkIdType begin, vtkIdType end) {
        body(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
      });
    });
  this->UpdateProgress(0.25);
  return PieceResult::Continue;
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::OpenFileSet(vtkShapefileWriterPiece& piece)
{
  vtkShapefileWriterStream& st = *this->Stream;
  if (st.Started)
  {
    return PieceResult::Continue;
  }
  const std::string& fileName = piece.FileName;
  // Write every file under a temporary name beside its target.
  const std::string shpTemp = st.Files.Add(fileName);
  const std::string shxTemp = st.Files.Add(kartovex::frame::SideFileToWrite(st.FileName, ".shx"));
  st.DbfTemp = st.Files.Add(kartovex::frame::SideFileToWrite(st.FileName, ".dbf"));
  st.PrjTemp = st.Files.Add(kartovex::frame::SideFileToWrite(st.FileName, ".prj"));
  const std::string cpgTemp = st.Files.Add(kartovex::frame::SideFileToWrite(st.FileName, ".cpg"));

  if (!st.Geometry.Open(shpTemp, shxTemp))
  {
    vtkErrorMacro("could not open " << fileName);
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return PieceResult::Failed;
  }

  vtkDBaseWriter* attributes = st.Attributes;
  attributes->SetFileName(st.DbfTemp.c_str());
  attributes->WriteCodePageOff(); // the .cpg is one of the file set's, written below
  // The table writer's messages name the file the caller asked for, not the
  // temporary one it writes.
  st.Relay = TableMessages{ this, st.DbfTemp, kartovex::frame::SideFileToWrite(st.FileName, ".dbf") };
  st.Forward->SetClientData(&st.Relay);
  st.Forward->SetCallback(&TableMessages::Forward);
  attributes->AddObserver(vtkCommand::ErrorEvent, st.Forward);
  attributes->AddObserver(vtkCommand::WarningEvent, st.Forward);
  attributes->SetStringFieldWidth(this->StringFieldWidth);
  attributes->SetIntFieldWidth(this->IntFieldWidth);
  attributes->SetLongFieldWidth(this->LongFieldWidth);
  attributes->SetFloatFieldWidth(this->FloatFieldWidth);
  attributes->SetDoubleFieldWidth(this->DoubleFieldWidth);
  attributes->SetDecimalPlaces(this->DecimalPlaces);
  if (!attributes->Initialize(piece.Table))
  {
    vtkErrorMacro("could not create the attribute table "
      << kartovex::frame::SideFileToWrite(st.FileName, ".dbf"));
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return PieceResult::Failed;
  }
  {
    // The text of the .dbf is UTF-8: the .cpg says so to GDAL and QGIS.
    if (const int error = kartovex::frame::WriteWholeFile(cpgTemp, "UTF-8"))
    {
      vtkErrorMacro("could not write " << fileName << ": the code page file "
                                       << kartovex::frame::SideFileToWrite(st.FileName, ".cpg") << ": "
                                       << std::strerror(error));
      this->SetErrorCode(IsDiskFull(error) ? vtkErrorCode::OutOfDiskSpaceError
                                           : vtkErrorCode::CannotOpenFileError);
      return PieceResult::Failed;
    }
  }

  st.Geometry.WriteHeader(HeaderOf(piece.Type, piece.Bounds));
  st.Started = true;
  return PieceResult::Continue;
}

namespace
{
// The content of one record, assembled point by point from the piece's
// coordinates and M values.
class RecordAssembly
{
public:
  RecordAssembly(const double* xyz, vtkDoubleArray* mArray, bool zType, bool mType, double noM)
    : XYZ(xyz)
    , MArray(mArray)
    , ZType(zType)
    , MType(mType)
    , NoM(noM)
  {
  }

  // Cell c of cells (of the shape type's kind) as one more part: a ring,
  // reversed where asked, for polygons, else the cell's points.
  void AddCell(vtkCellArray* cells, vtkIdType c, std::int32_t type, bool reverse)
  {
    vtkIdType npts;
    const vtkIdType* ids;
    cells->GetCellAtId(c, npts, ids);
    if (IsPolygonType(type))
    {
      this->AddRing(npts, ids, reverse);
    }
    else if (npts > 0)
    {
      this->AddPart(PartPoints(type, npts, ids), ids);
    }
  }

  // Cell c as the whole content of its record: a point record's point, a
  // polygon's ring (turned clockwise when asked: outer boundaries run
  // clockwise in a Shapefile), a multipoint's points or a polyline's one part.
  void AddLoneCell(vtkCellArray* cells, vtkIdType c, std::int32_t type, bool clockwise)
  {
    vtkIdType npts;
    const vtkIdType* ids;
    cells->GetCellAtId(c, npts, ids);
    if (npts == 0)
    {
      return;
    }
    if (type == shp::Point || type == shp::PointZ || type == shp::PointM)
    {
      this->AddPoint(ids[0]);
    }
    else if (IsPolygonType(type))
    {
      const double* xyz = this->XYZ;
      this->AddRing(npts, ids, clockwise &&
          kartovex::geometry::RingSignedAreaSumOf(static_cast<std::size_t>(npts),
            [xyz, ids](std::size_t i) { return xyz + 3 * ids[i]; }) > 0);
    }
    else
    {
      this->AddPoints(PartPoints(type, npts, ids), ids);
      if (IsPolyLineType(type))
      {
        this->Shape.Parts.push_back(0);
      }
    }
  }

  void AddPoint(vtkIdType id)
  {
    const double* p = this->XYZ + 3 * id;
    this->Shape.XY.push_back(p[0]);
    this->Shape.XY.push_back(p[1]);
    if (this->ZType)
    {
      this->Shape.Z.push_back(p[2]);
    }
    if (this->ZType || this->MType)
    {
      this->Shape.M.push_back(this->MArray ? this->MArray->GetComponent(id, 0) : this->NoM);
    }
  }

  // A part of the points in order (the first `points` of ids).
  void AddPart(vtkIdType points, const vtkIdType* ids)
  {
    this->Shape.Parts.push_back(static_cast<std::int32_t>(this->Shape.NumPoints()));
    this->AddPoints(points, ids);
  }

  void AddPoints(vtkIdType points, const vtkIdType* ids)
  {
    for (vtkIdType i = 0; i < points; ++i)
    {
      this->AddPoint(ids[i]);
    }
  }

  // A ring, reversed where asked, closed by repeating its first point when
  // its last point differs from it.
  void AddRing(vtkIdType npts, const vtkIdType* ids, bool reverse)
  {
    this->Shape.Parts.push_back(static_cast<std::int32_t>(this->Shape.NumPoints()));
    const vtkIdType first = reverse ? ids[npts - 1] : ids[0];
    const vtkIdType lastId = reverse ? ids[0] : ids[npts - 1];
    for (vtkIdType i = 0; i < npts; ++i)
    {
      this->AddPoint(reverse ? ids[npts - 1 - i] : ids[i]);
    }
    const double* a = this->XYZ + 3 * first;
    const double* b = this->XYZ + 3 * lastId;
    if (first != lastId && (a[0] != b[0] || a[1] != b[1] || (this->ZType && a[2] != b[2])))
    {
      this->AddPoint(first);
    }
  }

  // The record's own M range, of its measures (no-data values, below
  // -1e38, are none); the no-data value when it has none. True when it has
  // measures.
  bool SetMeasureRange()
  {
    bool measures = false;
    for (const double m : this->Shape.M)
    {
      if (m >= -1e38 && !std::isnan(m))
      {
        this->Shape.MMin = measures ? std::min(this->Shape.MMin, m) : m;
        this->Shape.MMax = measures ? std::max(this->Shape.MMax, m) : m;
        measures = true;
      }
    }
    if (!measures)
    {
      this->Shape.MMin = this->Shape.MMax = this->NoM;
    }
    return measures;
  }

  shp::ShapeData Shape;

private:
  static bool IsPolygonType(std::int32_t type)
  {
    return type == shp::Polygon || type == shp::PolygonZ || type == shp::PolygonM;
  }
  static bool IsPolyLineType(std::int32_t type)
  {
    return type == shp::PolyLine || type == shp::PolyLineZ || type == shp::PolyLineM;
  }
  // A line cell holding one point id twice is a polyline part of one point
  // (as vtkShapefileReader makes it): it is written back as one.
  static vtkIdType PartPoints(std::int32_t type, vtkIdType npts, const vtkIdType* ids)
  {
    return IsPolyLineType(type) && npts == 2 && ids[0] == ids[1] ? vtkIdType(1) : npts;
  }

  const double* XYZ;
  vtkDoubleArray* MArray;
  bool ZType;
  bool MType;
  double NoM;
};
}

vtkShapefileWriter::PieceResult vtkShapefileWriter::WriteRecords(vtkShapefileWriterPiece& piece)
{
  // Records: the consecutive cells of one record number as the parts of one
  // record; for polygons with RemoveHoles on, the rings grouped by nesting;
  // otherwise one record per cell. Each record carries the attribute row of
  // its first cell (for nested rings, its outer ring's) and records follow
  // the order of those cells.
  vtkShapefileWriterStream& st = *this->Stream;
  shp::ShpFileWriter& geometry = st.Geometry;
  vtkDBaseWriter* attributes = st.Attributes;
  vtkCellArray* cells = piece.Cells;
  const std::int32_t type = piece.Type;
  const vtkIdType numCells = piece.NumCells;
  const bool grouping = st.Grouping;
  const bool multiPart = st.MultiPart;
  // Without record numbers the records keep the numbering of the cells they
  // come from; with them they are numbered in file order.
  const bool sequentialNumbers = piece.RecordNumbers != nullptr;
  const vtkIdType progressStep = numCells / 50 > 0 ? numCells / 50 : 1;
  const double pieceShare = 1.0 / this->PiecesInUse;
  const double pieceBase = this->CurrentPiece * pieceShare;
  const double* xyz = piece.XYZ;
  RecordAssembly record(xyz, piece.MArray, st.ZType, st.MType, st.NoM);
  shp::ShapeData& shape = record.Shape;

  auto writeRecord = [&](std::int32_t number, vtkIdType row) {
    const std::int32_t recordType = shape.NumPoints() == 0 ? shp::NullShape : type;
    // The header gets the M range of every record.
    if (record.SetMeasureRange())
    {
      st.MRange[0] = st.HasMRange ? std::min(st.MRange[0], shape.MMin) : shape.MMin;
      st.MRange[1] = st.HasMRange ? std::max(st.MRange[1], shape.MMax) : shape.MMax;
      st.HasMRange = true;
    }
    geometry.WriteRecord(number, recordType, shape);
    st.TableWritten = attributes->WriteTuple(row) && st.TableWritten;
  };

  std::size_t nextNested = 0;
  for (vtkIdType c = 0; c < numCells && geometry.Good();)
  {
    const vtkIdType number = piece.NumberOf(c);
    const vtkIdType first = c;
    shape.Clear();
    if (number < 0 && grouping)
    {
      // A nested ring: the record of the rings it holds when it is their
      // outer ring, else written inside another record (or nowhere).
      ++c;
      if (nextNested >= piece.Nested.size() ||
        piece.NestCells[piece.Nested[nextNested].OwnerRing] != first)
      {
        continue;
      }
      for (const kartovex::shapefile::RingPlacement& part : piece.Nested[nextNested].Parts)
      {
        record.AddCell(cells, piece.NestCells[part.Ring], type, part.Reverse);
      }
      ++nextNested;
    }
    else
    {
      this->FillSkippedRecords(number);
      ++c;
      if (number >= 0 && multiPart)
      {
        while (c < numCells && piece.NumberOf(c) == number)
        {
          ++c;
        }
      }
      if (c - first > 1)
      {
        for (vtkIdType part = first; part < c; ++part)
        {
          record.AddCell(cells, part, type, false);
        }
      }
      else
      {
        // The ring of a numbered record keeps the orientation it has.
        record.AddLoneCell(cells, first, type, number < 0);
      }
    }
    ++st.Written;
    writeRecord(sequentialNumbers ? st.Written : static_cast<std::int32_t>(first + st.CellOffset + 1), first);
    if (first % progressStep == 0 || (c - 1) / progressStep != first / progressStep)
    {
      this->UpdateProgress(pieceBase + pieceShare * ((grouping ? 0.25 : 0.0) +
        (grouping ? 0.5 : 0.75) * static_cast<double>(first) / static_cast<double>(numCells)));
    }
  }
  st.CellOffset += numCells;
  if (piece.Streamed)
  {
    // The piece's null records come before the next piece's records, and
    // the piece's arrays may go before the next piece is read.
    this->FillSkippedRecords(std::numeric_limits<vtkIdType>::max());
    attributes->ReleaseTable();
  }
  return PieceResult::Written;
}

bool vtkShapefileWriter::SurveyPiece(vtkPolyData* input)
{
  vtkShapefileWriterPlan& plan = *this->Plan;
  if (!input)
  {
    return false;
  }
  const PieceColumns columns = ColumnsOf(input, this->RecordNumberArrayName, plan.Cells);
  plan.Cells += input->GetNumberOfCells();
  if (input->GetNumberOfPoints() > 0)
  {
    double bounds[6];
    input->GetBounds(bounds);
    plan.ZRange[0] = plan.SeenPoints ? std::min(plan.ZRange[0], bounds[4]) : bounds[4];
    plan.ZRange[1] = plan.SeenPoints ? std::max(plan.ZRange[1], bounds[5]) : bounds[5];
    plan.SeenPoints = true;
  }
  plan.MultiPoints = plan.MultiPoints || input->GetVerts()->GetMaxCellSize() > 1;
  const bool rows = !columns.NullRecords.empty() && columns.NullRecords.front().second >= 0;
  if (input->GetNumberOfCells() == 0 && input->GetNumberOfPoints() == 0 && !rows)
  {
    return true; // an empty piece adds no rows (and its table may have no columns)
  }
  return plan.Attributes->SurveyPiece(columns.Table) != 0;
}

void vtkShapefileWriter::FillSkippedRecords(vtkIdType number)
{
  // Null records for the skipped records numbered below `number`.
  vtkShapefileWriterStream& st = *this->Stream;
  shp::ShapeData empty;
  for (; st.NextSkipped < st.Skipped.size() && st.Skipped[st.NextSkipped].first < number &&
       st.Geometry.Good();
       ++st.NextSkipped)
  {
    st.Geometry.WriteRecord(++st.Written, shp::NullShape, empty);
    const vtkIdType row = st.Skipped[st.NextSkipped].second;
    st.TableWritten =
      (row >= 0 ? st.Attributes->WriteTuple(row) : st.Attributes->WriteEmptyRecord()) &&
      st.TableWritten;
  }
}

int vtkShapefileWriter::FinishWrite()
{
  vtkShapefileWriterStream& st = *this->Stream;
  const std::string& fileName = st.FileName;
  this->FillSkippedRecords(std::numeric_limits<vtkIdType>::max()); // after the last cell

  auto failWrite = [&](int error, const std::string& what) {
    vtkErrorMacro("could not write " << fileName << ": " << what);
    this->SetErrorCode(
      IsDiskFull(error) ? vtkErrorCode::OutOfDiskSpaceError : vtkErrorCode::CannotOpenFileError);
    return 0;
  };

  // The box of all the pieces.
  shp::Header header = HeaderOf(st.Type, st.Bounds);
  // The M types have no z: their header's Z range is 0 .. 0.
  if (st.MType)
  {
    header.ZMin = header.ZMax = 0;
  }
  header.MMin = st.MRange[0];
  header.MMax = st.MRange[1];
  st.Geometry.SetFinalHeader(header);
  const bool geometryWritten = st.Geometry.Close();
  st.Attributes->Finalize();
  if (!geometryWritten)
  {
    return failWrite(st.Geometry.GetErrorNumber(), st.Geometry.GetErrorMessage());
  }
  if (!st.TableWritten || !TableIsComplete(st.DbfTemp, st.Geometry.GetRecordCount()))
  {
    return failWrite(ENOSPC, "the attribute table " + kartovex::frame::SideFileToWrite(st.FileName, ".dbf") + " could not be written completely");
  }

  std::string projection;
  // No coordinate system, like a plain one without properties, gives an
  // empty text: a lone line end.
  if (this->CoordinateSystem)
  {
    vtkNew<vtkESRICoordinateSystem> esri;
    esri->Copy(this->CoordinateSystem);
    const char* text = esri->GetESRICoordinateSystemString();
    projection = text ? text : "";
    auto* source = vtkESRICoordinateSystem::SafeDownCast(this->CoordinateSystem);
    if (!projection.empty() && source && source->GetESRICoordinateSystemId() == -999 &&
      !this->CopyUnreadableProjection && !kartovex::coords::CanReadText(projection.c_str()))
    {
      // A text neither the catalogue nor PROJ reads (the reader said so)
      // names no system: none is written.
      projection.clear();
    }
    else if (projection.empty() || projection.compare(0, 4, "BAD ") == 0)
    {
      // A system without ESRI text of its own (a PROJ text, a code without a
      // text row, a hand-made system): PROJ's ESRI form of the built system.
      // An empty one (no properties, or an ESRI system without text, as read
      // from a Shapefile without .prj) describes nothing and gets no warning.
      auto* built = static_cast<PJ*>(this->CoordinateSystem->GetInternalCS());
      const char* own = this->CoordinateSystem->GetESRIString();
      const bool nothing = this->CoordinateSystem->GetErrorCode() == -1 ||
        (vtkESRICoordinateSystem::SafeDownCast(this->CoordinateSystem) && !(own && *own));
      projection = kartovex::coords::EsriText(nullptr, built);
      if (projection.empty() && !nothing)
      {
        vtkWarningMacro(<< "The coordinate system has no ESRI form ("
                        << (built ? "PROJ cannot write one"
                                  : this->CoordinateSystem->GetErrorStatus())
                        << "), so " << kartovex::frame::SideFileToWrite(st.FileName, ".prj")
                        << " names no coordinate system");
      }
    }
  }
  if (const int error = shp::WriteProjectionText(st.PrjTemp, projection))
  {
    return failWrite(error, "the projection file " + kartovex::frame::SideFileToWrite(st.FileName, ".prj") + ": " + std::strerror(error));
  }

  std::string failedTarget;
  if (const int error = st.Files.Commit(failedTarget))
  {
    return failWrite(
      error, "cannot replace " + failedTarget + ": " + std::strerror(error) +
        " (the earlier files are kept)");
  }
  this->NumberOfRecords = st.Geometry.GetRecordCount();
  this->Written = 1;
  return 1;
}

void vtkShapefileWriter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "NumberOfPieces: " << this->NumberOfPieces << "\n";
  os << indent << "FileName: " << (this->FileName ? this->FileName : "") << "\n";
  os << indent << "RemoveHoles: " << this->RemoveHoles << "\n";
  os << indent << "MArrayName: " << (this->MArrayName ? this->MArrayName : "") << "\n";
  os << indent << "CoordinateSystem: " << static_cast<void*>(this->CoordinateSystem) << "\n";
  os << indent << "Dimension: " << this->Dimension << "\n";
  os << indent << "StringFieldWidth: " << this->StringFieldWidth << "\n";
  os << indent << "IntFieldWidth: " << this->IntFieldWidth << "\n";
  os << indent << "LongFieldWidth: " << this->LongFieldWidth << "\n";
  os << indent << "FloatFieldWidth: " << this->FloatFieldWidth << "\n";
  os << indent << "DoubleFieldWidth: " << this->DoubleFieldWidth << "\n";
  os << indent << "DecimalPlaces: " << this->DecimalPlaces << "\n";
  os << indent << "EmptyShapeType: " << this->EmptyShapeType << "\n";
  os << indent << "CopyUnreadableProjection: " << this->CopyUnreadableProjection << "\n";
  os << indent << "MeasuresWithoutZ: " << this->MeasuresWithoutZ << "\n";
  os << indent << "RecordNumberArrayName: "
     << (this->RecordNumberArrayName ? this->RecordNumberArrayName : "") << "\n";
}

void vtkShapefileWriter::CollectRevisions(ostream& os)
{
  os << "vtkShapefileWriter $Revision: 3838 $\n";
}
