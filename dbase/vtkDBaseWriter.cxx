#include "vtkDBaseWriter.h"

#include "DBaseFieldText.h"
#include "DBaseTableCodec.h"
#include "DBaseTextEncoding.h"
#include "FileSetReplacement.h"

#include "vtkAOSDataArrayTemplate.h"
#include "vtkDBaseReader.h"
#include "vtkDateArray.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkVariant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

vtkStandardNewMacro(vtkDBaseWriter);

namespace
{
// How a column's values become field text.
enum class ColumnKind
{
  StrArray,   // vtkStrArray: the tuple's string
  Characters, // other char / unsigned char arrays: the tuple's characters
  Strings,    // vtkStringArray: the value
  Date,       // vtkDateArray: year, month, day
  DateText,   // text marked as a date field: YYYY-MM-DD, YYYYMMDD or blank
  Signed,     // signed integers
  Unsigned,   // unsigned integers
  Real,       // float and double
  Logical,    // numeric arrays marked as logical fields: 'T', 'F', '?'
  Unexpected  // anything else: an empty field
};

struct WriterColumn
{
  ColumnKind Kind = ColumnKind::Unexpected;
  int DataType = 0;
  int Length = 0;          // field length
  int Decimals = 0;        // digits after the point in fixed notation
  int MaximumDecimals = 0; // most digits after the point in scientific notation
  vtkAbstractArray* Array = nullptr;
  std::string Name;
  bool ReportedShort = false; // a missing tuple or a replaced array was reported
  bool ReportedCut = false;   // a value cut to the field was reported
  bool ReportedYear = false;  // a year a D field cannot hold was reported
  // Real columns whose decimal count came from a field definition (as read
  // from a file): a value those decimals would cut is written as its
  // shortest exact text when that fits the field.
  bool DeclaredDecimals = false;
  int DeclaredLength = 0;
  bool Rounded = false;         // a value had to be rounded to the decimals
  bool ReportedRounded = false; // and that was reported
};

// Text fields hold at most 254 bytes (the most GDAL and shapelib accept).
constexpr int MaximumTextLength = 254;

// The field definition an array carries under the reader's information
// keys, 0 where it carries none.
struct MarkedField
{
  int Type = 0;
  int Length = 0;
  int Decimals = -1;
};

MarkedField MarkedFieldOf(vtkAbstractArray* array)
{
  MarkedField marked;
  vtkInformation* info = array ? array->GetInformation() : nullptr;
  if (!info)
  {
    return marked;
  }
  if (info->Has(vtkDBaseReader::FIELD_TYPE()))
  {
    marked.Type = info->Get(vtkDBaseReader::FIELD_TYPE());
  }
  if (info->Has(vtkDBaseReader::FIELD_LENGTH()))
  {
    marked.Length = info->Get(vtkDBaseReader::FIELD_LENGTH());
  }
  if (info->Has(vtkDBaseReader::FIELD_DECIMALS()))
  {
    marked.Decimals = info->Get(vtkDBaseReader::FIELD_DECIMALS());
  }
  return marked;
}

// Field names of at most 10 bytes that stay unique (compared without regard
// to case, as dBASE does): a name cut short that meets an earlier one is cut
// further and numbered, population_2010 and population_2020 becoming
// population and populati_1. No name is cut inside a UTF-8 character.
class FieldNames
{
public:
  std::string Unique(const std::string& wanted)
  {
    const std::size_t limit = kartovex::dbase::WrittenNameLength;
    std::string name = wanted.substr(0, kartovex::dbase::Utf8Prefix(wanted, limit));
    for (int n = 1; !this->Taken.insert(Folded(name)).second; ++n)
    {
      const std::string suffix = "_" + std::to_string(n);
      name = wanted.substr(0, kartovex::dbase::Utf8Prefix(wanted, limit - suffix.size())) + suffix;
    }
    return name;
  }

private:
  static std::string Folded(const std::string& name)
  {
    std::string folded = name;
    for (char& c : folded)
    {
      if (c >= 'a' && c <= 'z')
      {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
    return folded;
  }
  std::set<std::string> Taken;
};

int ClampLength(int length)
{
  return std::min(std::max(length, 1), kartovex::dbase::MaximumFieldLength);
}

// Component 0 of tuple `tuple` with its exact value, also for 64-bit
// integers (which a double would round).
template <class T>
T ValueAt(vtkAbstractArray* array, vtkIdType tuple)
{
  const vtkIdType index = tuple * array->GetNumberOfComponents();
  if (auto* aos = vtkAOSDataArrayTemplate<T>::FastDownCast(array))
  {
    return aos->GetValue(index);
  }
  // Other array layouts: through a variant, which keeps 64-bit values whole.
  const vtkVariant value = array->GetVariantValue(index);
  if (std::is_floating_point<T>::value)
  {
    return static_cast<T>(value.ToDouble());
  }
  if (std::is_signed<T>::value)
  {
    return static_cast<T>(value.ToTypeInt64());
  }
  return static_cast<T>(value.ToTypeUInt64());
}

std::int64_t SignedAt(vtkAbstractArray* array, int type, vtkIdType tuple)
{
  switch (type)
  {
    case VTK_SIGNED_CHAR:
      return ValueAt<signed char>(array, tuple);
    case VTK_SHORT:
      return ValueAt<short>(array, tuple);
    case VTK_INT:
      return ValueAt<int>(array, tuple);
    case VTK_LONG:
      return ValueAt<long>(array, tuple);
    case VTK_LONG_LONG:
      return ValueAt<long long>(array, tuple);
    case VTK_ID_TYPE:
      return ValueAt<vtkIdType>(array, tuple);
    default:
    {
      // Bit arrays and anything else integral through the generic accessor.
      vtkDataArray* data = vtkDataArray::SafeDownCast(array);
      return data ? static_cast<std::int64_t>(data->GetComponent(tuple, 0)) : 0;
    }
  }
}

std::uint64_t UnsignedAt(vtkAbstractArray* array, int type, vtkIdType tuple)
{
  switch (type)
  {
    case VTK_UNSIGNED_SHORT:
      return ValueAt<unsigned short>(array, tuple);
    case VTK_UNSIGNED_INT:
      return ValueAt<unsigned int>(array, tuple);
    case VTK_UNSIGNED_LONG:
      return ValueAt<unsigned long>(array, tuple);
    case VTK_UNSIGNED_LONG_LONG:
      return ValueAt<unsigned long long>(array, tuple);
    default:
      return 0;
  }
}

// The text of tuple r of a text column (vtkStrArray, vtkStringArray or
// another char array), as ValueText reads it.
std::string_view TextAt(WriterColumn& column, vtkAbstractArray* array, vtkIdType r,
  char* number, std::string& scratch);

// A date written as text (YYYY-MM-DD, as a .vtp carries a date column, or
// the field's own YYYYMMDD) as the 8 digits of a date field; blank text as
// the blank date 00000000. False for any other text.
bool DateDigits(std::string_view text, char* out)
{
  while (!text.empty() && text.front() == ' ')
  {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ')
  {
    text.remove_suffix(1);
  }
  if (text.empty())
  {
    std::memcpy(out, "00000000", 8);
    return true;
  }
  char digits[8];
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    const bool dash = c == '-' && text.size() == 10 && (i == 4 || i == 7);
    if (dash)
    {
      continue;
    }
    if (c < '0' || c > '9' || n == 8 || (text.size() == 10 && (i == 4 || i == 7)))
    {
      return false;
    }
    digits[n++] = c;
  }
  if (n != 8 || (text.size() != 8 && text.size() != 10))
  {
    return false;
  }
  std::memcpy(out, digits, 8);
  return true;
}

// The year, month and day of tuple r of a date array (zeros where it has
// fewer components).
void DateAt(vtkDateArray* dates, vtkIdType r, short ymd[3])
{
  const int components = std::min(dates->GetNumberOfComponents(), 3);
  for (int k = 0; k < components; ++k)
  {
    ymd[k] = dates->GetValue(r * dates->GetNumberOfComponents() + k);
  }
}

// A D field holds a year of four digits: 0 to 9999.
bool YearFitsField(const short ymd[3])
{
  return ymd[0] >= 0 && ymd[0] <= 9999;
}

// The field text of tuple r of a column's array (text points to it, into
// number or scratch or the array); no text (length 0) for a missing value.
size_t ValueText(WriterColumn& column, vtkAbstractArray* array, vtkIdType r, char* number,
  std::string& scratch, const char*& text)
{
  size_t length = 0;
  text = nullptr;
  switch (column.Kind)
  {
    case ColumnKind::StrArray:
    case ColumnKind::Characters:
    {
      const vtkIdType width = array->GetNumberOfComponents();
      const size_t most = static_cast<size_t>(
        column.Kind == ColumnKind::StrArray ? width : std::min<vtkIdType>(width, 255));
      if (auto* chars = vtkAOSDataArrayTemplate<char>::FastDownCast(array))
      {
        text = chars->GetPointer(r * width);
      }
      else if (auto* bytes = vtkAOSDataArrayTemplate<unsigned char>::FastDownCast(array))
      {
        text = reinterpret_cast<const char*>(bytes->GetPointer(r * width));
      }
      else
      {
        vtkDataArray* data = vtkDataArray::SafeDownCast(array);
        scratch.resize(most);
        for (size_t k = 0; k < most; ++k)
        {
          scratch[k] = static_cast<char>(data->GetComponent(r, static_cast<int>(k)));
        }
        text = scratch.data();
      }
      const void* zero = std::memchr(text, 0, most);
      length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : most;
      break;
    }
    case ColumnKind::Strings:
    {
      vtkStringArray* strings = static_cast<vtkStringArray*>(array);
      const std::string& value =
        strings->GetValue(r * std::max(1, strings->GetNumberOfComponents()));
      text = value.c_str();
      length = std::strlen(text);
      break;
    }
    case ColumnKind::DateText:
    {
      const std::string_view value = TextAt(column, array, r, number, scratch);
      length = DateDigits(value, number) ? 8 : 0;
      text = number;
      break;
    }
    case ColumnKind::Date:
    {
      short ymd[3] = { 0, 0, 0 };
      DateAt(static_cast<vtkDateArray*>(array), r, ymd);
      // The blank date is a missing date: "00000000", which GDAL and
      // shapelib read as null (and GDAL writes for one). A year the field
      // cannot hold is written blank too (WriteRecord warns).
      if ((ymd[0] != 0 || ymd[1] != 0 || ymd[2] != 0) && YearFitsField(ymd))
      {
        length = kartovex::dbase::FormatDate(ymd[0], ymd[1], ymd[2], number);
      }
      else
      {
        std::memcpy(number, "00000000", 8);
        length = 8;
      }
      text = number;
      break;
    }
    case ColumnKind::Signed:
      length = kartovex::dbase::FormatInteger(
        static_cast<std::int64_t>(SignedAt(array, column.DataType, r)), number);
      text = number;
      break;
    case ColumnKind::Unsigned:
      length = kartovex::dbase::FormatInteger(
        static_cast<std::uint64_t>(UnsignedAt(array, column.DataType, r)), number);
      text = number;
      break;
    case ColumnKind::Real:
    {
      const double value = column.DataType == VTK_FLOAT
        ? static_cast<double>(ValueAt<float>(array, r))
        : ValueAt<double>(array, r);
      // NaN is a missing value: a blank field.
      if (!std::isnan(value))
      {
        const bool single = column.DataType == VTK_FLOAT;
        length = kartovex::dbase::FormatReal(
          value, column.Length, column.Decimals, column.MaximumDecimals, number, single);
        text = number;
        if (column.DeclaredDecimals &&
          !kartovex::dbase::ReadsBackExactly(std::string_view(number, length), value, single))
        {
          // The declared decimals would cut digits: the shortest exact text
          // where it fits the declared field, as the source file held it.
          char exact[kartovex::dbase::MaximumNumberText];
          const std::size_t exactLength = kartovex::dbase::ShortestExact(value, single, exact);
          if (exactLength > 0 && static_cast<int>(exactLength) <= column.DeclaredLength)
          {
            std::memcpy(number, exact, exactLength);
            length = exactLength;
          }
          else
          {
            column.Rounded = true;
          }
        }
      }
      break;
    }
    case ColumnKind::Logical:
    {
      vtkDataArray* data = vtkDataArray::SafeDownCast(array);
      const double value = data ? data->GetComponent(r, 0) : -1;
      // Unknown as a blank, which GDAL reads as null (and writes for one).
      number[0] = value > 0 ? 'T' : (value == 0 ? 'F' : ' ');
      text = number;
      length = 1;
      break;
    }
    case ColumnKind::Unexpected:
      break;
  }
  return length;
}

std::string_view TextAt(WriterColumn& column, vtkAbstractArray* array, vtkIdType r,
  char* number, std::string& scratch)
{
  WriterColumn asText = column;
  asText.Kind = vtkStrArray::SafeDownCast(array) ? ColumnKind::StrArray
    : vtkStringArray::SafeDownCast(array)        ? ColumnKind::Strings
                                                 : ColumnKind::Characters;
  const char* text = nullptr;
  const size_t length = ValueText(asText, array, r, number, scratch, text);
  return std::string_view(text ? text : "", length);
}

// Whether two plans of a table's columns give the same fields but for their
// lengths.
bool SameColumns(const std::vector<WriterColumn>& a, const std::vector<WriterColumn>& b)
{
  if (a.size() != b.size())
  {
    return false;
  }
  for (std::size_t c = 0; c < a.size(); ++c)
  {
    if (a[c].Kind != b[c].Kind || a[c].DataType != b[c].DataType || a[c].Name != b[c].Name ||
      a[c].Decimals != b[c].Decimals || a[c].MaximumDecimals != b[c].MaximumDecimals)
    {
      return false;
    }
  }
  return true;
}
}

class vtkDBaseWriterInternals
{
public:
  // The table (and its .cpg) go to temporaries beside their targets and
  // replace them at Finalize, only when every byte was written: a failed
  // write keeps the earlier table.
  std::unique_ptr<kartovex::frame::FileSetReplacement> Files;
  kartovex::dbase::TableWriter File;
  vtkSmartPointer<vtkFieldData> Table; // held from Initialize to Finalize
  std::vector<WriterColumn> Columns;
  vtkIdType Written = 0;
  int HeaderLength = 0;
  int RecordLength = 0;
  bool Active = false; // between a successful Initialize and Finalize
  bool Failed = false; // a write failed since Initialize
  std::vector<char> Record;
  std::string Scratch;
  std::vector<WriterColumn> Surveyed; // the widest fields of the pieces surveyed
};

vtkDBaseWriter::vtkDBaseWriter()
  : Internals(new vtkDBaseWriterInternals)
{
}

vtkDBaseWriter::~vtkDBaseWriter()
{
  if (this->Internals->Active)
  {
    this->Finalize();
  }
  delete this->Internals;
  this->SetFileName(nullptr);
}

namespace
{
// Chooses every column's field for table: the field definition its array
// carries (as vtkDBaseReader marks it), else the writer's width properties,
// then widened to the column's widest value. Returns the record length
// without the deletion flag.
int PlanFields(vtkDBaseWriter* self, vtkFieldData* table, std::vector<WriterColumn>& columnsOut,
  std::vector<kartovex::dbase::FieldDescriptor>& fieldsOut, std::string& scratch,
  const std::vector<WriterColumn>* widest = nullptr)
{
  columnsOut.clear();
  fieldsOut.clear();
  FieldNames names;
  int offset = 0;
  const int count = table->GetNumberOfArrays();
  const vtkIdType tuples = table->GetNumberOfTuples();
  // Widens a column's field to its widest value.
  auto widen = [self, &scratch, tuples](WriterColumn& column) {
    if (column.Kind == ColumnKind::Unexpected || column.Kind == ColumnKind::Date ||
      column.Kind == ColumnKind::DateText || column.Kind == ColumnKind::Logical || !column.Array)
    {
      return;
    }
    const bool text = column.Kind == ColumnKind::StrArray ||
      column.Kind == ColumnKind::Characters || column.Kind == ColumnKind::Strings;
    const int most = text ? MaximumTextLength : kartovex::dbase::MaximumFieldLength;
    const vtkIdType available = std::min(tuples, column.Array->GetNumberOfTuples());
    const bool single = column.DataType == VTK_FLOAT;
    char number[kartovex::dbase::MaximumNumberText];
    char shortest[kartovex::dbase::MaximumNumberText];
    size_t widest = static_cast<size_t>(std::min(column.Length, most));
    bool cut = false;
    for (vtkIdType r = 0; r < available; ++r)
    {
      const char* value = nullptr;
      size_t length = ValueText(column, column.Array, r, number, scratch, value);
      if (column.Kind == ColumnKind::Real && length > 0 && std::memchr(value, 'e', length))
      {
        // Scientific text with fewer digits than read back exactly.
        const double v = single ? static_cast<double>(ValueAt<float>(column.Array, r))
                                : ValueAt<double>(column.Array, r);
        const size_t exact = kartovex::dbase::ShortestScientific(v, single, shortest);
        if (exact > static_cast<size_t>(column.Length))
        {
          // What the value takes with room enough: fixed notation, or the
          // exact scientific text where fixed would lose its digits.
          length = std::max(length,
            kartovex::dbase::FormatReal(v, kartovex::dbase::MaximumFieldLength, column.Decimals,
              column.MaximumDecimals, shortest, single));
        }
      }
      widest = std::max(widest, std::min(length, static_cast<size_t>(most)));
      cut = cut || length > static_cast<size_t>(most);
    }
    if (cut)
    {
      vtkWarningWithObjectMacro(self, << "dBASE file " << self->GetFileName() << ": values of column " << column.Name
                      << " longer than " << most << " bytes, the most a field holds, are cut");
    }
    column.Length = static_cast<int>(widest);
  };
  for (int i = 0; i < count; ++i)
  {
    WriterColumn column;
    vtkAbstractArray* array = table->GetAbstractArray(i);
    column.Array = array;
    const MarkedField marked = MarkedFieldOf(array);
    kartovex::dbase::FieldDescriptor field;
    field.Type = 'N';
    const char* name = array ? array->GetName() : nullptr;
    field.Name = names.Unique(name && *name ? std::string(name) : "vtkfield" + std::to_string(i));
    column.Name = field.Name;

    const int type = array ? array->GetDataType() : 0;
    column.DataType = type;
    const bool numeric = vtkDataArray::SafeDownCast(array) != nullptr;
    const int components = array ? array->GetNumberOfComponents() : 0;
    const bool markedText = marked.Type == 'C' && marked.Length > 0;
    const bool markedNumber = (marked.Type == 'N' || marked.Type == 'F') && marked.Length > 0;
    auto textWidth = [self, &marked, markedText](int wanted) {
      if (markedText)
      {
        return std::min(marked.Length, kartovex::dbase::MaximumFieldLength);
      }
      return std::min(std::max({ self->GetStringFieldWidth(), wanted, 1 }), kartovex::dbase::MaximumFieldLength);
    };
    auto numberWidth = [&marked, markedNumber](int property) {
      return ClampLength(markedNumber ? marked.Length : property);
    };
    if (vtkStrArray::SafeDownCast(array))
    {
      // n components hold n - 1 characters and the terminating zero.
      column.Kind = ColumnKind::StrArray;
      column.Length = textWidth(components - 1);
    }
    else if (numeric && (type == VTK_CHAR || type == VTK_UNSIGNED_CHAR))
    {
      column.Kind = ColumnKind::Characters;
      column.Length = textWidth(components);
    }
    else if (vtkStringArray::SafeDownCast(array))
    {
      column.Kind = ColumnKind::Strings;
      column.Length = textWidth(1);
    }
    else if (numeric && type == VTK_SHORT && vtkDateArray::SafeDownCast(array))
    {
      column.Kind = ColumnKind::Date;
      column.Length = 8;
    }
    else if (numeric && marked.Type == 'L')
    {
      column.Kind = ColumnKind::Logical;
      column.Length = 1;
    }
    else if (numeric &&
      (type == VTK_SIGNED_CHAR || type == VTK_SHORT || type == VTK_INT || type == VTK_BIT))
    {
      column.Kind = ColumnKind::Signed;
      column.Length = numberWidth(self->GetIntFieldWidth());
    }
    else if (numeric && (type == VTK_UNSIGNED_SHORT || type == VTK_UNSIGNED_INT))
    {
      column.Kind = ColumnKind::Unsigned;
      column.Length = numberWidth(self->GetIntFieldWidth());
    }
    else if (numeric && (type == VTK_LONG || type == VTK_LONG_LONG || type == VTK_ID_TYPE))
    {
      column.Kind = ColumnKind::Signed;
      column.Length = numberWidth(self->GetLongFieldWidth());
    }
    else if (numeric && (type == VTK_UNSIGNED_LONG || type == VTK_UNSIGNED_LONG_LONG))
    {
      column.Kind = ColumnKind::Unsigned;
      column.Length = numberWidth(self->GetLongFieldWidth());
    }
    else if (numeric && (type == VTK_FLOAT || type == VTK_DOUBLE))
    {
      column.Kind = ColumnKind::Real;
      column.Length =
        numberWidth(type == VTK_FLOAT ? self->GetFloatFieldWidth() : self->GetDoubleFieldWidth());
      const int decimals = markedNumber && marked.Decimals >= 0 ? marked.Decimals : self->GetDecimalPlaces();
      // A decimal count below the field length, and no more digits than
      // the number text can hold.
      column.Decimals = std::min({ std::max(decimals, 0), column.Length - 1, 30 });
      // Digits that still mean something: 9 significant for float, 17 for double.
      column.MaximumDecimals = (type == VTK_FLOAT) ? 8 : 16;
      column.DeclaredDecimals = markedNumber && marked.Decimals >= 0;
      column.DeclaredLength = column.Length;
    }
    else
    {
      // Records carry no bytes for such a column: a field of length 0.
      vtkErrorWithObjectMacro(self, << "Unexpected type :" << type);
      column.Kind = ColumnKind::Unexpected;
      column.Length = 0;
    }
    if (marked.Type == 'D' &&
      (column.Kind == ColumnKind::StrArray || column.Kind == ColumnKind::Characters ||
        column.Kind == ColumnKind::Strings))
    {
      // Text carrying a date field's definition (a date column as a .vtp
      // holds it) is a date field again when every value is a date.
      bool dates = true;
      char digits[kartovex::dbase::MaximumNumberText];
      const vtkIdType available = std::min(tuples, array->GetNumberOfTuples());
      for (vtkIdType r = 0; dates && r < available; ++r)
      {
        dates = DateDigits(TextAt(column, array, r, digits, scratch), digits);
      }
      if (dates)
      {
        column.Kind = ColumnKind::DateText;
        column.Length = 8;
      }
    }
    if (column.Kind == ColumnKind::StrArray || column.Kind == ColumnKind::Characters ||
      column.Kind == ColumnKind::Strings || column.Kind == ColumnKind::Unexpected)
    {
      field.Type = 'C';
    }
    else if (column.Kind == ColumnKind::Date || column.Kind == ColumnKind::DateText)
    {
      field.Type = 'D';
    }
    else if (column.Kind == ColumnKind::Logical)
    {
      field.Type = 'L';
    }
    else if (marked.Type == 'F')
    {
      field.Type = 'F';
    }
    widen(column);
    if (widest && static_cast<std::size_t>(i) < widest->size())
    {
      // At least as wide as the surveyed pieces need.
      column.Length = std::max(column.Length, (*widest)[static_cast<std::size_t>(i)].Length);
    }
    field.Length = column.Length;
    field.Decimals = column.Kind == ColumnKind::Real ? column.Decimals : 0;
    field.Offset = offset;
    offset += column.Length;
    fieldsOut.push_back(field);
    columnsOut.push_back(column);
  }
  return offset;
}
}

int vtkDBaseWriter::Initialize(vtkFieldData* table)
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (in.Active)
  {
    this->Finalize();
  }
  in.Table = nullptr;
  in.Columns.clear();
  in.Written = 0;
  in.Failed = false;
  if (!table)
  {
    vtkErrorMacro(<< "No table to write");
    return 0;
  }
  if (!this->FileName)
  {
    vtkErrorMacro(<< "No file name to write the table to");
    return 0;
  }

