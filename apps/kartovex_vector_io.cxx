/*
 * Reads and writes vector files through one pair of functions, ReadVector and WriteVector, which
 * pick the format by the file's extension. Reading gives a VectorInput that holds the poly data,
 * its coordinate system if usable and whether it has z; null Data means that the read failed.
 * Writing adapts the data to the format first, for instance by numbering records for a Shapefile.
 * The format functions register their reader or writer with Messages and Progress before running
 * it, since errors are judged by what was reported during the run.
 */
#include "kartovex_vector_io.h"

#include "kartovex_array_keys.h"
#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"
#include "kartovex_layer_files.h"
#include "kartovex_messages.h"
#include "kartovex_reader_run.h"
#include "kartovex_progress.h"
#include "kartovex_shapefile_input.h"
#include "kartovex_vtp_output.h"

#include "DgnWorkingUnits.h"
#include "PolyDataCellSizeCheck.h"

#include "vtkAbstractArray.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDGNReader.h"
#include "vtkDGNWriter.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkFieldData.h"
#include "vtkIntArray.h"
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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <sstream>

namespace kartovex::apps
{
namespace
{

// Writes through writer, its messages and progress shown; a failure the
// writer did not explain itself is reported as one of path.
template <class WriterT>
bool RunWriter(WriterT* writer, const std::string& path, Messages& messages, Progress& progress)
{
  // Has to come before the error count and the write, or the writer's own errors would not be
  // seen.
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + path);
  const int errorsBefore = messages.GetNumberOfErrors();
  // Either sign is a failure: a zero result, or an error code left behind by a write that returned
  // success.
  if (!writer->Write() || writer->GetErrorCode() != 0)
  {
    // Adds a general message only when the count did not rise, so that a failure is neither silent
    // nor told twice.
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + path);
    }
    return false;
  }
  return true;
}

// Runs the reader through its executive, whose Update returns a status, where the reader's own
// Update() returns nothing. Data is set only after success.
bool ReadDgn(const std::string& path, VectorInput& input, Messages& messages, Progress& progress)
{
  auto reader = vtkSmartPointer<vtkDGNReader>::New();
  reader->SetFileName(path.c_str());
  reader->SetDimensionTo3D();
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  // The reader's messages tell the element and the reason: the file follows.
  if (reader->GetExecutive()->Update(0) == 0 || reader->GetErrorCode() != 0)
  {
    messages.Error("could not read " + path);
    return false;
  }
  input.Data = vtkSmartPointer<vtkPolyData>::New();
  input.Data->ShallowCopy(reader->GetOutput());
  // The reader stays with the result, so design file details can still be asked of it after the
  // read.
  input.Design = reader;
  // A 3D design file has z, whatever its values.
  input.HasZ = reader->GetFileDimension() == 3;
  return true;
}

