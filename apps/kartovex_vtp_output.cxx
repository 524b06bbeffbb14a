/*
 * Turns poly data into a .vtp that plain VTK can read, working on a shallow copy so that the
 * caller's data keeps its own columns. Cell and field arrays first pass through PortableColumn,
 * which replaces text and date columns by string arrays; each array, point arrays included, then
 * goes through WithoutLibraryKeys, which shares one keys table across the three groups. That table
 * and the coordinate system's text join the field data last, and the result goes to
 * WriteXmlReplacing.
 */
#include "kartovex_vtp_output.h"

#include "kartovex_array_keys.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_xml_output.h"

#include "vtkCellData.h"
#include "vtkCoordinateSystem.h"
#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkXMLPolyDataWriter.h"

#include <cstdio>
#include <vector>

namespace kartovex::apps
{
namespace
{
// A column that is neither text nor dates comes back as the same object, not a copy.
vtkSmartPointer<vtkAbstractArray> PortableColumn(vtkAbstractArray* column)
{
  if (auto* text = vtkStrArray::SafeDownCast(column))
  {
    auto strings = vtkSmartPointer<vtkStringArray>::New();
    strings->SetName(text->GetName());
    strings->SetNumberOfValues(text->GetNumberOfTuples());
    for (vtkIdType i = 0; i < text->GetNumberOfTuples(); ++i)
    {
      const char* value = text->GetString(i);
      // A null text value becomes "", so the row count stays that of the source column.
      strings->SetValue(i, value ? value : "");
    }
    return strings;
  }
  if (auto* dates = vtkDateArray::SafeDownCast(column))
  {
    auto strings = vtkSmartPointer<vtkStringArray>::New();
    strings->SetName(dates->GetName());
    strings->SetNumberOfValues(dates->GetNumberOfTuples());
    vtkNew<vtkDate> date;
    for (vtkIdType i = 0; i < dates->GetNumberOfTuples(); ++i)
    {
      dates->GetDate(i, date);
      char iso[32] = "";
      // A date with year, month and day all 0 is blank and leaves iso as ""; 2021, 3, 7 gives
      // "2021-03-07".
      if (date->GetYear() != 0 || date->GetMonth() != 0 || date->GetDay() != 0)
      {
        std::snprintf(iso, sizeof(iso), "%04d-%02d-%02d", date->GetYear(), date->GetMonth(),
          date->GetDay());
      }
      strings->SetValue(i, iso);
    }
    return strings;
  }
  return column;
}
}

bool WriteVtp(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress)
{
  vtkNew<vtkPolyData> portable;
  portable->ShallowCopy(data);
  vtkCellData* cells = portable->GetCellData();
  cells->Initialize();
  vtkCellData* columns = data->GetCellData();
  // The library's keys on the arrays (field definitions and the like) ride
  // in a field-data table that plain VTK reads without complaint.
  vtkSmartPointer<vtkStringArray> keys = NewArrayKeysTable();
  for (int i = 0; i < columns->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* column = columns->GetAbstractArray(i);
    cells->AddArray(WithoutLibraryKeys(column, PortableColumn(column), "CellData", keys));
  }
  vtkPointData* pointData = portable->GetPointData();
  // Replacements wait until the loop is over: removing an array while walking by index would shift
  // the later ones down, and one would be skipped.
  std::vector<vtkSmartPointer<vtkAbstractArray>> marked;
  for (int i = 0; i < pointData->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* array = pointData->GetAbstractArray(i);
    vtkSmartPointer<vtkAbstractArray> plain = WithoutLibraryKeys(array, array, "PointData", keys);
    if (plain != array)
    {
      marked.push_back(plain);
    }
  }
  for (const auto& plain : marked)
  {
    // The copy takes the place of the array of its name.
    pointData->RemoveArray(plain->GetName());
    pointData->AddArray(plain);
  }
  // The field data's arrays (the rows of records without geometry among
  // them) likewise.
  vtkFieldData* fields = portable->GetFieldData();
  // Holds the list of arrays to convert while fields is emptied and refilled.
  vtkNew<vtkFieldData> original;
  original->ShallowCopy(data->GetFieldData());
  fields->Initialize();
  for (int i = 0; i < original->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* array = original->GetAbstractArray(i);
    fields->AddArray(WithoutLibraryKeys(array, PortableColumn(array), "FieldData", keys));
  }
  // Tested only after all three loops, which fill the table; without keys the file gets no extra
  // array.
  if (keys->GetNumberOfTuples() > 0)
  {
    portable->GetFieldData()->AddArray(keys);
  }
  const char* esri = system ? system->GetESRIString() : nullptr;
  if (esri && *esri)
  {
    vtkNew<vtkStringArray> text;
    text->SetName("CoordinateSystem");
    text->InsertNextValue(esri);
    // AddArray replaces an array of the same name, so a "CoordinateSystem" already in the field
    // data gives way to the given system; with no system or an empty text it stays.
    portable->GetFieldData()->AddArray(text);
  }

  vtkNew<vtkXMLPolyDataWriter> writer;
  return WriteXmlReplacing(writer, portable, path, messages, progress);
}
}
