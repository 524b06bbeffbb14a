#include "vtkShapefileReader.h"

#include "ShapefileCodec.h"
#include "ShapefileProjectionFile.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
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
#include <string>

vtkStandardNewMacro(vtkShapefileReader);

namespace
{
// M of the records that carry none: PointZ without its M field, and the
// multipoint, polyline and polygon records without their M section.
constexpr double PointZNoM = 1e-36;
constexpr double RecordNoM = -1e-40;

// Output arrays written through raw pointers and sized to an upper bound from
// the file size; pages never written are never touched, and the arrays are
// cut to their real length at the end.
template <class ArrayT, class ValueT>
class GrowingArray
{
public:
  GrowingArray(ArrayT* array, int components, vtkIdType capacity)
    : Array(array)
    , Components(components)
  {
    this->Array->SetNumberOfComponents(components);
    this->Array->SetNumberOfTuples(std::max<vtkIdType>(capacity, 1));
    this->Data = this->Array->GetPointer(0);
  }
  ValueT* At(vtkIdType tuple) { return this->Data + tuple * this->Components; }
  void Finish(vtkIdType tuples)
  {
    this->Array->Resize(tuples);
    this->Array->SetNumberOfTuples(tuples);
  }

private:
  ArrayT* Array;
  int Components;
  ValueT* Data;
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
{
  this->SetMArrayName("M");
  this->SetNumberOfInputPorts(0);

}

vtkShapefileReader::~vtkShapefileReader()
{
  this->SetFileName(nullptr);
  this->SetMArrayName(nullptr);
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

  // Every point takes at least 16 bytes of the file and every cell at least
  // one point, which bounds all output arrays by the real file size.
  const vtkIdType maxPoints = static_cast<vtkIdType>(recordBytes / 16 + 1);

  vtkNew<vtkPoints> points;
  vtkNew<vtkDoubleArray> coords;
  GrowingArray<vtkDoubleArray, double> xyz(coords, 3, maxPoints);
  vtkNew<vtkIdTypeArray> offsets;
  GrowingArray<vtkIdTypeArray, vtkIdType> offsetValues(offsets, 1, maxPoints + 1);
  vtkNew<vtkIdTypeArray> connectivity;
  GrowingArray<vtkIdTypeArray, vtkIdType> connectivityValues(connectivity, 1, maxPoints);
  vtkNew<vtkCellArray> cells;

  const bool withM = shp::TypeCarriesM(fileType);
  vtkNew<vtkDoubleArray> mArray;
  mArray->SetName(this->MArrayName);
  GrowingArray<vtkDoubleArray, double> mValues(mArray, 1, withM ? maxPoints : 0);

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

  vtkIdType numPoints = 0;
  vtkIdType numCells = 0;
  vtkIdType numConnectivity = 0;
  offsetValues.At(0)[0] = 0;
  const double defaultZ = this->DefaultZValue;

  // The attribute row of each cell; the further cells of a record repeat the
  // row just read instead of reading it from the table again.
  vtkIdType lastRowRecord = -1;
  auto endCell = [&](vtkIdType recordIndex) {
    ++numCells;
    *offsetValues.At(numCells) = numConnectivity;
    if (!table)
    {
      return;
    }
    const int arrays = cellData->GetNumberOfArrays();
    if (recordIndex == lastRowRecord && arrays > 0)
    {
      for (int a = 0; a < arrays; ++a)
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
  bool failed = false;
  shp::Record record;
  std::string message;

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
    if (n > 0)
    {
      // Points of the record, in file order; the codec has checked that the
      // record holds all of them.
      double* p = xyz.At(numPoints);
      for (std::int32_t i = 0; i < n; ++i, p += 3)
      {
        p[0] = record.X(i);
        p[1] = record.Y(i);
        p[2] = record.Z ? record.ZValue(i) : defaultZ;
      }
      if (withM)
      {
        double* m = mValues.At(numPoints);
        const double none = record.ShapeType == shp::PointZ ? PointZNoM : RecordNoM;
        for (std::int32_t i = 0; i < n; ++i)
        {
          m[i] = record.M ? record.MValue(i) : none;
        }
      }
    }

    switch (shp::CellKindOf(record.ShapeType))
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

  xyz.Finish(numPoints);
  points->SetData(coords);
  offsetValues.Finish(numCells + 1);
  connectivityValues.Finish(numConnectivity);
  cells->SetData(offsets, connectivity);
  mValues.Finish(withM ? numPoints : 0);
  output->Modified();

  if (failed)
  {
    return 0;
  }
  if (cellData->GetNumberOfArrays() > 0)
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
}

void vtkShapefileReader::CollectRevisions(ostream& os)
{
  os << "vtkShapefileReader $Revision: 3838 $\n";
}
