#include "kartovex_vector_io.h"

#include "kartovex_file_names.h"
#include "kartovex_messages.h"
#include "kartovex_reader_run.h"
#include "kartovex_progress.h"
#include "kartovex_shapefile_input.h"
#include "kartovex_vtp_output.h"

#include "ShapefileNullRecords.h"

#include "vtkAbstractArray.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDGNReader.h"
#include "vtkDGNWriter.h"
#include "vtkDataArray.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkStringArray.h"
#include "vtkXMLPolyDataReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <system_error>

#ifndef KARTOVEX_DGN_SEED_DIR
#define KARTOVEX_DGN_SEED_DIR "/usr/share/gdal"
#endif

namespace kartovex
{
namespace
{

// Writes through writer, its messages and progress shown; a failure the
// writer did not explain itself is reported as one of path.
template <class WriterT>
bool RunWriter(WriterT* writer, const std::string& path, Messages& messages, Progress& progress)
{
  messages.Watch(writer);
  progress.Watch(writer, "Writing " + path);
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!writer->Write() || writer->GetErrorCode() != 0)
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + path);
    }
    return false;
  }
  return true;
}

bool ReadDgn(const std::string& path, VectorInput& input, Messages& messages, Progress& progress)
{
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  reader->SetDimensionTo3D();
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  // The reader's messages tell the element, not the file: the file follows.
  if (reader->GetExecutive()->Update(0) == 0 || reader->GetErrorCode() != 0)
  {
    messages.Error("could not read " + path);
    return false;
  }
  input.Data = vtkSmartPointer<vtkPolyData>::New();
  input.Data->ShallowCopy(reader->GetOutput());
  return true;
}

bool ReadVtp(const std::string& path, VectorInput& input, Messages& messages, Progress& progress)
{
  vtkNew<vtkXMLPolyDataReader> reader;
  if (!reader->CanReadFile(path.c_str()))
  {
    messages.Error(path + " is not a VTK XML poly data file");
    return false;
  }
  reader->SetFileName(path.c_str());
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  if (!UpdateReader(reader, path, messages))
  {
    return false;
  }
  input.Data = vtkSmartPointer<vtkPolyData>::New();
  input.Data->ShallowCopy(reader->GetOutput());
  // The coordinate system rides along as ESRI text (see WriteVtp).
  auto* text =
    vtkStringArray::SafeDownCast(input.Data->GetFieldData()->GetAbstractArray("CoordinateSystem"));
  if (text && text->GetNumberOfValues() == 1 && !text->GetValue(0).empty())
  {
    auto system = vtkSmartPointer<vtkESRICoordinateSystem>::New();
    messages.Watch(system);
    system->SetESRICoordinateSystemString(text->GetValue(0).c_str());
    if (system->Build())
    {
      input.System = system;
    }
    else
    {
      messages.Warning(path + ": its coordinate system text cannot be used (" +
        system->GetErrorStatus() + "); it is left out");
    }
  }
  return true;
}

bool WriteShapefile(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress, int emptyShapeType)
{
  vtkNew<vtkShapefileWriter> writer;
  writer->SetEmptyShapeType(emptyShapeType);
  writer->SetFileName(path.c_str());
  // No cells left: an empty file, whatever points the cells came from.
  vtkNew<vtkPolyData> empty;
  if (data->GetNumberOfCells() == 0 && data->GetNumberOfPoints() > 0)
  {
    empty->ShallowCopy(data);
    vtkNew<vtkPoints> none;
    empty->SetPoints(none);
    empty->GetPointData()->Initialize();
    data = empty;
  }
  writer->SetInputData(data);
  writer->SetCoordinateSystem(system);
  return RunWriter(writer.GetPointer(), path, messages, progress);
}

// A design file holds whole multiples of the seed's resolution: when the
// extent read back differs from the data's, the user is told how much the
// coordinates moved there.
void WarnAboutRounding(vtkPolyData* data, const std::string& path, Messages& messages)
{
  vtkNew<vtkDGNReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkPolyData* written = reader->GetOutput();
  if (reader->GetErrorCode() != 0 || written->GetNumberOfPoints() == 0 ||
    data->GetNumberOfPoints() == 0)
  {
    return;
  }
  double before[6];
  double after[6];
  data->GetBounds(before);
  written->GetBounds(after);
  double largest = 0.0;
  for (int i = 0; i < 4; ++i)
  {
    largest = std::max(largest, std::fabs(before[i] - after[i]));
  }
  if (largest > 1e-9 * (1.0 + std::max(std::fabs(before[0]), std::fabs(before[2]))))
  {
    std::ostringstream text;
    text << path << ": coordinates are rounded to the resolution of the seed file's working "
         << "units; the extent moved by up to " << largest;
    messages.Warning(text.str());
  }
}

bool WriteDgn(vtkPolyData* data, const std::string& path, Messages& messages, Progress& progress)
{
  vtkNew<vtkDGNWriter> writer;
  writer->SetFileName(path.c_str());
  const std::string seed = std::string(KARTOVEX_DGN_SEED_DIR) + "/seed_2d.dgn";
  writer->SetSeedFileName(seed.c_str());
  writer->SetInputData(data);
  if (!RunWriter(writer.GetPointer(), path, messages, progress))
  {
    return false;
  }
  WarnAboutRounding(data, path, messages);
  return true;
}
}

bool IsVectorFile(const std::string& path)
{
  return HasExtension(path, ".shp") || HasExtension(path, ".dgn") || HasExtension(path, ".vtp");
}