  // Choose every column's field first: nothing reaches the disk for a table
  // whose header cannot be represented. A column keeps the field definition
  // its array carries (as vtkDBaseReader marks it); the width properties
  // serve the others. Every field is then widened to its widest value, so
  // that no number is cut; text is cut only beyond 254 bytes.
  std::vector<kartovex::dbase::FieldDescriptor> fields;
  const int count = table->GetNumberOfArrays();
  int offset = PlanFields(this, table, in.Columns, fields, in.Scratch);
  if (!in.Surveyed.empty() && SameColumns(in.Columns, in.Surveyed))
  {
    offset = PlanFields(this, table, in.Columns, fields, in.Scratch, &in.Surveyed);
  }
  in.Surveyed.clear();
  const long headerLength = 32L * count + 33;
  const long recordLength = 1L + offset;
  if (headerLength > 0xFFFF || recordLength > 0xFFFF)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": " << count << " columns need a header of "
                  << headerLength << " bytes and records of " << recordLength
                  << " bytes; a dBASE table holds at most 65535 of either");
    in.Columns.clear();
    return 0;
  }

  in.Files.reset(new kartovex::frame::FileSetReplacement);
  if (!in.File.Create(this->FileName, *in.Files))
  {
    vtkErrorMacro(<< in.File.GetProblem());
    in.Files.reset();
    in.Columns.clear();
    return 0;
  }
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  unsigned char header[kartovex::dbase::TableHeaderSize];
  kartovex::dbase::EncodeTableHeader(utc.tm_year, utc.tm_mon + 1, utc.tm_mday, 0, 0, 0, header);
  bool ok = in.File.Write(header, sizeof header);
  for (const kartovex::dbase::FieldDescriptor& field : fields)
  {
    unsigned char descriptor[kartovex::dbase::DescriptorSize];
    kartovex::dbase::EncodeFieldDescriptor(field, descriptor);
    ok = ok && in.File.Write(descriptor, sizeof descriptor);
  }
  const unsigned char terminator = kartovex::dbase::HeaderTerminator;
  ok = ok && in.File.Write(&terminator, 1) && in.File.Flush();
  if (!ok)
  {
    vtkErrorMacro(<< in.File.GetProblem());
    in.File.Close();
    in.Files.reset();
    in.Columns.clear();
    return 0;
  }
  if (this->WriteCodePage)
  {
    const std::string cpg = kartovex::dbase::CodePagePath(this->FileName);
    const std::string temporary = in.Files->Add(cpg);
    if (temporary.empty() || kartovex::frame::WriteWholeFile(temporary, "UTF-8") != 0)
    {
      vtkErrorMacro(<< "cannot write the code page file " << cpg);
      in.File.Close();
      in.Files.reset();
      in.Columns.clear();
      return 0;
    }
  }
  in.HeaderLength = static_cast<int>(headerLength);
  in.RecordLength = static_cast<int>(recordLength);
  in.Record.assign(static_cast<size_t>(in.RecordLength), ' ');
  in.Table = table;
  in.Active = true;
  return 1;
}

