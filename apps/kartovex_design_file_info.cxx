/*
 * Describes a design file as text or as one JSON object. DescribeDesignFile reads the file through
 * ReadVector, which gives both the line work and the reader that made it. CountElements then asks
 * that reader for its tallies and keeps them in an ElementCounts, from which both forms of output
 * are printed. The element counts thus come from the reader, while cells, points and extent come
 * from the poly data, so the two sets of numbers need not agree.
 */
#include "kartovex_design_file_info.h"

#include "kartovex_command.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_vector_io.h"

#include "vtkDGNReader.h"
#include "vtkPolyData.h"

#include <nlohmann/json.hpp>

#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace kartovex::apps
{
namespace
{
// dgnlib's names of the element types.
std::string TypeName(int type)
{
  switch (type)
  {
    case 1: return "cell_library";
    case 2: return "cell_header";
    case 3: return "line";
    case 4: return "line_string";
    case 5: return "group_data";
    case 6: return "shape";
    case 7: return "text_node";
    case 8: return "digitizer_setup";
    case 9: return "tcb";
    case 10: return "level_symbology";
    case 11: return "curve";
    case 12: return "complex_chain_header";
    case 14: return "complex_shape_header";
    case 15: return "ellipse";
    case 16: return "arc";
    case 17: return "text";
    case 18: return "3d_surface_header";
    case 19: return "3d_solid_header";
    case 21: return "bspline_pole";
    case 22: return "point_string";
    case 24: return "bspline_surface_header";
    case 27: return "bspline_curve_header";
    case 66: return "application_element";
    // A number without a name keeps its own key, as 13 gives type_13. Names must stay distinct,
    // because CountElements assigns by name and an equal one would overwrite the earlier count.
    default: return "type_" + std::to_string(type);
  }
}

std::string FormatNumber(double value)
{
  // Ten significant digits, not the stream's default six, keep large map coordinates readable:
  // 1234567.8912 prints as 1234567.891, where six digits would give 1.23457e+06.
  std::ostringstream text;
  text << std::setprecision(10) << value;
  return text.str();
}

// What the library's reader found in a design file, element by element.
struct ElementCounts
{
  int Dimension = 0;
  long long Elements = 0; // every element, the TCB and deleted ones included
  long long Deleted = 0;
  // Keyed by name, so the types are listed alphabetically (arc before line) and not by element
  // number.
  std::map<std::string, long long> Types;
  std::map<int, long long> Levels; // of the drawn elements that are not deleted
  std::map<int, long long> Colors;
};

// The counts of the reader's last read: element types 0 to 127, levels 0
// to 63 and color indices 0 to 255, as a design file encodes them.
ElementCounts CountElements(vtkDGNReader* reader)
{
  ElementCounts counts;
  counts.Dimension = reader->GetFileDimension();
  counts.Elements = reader->GetNumberOfElements();
  counts.Deleted = reader->GetNumberOfDeletedElements();
  for (int type = 0; type < 128; ++type)
  {
    // Counts of zero are left out, here and in the two loops below, so the lists hold just what
    // occurs in the file.
    if (const vtkIdType n = reader->GetNumberOfElementsOfType(type))
    {
      counts.Types[TypeName(type)] = n;
    }
  }
  for (int level = 0; level < 64; ++level)
  {
    if (const vtkIdType n = reader->GetNumberOfElementsOnLevel(level))
    {
      counts.Levels[level] = n;
    }
  }
  for (int color = 0; color < 256; ++color)
  {
    if (const vtkIdType n = reader->GetNumberOfElementsOfColor(color))
    {
      counts.Colors[color] = n;
    }
  }
  return counts;
}

// Lists the entries by ascending number with the count in brackets: level 1 with 5 elements and
// level 3 with 2 give "1 (5), 3 (2)". An empty map gives "none".
std::string CountList(const std::map<int, long long>& counts)
{
  std::string list;
  for (const auto& entry : counts)
  {
    list += (list.empty() ? "" : ", ") + std::to_string(entry.first) + " (" +
      std::to_string(entry.second) + ")";
  }
  return list.empty() ? "none" : list;
}
}

int DescribeDesignFile(const std::string& path, bool json, bool quiet)
{
  Messages messages;
  // JSON turns progress off as well as --quiet does, so that standard output holds nothing but the
  // document.
  Progress progress(quiet || json, messages);
  // The library's reader checks the file first: a damaged one stops here.
  VectorInput input = ReadVector(path, messages, progress);
  // Without data there may be no reader to ask either, so this test has to come before
  // CountElements.
  if (!input.Data)
  {
    return ExitFailure;
  }
  const ElementCounts counts = CountElements(input.Design);
  vtkPolyData* data = input.Data;
  double bounds[6];
  data->GetBounds(bounds);
  // Without points VTK reports inverted bounds (minimum 1, maximum -1), which must not be printed
  // as an extent; the JSON then has null and the text "none".
  const bool hasBounds = data->GetNumberOfPoints() > 0;

  if (json)
  {
    nlohmann::ordered_json document;
    document["file"] = path;
    document["format"] = "dgn";
    document["dimension"] = counts.Dimension;
    document["elements"] = counts.Elements;
    document["deleted_elements"] = counts.Deleted;
    // Starting from an explicit object makes a file without entries print {} and not null, so a
    // consumer finds the same type every time. Levels and colors do the same.
    nlohmann::ordered_json types = nlohmann::ordered_json::object();
    for (const auto& entry : counts.Types)
    {
      types[entry.first] = entry.second;
    }
    document["element_types"] = types;
    nlohmann::ordered_json levels = nlohmann::ordered_json::object();
    for (const auto& entry : counts.Levels)
    {
      // JSON keys are strings, but the map is walked by number and ordered_json keeps the order of
      // insertion, so level 2 comes before level 10. A sorting json type would put "10" first.
      levels[std::to_string(entry.first)] = entry.second;
    }
    document["levels"] = levels;
    nlohmann::ordered_json colors = nlohmann::ordered_json::object();
    for (const auto& entry : counts.Colors)
    {
      colors[std::to_string(entry.first)] = entry.second;
    }
    document["colors"] = colors;
    document["cells"] = data->GetNumberOfCells();
    document["points"] = data->GetNumberOfPoints();
    if (hasBounds)
    {
      nlohmann::ordered_json extent = { { "xmin", bounds[0] }, { "xmax", bounds[1] },
        { "ymin", bounds[2] }, { "ymax", bounds[3] } };
      // The z range is given for 3D files only, in JSON and in text alike.
      if (counts.Dimension == 3)
      {
        extent["zmin"] = bounds[4];
        extent["zmax"] = bounds[5];
      }
      document["extent"] = extent;
    }
    else
    {
      document["extent"] = nullptr;
    }
    // With the replace handler, bytes in the path that are not valid UTF-8 become replacement
    // characters; the default handler would throw.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
    return 0;
  }
  std::cout << "File:              " << path << "\n"
            << "Format:            MicroStation design file (" << counts.Dimension << "D)\n"
            << "Elements:          " << counts.Elements << " (" << counts.Deleted
            << " deleted)\n";
  for (const auto& entry : counts.Types)
  {
    // The width applies to the name alone, but std::left stays in force on std::cout, so
    // std::right sets the alignment back before the count.
    std::cout << "  " << std::left << std::setw(24) << entry.first << std::right << entry.second
              << "\n";
  }
  std::cout << "Levels:            " << CountList(counts.Levels) << "\n"
            << "Colors:            " << CountList(counts.Colors) << "\n"
            << "Line work:         " << data->GetNumberOfCells() << " cells, "
            << data->GetNumberOfPoints() << " points\n";
  if (hasBounds)
  {
    std::cout << "Extent:            x " << FormatNumber(bounds[0]) << " .. "
              << FormatNumber(bounds[1]) << ", y " << FormatNumber(bounds[2]) << " .. "
              << FormatNumber(bounds[3]);
    if (counts.Dimension == 3)
    {
      std::cout << ", z " << FormatNumber(bounds[4]) << " .. " << FormatNumber(bounds[5]);
    }
    std::cout << "\n";
  }
  else
  {
    std::cout << "Extent:            none\n";
  }
  return 0;
}
}