bool ReadVtp(const std::string& path, VectorInput& input, Messages& messages, Progress& progress)
{
  vtkNew<vtkXMLPolyDataReader> reader;
  // Tested first so that a file of another kind gets one clear message in place of the parser's
  // errors.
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
  // Cells VTK cannot index (a line of one point, say) would crash the
  // commands' cell lookups and VTK's own writers.
  const std::string undersized = frame::DescribeUndersizedCell(reader->GetOutput());
  if (!undersized.empty())
  {
    messages.Error(path + " is invalid poly data: its " + undersized);
    return false;
  }
  input.Data = vtkSmartPointer<vtkPolyData>::New();
  input.Data->ShallowCopy(reader->GetOutput());
  // The column definitions and other keys ride in a field-data table.
  RestoreArrayKeysFromTable(input.Data);
  // The coordinate system rides along as ESRI text (see WriteVtp).
  auto* text =
    vtkStringArray::SafeDownCast(input.Data->GetFieldData()->GetAbstractArray("CoordinateSystem"));
  // Exactly one non-empty value is accepted; otherwise the data goes on without a system and
  // without a warning.
  if (text && text->GetNumberOfValues() == 1 && !text->GetValue(0).empty())
  {
    auto system = vtkSmartPointer<vtkESRICoordinateSystem>::New();
    messages.Watch(system);
    system->SetESRICoordinateSystemString(text->GetValue(0).c_str());
    // A text that does not build is no reason to refuse the geometry: System stays null, and a
    // reprojection then needs the system named by the user.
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

bool WriteShapefile(vtkPolyData* given, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress, int emptyShapeType)
{
  vtkNew<vtkShapefileWriter> writer;
  // Data without cells has no geometry to tell its shape type from, so the caller supplies one.
  writer->SetEmptyShapeType(emptyShapeType);
  writer->SetFileName(path.c_str());
  // May be an adjusted copy; the smart pointer keeps it alive through the write.
  vtkSmartPointer<vtkPolyData> data = ReadyForShapefile(given);
  writer->SetInputData(data);
  writer->SetCoordinateSystem(system);
  // Asked of the adjusted data, whose point attributes are gone when it has no cells.
  if (HasMeasures(data))
  {
    writer->SetMArrayName(MeasureArray);
  }
  if (!RunWriter(writer.GetPointer(), path, messages, progress))
  {
    return false;
  }
  DropEmptyProjectionFile(path);
  return true;
}

// The name of the linear or angular unit in a system's ESRI text (its last
// UNIT), or empty.
std::string UnitName(vtkCoordinateSystem* system)
{
  const std::string text = system && system->GetESRIString() ? system->GetESRIString() : "";
  // The last UNIT is wanted because a projected system's text also holds the degree unit of the
  // geographic system inside it. With Degree first and Meter last the result is Meter; a
  // geographic system alone gives Degree.
  const std::string::size_type unit = text.rfind("UNIT[\"");
  if (unit == std::string::npos)
  {
    return std::string();
  }
  // Six is the length of the searched text, so the name starts right after its opening quote and
  // runs to the next one. A missing closing quote gives an empty name.
  const std::string::size_type start = unit + 6;
  const std::string::size_type end = text.find('"', start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

bool WriteDgn(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress, DesignFileOutput* design)
{
  // Stands in when the caller passes no options, so the code below can read settings and store the
  // resolution without testing for null.
  DesignFileOutput defaults;
  DesignFileOutput& options = design ? *design : defaults;
  // A positive HasZ means z and 0 means none; a negative one leaves the question to the data's
  // bounds.
  bool hasZ = options.HasZ > 0;
  if (options.HasZ < 0)
  {
    double bounds[6];
    data->GetBounds(bounds);
    // The point count matters because VTK's bounds for empty data are 1 and -1, which would pass
    // for z values. A flat layer at z = 5 counts as having z, one at 0 does not.
    hasZ = data->GetNumberOfPoints() > 0 && (bounds[4] != 0.0 || bounds[5] != 0.0);
  }
  const std::string seed = !options.Seed.empty()
    ? options.Seed
    : DefaultDgnSeed(hasZ);
  // The default seed is already chosen to match hasZ, so only a seed from the user can disagree.
  // One that cannot be opened is passed over here and its name still goes to the writer.
  if (hasZ && !options.Seed.empty())
  {
    if (std::FILE* file = std::fopen(seed.c_str(), "rb"))
    {
      dgn::WorkingUnits units;
      int dimension = 3;
      if (dgn::ReadTCBUnits(file, units, dimension) && dimension == 2)
      {
        messages.Warning(path + ": the seed file " + seed +
          " is a 2D design file, so the z coordinates are not kept");
      }
      std::fclose(file);
    }
  }
  vtkNew<vtkDGNWriter> writer;
  writer->SetFileName(path.c_str());
  writer->SetSeedFileName(seed.c_str());
  writer->SetUseSeedWorkingUnits(options.SeedUnits);
  writer->SetInputData(data);
  if (!RunWriter(writer.GetPointer(), path, messages, progress))
  {
    return false;
  }
  // The resolution in the data's units, and the working units that give it.
  const std::string unit = UnitName(system);
  std::ostringstream text;
  // Six significant digits: 0.30480061 is shown as 0.304801.
  text.precision(6);
  text << writer->GetResolution() << " "
       << (unit.empty() ? std::string("in the data's own units") : unit) << " ("
       << writer->GetSubUnitsPerMasterUnit() << " sub units per master unit, "
       << writer->GetResolutionUnitsPerSubUnit() << " resolution units per sub unit"
       << (options.SeedUnits ? ", the seed's" : "") << ")";
  // Reaches the caller through design, and only after a successful write.
  options.Resolution = text.str();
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

// Needs a successful read, since the reader is used without a null test; ReadVector makes sure of
// that.
VectorInput FromShapefile(const ShapefileInput& shapefile)
{
  VectorInput input;
  input.Format = "shapefile";
  input.Shapefile = shapefile.Reader;
  input.Data = vtkSmartPointer<vtkPolyData>::New();
  input.Data->ShallowCopy(shapefile.Reader->GetOutput());
  // An unusable system is left null, so callers can take a non-null System as one a reprojection
  // can start from.
  if (DescribeCoordinateSystem(shapefile.Reader).Usable)
  {
    input.System = shapefile.Reader->GetCoordinateSystem();
  }
  // The Z shape types (point, polyline, polygon, multipoint, multipatch).
  const int type = shapefile.Reader->GetShapeType();
  // Decided by the declared type, so a file of a Z type whose heights are all 0 still has z.
  input.HasZ = type == 11 || type == 13 || type == 15 || type == 18 || type == 31;
  return input;
}

VectorInput ReadVector(
  const std::string& path, Messages& messages, Progress& progress, const std::string& layer)
{
  VectorInput input;
  // Comes before the name check, which accepts only .shp, .dgn and .vtp and would refuse a layer
  // file.
  if (apps::IsLayerFile(path))
  {
    if (CheckInputFile(path, messages) &&
      !apps::ReadLayerFile(path, layer, input, messages, progress))
    {
      // Whatever a failed read may have stored is dropped, because callers recognise a failure by
      // null Data.
      input.Data = nullptr;
    }
    return input;
  }
  if (!CheckVectorName("the input", path, messages) || !CheckInputFile(path, messages))
  {
    return input;
  }
  if (HasExtension(path, ".shp"))
  {
    ShapefileInput shapefile =
      ReadShapefile(path, 0.0, messages, progress);
    // On failure the untouched input goes back, with null Data; FromShapefile would dereference
    // the missing reader.
    return shapefile.Reader ? FromShapefile(shapefile) : input;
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
  // The name check lets through three extensions and two are dealt with above, so this is a .vtp.
  input.Format = "vtp";
  if (!ReadVtp(path, input, messages, progress))
  {
    input.Data = nullptr;
    return input;
  }
  double bounds[6];
  input.Data->GetBounds(bounds);
  // A .vtp declares no dimension, so z counts as present when some value differs from 0, the same
  // rule WriteDgn uses.
  input.HasZ = input.Data->GetNumberOfPoints() > 0 && (bounds[4] != 0.0 || bounds[5] != 0.0);
  return input;
}

// Returns given itself when nothing needs changing, otherwise a shallow copy with parts replaced,
// so the caller's data is not altered. Both adjustments can apply to the same data.
vtkSmartPointer<vtkPolyData> ReadyForShapefile(vtkPolyData* given)
{
  vtkSmartPointer<vtkPolyData> data = given;
  // No cells left: an empty file, whatever points the cells came from.
  if (data->GetNumberOfCells() == 0 && data->GetNumberOfPoints() > 0)
  {
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    empty->ShallowCopy(data);
    vtkNew<vtkPoints> none;
    empty->SetPoints(none);
    // Point attributes must have a row per point, so they go together with the points.
    empty->GetPointData()->Initialize();
    data = empty;
  }
  // Data without attributes: one record per cell, numbered, so that the
  // writer makes a table of no columns rather than one of cell numbers.
  if (data->GetCellData()->GetNumberOfArrays() == 0)
  {
    auto numbered = vtkSmartPointer<vtkPolyData>::New();
    numbered->ShallowCopy(data);
    // Three cells get the numbers 0, 1 and 2; data without cells gets the named column with no
    // rows.
    vtkNew<vtkIntArray> numbers;
    numbers->SetName(RecordNumberArray);
    numbers->SetNumberOfTuples(data->GetNumberOfCells());
    for (vtkIdType i = 0; i < data->GetNumberOfCells(); ++i)
    {
      numbers->SetValue(i, static_cast<int>(i));
    }
    numbered->GetCellData()->AddArray(numbers);
    data = numbered;
  }
  return data;
}

// Only an array of doubles counts; one of the same name but another type is treated as no
// measures.
bool HasMeasures(vtkPolyData* data)
{
  return vtkDoubleArray::SafeDownCast(data->GetPointData()->GetAbstractArray(MeasureArray)) !=
    nullptr;
}

void DropEmptyProjectionFile(const std::string& path)
{
  for (const std::string& file : FilesWritten(path))
  {
    // With an error code these calls report failure without throwing, so a file that cannot be
    // examined is left alone.
    std::error_code error;
    if (HasExtension(file, ".prj") && std::filesystem::is_regular_file(file, error) &&
      std::filesystem::file_size(file, error) <= 2 && !error)
    {
      std::ifstream text(file, std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
      // Two bytes is the longest content removed, a lone CR LF. Other characters, even just two,
      // keep the file.
      if (content.find_first_not_of("\r\n") == std::string::npos)
      {
        std::filesystem::remove(file, error);
      }
    }
  }
}

int ShapeTypeOf(const VectorInput& input)
{
  // A Shapefile's own type is used even when it holds no cells, where counting cells would give 0.
  if (input.Shapefile)
  {
    return input.Shapefile->GetShapeType();
  }
  vtkPolyData* data = input.Data;
  // These are the Shapefile format's codes: 5 polygon, 3 polyline, 1 point, 0 null shape. In mixed
  // data polygons win over lines, and lines over points.
  return !data ? 0
    : data->GetNumberOfPolys() > 0 ? 5
    : data->GetNumberOfLines() > 0 ? 3
    : data->GetNumberOfVerts() > 0 ? 1
                                   : 0;
}

// emptyShapeType matters only for a Shapefile and design only for a design file; other formats
// ignore them.
bool WriteVector(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress, int emptyShapeType, DesignFileOutput* design)
{
  if (apps::IsLayerFile(path, true))
  {
    return apps::WriteLayerFile(data, system, path, messages, progress);
  }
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
    return WriteDgn(data, system, path, messages, progress, design);
  }
  return WriteShapefile(data, system, path, messages, progress, emptyShapeType);
}

std::string ColumnList(vtkFieldData* columns)
{
  std::string list;
  for (int i = 0; i < columns->GetNumberOfArrays(); ++i)
  {
    const char* name = columns->GetArrayName(i);
    // Arrays without a name and the internal record numbers are left out, so data holding just the
    // record numbers gives "none".
    if (name && std::string(name) != RecordNumberArray)
    {
      list += (list.empty() ? "" : ", ") + std::string(name);
    }
  }
  return list.empty() ? "none" : list;
}
}
