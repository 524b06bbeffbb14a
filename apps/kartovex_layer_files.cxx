/*
 * Reads, writes and describes single layers of vector files through VTK classes built on GDAL. The
 * table in Formats decides which extensions count and which of them can be written. Reading and
 * describing share RunReader, which selects the layer, connects the reader to the messages and the
 * progress bar and runs it. ReadLayerFile then fills a VectorInput from the output, while
 * DescribeLayerFile prints its properties as text or JSON. WriteLayerFile stands apart and runs a
 * writer over the data it is given.
 */
#include "kartovex_layer_files.h"

#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reader_run.h"
#include "kartovex_vector_io.h"

#include "ProjDatabase.h"

#include "vtkCellData.h"
#include "vtkCoordinateSystem.h"
#include "vtkInformation.h"
#include "vtkInformationStringKey.h"
#include "vtkNew.h"
#include "vtkPolyData.h"
#include "vtkVectorLayerReader.h"
#include "vtkVectorLayerWriter.h"

#include <nlohmann/json.hpp>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

namespace kartovex::apps
{
namespace
{
struct LayerFormat
{
  const char* Extension;
  // False for a format that can only be read, which IsLayerFile turns down when asked about
  // writing.
  bool Writes;
};

// The formats by extension; GDAL's driver for each is found by the
// extension too (vtkVectorLayerWriter), or by the file's content on reading.
const std::vector<LayerFormat>& Formats()
{
  // Built on the first call and shared afterwards. A new format needs an entry here for
  // IsLayerFile to accept it; LayerFileExtensions returns a fixed text that does not follow this
  // table.
  static const std::vector<LayerFormat> formats = {
    { ".gpkg", true }, { ".geojson", true }, { ".json", true }, { ".geojsonl", true },
    { ".geojsons", true }, { ".fgb", true }, { ".gml", true }, { ".kml", true }, { ".gpx", true },
    { ".sqlite", true }, { ".tab", true }, { ".mif", true }, { ".csv", true }, { ".ods", true },
    { ".xlsx", true }, { ".jml", true }, { ".gmt", true }, { ".osm", false }, { ".pbf", false },
    { ".mbtiles", false },
  };
  return formats;
}

std::string Number(double value)
{
  std::ostringstream text;
  // The precision counts significant digits, not decimals: 1234567.891234 is printed as
  // 1234567.891.
  text << std::setprecision(10) << value;
  return text.str();
}

// The system's name ("none" without one) and its code, if any.
std::string SystemLabel(vtkCoordinateSystem* system, std::string* code)
{
  // A null system and one without a PROJ object are treated alike. Both return before code is
  // written, so the caller's string keeps its earlier value.
  auto* crs = system ? static_cast<PJ*>(system->GetInternalCS()) : nullptr;
  if (!crs)
  {
    // DescribeLayerFile compares the label with this exact word to write null in its JSON, so the
    // two must change together.
    return "none";
  }
  kartovex::coords::ContextOrOwn context(nullptr);
  std::string authority;
  kartovex::coords::IdentifiedCode(context.Get(), crs, &authority);
  const char* name = proj_get_name(crs);
  if (code)
  {
    *code = authority;
  }
  return name ? name : "unnamed";
}

// Runs the reader for layer (a name, or an index when all digits).
vtkSmartPointer<vtkVectorLayerReader> RunReader(const std::string& path, const std::string& layer,
  Messages& messages, Progress& progress)
{
  auto reader = vtkSmartPointer<vtkVectorLayerReader>::New();
  reader->SetFileName(path.c_str());
  // A layer counts as an index when it consists of 1 to 8 digits. The limit keeps std::stoi within
  // int, at 99999999 or less; a longer run of digits is taken as a name. An empty layer sets
  // neither, which leaves the choice to the reader.
  const bool index = !layer.empty() &&
    layer.find_first_not_of("0123456789") == std::string::npos && layer.size() < 9;
  if (index)
  {
    reader->SetLayerIndex(std::stoi(layer));
  }
  else if (!layer.empty())
  {
    reader->SetLayerName(layer.c_str());
  }
  // Both watchers have to be attached before the update, or they miss the events of the run.
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  if (!UpdateReader(reader, path, messages))
  {
    return nullptr;
  }
  return reader;
}
}

bool IsLayerFile(const std::string& path, bool forWriting)
{
  for (const LayerFormat& format : Formats())
  {
    // Every entry qualifies for reading, but only those with Writes set for writing: .osm gives
    // true for the first and false for the second.
    if ((format.Writes || !forWriting) && HasExtension(path, format.Extension))
    {
      return true;
    }
  }
  return false;
}

std::string LayerFileExtensions()
{
  return ".gpkg, .geojson, .fgb and the other vector formats of GDAL";
}

bool ReadLayerFile(const std::string& path, const std::string& layer, VectorInput& input,
  Messages& messages, Progress& progress)
{
  vtkSmartPointer<vtkVectorLayerReader> reader = RunReader(path, layer, messages, progress);
  if (!reader)
  {
    return false;
  }
  input.Format = "layer";
  input.Data = vtkSmartPointer<vtkPolyData>::New();
  // The shallow copy shares the reader's arrays by reference count, so they stay valid after the
  // reader is released at the end of this function, without a copy of the values.
  input.Data->ShallowCopy(reader->GetOutput());
  // Without a PROJ object input.System keeps what it had, so an empty system is not passed on as a
  // real one.
  if (reader->GetCoordinateSystem()->GetInternalCS())
  {
    input.System = reader->GetCoordinateSystem();
  }
  const std::string type = reader->GetGeometryTypeName();
  // The flag follows the name of the geometry type and not the coordinates: "3D Polygon" sets it,
  // "Polygon" clears it.
  input.HasZ = type.find("3D") != std::string::npos;
  return true;
}

bool WriteLayerFile(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress)
{
  vtkNew<vtkVectorLayerWriter> writer;
  writer->SetInputData(data);
  writer->SetFileName(path.c_str());
  writer->SetCoordinateSystem(system);
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + path);
  // The count taken before the write shows whether the writer explained its failure; the general
  // message is added only if it did not.
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!writer->Write())
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + path);
    }
    return false;
  }
  return true;
}