bool CheckVectorName(const std::string& role, const std::string& path, Messages& messages)
{
  if (IsVectorFile(path))
  {
    return true;
  }
  messages.Error(role +
    " must end in .shp (Shapefile), .dgn (MicroStation design file) or .vtp (VTK XML poly "
    "data): " +
    path);
  return false;
}

VectorInput ReadVector(const std::string& path, Messages& messages, Progress& progress)
{
  VectorInput input;
  if (!CheckVectorName("the input", path, messages) || !CheckInputFile(path, messages))
  {
    return input;
  }
  if (HasExtension(path, ".shp"))
  {
    ShapefileInput shapefile =
      ReadShapefile(path, 0.0, messages, progress);
    if (!shapefile.Reader)
    {
      return input;
    }
    input.Format = "shapefile";
    input.Shapefile = shapefile.Reader;
    input.Data = vtkSmartPointer<vtkPolyData>::New();
    input.Data->ShallowCopy(shapefile.Reader->GetOutput());
    if (DescribeCoordinateSystem(shapefile.Reader).Usable)
    {
      input.System = shapefile.Reader->GetCoordinateSystem();
    }
    return input;
  }
  if (HasExtension(path, ".dgn"))
  {
    input.Format = "dgn";
    if (!ReadDgn(path, input, messages, progress))
    {
      input.Data = nullptr;
    }
    return input;
  }
  input.Format = "vtp";
  if (!ReadVtp(path, input, messages, progress))
  {
    input.Data = nullptr;
  }
  return input;
}

int ShapeTypeOf(const VectorInput& input)
{
  if (input.Shapefile)
  {
    return input.Shapefile->GetShapeType();
  }
  vtkPolyData* data = input.Data;
  return !data ? 0
    : data->GetNumberOfPolys() > 0 ? 5
    : data->GetNumberOfLines() > 0 ? 3
    : data->GetNumberOfVerts() > 0 ? 1
                                   : 0;
}

bool WriteVector(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress, int emptyShapeType)
{
  if (!CheckVectorName("OUT", path, messages))
  {
    return false;
  }
  if (HasExtension(path, ".vtp"))
  {
    return WriteVtp(data, system, path, messages, progress);
  }
  if (HasExtension(path, ".dgn"))
  {
    return WriteDgn(data, path, messages, progress);
  }
  return WriteShapefile(data, system, path, messages, progress, emptyShapeType);
}

long long CountNullRecords(vtkPolyData* data)
{
  vtkDataArray* numbers = data->GetFieldData()->GetArray(shp::NullRecordNumberName);
  return numbers ? numbers->GetNumberOfTuples() : 0;
}

long long CountRecords(vtkPolyData* data)
{
  vtkDataArray* numbers = data->GetCellData()->GetArray(RecordNumberArray);
  const vtkIdType cells = data->GetNumberOfCells();
  if (!numbers || numbers->GetNumberOfTuples() < cells)
  {
    return cells + CountNullRecords(data);
  }
  long long records = CountNullRecords(data);
  for (vtkIdType i = 0; i < cells; ++i)
  {
    if (i == 0 || numbers->GetTuple1(i) != numbers->GetTuple1(i - 1))
    {
      ++records;
    }
  }
  return records;
}

std::string ColumnList(vtkFieldData* columns)
{
  std::string list;
  for (int i = 0; i < columns->GetNumberOfArrays(); ++i)
  {
    const char* name = columns->GetArrayName(i);
    if (name && std::string(name) != RecordNumberArray)
    {
      list += (list.empty() ? "" : ", ") + std::string(name);
    }
  }
  return list.empty() ? "none" : list;
}

long long CountCellPoints(vtkPolyData* data)
{
  long long points = 0;
  for (vtkCellArray* cells : { data->GetVerts(), data->GetLines(), data->GetPolys(),
         data->GetStrips() })
  {
    points += cells ? cells->GetNumberOfConnectivityIds() : 0;
  }
  return points;
}

vtkSmartPointer<vtkPolyData> WithoutRecordNumbers(vtkPolyData* data)
{
  auto copy = vtkSmartPointer<vtkPolyData>::New();
  copy->ShallowCopy(data);
  copy->GetCellData()->RemoveArray(RecordNumberArray);
  return copy;
}

vtkSmartPointer<vtkPolyData> WithPlainRecordNumbers(vtkPolyData* data)
{
  auto copy = vtkSmartPointer<vtkPolyData>::New();
  copy->ShallowCopy(data);
  vtkDataArray* numbers = data->GetCellData()->GetArray(RecordNumberArray);
  if (numbers)
  {
    vtkSmartPointer<vtkDataArray> plain = vtkSmartPointer<vtkDataArray>::Take(numbers->NewInstance());
    plain->SetName(numbers->GetName());
    plain->SetNumberOfComponents(numbers->GetNumberOfComponents());
    plain->SetNumberOfTuples(numbers->GetNumberOfTuples());
    plain->CopyComponentNames(numbers);
    for (vtkIdType i = 0; i < numbers->GetNumberOfTuples(); ++i)
    {
      plain->SetTuple(i, i, numbers);
    }
    copy->GetCellData()->RemoveArray(RecordNumberArray);
    copy->GetCellData()->AddArray(plain);
  }
  return copy;
}

bool IsSameFile(const std::string& input, const std::string& output, Messages& messages)
{
  std::error_code error;
  if (std::filesystem::equivalent(input, output, error) && !error)
  {
    messages.Error("OUT " + output + " is the input " + input + "; write to another file");
    return true;
  }
  return false;
}
}
