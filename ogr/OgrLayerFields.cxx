/*
 * Turns the attribute values of GDAL features into VTK arrays, one per field. The constructor
 * sorts the fields of a layer definition into columns by kind, Append adds one feature's values to
 * them, and Arrays copies the columns of one or several such objects into typed arrays. Each
 * column gets an entry for every feature, missing or not, so position i means the same feature in
 * all of them. Parts given to Arrays together must come from the same fields, because the first
 * part's columns decide name, kind and definition for the result.
 */
#include "OgrLayerFields.h"

#include "vtkDBaseReader.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkInformationStringKey.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkSignedCharArray.h"
#include "vtkStrArray.h"
#include "vtkVectorLayerReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kartovex::ogr
{
// Only the two integer types look at the subtype. Types without a case here become text, which
// Append reads through GDAL's string conversion.
ColumnKind KindOfField(OGRFieldType type, OGRFieldSubType subtype)
{
  switch (type)
  {
    case OFTInteger:
      return subtype == OFSTBoolean ? ColumnKind::Boolean : ColumnKind::Integer;
    case OFTInteger64:
      return subtype == OFSTBoolean ? ColumnKind::Boolean : ColumnKind::Integer64;
    case OFTReal:
      return ColumnKind::Real;
    case OFTDate:
      return ColumnKind::Date;
    case OFTDateTime:
      return ColumnKind::DateTime;
    case OFTTime:
      return ColumnKind::Time;
    default:
      return ColumnKind::Text;
  }
}

// Builds the text in pieces: at counts the characters written so far, so each snprintf continues
// where the last one stopped. Second 5.25 and zone 104 on 2024-03-01 at 12:30 give
// 2024-03-01T12:30:05.250+01:00.
std::string IsoDateTimeText(
  int year, int month, int day, int hour, int minute, float second, int zone, bool withDate)
{
  char text[64];
  int at = 0;
  if (withDate)
  {
    at = std::snprintf(text, sizeof(text), "%04d-%02d-%02dT", year, month, day);
  }
  // A whole second prints without a fraction: 5.0 gives 05, while 5.25 gives 05.250, where the
  // field width of six covers two digits, the point and three decimals.
  const double whole = std::floor(second);
  if (second - whole > 0)
  {
    // GDAL keeps milliseconds.
    at += std::snprintf(text + at, sizeof(text) - at, "%02d:%02d:%06.3f", hour, minute,
      std::round(static_cast<double>(second) * 1000.0) / 1000.0);
  }
  else
  {
    at += std::snprintf(text + at, sizeof(text) - at, "%02d:%02d:%02d", hour, minute,
      static_cast<int>(whole));
  }
  // Flags 0 and 1 (unknown and local time) match neither branch, so the text then ends without a
  // zone.
  if (zone == 100)
  {
    std::snprintf(text + at, sizeof(text) - at, "Z");
  }
  else if (zone > 1)
  {
    // Each step from 100 is a quarter of an hour: 104 gives 60 minutes and +01:00, 78 gives -330
    // minutes and -05:30. The sign is printed apart, because dividing the negative number would
    // put a minus in both the hours and the minutes.
    const int minutes = (zone - 100) * 15;
    const int magnitude = std::abs(minutes);
    std::snprintf(text + at, sizeof(text) - at, "%c%02d:%02d", minutes < 0 ? '-' : '+',
      magnitude / 60, magnitude % 60);
  }
  return text;
}

LayerFields::LayerFields(const Functions& gdal, OGRFeatureDefnH definition)
  : Gdal(gdal)
{
  // A null definition gives no columns; Append then stores nothing and Arrays returns an empty
  // table.
  const int count = definition ? gdal.OGR_FD_GetFieldCount(definition) : 0;
  for (int i = 0; i < count; ++i)
  {
    OGRFieldDefnH field = gdal.OGR_FD_GetFieldDefn(definition, i);
    Column column;
    column.Field = i;
    // The names are copied into the column's own strings, so Arrays can still use them after the
    // definition is gone.
    column.Name = gdal.OGR_Fld_GetNameRef(field);
    const OGRFieldType type = gdal.OGR_Fld_GetType(field);
    const OGRFieldSubType subtype = gdal.OGR_Fld_GetSubType(field);
    column.Kind = KindOfField(type, subtype);
    column.TypeName = gdal.OGR_GetFieldTypeName(type);
    column.SubTypeName = gdal.OGR_GetFieldSubTypeName(subtype);
    column.Width = gdal.OGR_Fld_GetWidth(field);
    column.Precision = gdal.OGR_Fld_GetPrecision(field);
    this->Columns.push_back(std::move(column));
  }
}

void LayerFields::Append(OGRFeatureH feature)
{
  for (Column& column : this->Columns)
  {
    // An unset field and a null one both count as missing. AnyMissing stays on once a feature has
    // set it, and Arrays uses it to choose the type of integer columns.
    const bool set = this->Gdal.OGR_F_IsFieldSetAndNotNull(feature, column.Field) != 0;
    column.AnyMissing = column.AnyMissing || !set;
    switch (column.Kind)
    {
      case ColumnKind::Integer:
        // Zero is also a valid value, so Reals marks which integers are missing: 7 is stored as 7
        // and 0.0, a missing value as 0 and NaN. Arrays reads both vectors by the same index, so
        // they must grow together.
        column.Integers.push_back(set ? this->Gdal.OGR_F_GetFieldAsInteger(feature, column.Field) : 0);
        column.Reals.push_back(set ? 0.0 : std::numeric_limits<double>::quiet_NaN());
        break;
      case ColumnKind::Integer64:
        column.Integers.push_back(
          set ? this->Gdal.OGR_F_GetFieldAsInteger64(feature, column.Field) : 0);
        column.Reals.push_back(set ? 0.0 : std::numeric_limits<double>::quiet_NaN());
        break;
      case ColumnKind::Real:
        column.Reals.push_back(set ? this->Gdal.OGR_F_GetFieldAsDouble(feature, column.Field)
                                   : std::numeric_limits<double>::quiet_NaN());
        break;
      case ColumnKind::Boolean:
        // Any nonzero value is stored as 1, which leaves -1 free to mean missing.
        column.Booleans.push_back(
          set ? (this->Gdal.OGR_F_GetFieldAsInteger(feature, column.Field) ? 1 : 0) : -1);
        break;
      case ColumnKind::Date:
      case ColumnKind::DateTime:
      case ColumnKind::Time:
      {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, zone = 0;
        float s = 0;
        const bool read = set &&
          this->Gdal.OGR_F_GetFieldAsDateTimeEx(feature, column.Field, &y, &mo, &d, &h, &mi, &s, &zone);
        if (column.Kind == ColumnKind::Date)
        {
          // The array holds shorts, so a year outside 0 to 32767 cannot be kept and the whole date
          // becomes 0, 0, 0, the same as a missing one. Three numbers are pushed either way,
          // because Arrays counts features as a third of this vector.
          const bool fits = read && y >= 0 && y <= std::numeric_limits<short>::max();
          column.Dates.push_back(static_cast<short>(fits ? y : 0));
          column.Dates.push_back(static_cast<short>(fits ? mo : 0));
          column.Dates.push_back(static_cast<short>(fits ? d : 0));
        }
        else
        {
          column.Texts.push_back(read
              ? IsoDateTimeText(y, mo, d, h, mi, s, zone, column.Kind == ColumnKind::DateTime)
              : std::string());
        }
        break;
      }
      case ColumnKind::Text:
        column.Texts.emplace_back(set ? this->Gdal.OGR_F_GetFieldAsString(feature, column.Field) : "");
        break;
    }
  }
}

void LayerFields::Reserve(std::size_t count)
{
  // The room comes on top of the values already held. Integer columns need it in two vectors,
  // since Append also pushes their missing marks to Reals.
  for (Column& column : this->Columns)
  {
    switch (column.Kind)
    {
      case ColumnKind::Integer:
      case ColumnKind::Integer64:
        column.Integers.reserve(column.Integers.size() + count);
        column.Reals.reserve(column.Reals.size() + count);
        break;
      case ColumnKind::Real:
        column.Reals.reserve(column.Reals.size() + count);
        break;
      case ColumnKind::Boolean:
        column.Booleans.reserve(column.Booleans.size() + count);
        break;
      case ColumnKind::Date:
        column.Dates.reserve(column.Dates.size() + 3 * count);
        break;
      default:
        column.Texts.reserve(column.Texts.size() + count);
        break;
    }
  }
}

namespace
{
// The dBASE field a column would be in a Shapefile, as GDAL's Shapefile
// driver makes it: the field's own width and precision when it has them,
// else the driver's defaults (integer 9 or 18 digits);
// the width is kept unmarked where the values should decide it.
void MarkDBaseField(vtkAbstractArray* array, ColumnKind kind, int width, int precision)
{
  vtkInformation* info = array->GetInformation();
  char type = 'N';
  int length = width;
  int decimals = 0;
  switch (kind)
  {
    case ColumnKind::Integer:
      length = width > 0 ? width : 9;
      break;
    case ColumnKind::Integer64:
      length = width > 0 ? width : 18;
      break;
    case ColumnKind::Real:
      // The precision counts only together with a width. Width 12 and precision 3 mark length 12
      // with 3 decimals; width 0 leaves length 0 and decimals -1, so neither key is set below.
      decimals = width > 0 ? precision : -1;
      break;
    case ColumnKind::Boolean:
      type = 'L';
      length = 1;
      break;
    case ColumnKind::Date:
      type = 'D';
      length = 8;
      break;
    case ColumnKind::DateTime:
    case ColumnKind::Time:
    case ColumnKind::Text:
      type = 'C';
      break;
  }
  info->Set(vtkDBaseReader::FIELD_TYPE(), static_cast<unsigned char>(type));
  if (length > 0)
  {
    info->Set(vtkDBaseReader::FIELD_LENGTH(), length);
  }
  if (decimals >= 0)
  {
    info->Set(vtkDBaseReader::FIELD_DECIMALS(), decimals);
  }
}
}

// Makes one pass per field: gathers the column from every part, counts the features, chooses the
// array type, allocates once and copies the pieces through a raw pointer. The size must be set
// before GetPointer and must match what the pieces hold, or the copies would run past the end.
vtkSmartPointer<vtkFieldData> LayerFields::Arrays(
  const std::vector<const LayerFields*>& parts, const LayerColumns& layer)
{
  auto table = vtkSmartPointer<vtkFieldData>::New();
  if (parts.empty())
  {
    return table;
  }
  for (std::size_t c = 0; c < parts.front()->Columns.size(); ++c)
  {
    const Column& column = parts.front()->Columns[c];
    // The column's values in every part, one part after another.
    std::vector<const Column*> pieces;
    // One missing integer in one part turns the column into doubles for all parts. The layer's own
    // fact does the same, so pieces read apart agree on the type even if only one of them misses a
    // value.
    bool anyMissing = c < layer.AnyMissing.size() && layer.AnyMissing[c];
    std::size_t features = 0;
    for (const LayerFields* part : parts)
    {
      if (c < part->Columns.size())
      {
        pieces.push_back(&part->Columns[c]);
        anyMissing = anyMissing || part->Columns[c].AnyMissing;
        const Column& piece = part->Columns[c];
        // A column fills only the vectors of its kind, so the sum is its feature count. Reals
        // count for real columns alone: an integer column of 5 features holds 5 Integers and 5
        // Reals and must give 5, not 10. Dates of 5 features hold 15 numbers.
        features += piece.Integers.size() + piece.Booleans.size() + piece.Dates.size() / 3 +
          piece.Texts.size() + (column.Kind == ColumnKind::Real ? piece.Reals.size() : 0);
      }
    }
    const vtkIdType n = static_cast<vtkIdType>(features);
    vtkSmartPointer<vtkAbstractArray> array;
    switch (column.Kind)
    {
      case ColumnKind::Integer:
      case ColumnKind::Integer64:
        if (anyMissing)
        {
          // A missing integer is NaN, as a blank dBASE number reads.
          auto values = vtkSmartPointer<vtkDoubleArray>::New();
          values->SetNumberOfTuples(n);
          double* at = values->GetPointer(0);
          for (const Column* piece : pieces)
          {
            for (std::size_t i = 0; i < piece->Integers.size(); ++i)
            {
              *at++ = std::isnan(piece->Reals[i]) ? piece->Reals[i]
                                                  : static_cast<double>(piece->Integers[i]);
            }
          }
          array = values;
        }
        else if (column.Kind == ColumnKind::Integer)
        {
          auto values = vtkSmartPointer<vtkIntArray>::New();
          values->SetNumberOfTuples(n);
          int* at = values->GetPointer(0);
          for (const Column* piece : pieces)
          {
            // No value is missing here, so the marks in Reals can be ignored. Each number came
            // from GDAL's int getter, so the cast loses nothing.
            for (std::int64_t v : piece->Integers)
            {
              *at++ = static_cast<int>(v);
            }
          }
          array = values;
        }
        else
        {
          auto values = vtkSmartPointer<vtkLongLongArray>::New();
          values->SetNumberOfTuples(n);
          long long* at = values->GetPointer(0);
          for (const Column* piece : pieces)
          {
            at = std::copy(piece->Integers.begin(), piece->Integers.end(), at);
          }
          array = values;
        }
        break;
      case ColumnKind::Real:
      {
        auto values = vtkSmartPointer<vtkDoubleArray>::New();
        values->SetNumberOfTuples(n);
        double* at = values->GetPointer(0);
        for (const Column* piece : pieces)
        {
          // Append has already stored NaN for the missing values, so a plain copy is enough.
          at = std::copy(piece->Reals.begin(), piece->Reals.end(), at);
        }
        array = values;
        break;
      }
      case ColumnKind::Boolean:
      {
        auto values = vtkSmartPointer<vtkSignedCharArray>::New();
        values->SetNumberOfTuples(n);
        signed char* at = values->GetPointer(0);
        for (const Column* piece : pieces)
        {
          at = std::copy(piece->Booleans.begin(), piece->Booleans.end(), at);
        }
        array = values;
        break;
      }
      case ColumnKind::Date:
      {
        auto values = vtkSmartPointer<vtkDateArray>::New();
        values->SetNumberOfTuples(n);
        short* at = values->GetPointer(0);
        for (const Column* piece : pieces)
        {
          // Each tuple takes three numbers, in the order Append pushed them: year, month, day.
          at = std::copy(piece->Dates.begin(), piece->Dates.end(), at);
        }
        array = values;
        break;
      }
      case ColumnKind::DateTime:
      case ColumnKind::Time:
      case ColumnKind::Text:
      {
        // Starting from the layer's longest text gives pieces read apart the same width. Longer
        // texts met in the pieces still widen the column, so the copy below has room for each of
        // them.
        std::size_t longest = c < layer.TextLengths.size() ? layer.TextLengths[c] : 0;
        for (const Column* piece : pieces)
        {
          for (const std::string& text : piece->Texts)
          {
            longest = std::max(longest, text.size());
          }
        }
        auto values = vtkSmartPointer<vtkStrArray>::New();
        // Every value and its terminating zero.
        const vtkIdType width = static_cast<vtkIdType>(std::max<std::size_t>(longest + 1, 2));
        // A tuple is one text with one byte per component: a longest text of 11 bytes gives 12
        // components, and a column of empty texts gives 2.
        values->SetNumberOfComponents(static_cast<int>(width));
        values->SetMaximumStringLength(std::max<vtkIdType>(values->GetMaximumStringLength(), width));
        values->SetNumberOfTuples(n);
        char* at = values->GetPointer(0);
        for (const Column* piece : pieces)
        {
          for (const std::string& text : piece->Texts)
          {
            std::memcpy(at, text.data(), text.size());
            // Fills the rest of the tuple with zeros, since the new array's memory is not cleared.
            // The width exceeds the longest text by at least one, so each text gets its
            // terminating zero.
            std::memset(at + text.size(), 0, static_cast<std::size_t>(width) - text.size());
            at += width;
          }
        }
        array = values;
        break;
      }
    }
    array->SetName(column.Name.c_str());
    MarkDBaseField(array, column.Kind, column.Width, column.Precision);
    // GDAL's type names are kept because the kinds merge several types: a list field, for example,
    // is plain text by now.
    array->GetInformation()->Set(vtkVectorLayerReader::FIELD_TYPE_NAME(), column.TypeName.c_str());
    array->GetInformation()->Set(vtkVectorLayerReader::FIELD_SUBTYPE_NAME(), column.SubTypeName.c_str());
    table->AddArray(array);
  }
  return table;
}
}
