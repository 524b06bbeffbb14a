// kartovex info FILE [--counts] [--json]: what a Shapefile or a lone dBASE
// table holds (design files and GeoTIFFs: kartovex_design_file_info,
// kartovex_raster_info). A Shapefile is described from its headers, its
// index and its table's layout and deletion flags; --counts decodes its
// records for their parts and points.
#include "kartovex_command.h"
#include "kartovex_design_file_info.h"
#include "kartovex_layer_files.h"
#include "kartovex_raster_info.h"
#include "kartovex_file_names.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_shapefile_input.h"
#include "kartovex_table_input.h"

#include "vtkAbstractArray.h"
#include "vtkCellData.h"
#include "vtkDBaseReader.h"
#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkStrArray.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace kartovex::apps
{
namespace
{
struct InfoOptions
{
  std::string File;
  std::string Layer;
  bool Json = false;
  bool Quiet = false;
  bool Counts = false; // decode the records for parts and points
};

// One column of an attribute table.
struct Column
{
  std::string Name;
  std::string Type; // text, integer, real, date, logical, or "skipped" (memo, unknown types)
  char Letter = 0;  // the field type letter of the file ('C', 'N', 'F', 'D', 'L', 'M', ...)
  int Width = 0;    // field length
  int Decimals = 0; // decimal count of the field descriptor
};

// A lone table or the table of a Shapefile. Records below 0 means there is no table at all, which
// differs from a table with 0 records.
struct TableInfo
{
  long long Records = -1; // -1: no table
  std::vector<Column> Columns;
};

struct ShapeInfo
{
  std::string ShapeType; // the library's name of the header's shape type, "" for an unknown code
  int ShapeTypeCode = -1;
  long long Records = 0; // records of the .shp, null records included
  long long Skipped = 0; // records that made no cell (null shapes)
  long long Deleted = 0; // records the .dbf marks deleted, left out
  bool Decoded = false;  // the records were decoded: Points and Cells are known
  long long Points = 0;
  long long Cells = 0;
  bool HasBounds = false;
  bool HasZ = false;
  double Bounds[6] = { 0, 0, 0, 0, 0, 0 };
  ShapefileCoordinateSystem CoordinateSystem;
};

// The kind of a column by its definition alone, as the reader makes its
// array from a file whose values follow the definition (and as OGR reads
// it): numeric fields without decimals hold integers, with decimals reals.
std::string DefinedType(char letter, int decimals)
{
  switch (letter)
  {
    case 'C':
      return "text";
    case 'D':
      return "date";
    case 'L':
      return "logical";
    case 'N':
    case 'F':
      return decimals == 0 ? "integer" : "real";
    default:
      return "skipped";
  }
}

// The columns of the table reader's file, in file order, with the kind of
// array each readable column (C, D, F, N, L) became in table (the reader
// adds one array per readable column, in column order, and none for the
// others), or, with table null, the kind their definitions give.
std::vector<Column> DescribeColumns(vtkDBaseReader* reader, vtkFieldData* table)
{
  std::vector<Column> columns;
  int next = 0;
  for (int i = 0; i < reader->GetNumberOfFields(); ++i)
  {
    Column column;
    column.Name = reader->GetFieldName(i);
    column.Letter = reader->GetFieldType(i);
    column.Width = reader->GetFieldLength(i);
    column.Decimals = reader->GetFieldDecimals(i);
    if (!table)
    {
      column.Type = DefinedType(column.Letter, column.Decimals);
      columns.push_back(column);
      continue;
    }
    const bool readable = column.Letter == 'C' || column.Letter == 'D' || column.Letter == 'F' ||
      column.Letter == 'N' || column.Letter == 'L';
    vtkAbstractArray* array =
      readable && next < table->GetNumberOfArrays() ? table->GetAbstractArray(next++) : nullptr;
    if (!array)
    {
      column.Type = "skipped";
    }
    else if (array->IsA("vtkStrArray"))
    {
      column.Type = "text";
    }
    else if (array->IsA("vtkDateArray"))
    {
      column.Type = "date";
    }
    else if (array->IsA("vtkIntArray") || array->IsA("vtkLongLongArray"))
    {
      column.Type = "integer";
    }
    else if (array->IsA("vtkDoubleArray"))
    {
      // The file's definition: a numeric field without decimals holds
      // integers (as OGR reads it), even where blanks make the array real.
      column.Type = (column.Letter == 'N' || column.Letter == 'F') && column.Decimals == 0
        ? "integer"
        : "real";
    }
    else if (array->IsA("vtkSignedCharArray"))
    {
      column.Type = "logical";
    }
    else
    {
      column.Type = array->GetClassName();
    }
    columns.push_back(column);
  }
  return columns;
}

// The record count and columns of a table opened by OpenTable, whose arrays
// (as a read filled them) are in loaded (null: typed by their definitions).
TableInfo DescribeTable(vtkDBaseReader* reader, vtkFieldData* loaded)
{
  TableInfo info;
  // The count comes from the reader that opened the table, not from the length of the loaded
  // arrays.
  info.Records = reader->GetNumberOfTuples();
  info.Columns = DescribeColumns(reader, loaded);
  return info;
}

// The shape type, record counts and coordinate system of the last read or
// description of reader.
ShapeInfo DescribeRecords(vtkShapefileReader* reader)
{
  ShapeInfo info;
  const char* typeName = reader->GetShapeTypeName();
  info.ShapeType = typeName ? typeName : "";
  info.ShapeTypeCode = reader->GetShapeType();
  info.Records = reader->GetNumberOfRecords();
  info.Skipped = reader->GetNumberOfSkippedRecords();
  info.Deleted = reader->GetNumberOfDeletedRecords();
  info.HasZ = info.ShapeType.size() > 2 && info.ShapeType.substr(info.ShapeType.size() - 2) == "_z";
  info.CoordinateSystem = DescribeCoordinateSystem(reader);
  return info;
}

// What the records the reader decoded hold.
ShapeInfo DescribeShapes(vtkShapefileReader* reader)
{
  ShapeInfo info = DescribeRecords(reader);
  vtkPolyData* data = reader->GetOutput();
  info.Decoded = true;
  info.Points = data->GetNumberOfPoints();
  info.Cells = data->GetNumberOfCells();
  double& xmin = info.Bounds[0];
  double& xmax = info.Bounds[1];
  double& ymin = info.Bounds[2];
  double& ymax = info.Bounds[3];
  double& zmin = info.Bounds[4];
  double& zmax = info.Bounds[5];
  xmin = ymin = zmin = std::numeric_limits<double>::infinity();
  xmax = ymax = zmax = -std::numeric_limits<double>::infinity();
  for (vtkIdType i = 0; i < info.Points; ++i)
  {
    double p[3];
    data->GetPoint(i, p);
    xmin = std::min(xmin, p[0]);
    xmax = std::max(xmax, p[0]);
    ymin = std::min(ymin, p[1]);
    ymax = std::max(ymax, p[1]);
    zmin = std::min(zmin, p[2]);
    zmax = std::max(zmax, p[2]);
  }
  info.HasBounds = info.Points > 0;
  return info;
}

// What the headers of the file reader->DescribeFromHeaders() read tell.
ShapeInfo DescribeHeaders(vtkShapefileReader* reader)
{
  ShapeInfo info = DescribeRecords(reader);
  reader->GetHeaderBounds(info.Bounds);
  info.HasBounds = info.Records - info.Skipped - info.Deleted > 0;
  return info;
}

// Ten significant digits rather than the stream's usual six, which would round map coordinates:
// 4512345.6789 prints as 4512345.679. The JSON output has the full value.
std::string FormatNumber(double value)
{
  std::ostringstream text;
  text << std::setprecision(10) << value;
  return text.str();
}

// The field type letter, printable ("?" for a byte that is not a letter).
std::string ColumnLetter(const Column& column)
{
  const char c = column.Letter;
  // Tests the ASCII ranges directly, so neither the locale nor a negative char matters.
  return std::string(1, (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : '?');
}

void PrintColumnsText(const TableInfo& table)
{
  // Tests for a missing table, so one without columns still prints a count of 0.
  if (table.Records < 0)
  {
    std::cout << "Columns:           none (no .dbf)\n";
    return;
  }
  std::cout << "Columns:           " << table.Columns.size() << "\n";
  // Names fill at least 4 places; the widest one sets the column, plus 2 for the gap, so a longest
  // name of 10 letters gives a column of 12.
  std::size_t nameWidth = 4;
  for (const Column& column : table.Columns)
  {
    nameWidth = std::max(nameWidth, column.Name.size());
  }
  for (const Column& column : table.Columns)
  {
    // setw holds for the next item only and is given again for each, while left stays on the
    // stream until right is set at the end of the line.
    std::cout << "  " << std::left << std::setw(static_cast<int>(nameWidth) + 2) << column.Name
              << std::setw(9) << column.Type << std::setw(3) << ColumnLetter(column) << "width ";
    // Decimals are printed for the numeric letters only; the JSON gives them for each column.
    if (column.Letter == 'N' || column.Letter == 'F')
    {
      std::cout << std::setw(4) << column.Width << "decimals " << column.Decimals;
    }
    else
    {
      std::cout << column.Width;
    }
    std::cout << std::right << "\n";
  }
}

// The columns as JSON: null without a table.
nlohmann::ordered_json ColumnsJson(const TableInfo& table)
{
  if (table.Records < 0)
  {
    return nullptr;
  }
  // Made an array explicitly, so a table without columns gives [] and not null.
  nlohmann::ordered_json columns = nlohmann::ordered_json::array();
  for (const Column& column : table.Columns)
  {
    // The inner pairs all begin with a string, which makes nlohmann::json build an object from
    // them rather than a nested array.
    columns.push_back({ { "name", column.Name }, { "type", column.Type },
      { "field_type", ColumnLetter(column) }, { "width", column.Width },
      { "decimals", column.Decimals } });
  }
  return columns;
}

// A number, or null for one JSON cannot hold (NaN, infinity).
nlohmann::ordered_json JsonNumber(double value)
{
  // Both branches are spelled as JSON values because the conditional operator needs one common
  // type.
  return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// Prints a document: two-space indentation; text that is not valid UTF-8
// keeps its bytes rather than stopping the output.
void PrintJson(const nlohmann::ordered_json& document)
{
  // The replace handler writes U+FFFD for bytes that are not valid UTF-8, such as column names in
  // an old code page, where the default handler would throw.
  std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << "\n";
}

void PrintShapefile(const InfoOptions& options, const ShapeInfo& shapes, const TableInfo& table)
{
  if (options.Json)
  {
    nlohmann::ordered_json document;
    document["file"] = options.File;
    document["format"] = "shapefile";
    document["shape_type"] = shapes.ShapeType.empty() ? nlohmann::ordered_json(nullptr)
                                                      : nlohmann::ordered_json(shapes.ShapeType);
    document["shape_type_code"] = shapes.ShapeTypeCode;
    document["records"] = shapes.Records;
    document["null_records"] = shapes.Skipped;
    document["deleted_records"] = shapes.Deleted;
    if (shapes.Decoded)
    {
      document["parts"] = shapes.Cells;
      document["points"] = shapes.Points;
      document["cells"] = shapes.Cells;
    }
    if (shapes.HasBounds)
    {
      static const char* const keys[6] = { "xmin", "xmax", "ymin", "ymax", "zmin", "zmax" };
      nlohmann::ordered_json bounds = nlohmann::ordered_json::object();
      for (int i = 0; i < (shapes.HasZ ? 6 : 4); ++i)
      {
        bounds[keys[i]] = JsonNumber(shapes.Bounds[i]);
      }
      document["bounds"] = bounds;
    }
    else
    {
      document["bounds"] = nullptr;
    }
    const ShapefileCoordinateSystem& cs = shapes.CoordinateSystem;
    if (cs.Text.empty())
    {
      document["coordinate_system"] = nullptr;
    }
    else
    {
      document["coordinate_system"] = { { "name", cs.Name },
        { "code", cs.Code > 0 ? nlohmann::ordered_json(cs.Code) : nlohmann::ordered_json(nullptr) },
        { "esri_text", cs.Text } };
    }
    document["columns"] = ColumnsJson(table);
    PrintJson(document);
    return;
  }
  std::cout << "File:              " << options.File << "\n"
            << "Format:            Shapefile\n"
            << "Shape type:        "
            << (shapes.ShapeType.empty() ? std::string("unknown") : shapes.ShapeType) << " (code "
            << shapes.ShapeTypeCode << ")\n"
            << "Records:           " << shapes.Records << "\n"
            << "Null records:      " << shapes.Skipped << "\n"
            << "Deleted records:   " << shapes.Deleted << "\n";
  if (shapes.Decoded)
  {
    std::cout << "Parts:             " << shapes.Cells << "\n"
              << "Points:            " << shapes.Points << "\n"
              << "Cells:             " << shapes.Cells << "\n";
  }
  if (shapes.HasBounds)
  {
    const double* b = shapes.Bounds;
    std::cout << "Bounds:            x " << FormatNumber(b[0]) << " .. " << FormatNumber(b[1])
              << ", y " << FormatNumber(b[2]) << " .. " << FormatNumber(b[3]);
    if (shapes.HasZ)
    {
      std::cout << ", z " << FormatNumber(b[4]) << " .. " << FormatNumber(b[5]);
    }
    std::cout << "\n";
  }
  else
  {
    std::cout << "Bounds:            none\n";
  }
  std::cout << "Coordinate system: " << CoordinateSystemLabel(shapes.CoordinateSystem) << "\n";
  PrintColumnsText(table);
}

// The lone table's form of PrintShapefile, with the same column output. It is reached only after
// the table was read, so its columns are never null.
void PrintTable(const InfoOptions& options, const TableInfo& table)
{
  if (options.Json)
  {
    nlohmann::ordered_json document;
    document["file"] = options.File;
    document["format"] = "dbase";
    document["records"] = table.Records;
    document["columns"] = ColumnsJson(table);
    PrintJson(document);
    return;
  }
  std::cout << "File:              " << options.File << "\n"
            << "Format:            dBASE table\n"
            << "Records:           " << table.Records << "\n";
  PrintColumnsText(table);
}

// Prints what the headers of the Shapefile options.File, its index and its
// table's layout and deletion flags tell. False, having printed nothing,
// when only decoding its records can tell (no index, headers or counts that
// disagree, a table that is not sound): the decoding read then says what is
// wrong.
bool DescribeShapefileHeaders(const InfoOptions& options, Messages& messages)
{
  // What this attempt would say is kept back until it has succeeded.
  messages.Hold();
  vtkSmartPointer<vtkDBaseReader> layout;
  const std::string dbf = vtkShapefileReader::FindSideFile(options.File, ".dbf");
  std::error_code error;
  if (std::filesystem::exists(dbf, error))
  {
    vtkNew<vtkFieldData> columns;
    layout = OpenTable(dbf, columns, messages);
    if (!layout)
    {
      messages.Discard();
      return false;
    }
  }
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(options.File.c_str());
  messages.Watch(reader);
  if (!reader->DescribeFromHeaders())
  {
    messages.Discard();
    return false;
  }
  messages.Release();
  PrintShapefile(options, DescribeHeaders(reader), layout ? DescribeTable(layout, nullptr) : TableInfo());
  return true;
}

int RunInfo(const InfoOptions& options)
{
  if (apps::IsLayerFile(options.File))
  {
    return apps::DescribeLayerFile(options.File, options.Layer, options.Json, options.Quiet);
  }
  if (!options.Layer.empty())
  {
    Messages messages;
    messages.Error("--layer applies to the vector formats of GDAL (" +
      apps::LayerFileExtensions() + ")");
    return ExitFailure;
  }
  if (HasExtension(options.File, ".dgn"))
  {
    return DescribeDesignFile(options.File, options.Json, options.Quiet);
  }
  if (HasExtension(options.File, ".tif") || HasExtension(options.File, ".tiff"))
  {
    return DescribeRaster(options.File, options.Json, options.Quiet);
  }
  Messages messages;
  if (HasExtension(options.File, ".dbf"))
  {
    vtkNew<vtkFieldData> columns;
    vtkSmartPointer<vtkDBaseReader> layout = OpenTable(options.File, columns, messages);
    if (!layout)
    {
      return ExitFailure;
    }
    // Numeric columns are integers until a value with a decimal point turns
    // them into reals, so all records are read.
    vtkNew<vtkFieldData> table;
    const int errorsBefore = messages.GetNumberOfErrors();
    if (!vtkDBaseReader::LoadTable(table, options.File.c_str()))
    {
      if (messages.GetNumberOfErrors() == errorsBefore)
      {
        messages.Error("could not read the dBASE table " + options.File);
      }
      return ExitFailure;
    }
    PrintTable(options, DescribeTable(layout, table));
    return 0;
  }
  if (!HasExtension(options.File, ".shp"))
  {
    messages.Error(options.File + " is neither a Shapefile (.shp) nor a dBASE table (.dbf)");
    return ExitFailure;
  }

  if (!options.Counts && DescribeShapefileHeaders(options, messages))
  {
    return 0;
  }
  Progress progress(options.Quiet || options.Json, messages);
  ShapefileInput input = ReadShapefile(
    options.File, std::numeric_limits<double>::quiet_NaN(), messages, progress);
  // A file cut short fails here, its error naming the records the file
  // holds and those its header, index and table say it had.
  if (!input.Reader)
  {
    return ExitFailure;
  }
  ShapeInfo shapes = DescribeShapes(input.Reader);
  shapes.Decoded = options.Counts;
  const TableInfo table = input.Table
    ? DescribeTable(input.Table, input.Reader->GetOutput()->GetCellData())
    : TableInfo();
  PrintShapefile(options, shapes, table);
  return 0;
}
}

Command AddCommand_info(CLI::App& app)
{
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info =
    app.add_subcommand("info", "Describe a Shapefile, a dBASE table, a design file or a GeoTIFF");
  info->description(
    "Describe a Shapefile (shape type, records, bounds, coordinate system, attribute\n"
    "columns; --counts adds parts, points and cells), a lone dBASE table (columns and records), a\n"
    "MicroStation design file (.dgn: elements by type, levels, colors, extent) or\n"
    "a GeoTIFF (.tif, .tiff: size, bands, type, compression, placement, coordinate\n"
    "system, in gdalinfo's terms), or a layer of a file of another vector format GDAL\n"
    "reads (.gpkg, .geojson, .fgb, ...: its layers, geometry type, features, extent,\n"
    "coordinate system and fields).");
  info->footer("Example: kartovex info examples/data/parcels.shp --json");
  info->add_option("FILE", options->File,
    "The .shp, .dbf, .dgn, .tif or .tiff file, or a .gpkg, .geojson, .fgb or other vector file "
    "GDAL reads")
    ->required();
  info->add_option("--layer", options->Layer,
    "The layer to describe (GDAL vector formats): its name, or its index from 0 (default 0)");
  info->add_flag("--json", options->Json, "Print the description as JSON");
  info->add_flag("--counts", options->Counts,
    "Decode a Shapefile's records to count its parts, points and cells (without it the\n"
    "headers, the .shx and the table's layout tell what is shown)");
  info->add_flag("-q,--quiet", options->Quiet, "Show no progress");
  return Command{ info, [options]() { return RunInfo(*options); } };
}
}