int vtkDBaseWriter::ContinueWith(vtkFieldData* table)
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (!in.Active || in.Failed || !table)
  {
    return 0;
  }
  std::vector<WriterColumn> columns;
  std::vector<kartovex::dbase::FieldDescriptor> fields;
  PlanFields(this, table, columns, fields, in.Scratch);
  if (!SameColumns(columns, in.Columns))
  {
    return 0;
  }
  for (std::size_t c = 0; c < columns.size(); ++c)
  {
    if (columns[c].Length > in.Columns[c].Length)
    {
      return 0;
    }
  }
  for (std::size_t c = 0; c < columns.size(); ++c)
  {
    in.Columns[c].Array = columns[c].Array;
  }
  in.Table = table;
  return 1;
}

int vtkDBaseWriter::SurveyPiece(vtkFieldData* table)
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (!table)
  {
    in.Surveyed.clear();
    return 0;
  }
  std::vector<WriterColumn> columns;
  std::vector<kartovex::dbase::FieldDescriptor> fields;
  PlanFields(this, table, columns, fields, in.Scratch);
  for (WriterColumn& column : columns)
  {
    column.Array = nullptr; // the piece's arrays may go
  }
  if (in.Surveyed.empty())
  {
    in.Surveyed = std::move(columns);
    return 1;
  }
  if (!SameColumns(columns, in.Surveyed))
  {
    in.Surveyed.clear();
    return 0;
  }
  for (std::size_t c = 0; c < columns.size(); ++c)
  {
    in.Surveyed[c].Length = std::max(in.Surveyed[c].Length, columns[c].Length);
  }
  return 1;
}