int DescribeLayerFile(const std::string& path, const std::string& layer, bool json, bool quiet)
{
  Messages messages;
  // JSON output also switches the progress display off, as both go to standard output.
  Progress progress(quiet || json, messages);
  if (!CheckInputFile(path, messages))
  {
    return ExitFailure;
  }
  vtkSmartPointer<vtkVectorLayerReader> reader = RunReader(path, layer, messages, progress);
  if (!reader)
  {
    return ExitFailure;
  }
  vtkPolyData* data = reader->GetOutput();
  std::vector<std::string> layers;
  for (int i = 0; i < reader->GetNumberOfLayers(); ++i)
  {
    layers.emplace_back(reader->GetLayerName(i));
  }
  const char* named = reader->GetLayerName();
  const char* indexed = reader->GetLayerName(reader->GetLayerIndex());
  // The name set on the reader comes first. If it is null or empty, the name found at the current
  // index is used, and failing that an empty string.
  const std::string layerName = named && *named ? named : indexed ? indexed : "";
  std::string code;
  const std::string system = SystemLabel(reader->GetCoordinateSystem(), &code);
  double bounds[6];
  data->GetBounds(bounds);
  // Without points the bounds hold no usable extent, so the output gives null in JSON and "none"
  // in the text.
  const bool hasBounds = data->GetNumberOfPoints() > 0;
  struct Field
  {
    std::string Name, Type, Array;
  };
  std::vector<Field> fields;
  vtkCellData* cells = data->GetCellData();
  for (int a = 0; a < cells->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* array = cells->GetAbstractArray(a);
    // Only arrays that carry the FIELD_TYPE_NAME key are listed as columns; any other array in the
    // cell data is passed over and not counted.
    const char* type = array->GetInformation()->Get(vtkVectorLayerReader::FIELD_TYPE_NAME());
    if (type)
    {
      fields.push_back({ array->GetName(), type, array->GetClassName() });
    }
  }
  const long long records = CountRecords(data);
  if (json)
  {
    nlohmann::ordered_json document;
    document["file"] = path;
    document["format"] = reader->GetDriverName();
    document["layers"] = layers;
    document["layer"] = layerName;
    document["geometry_type"] = reader->GetGeometryTypeName();
    document["features"] = reader->GetNumberOfFeatures();
    document["records"] = records;
    document["cells"] = data->GetNumberOfCells();
    document["points"] = data->GetNumberOfPoints();
    // A default-constructed JSON value is null, which stands for a missing extent or coordinate
    // system.
    document["extent"] = hasBounds
      ? nlohmann::ordered_json{ { "xmin", bounds[0] }, { "xmax", bounds[1] },
          { "ymin", bounds[2] }, { "ymax", bounds[3] } }
      : nlohmann::ordered_json();
    document["coordinate_system"] = system == "none"
      ? nlohmann::ordered_json()
      : nlohmann::ordered_json{ { "name", system }, { "code", code.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(code) } };
    // Starting from an explicit array makes a layer without columns print as [] and not as null.
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    for (const Field& field : fields)
    {
      columns.push_back({ { "name", field.Name }, { "type", field.Type }, { "array", field.Array } });
    }
    document["columns"] = columns;
    // Text from the file may not be valid UTF-8. The replace handler writes a replacement
    // character for bad bytes, where the default handler would throw.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    return 0;
  }
  std::string layerList;
  for (const std::string& name : layers)
  {
    layerList += (layerList.empty() ? "" : ", ") + name;
  }
  std::cout << "File:              " << path << "\n"
            << "Format:            " << reader->GetDriverName() << " (GDAL)\n"
            << "Layers:            " << layerList << "\n"
            << "Layer:             " << layerName << "\n"
            << "Geometry type:     " << reader->GetGeometryTypeName() << "\n"
            << "Features:          " << reader->GetNumberOfFeatures() << "\n"
            << "Cells:             " << data->GetNumberOfCells() << "\n"
            << "Points:            " << data->GetNumberOfPoints() << "\n";
  if (hasBounds)
  {
    std::cout << "Extent:            x " << Number(bounds[0]) << " .. " << Number(bounds[1])
              << ", y " << Number(bounds[2]) << " .. " << Number(bounds[3]) << "\n";
  }
  else
  {
    std::cout << "Extent:            none\n";
  }
  std::cout << "Coordinate system: " << system << (code.empty() ? "" : " (" + code + ")") << "\n"
            << "Columns:           " << fields.size() << "\n";
  for (const Field& field : fields)
  {
    std::cout << "  " << std::left << std::setw(24) << field.Name << std::right << field.Type
              << "\n";
  }
  return 0;
}
}
