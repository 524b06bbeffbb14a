// Query values of the attribute filter: the text of a condition ("FIELD OP
// VALUE" as a user types it) parsed on its own, then run against a small
// table holding every kind of column the readers produce. The first byte
// picks the operator code (any value, valid or not) and the column.
#include "FuzzQuiet.h"

#include "AttributeQueryValue.h"
#include "vtkAttributeFilter.h"
#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkStrArray.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkLongLongArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkStringArray.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
// Built on the first call and kept for the life of the process, so every input queries the same
// five rows.
vtkPolyData* Table()
{
  static vtkPolyData* table = [] {
    auto* pd = vtkPolyData::New();
    vtkNew<vtkPoints> points;
    vtkNew<vtkCellArray> verts;
    const double reals[] = { 2.5, -0.0, 1e300, std::nan(""), 7 };
    // The first value is 2^53 + 1, which a double cannot hold (it rounds to ...992), so a
    // comparison made through double gives a different answer from an integer one.
    const long long bigs[] = { 9007199254740993LL, -1, 0, INT64_MAX, INT64_MIN };
    const char* names[] = { "Ghent", "", "a much longer place name", "Ghent ", "\xc3\xa9" };
    vtkNew<vtkIntArray> ints;
    ints->SetName("INT");
    vtkNew<vtkDoubleArray> doubles;
    doubles->SetName("REAL");
    vtkNew<vtkLongLongArray> longs;
    longs->SetName("BIG");
    vtkNew<vtkStrArray> text;
    text->SetName("NAME");
    vtkNew<vtkStringArray> strings;
    strings->SetName("STR");
    vtkNew<vtkDateArray> dates;
    dates->SetName("WHEN");
    for (vtkIdType i = 0; i < 5; ++i)
    {
      points->InsertNextPoint(i, i, 0);
      // One vertex cell per row, so that tuple i of each cell data array belongs to cell i.
      verts->InsertNextCell(1, &i);
      ints->InsertNextValue(static_cast<int>(i) - 2);
      doubles->InsertNextValue(reals[i]);
      longs->InsertNextValue(bigs[i]);
      text->InsertNextStringValue(names[i]);
      strings->InsertNextValue(names[i]);
      vtkNew<vtkDate> date;
      // Row 1 keeps the date as a new vtkDate holds it; row 4, for example, gets 5, 25, 2020.
      if (i != 1)
      {
        date->SetDate(static_cast<int>(i) + 1, 1 + static_cast<int>(i) * 6, 2000 + 5 * static_cast<int>(i));
      }
      dates->InsertNextDate(date);
    }
    pd->SetPoints(points);
    pd->SetVerts(verts);
    for (vtkAbstractArray* a : std::initializer_list<vtkAbstractArray*>{
           ints, doubles, longs, text, strings, dates })
    {
      pd->GetCellData()->AddArray(a);
    }
    return pd;
  }();
  return table;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  if (size == 0)
  {
    return 0;
  }
  // The signed remainder runs from -7 to 7, so negative codes occur too: byte 0xFF is -1 and gives
  // -1.
  const int code = static_cast<int8_t>(data[0]) % 8;
  static const char* columns[] = { "INT", "REAL", "BIG", "NAME", "STR", "WHEN", "MISSING" };
  // Byte 0xFF gives 31 % 7 = 3, NAME; the numeric query below shifts by 2 instead and gives 63 % 7
  // = 0, INT. MISSING names no column of the table.
  const char* column = columns[(data[0] >> 3) % 7];
  std::string value(reinterpret_cast<const char*>(data + 1), size - 1);

  // Parses all the bytes, while c_str() below ends the query's text at the first zero byte.
  kartovex::filters::Number number = kartovex::filters::ParseNumber(value);
  if (!number.IsInteger)
  {
    kartovex::filters::ParseNumber(kartovex::filters::FormatReal(number.Real));
  }

  vtkNew<vtkAttributeFilter> filter;
  filter->SetInputData(Table());
  filter->AddQuery(column, code, value.c_str());
  // The numeric overload gets 0 when the text does not start with a number.
  filter->AddQuery(columns[(data[0] >> 2) % 7], code, std::strtod(value.c_str(), nullptr));
  if (size > 2)
  {
    // This byte is also the first character of the value: text starting with 'A' (65) picks 65 % 7
    // = 2, BIG.
    filter->AddColumn(columns[data[1] % 7]);
  }
  filter->Update();
  return 0;
}