void vtkDBaseWriter::ReleaseTable()
{
  vtkDBaseWriterInternals& in = *this->Internals;
  in.Table = nullptr;
  for (WriterColumn& column : in.Columns)
  {
    column.Array = nullptr;
  }
}

int vtkDBaseWriter::WriteNextTuple()
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (!in.Active || in.Failed || !in.Table || in.Written >= in.Table->GetNumberOfTuples())
  {
    return 0;
  }
  return this->WriteRecord(in.Written);
}

int vtkDBaseWriter::WriteTuple(vtkIdType tuple)
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (!in.Active || in.Failed)
  {
    return 0;
  }
  if (in.Columns.empty())
  {
    return this->WriteRecord(-1); // a table of no columns has records of no fields
  }
  if (!in.Table)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": no table to write tuple " << tuple
                  << " from");
    return 0;
  }
  if (tuple < 0 || tuple >= in.Table->GetNumberOfTuples())
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": tuple " << tuple
                  << " lies outside the table's " << in.Table->GetNumberOfTuples() << " tuples");
    return 0;
  }
  return this->WriteRecord(tuple);
}

int vtkDBaseWriter::WriteEmptyRecord()
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (!in.Active || in.Failed)
  {
    return 0;
  }
  return this->WriteRecord(-1);
}

