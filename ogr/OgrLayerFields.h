// The attribute fields of a GDAL layer as the library's column arrays: one
// array per field, one tuple per feature, missing values as the Shapefile
// path keeps them (NaN, the blank date, -1 for booleans, the empty text),
// each array carrying its field's definition (dBASE's and GDAL's).
#ifndef OgrLayerFields_h
#define OgrLayerFields_h

#include "OgrLibraryLoad.h"

#include "vtkSmartPointer.h"

#include <cstdint>
#include <string>
#include <vector>

class vtkFieldData;

namespace kartovex::ogr
{
enum class ColumnKind
{
  Integer,
  Integer64,
  Real,
  Text,
  Date,
  DateTime,
  Time,
  Boolean
};

/** The column kind of GDAL's field type and subtype (lists and binary are text). */
ColumnKind KindOfField(OGRFieldType type, OGRFieldSubType subtype);

/**
 * The ISO 8601 text of a date-time ("2024-03-01T12:30:05", with ".250" for
 * fractions of a second, and "Z" or "+01:00" for GDAL's time zone flag 100
 * or an offset from it); the time alone for a time field.
 */
std::string IsoDateTimeText(
  int year, int month, int day, int hour, int minute, float second, int zone, bool withDate);

class LayerFields
{
public:
  LayerFields(const Functions& gdal, OGRFeatureDefnH definition);

  /** Appends the values of one feature. */
  void Append(OGRFeatureH feature);


  /** The columns, in field order, named after their fields. */
  vtkSmartPointer<vtkFieldData> Arrays() const { return Arrays({ this }, LayerColumns()); }

  /**
   * What the whole layer holds in each field (by field), for pieces of one
   * layer read apart to make arrays of one kind: the longest text in bytes
   * (0 for other fields), and whether an integer field misses a value.
   */
  struct LayerColumns
  {
    std::vector<std::size_t> TextLengths;
    std::vector<char> AnyMissing;
  };

  /**
   * The same for the features of several parts (of the same fields), one
   * after another. A text column is at least layer.TextLengths[field] + 1
   * wide and an integer column one of reals when layer.AnyMissing[field]
   * (where given).
   */
  static vtkSmartPointer<vtkFieldData> Arrays(
    const std::vector<const LayerFields*>& parts, const LayerColumns& layer);

  /** Makes room for count more features. */
  void Reserve(std::size_t count);

private:
  struct Column
  {
    int Field = 0;
    ColumnKind Kind = ColumnKind::Text;
    std::string Name;
    std::string TypeName;
    std::string SubTypeName;
    int Width = 0;
    int Precision = 0;
    bool AnyMissing = false;
    std::vector<std::int64_t> Integers;
    std::vector<double> Reals;
    std::vector<std::string> Texts;
    std::vector<short> Dates; // year, month, day per feature
    std::vector<signed char> Booleans;
  };

  const Functions& Gdal;
  std::vector<Column> Columns;
};
}

#endif