int vtkDBaseWriter::WriteRecord(vtkIdType r)
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (in.Written >= static_cast<vtkIdType>(UINT32_MAX))
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": a table holds at most "
                  << UINT32_MAX << " records");
    return 0;
  }

  char* record = in.Record.data();
  record[0] = ' ';
  char* out = record + 1;
  char number[kartovex::dbase::MaximumNumberText];
  const int arrays = in.Table ? in.Table->GetNumberOfArrays() : 0;

  for (size_t c = 0; c < in.Columns.size(); ++c)
  {
    WriterColumn& column = in.Columns[c];
    if (column.Kind == ColumnKind::Unexpected)
    {
      vtkErrorMacro(<< "Unexpected type :" << column.DataType);
      continue;
    }
    vtkAbstractArray* array =
      static_cast<int>(c) < arrays ? in.Table->GetAbstractArray(static_cast<int>(c)) : nullptr;
    const char* text = nullptr;
    size_t length = 0;
    if (r < 0)
    {
      // An empty record: every field blank, which readers take for missing.
    }
    else if (array != column.Array || r >= array->GetNumberOfTuples())
    {
      // The field stays blank rather than reading what is not there.
      if (!column.ReportedShort)
      {
        vtkErrorMacro(<< "dBASE file " << this->FileName << ": column " << column.Name
                      << (array != column.Array ? " was replaced after Initialize"
                                                : " holds fewer tuples than the table")
                      << "; its field is left blank from record " << r);
        column.ReportedShort = true;
      }
    }
    else
    {
      length = ValueText(column, array, r, number, in.Scratch, text);
      if (column.Kind == ColumnKind::Date && !column.ReportedYear)
      {
        short ymd[3] = { 0, 0, 0 };
        DateAt(static_cast<vtkDateArray*>(array), r, ymd);
        if (!YearFitsField(ymd))
        {
          vtkWarningMacro(<< "dBASE file " << this->FileName << ": the date " << ymd[0] << "-"
                          << ymd[1] << "-" << ymd[2] << " of column " << column.Name
                          << " in record " << in.Written + 1
                          << " has a year outside 0 to 9999, which a date field cannot hold; "
                             "it is written blank (as are any later such dates of the column)");
          column.ReportedYear = true;
        }
      }
      if (column.Rounded && !column.ReportedRounded)
      {
        vtkWarningMacro(<< "dBASE file " << this->FileName << ": values of column " << column.Name
                        << " hold more digits than its " << column.Decimals
                        << " declared decimals and its width of " << column.DeclaredLength
                        << " can show; they are rounded to " << column.Decimals << " decimals");
        column.ReportedRounded = true;
      }
    }
    // Left-justified, blank-padded; a text too long for its field is cut to
    // the field so that every later field stays where its descriptor says.
    const size_t field = static_cast<size_t>(column.Length);
    if (length > field &&
      (column.Kind == ColumnKind::StrArray || column.Kind == ColumnKind::Characters ||
        column.Kind == ColumnKind::Strings))
    {
      // Text beyond the most a field holds (told at Initialize): cut where a
      // UTF-8 character begins.
      length = kartovex::dbase::Utf8Prefix(std::string_view(text, length), field);
    }
    const size_t kept = std::min(length, field);
    if (kept)
    {
      std::memcpy(out, text, kept);
    }
    std::memset(out + kept, ' ', field - kept);
    out += field;
    if (length > field && !column.ReportedCut)
    {
      // A value cut to its field (a text is cut where a character begins,
      // as Initialize told, and is no overflow here).
      vtkWarningMacro(<< "dBASE file " << this->FileName
                      << ": Record overflow: the value of column " << column.Name
                      << " in record " << in.Written + 1 << " needs " << length
                      << " characters and is cut to its field of " << field
                      << " (as are any later such values of the column); you may need to make "
                         "the fields bigger");
      column.ReportedCut = true;
    }
  }
  if (!in.File.Write(record, static_cast<size_t>(in.RecordLength)))
  {
    vtkErrorMacro(<< in.File.GetProblem());
    in.Failed = true;
    return 0;
  }
  ++in.Written;
  return 1;
}

void vtkDBaseWriter::Finalize()
{
  vtkDBaseWriterInternals& in = *this->Internals;
  if (!in.Active)
  {
    return;
  }
  in.Active = false;
  const bool patched = in.File.PatchCounts(
    static_cast<std::uint32_t>(in.Written), in.HeaderLength, in.RecordLength);
  if (!patched)
  {
    vtkErrorMacro(<< in.File.GetProblem());
  }
  // Closing writes what is still buffered: a full disk shows here at the latest.
  const bool closed = in.File.Close();
  if (patched && !closed)
  {
    vtkErrorMacro(<< in.File.GetProblem());
  }
  in.Failed = in.Failed || !patched || !closed;
  in.Table = nullptr;
  std::string failedTarget;
  if (!in.Failed && in.Files)
  {
    if (const int error = in.Files->Commit(failedTarget))
    {
      vtkErrorMacro(<< "dBASE file " << this->FileName << ": cannot replace " << failedTarget
                    << ": " << std::strerror(error) << " (the earlier files are kept)");
      in.Failed = true;
    }
  }
  // A failed table's temporaries go; the earlier table stays as it was.
  in.Files.reset();
}

int vtkDBaseWriter::SaveTable(vtkFieldData* table, const char* filename)
{
  vtkNew<vtkDBaseWriter> writer;
  writer->SetFileName(filename);
  if (!writer->Initialize(table))
  {
    return 0;
  }
  while (writer->WriteNextTuple())
  {
  }
  writer->Finalize();
  return writer->Internals->Failed ? 0 : 1;
}

void vtkDBaseWriter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "FileName: " << (this->FileName ? this->FileName : "(none)") << "\n";
  os << indent << "StringFieldWidth: " << this->StringFieldWidth << "\n";
  os << indent << "IntFieldWidth: " << this->IntFieldWidth << "\n";
  os << indent << "LongFieldWidth: " << this->LongFieldWidth << "\n";
  os << indent << "FloatFieldWidth: " << this->FloatFieldWidth << "\n";
  os << indent << "DoubleFieldWidth: " << this->DoubleFieldWidth << "\n";
  os << indent << "DecimalPlaces: " << this->DecimalPlaces << "\n";
  os << indent << "WriteCodePage: " << this->WriteCodePage << "\n";
}

void vtkDBaseWriter::CollectRevisions(ostream& os)
{
  os << "vtkDBaseWriter $Revision: 2325 $\n";
}
