#include "vtkDBaseReader.h"

#include "DBaseFieldText.h"
#include "DBaseTableCodec.h"
#include "DBaseTextEncoding.h"

#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerKey.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkSMPThreadLocal.h"
#include "vtkSMPTools.h"
#include "vtkSignedCharArray.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <cmath>
#include <limits>
#include <new>
#include <cstring>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkDBaseReader);
vtkInformationKeyMacro(vtkDBaseReader, FIELD_TYPE, Integer);
vtkInformationKeyMacro(vtkDBaseReader, FIELD_LENGTH, Integer);
vtkInformationKeyMacro(vtkDBaseReader, FIELD_DECIMALS, Integer);

namespace
{
using kartovex_dbase::IntegerRange;

// What kind of array a column's values go to, as found in the table.
enum class ArrayKind
{
  Other,
  Text,
  Date,
  Int,
  LongLong,
  Double,
  Logical
};

struct ReaderColumn
{
  char Type = 'C';
  int Length = 0;
  int Decimals = 0;
  int Offset = 0;      // within the record, after the deletion flag
  int ArrayIndex = -1; // position of the column's array in the table, -1 for none
  // The array last seen at ArrayIndex and its kind, so that the class is
  // looked up once rather than for every record.
  vtkAbstractArray* Seen = nullptr;
  ArrayKind SeenKind = ArrayKind::Other;
};

ArrayKind KindOf(vtkAbstractArray* array)
{
  if (vtkStrArray::SafeDownCast(array))
  {
    return ArrayKind::Text;
  }
  if (vtkDateArray::SafeDownCast(array))
  {
    return ArrayKind::Date;
  }
  if (vtkIntArray::SafeDownCast(array))
  {
    return ArrayKind::Int;
  }
  if (vtkLongLongArray::SafeDownCast(array))
  {
    return ArrayKind::LongLong;
  }
  if (vtkDoubleArray::SafeDownCast(array))
  {
    return ArrayKind::Double;
  }
  if (vtkSignedCharArray::SafeDownCast(array))
  {
    return ArrayKind::Logical;
  }
  return ArrayKind::Other;
}

// vtkFieldData::SetArray is protected; a pointer to it, formed inside a
// derived class, replaces an array in place for any field data.
struct FieldDataSlot : vtkFieldData
{
  static void Replace(vtkFieldData* table, int index, vtkAbstractArray* array)
  {
    void (vtkFieldData::*setArray)(int, vtkAbstractArray*) = &FieldDataSlot::SetArray;
    (table->*setArray)(index, array);
  }
};

// A numeric field that holds no number: blank, or filled with '*' (what
// dBASE writes for a value too wide for its field).
bool IsMissingNumber(std::string_view text)
{
  for (char c : text)
  {
    if (c != ' ' && c != '*')
    {
      return false;
    }
  }
  return true;
}

// True when a numeric text holds a real number rather than an integer.
bool IsRealText(std::string_view text)
{
  return text.find_first_of(".eE") != std::string_view::npos;
}

// The definition of a column as the file gives it, on its array.
void MarkField(vtkAbstractArray* array, char type, int length, int decimals)
{
  vtkInformation* info = array->GetInformation();
  info->Set(vtkDBaseReader::FIELD_TYPE(), static_cast<unsigned char>(type));
  info->Set(vtkDBaseReader::FIELD_LENGTH(), length);
  info->Set(vtkDBaseReader::FIELD_DECIMALS(), decimals);
}

// Appends one character value as InsertNextStringValue does, filling the
// tuple in place when the value fits the width (the usual case).
void AppendText(vtkStrArray* array, std::string_view value)
{
  const vtkIdType n = static_cast<vtkIdType>(value.size());
  const vtkIdType width = array->GetNumberOfComponents();
  if (n <= width && n <= array->GetMaximumStringLength())
  {
    const vtkIdType tuple = array->GetNumberOfTuples();
    if (char* p = array->WritePointer(tuple * width, width))
    {
      if (n > 0)
      {
        std::memcpy(p, value.data(), static_cast<size_t>(n));
      }
      std::memset(p + n, 0, static_cast<size_t>(width - n));
      return;
    }
  }
  array->InsertNextStringValue(std::string(value).c_str());
}
}

class vtkDBaseReaderInternals
{
public:
  kartovex_dbase::TableReader File;
  std::vector<ReaderColumn> Columns;
  std::vector<kartovex_dbase::FieldDescriptor> Fields; // every column, in file order
  vtkIdType Records = 0;
  vtkIdType Position = 0;
  bool Damaged = false;         // fewer records than the header claims
  bool ReportedOutside = false; // an out-of-range index was reported
  vtkIdType ReserveTuples = 0;  // capacity to give promoted arrays
  vtkNew<vtkDate> Date;
  kartovex_dbase::TextDecoder Decoder;
  std::string Encoding;        // the table's text encoding
  std::string Decoded;         // scratch for one decoded value
  bool ReportedUndecodable = false;
  vtkDBaseReader* Owner = nullptr;
  vtkSmartPointer<vtkFieldData> Table; // the table Initialize filled, held while in use

  void Reset()
  {
    this->File.Close();
    this->Columns.clear();
    this->Fields.clear();
    this->Records = 0;
    this->Position = 0;
    this->Damaged = false;
    this->ReportedOutside = false;
    this->ReserveTuples = 0;
    this->ReportedUndecodable = false;
    this->Encoding.clear();
    this->Table = nullptr;
  }

  void AppendRecord(const char* record, vtkFieldData* table);

  // Appends `count` consecutive records (count x record length bytes at
  // block): the fields are parsed on several threads, then appended column by
  // column with the same values and array types as AppendRecord gives.
  void AppendBlock(const char* block, vtkIdType count, vtkFieldData* table);

private:
  void AppendDate(vtkDateArray* array, std::string_view text);
  // Replaces the column's array by a wider one holding the same values.
  vtkDataArray* Promote(vtkFieldData* table, ReaderColumn& column, ArrayKind to);
};

void vtkDBaseReaderInternals::AppendDate(vtkDateArray* array, std::string_view text)
{
  int year, month, day;
  kartovex_dbase::ParseDate(text, &year, &month, &day);
  if (vtkDateArray::IsValidDate(year, month, day))
  {
    const short tuple[3] = { static_cast<short>(year), static_cast<short>(month),
      static_cast<short>(day) };
    array->InsertNextTypedTuple(tuple);
  }
  else if (array->GetDebug())
  {
    // The array's own insertion reports the blanked date.
    this->Date->SetMonth(static_cast<short>(month));
    this->Date->SetDay(static_cast<short>(day));
    this->Date->SetYear(static_cast<short>(year));
    array->InsertNextDate(this->Date);
  }
  else
  {
    const short blank[3] = { 0, 0, 0 };
    array->InsertNextTypedTuple(blank);
  }
}

vtkDataArray* vtkDBaseReaderInternals::Promote(
  vtkFieldData* table, ReaderColumn& column, ArrayKind to)
{
  vtkDataArray* from = vtkDataArray::SafeDownCast(column.Seen);
  vtkSmartPointer<vtkDataArray> wider;
  if (to == ArrayKind::LongLong)
  {
    wider = vtkSmartPointer<vtkLongLongArray>::New();
  }
  else
  {
    wider = vtkSmartPointer<vtkDoubleArray>::New();
  }
  const vtkIdType count = from->GetNumberOfTuples();
  const int components = from->GetNumberOfComponents();
  wider->SetName(from->GetName());
  wider->SetNumberOfComponents(components);
  MarkField(wider, column.Type, column.Length, column.Decimals);
  // Room for the records still to come when the whole table is being read.
  wider->Allocate(std::max(count, this->ReserveTuples) * components);
  wider->SetNumberOfTuples(count);
  const vtkIdType values = count * components;
  if (auto* ints = vtkIntArray::SafeDownCast(from))
  {
    if (to == ArrayKind::LongLong)
    {
      std::copy(ints->GetPointer(0), ints->GetPointer(0) + values,
        static_cast<vtkLongLongArray*>(wider.Get())->GetPointer(0));
    }
    else
    {
      std::copy(ints->GetPointer(0), ints->GetPointer(0) + values,
        static_cast<vtkDoubleArray*>(wider.Get())->GetPointer(0));
    }
  }
  else if (auto* longs = vtkLongLongArray::SafeDownCast(from))
  {
    double* out = static_cast<vtkDoubleArray*>(wider.Get())->GetPointer(0);
    for (vtkIdType i = 0; i < values; ++i)
    {
      out[i] = static_cast<double>(longs->GetValue(i));
    }
  }
  FieldDataSlot::Replace(table, column.ArrayIndex, wider);
  column.Seen = wider;
  column.SeenKind = to;
  return wider;
}

void vtkDBaseReaderInternals::AppendRecord(const char* record, vtkFieldData* table)
{
  const char* fields = record + 1; // after the deletion flag, which is not examined
  const int arrays = table->GetNumberOfArrays();
  for (ReaderColumn& column : this->Columns)
  {
    if (column.ArrayIndex < 0 || column.ArrayIndex >= arrays)
    {
      continue;
    }
    vtkAbstractArray* array = table->GetAbstractArray(column.ArrayIndex);
    if (array != column.Seen)
    {
      column.Seen = array;
      column.SeenKind = KindOf(array);
    }
    const char* field = fields + column.Offset;
    switch (column.Type)
    {
      case 'C':
        if (column.SeenKind == ArrayKind::Text)
        {
          const std::string_view value = kartovex_dbase::CharacterValue(field, column.Length);
          const bool utf8 = this->Decoder.PassesThrough();
          const bool decoded = utf8 ? kartovex_dbase::IsValidUtf8(value)
                                    : this->Decoder.Decode(value, this->Decoded);
          if (!decoded && !this->ReportedUndecodable)
          {
            this->ReportedUndecodable = true;
            vtkWarningWithObjectMacro(this->Owner, << "dBASE file " << this->Owner->GetFileName()
              << ": text that is not valid " << this->Encoding
              << " is kept as its bytes (further such values are not reported)");
          }
          AppendText(static_cast<vtkStrArray*>(array),
            utf8 ? value : std::string_view(this->Decoded));
        }
        break;
      case 'L':
        if (column.SeenKind == ArrayKind::Logical)
        {
          // True, false, or -1 for unknown ('?', blank or anything else).
          const char c = column.Length > 0 ? field[0] : ' ';
          const signed char value = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1
            : (c == 'F' || c == 'f' || c == 'N' || c == 'n')                       ? 0
                                                                                 : -1;
          static_cast<vtkSignedCharArray*>(array)->InsertNextValue(value);
        }
        break;
      case 'D':
        if (column.SeenKind == ArrayKind::Date)
        {
          this->AppendDate(static_cast<vtkDateArray*>(array),
            kartovex_dbase::FieldText(field, column.Length));
        }
        break;
      case 'F':
        if (column.SeenKind == ArrayKind::Double)
        {
          const std::string_view text = kartovex_dbase::FieldText(field, column.Length);
          static_cast<vtkDoubleArray*>(array)->InsertNextValue(IsMissingNumber(text)
              ? std::numeric_limits<double>::quiet_NaN()
              : kartovex_dbase::ParseReal(text));
        }
        break;
      case 'N':
      {
        const std::string_view text = kartovex_dbase::FieldText(field, column.Length);
        ArrayKind kind = column.SeenKind;
        if (kind != ArrayKind::Int && kind != ArrayKind::LongLong && kind != ArrayKind::Double)
        {
          break;
        }
        std::int64_t value = 0;
        const bool missing = IsMissingNumber(text);
        if (missing && kind != ArrayKind::Double)
        {
          // Integers have no missing value: the column becomes reals, NaN here.
          array = this->Promote(table, column, ArrayKind::Double);
          kind = ArrayKind::Double;
        }
        if (missing)
        {
          static_cast<vtkDoubleArray*>(array)->InsertNextValue(
            std::numeric_limits<double>::quiet_NaN());
          break;
        }
        if (kind != ArrayKind::Double)
        {
          // Integers stay integers while they fit; a decimal point or a value
          // beyond 64 bits turns the column into reals, one beyond 32 bits into
          // 64-bit integers.
          const IntegerRange range = IsRealText(text)
            ? IntegerRange::Beyond
            : kartovex_dbase::ParseInteger(text, &value);
          if (range == IntegerRange::Int32 && kind == ArrayKind::Int)
          {
            static_cast<vtkIntArray*>(array)->InsertNextValue(static_cast<int>(value));
            break;
          }
          if (range != IntegerRange::Beyond)
          {
            vtkDataArray* target =
              (kind == ArrayKind::Int) ? this->Promote(table, column, ArrayKind::LongLong) : nullptr;
            static_cast<vtkLongLongArray*>(target ? target : array)->InsertNextValue(value);
            break;
          }
          array = this->Promote(table, column, ArrayKind::Double);
        }
        static_cast<vtkDoubleArray*>(array)->InsertNextValue(kartovex_dbase::ParseReal(text));
        break;
      }
      default:
        break;
    }
  }
}

namespace
{
// Number ranges of a numeric field, as parsed ahead of appending.
enum NumberRange : unsigned char
{
  InInt32,
  InInt64,
  NotInteger, // a real text, or an integer beyond 64 bits
  Missing
};

// The values of one column over a block of records, parsed apart from the
// arrays so that the records can be parsed on several threads.
struct ParsedColumn
{
  std::vector<std::string_view> Text;     // 'C': the values, in UTF-8
  std::vector<std::string> Decoded;       // 'C' of tables in other encodings
  std::vector<signed char> Logical;       // 'L'
  std::vector<std::array<int, 3>> Dates;  // 'D': year, month, day
  std::vector<double> Real;               // 'F'; 'N' where RealParsed
  std::vector<std::int64_t> Integer;      // 'N'
  std::vector<unsigned char> Range;       // 'N': a NumberRange
  bool RealParsed = false;                // 'N': Real holds every value's real reading
};

// One text decoder per thread: a decoder keeps conversion state.
using DecoderSlot = std::shared_ptr<kartovex_dbase::TextDecoder>;

struct BlockParser
{
  const char* Block;
  int RecordLength;
  const std::vector<ReaderColumn>* Columns;
  std::vector<ParsedColumn>* Parsed;
  const std::vector<ArrayKind>* Kinds; // each column's array kind at the block's start
  const std::string* Encoding;
  bool PassesThrough;
  vtkSMPThreadLocal<DecoderSlot> Decoders;
  vtkSMPThreadLocal<unsigned char> Undecodable;

  BlockParser(const char* block, int recordLength, const std::vector<ReaderColumn>* columns,
    std::vector<ParsedColumn>* parsed, const std::vector<ArrayKind>* kinds,
    const std::string* encoding, bool passesThrough)
    : Block(block)
    , RecordLength(recordLength)
    , Columns(columns)
    , Parsed(parsed)
    , Kinds(kinds)
    , Encoding(encoding)
    , PassesThrough(passesThrough)
    , Undecodable(0)
  {
  }

  void operator()(vtkIdType begin, vtkIdType end)
  {
    DecoderSlot& decoder = this->Decoders.Local();
    if (!this->PassesThrough && !decoder)
    {
      decoder = std::make_shared<kartovex_dbase::TextDecoder>();
      decoder->Open(*this->Encoding);
    }
    unsigned char& undecodable = this->Undecodable.Local();
    for (std::size_t c = 0; c < this->Columns->size(); ++c)
    {
      const ReaderColumn& column = (*this->Columns)[c];
      ParsedColumn& parsed = (*this->Parsed)[c];
      const ArrayKind kind = (*this->Kinds)[c];
      if (kind == ArrayKind::Other)
      {
        continue;
      }
      for (vtkIdType r = begin; r < end; ++r)
      {
        const char* field = this->Block + r * this->RecordLength + 1 + column.Offset;
        switch (column.Type)
        {
          case 'C':
          {
            const std::string_view value = kartovex_dbase::CharacterValue(field, column.Length);
            if (this->PassesThrough)
            {
              undecodable |= kartovex_dbase::IsValidUtf8(value) ? 0 : 1;
              parsed.Text[r] = value;
            }
            else
            {
              std::string& out = parsed.Decoded[r];
              undecodable |= decoder->Decode(value, out) ? 0 : 1;
              parsed.Text[r] = out;
            }
            break;
          }
          case 'L':
          {
            const char ch = column.Length > 0 ? field[0] : ' ';
            parsed.Logical[r] = (ch == 'T' || ch == 't' || ch == 'Y' || ch == 'y') ? 1
              : (ch == 'F' || ch == 'f' || ch == 'N' || ch == 'n')                 ? 0
                                                                                 : -1;
            break;
          }
          case 'D':
          {
            std::array<int, 3>& date = parsed.Dates[r];
            kartovex_dbase::ParseDate(
              kartovex_dbase::FieldText(field, column.Length), &date[0], &date[1], &date[2]);
            break;
          }
          case 'F':
          {
            const std::string_view text = kartovex_dbase::FieldText(field, column.Length);
            parsed.Real[r] = IsMissingNumber(text) ? std::numeric_limits<double>::quiet_NaN()
                                                   : kartovex_dbase::ParseReal(text);
            break;
          }
          case 'N':
          {
            const std::string_view text = kartovex_dbase::FieldText(field, column.Length);
            if (IsMissingNumber(text))
            {
              parsed.Range[r] = Missing;
              break;
            }
            std::int64_t value = 0;
            const IntegerRange range = (kind == ArrayKind::Double || IsRealText(text))
              ? IntegerRange::Beyond
              : kartovex_dbase::ParseInteger(text, &value);
            parsed.Range[r] = range == IntegerRange::Int32 ? InInt32
              : range == IntegerRange::Int64               ? InInt64
                                                           : NotInteger;
            parsed.Integer[r] = value;
            if (parsed.RealParsed || range == IntegerRange::Beyond)
            {
              parsed.Real[r] = kartovex_dbase::ParseReal(text);
            }
            break;
          }
          default:
            break;
        }
      }
    }
  }
};
}

void vtkDBaseReaderInternals::AppendBlock(const char* block, vtkIdType count, vtkFieldData* table)
{
  if (count <= 0)
  {
    return;
  }
  const int arrays = table->GetNumberOfArrays();
  const std::size_t columns = this->Columns.size();
  std::vector<ArrayKind> kinds(columns, ArrayKind::Other);
  std::vector<ParsedColumn> parsed(columns);
  const std::size_t n = static_cast<std::size_t>(count);
  const bool passes = this->Decoder.PassesThrough();
  for (std::size_t c = 0; c < columns; ++c)
  {
    ReaderColumn& column = this->Columns[c];
    if (column.ArrayIndex < 0 || column.ArrayIndex >= arrays)
    {
      continue;
    }
    vtkAbstractArray* array = table->GetAbstractArray(column.ArrayIndex);
    if (array != column.Seen)
    {
      column.Seen = array;
      column.SeenKind = KindOf(array);
    }
    // Only the columns whose arrays take their field's values are parsed.
    const ArrayKind kind = column.SeenKind;
    const bool used = (column.Type == 'C' && kind == ArrayKind::Text) ||
      (column.Type == 'L' && kind == ArrayKind::Logical) ||
      (column.Type == 'D' && kind == ArrayKind::Date) ||
      (column.Type == 'F' && kind == ArrayKind::Double) ||
      (column.Type == 'N' &&
        (kind == ArrayKind::Int || kind == ArrayKind::LongLong || kind == ArrayKind::Double));
    if (!used)
    {
      continue;
    }
    kinds[c] = kind;
    ParsedColumn& p = parsed[c];
    switch (column.Type)
    {
      case 'C':
        p.Text.resize(n);
        if (!passes)
        {
          p.Decoded.resize(n);
        }
        break;
      case 'L':
        p.Logical.resize(n);
        break;
      case 'D':
        p.Dates.resize(n);
        break;
      case 'F':
        p.Real.resize(n);
        break;
      case 'N':
        p.Range.resize(n);
        p.Integer.resize(n);
        p.Real.resize(n);
        p.RealParsed = kind == ArrayKind::Double;
        break;
      default:
        break;
    }
  }

  BlockParser parser(block, this->File.GetLayout().RecordLength, &this->Columns, &parsed, &kinds,
    &this->Encoding, passes);
  vtkSMPTools::For(0, count, std::max<vtkIdType>(256, count / 256), parser);
  bool undecodable = false;
  for (unsigned char flag : parser.Undecodable)
  {
    undecodable = undecodable || flag != 0;
  }
  if (undecodable && !this->ReportedUndecodable)
  {
    this->ReportedUndecodable = true;
    vtkWarningWithObjectMacro(this->Owner, << "dBASE file " << this->Owner->GetFileName()
      << ": text that is not valid " << this->Encoding
      << " is kept as its bytes (further such values are not reported)");
  }

  // Appending, column by column, in record order: a column's array changes
  // type exactly where it would with the records appended one by one.
  const int recordLength = this->File.GetLayout().RecordLength;
  for (std::size_t c = 0; c < columns; ++c)
  {
    ReaderColumn& column = this->Columns[c];
    if (kinds[c] == ArrayKind::Other)
    {
      continue;
    }
    ParsedColumn& p = parsed[c];
    vtkAbstractArray* array = column.Seen;
    switch (column.Type)
    {
      case 'C':
      {
        auto* text = static_cast<vtkStrArray*>(array);
        const vtkIdType width = text->GetNumberOfComponents();
        const std::size_t fits =
          static_cast<std::size_t>(std::max<vtkIdType>(0, std::min(width, text->GetMaximumStringLength())));
        bool allFit = true;
        for (std::size_t r = 0; r < n && allFit; ++r)
        {
          allFit = p.Text[r].size() <= fits;
        }
        if (!allFit)
        {
          for (std::size_t r = 0; r < n; ++r)
          {
            AppendText(text, p.Text[r]);
          }
          break;
        }
        // Every value fills its tuple in place, as AppendText would one by one.
        const vtkIdType start = text->GetNumberOfTuples();
        char* out = text->WritePointer(start * width, count * width);
        vtkSMPTools::For(0, count, 4096, [&](vtkIdType begin, vtkIdType end) {
          for (vtkIdType r = begin; r < end; ++r)
          {
            const std::string_view value = p.Text[static_cast<std::size_t>(r)];
            char* tuple = out + r * width;
            if (!value.empty())
            {
              std::memcpy(tuple, value.data(), value.size());
            }
            std::memset(tuple + value.size(), 0, static_cast<std::size_t>(width) - value.size());
          }
        });
        break;
      }
      case 'L':
      {
        auto* logical = static_cast<vtkSignedCharArray*>(array);
        const vtkIdType start = logical->GetNumberOfTuples();
        std::copy(p.Logical.begin(), p.Logical.end(), logical->WritePointer(start, count));
        break;
      }
      case 'D':
      {
        auto* dates = static_cast<vtkDateArray*>(array);
        for (std::size_t r = 0; r < n; ++r)
        {
          const std::array<int, 3>& d = p.Dates[r];
          if (vtkDateArray::IsValidDate(d[0], d[1], d[2]))
          {
            const short tuple[3] = { static_cast<short>(d[0]), static_cast<short>(d[1]),
              static_cast<short>(d[2]) };
            dates->InsertNextTypedTuple(tuple);
          }
          else if (dates->GetDebug())
          {
            this->Date->SetMonth(static_cast<short>(d[1]));
            this->Date->SetDay(static_cast<short>(d[2]));
            this->Date->SetYear(static_cast<short>(d[0]));
            dates->InsertNextDate(this->Date);
          }
          else
          {
            const short blank[3] = { 0, 0, 0 };
            dates->InsertNextTypedTuple(blank);
          }
        }
        break;
      }
      case 'F':
      {
        auto* reals = static_cast<vtkDoubleArray*>(array);
        const vtkIdType start = reals->GetNumberOfTuples();
        std::copy(p.Real.begin(), p.Real.end(), reals->WritePointer(start, count));
        break;
      }
      case 'N':
      {
        ArrayKind kind = kinds[c];
        // A block whose values all fit the array as it is: no record changes
        // its type, and the values are stored on several threads.
        bool uniform = true;
        for (std::size_t r = 0; r < n && uniform; ++r)
        {
          const unsigned char range = p.Range[r];
          uniform = kind == ArrayKind::Double ||
            (kind == ArrayKind::Int && range == InInt32) ||
            (kind == ArrayKind::LongLong && (range == InInt32 || range == InInt64));
        }
        if (uniform)
        {
          const vtkIdType start = array->GetNumberOfTuples();
          if (kind == ArrayKind::Int)
          {
            int* out = static_cast<vtkIntArray*>(array)->WritePointer(start, count);
            vtkSMPTools::For(0, count, 4096, [&](vtkIdType begin, vtkIdType end) {
              for (vtkIdType r = begin; r < end; ++r)
              {
                out[r] = static_cast<int>(p.Integer[static_cast<std::size_t>(r)]);
              }
            });
          }
          else if (kind == ArrayKind::LongLong)
          {
            long long* out = static_cast<vtkLongLongArray*>(array)->WritePointer(start, count);
            std::copy(p.Integer.begin(), p.Integer.end(), out);
          }
          else
          {
            double* out = static_cast<vtkDoubleArray*>(array)->WritePointer(start, count);
            vtkSMPTools::For(0, count, 4096, [&](vtkIdType begin, vtkIdType end) {
              for (vtkIdType r = begin; r < end; ++r)
              {
                const std::size_t i = static_cast<std::size_t>(r);
                out[r] = p.Range[i] == Missing ? std::numeric_limits<double>::quiet_NaN() : p.Real[i];
              }
            });
          }
          break;
        }
        for (std::size_t r = 0; r < n; ++r)
        {
          const unsigned char range = p.Range[r];
          if (range == Missing)
          {
            if (kind != ArrayKind::Double)
            {
              array = this->Promote(table, column, ArrayKind::Double);
              kind = ArrayKind::Double;
            }
            static_cast<vtkDoubleArray*>(array)->InsertNextValue(
              std::numeric_limits<double>::quiet_NaN());
            continue;
          }
          if (kind != ArrayKind::Double)
          {
            if (range == InInt32 && kind == ArrayKind::Int)
            {
              static_cast<vtkIntArray*>(array)->InsertNextValue(static_cast<int>(p.Integer[r]));
              continue;
            }
            if (range != NotInteger)
            {
              if (kind == ArrayKind::Int)
              {
                array = this->Promote(table, column, ArrayKind::LongLong);
                kind = ArrayKind::LongLong;
              }
              static_cast<vtkLongLongArray*>(array)->InsertNextValue(p.Integer[r]);
              continue;
            }
            array = this->Promote(table, column, ArrayKind::Double);
            kind = ArrayKind::Double;
          }
          // Read as a real: parsed already unless the column became reals
          // within this block.
          const double value = (p.RealParsed || range == NotInteger)
            ? p.Real[r]
            : kartovex_dbase::ParseReal(kartovex_dbase::FieldText(
                block + static_cast<std::ptrdiff_t>(r) * recordLength + 1 + column.Offset,
                column.Length));
          static_cast<vtkDoubleArray*>(array)->InsertNextValue(value);
        }
        break;
      }
      default:
        break;
    }
  }
}

vtkDBaseReader::vtkDBaseReader()
  : Internals(new vtkDBaseReaderInternals)
{
}

vtkDBaseReader::~vtkDBaseReader()
{
  delete this->Internals;
  this->SetFileName(nullptr);
}

namespace
{
// A field name in UTF-8 (names are stored in the table's encoding too).
std::string DecodedName(vtkDBaseReaderInternals& in, const std::string& name)
{
  std::string decoded;
  in.Decoder.Decode(name, decoded);
  return decoded;
}
}

int vtkDBaseReader::Initialize(vtkFieldData* table)
{
  vtkDBaseReaderInternals& in = *this->Internals;
  in.Reset();
  if (!table || !this->FileName)
  {
    return 0;
  }
  using kartovex_dbase::TableReader;
  const TableReader::OpenResult opened = in.File.Open(this->FileName);
  if (opened == TableReader::OpenResult::CannotOpen)
  {
    return 0;
  }
  if (opened == TableReader::OpenResult::Damaged)
  {
    vtkErrorMacro(<< in.File.GetProblem());
    return 0;
  }
  std::int64_t records = in.File.GetNumberOfRecords();
  if (!in.File.GetProblem().empty())
  {
    vtkErrorMacro(<< in.File.GetProblem() << "; reading the " << records << " before it");
    in.Damaged = true;
  }
  if (records > INT_MAX)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": " << records
                  << " records are more than this reader can index; reading the first "
                  << INT_MAX);
    records = INT_MAX;
    in.Damaged = true;
  }
  // Memory the arrays take per record. For sound tables it is a few times the
  // record length at most, but fields of length 0 cost memory without costing
  // file bytes; a table that would need far more memory than its file size
  // can justify is read only as far as that bound.
  std::int64_t perRecord = 0;
  for (const kartovex_dbase::FieldDescriptor& field : in.File.GetLayout().Fields)
  {
    perRecord += field.Type == 'C' ? field.Length + 1
      : (field.Type == 'D' || field.Type == 'F' || field.Type == 'N') ? 8 : 0;
  }
  const std::int64_t allowed = 64 * in.File.GetFileSize() + (std::int64_t(64) << 20);
  if (perRecord > 0 && records > allowed / perRecord)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": " << records << " records of "
                  << in.File.GetLayout().Fields.size() << " fields would need "
                  << records * perRecord << " bytes of memory for a file of "
                  << in.File.GetFileSize() << " bytes; reading the first " << allowed / perRecord);
    records = allowed / perRecord;
    in.Damaged = true;
  }
  in.Records = static_cast<vtkIdType>(records);
  in.Owner = this;
  in.Encoding =
    kartovex_dbase::FindTableEncoding(this->FileName, in.File.GetLayout().LanguageDriver);
  if (!in.Decoder.Open(in.Encoding))
  {
    vtkWarningMacro(<< "dBASE file " << this->FileName << ": the text encoding " << in.Encoding
                    << " is unknown; text is kept as its bytes");
    in.Encoding = "UTF-8";
    in.Decoder.Open(in.Encoding);
  }

  table->Initialize();
  in.Table = table;
  for (const kartovex_dbase::FieldDescriptor& field : in.File.GetLayout().Fields)
  {
    ReaderColumn column;
    column.Type = field.Type;
    column.Length = field.Length;
    column.Decimals = field.Decimals;
    column.Offset = field.Offset;
    vtkSmartPointer<vtkAbstractArray> array;
    switch (field.Type)
    {
      case 'C':
      {
        auto text = vtkSmartPointer<vtkStrArray>::New();
        text->SetNumberOfComponents(field.Length + 1);
        array = text;
        break;
      }
      case 'D':
        array = vtkSmartPointer<vtkDateArray>::New();
        break;
      case 'F':
        array = vtkSmartPointer<vtkDoubleArray>::New();
        break;
      case 'N':
        array = vtkSmartPointer<vtkIntArray>::New();
        break;
      case 'L':
        array = vtkSmartPointer<vtkSignedCharArray>::New();
        break;
      case 'M':
        break;
      default:
        vtkErrorMacro(<< "Unrecognized type : " << field.Type);
        break;
    }
    if (array)
    {
      MarkField(array, field.Type, field.Length, field.Decimals);
      const std::string name = DecodedName(in, field.Name);
      if (!table->GetAbstractArray(name.c_str()))
      {
        array->SetName(name.c_str());
      }
      column.ArrayIndex = table->AddArray(array);
    }
    in.Columns.push_back(column);
  }
  in.Fields = in.File.GetLayout().Fields;
  for (kartovex_dbase::FieldDescriptor& field : in.Fields)
  {
    field.Name = DecodedName(in, field.Name);
  }
  return 1;
}

namespace
{
const kartovex_dbase::FieldDescriptor* FieldAt(
  const std::vector<kartovex_dbase::FieldDescriptor>& fields, int i)
{
  return (i >= 0 && static_cast<size_t>(i) < fields.size()) ? &fields[static_cast<size_t>(i)]
                                                            : nullptr;
}
}

int vtkDBaseReader::GetNumberOfFields()
{
  return static_cast<int>(this->Internals->Fields.size());
}

const char* vtkDBaseReader::GetFieldName(int i)
{
  const auto* field = FieldAt(this->Internals->Fields, i);
  return field ? field->Name.c_str() : nullptr;
}

char vtkDBaseReader::GetFieldType(int i)
{
  const auto* field = FieldAt(this->Internals->Fields, i);
  return field ? field->Type : '\0';
}

int vtkDBaseReader::GetFieldLength(int i)
{
  const auto* field = FieldAt(this->Internals->Fields, i);
  return field ? field->Length : 0;
}

int vtkDBaseReader::GetFieldDecimals(int i)
{
  const auto* field = FieldAt(this->Internals->Fields, i);
  return field ? field->Decimals : 0;
}

int vtkDBaseReader::GetTuple(int index, vtkFieldData* table)
{
  vtkDBaseReaderInternals& in = *this->Internals;
  if (!table || !in.File.IsOpen() || in.Position >= in.Records)
  {
    return 0;
  }
  if (index < 0 || index >= in.Records)
  {
    if (!in.ReportedOutside)
    {
      vtkErrorMacro(<< "dBASE file " << this->FileName << ": record " << index
                    << " lies outside its " << in.Records
                    << " records (further such requests are not reported)");
      in.ReportedOutside = true;
    }
    return 0;
  }
  // Records asked for in sequence come from blocks of records read ahead.
  const char* record = in.File.ReadRecord(index);
  if (!record)
  {
    vtkErrorMacro(<< in.File.GetProblem());
    return 0;
  }
  if (!this->CheckRecord(record, index))
  {
    return 0;
  }
  try
  {
    in.AppendRecord(record, table);
  }
  catch (const std::bad_alloc&)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": not enough memory to read record "
                  << index + 1);
    return 0;
  }
  return 1;
}

int vtkDBaseReader::CheckRecord(const char* record, vtkIdType index)
{
  // Every record begins with its deletion flag, a blank or '*' (some
  // writers use other bytes); a zero byte is where a file holds no records
  // any more (one cut short, or extended with zeros).
  if (record[0] != '\0')
  {
    return 1;
  }
  vtkErrorMacro(<< "dBASE file " << this->FileName << ": the records end at record " << index + 1
                << " of " << this->Internals->Records << " (it holds only zero bytes)");
  this->Internals->Records = index;
  this->Internals->Damaged = true;
  return 0;
}

int vtkDBaseReader::GetNextTuple(vtkFieldData* table)
{
  vtkDBaseReaderInternals& in = *this->Internals;
  const int read = this->GetTuple(static_cast<int>(in.Position), table);
  if (read)
  {
    ++in.Position;
  }
  return read;
}

int vtkDBaseReader::GetNumberOfTuples()
{
  return static_cast<int>(this->Internals->Records);
}

int vtkDBaseReader::ReadAllRecords(vtkFieldData* table)
{
  vtkDBaseReaderInternals& in = *this->Internals;
  if (!table || !in.File.IsOpen() || in.Position >= in.Records)
  {
    return 1;
  }
  const vtkIdType first = in.Position;
  const vtkIdType wanted = in.Records - first;
  const vtkIdType read = this->ReadRecords(first, wanted, table);
  in.Position = first + read;
  return read == wanted ? 1 : 0;
}

vtkIdType vtkDBaseReader::ReadRecords(vtkIdType first, vtkIdType count, vtkFieldData* table)
{
  vtkDBaseReaderInternals& in = *this->Internals;
  if (!table || !in.File.IsOpen() || count <= 0)
  {
    return 0;
  }
  if (first < 0 || first >= in.Records)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": record " << first
                  << " lies outside its " << in.Records << " records");
    return 0;
  }
  if (count > in.Records - first)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": records " << first << " to "
                  << first + count - 1 << " asked for, it holds " << in.Records);
    count = in.Records - first;
  }
  // Room for the records ahead, but never more than some million at once:
  // a file may be sparse, and what its records hold decides what is kept.
  in.ReserveTuples = table->GetNumberOfTuples() + std::min<vtkIdType>(count, 1 << 20);
  for (int i = 0; i < table->GetNumberOfArrays(); ++i)
  {
    vtkAbstractArray* array = table->GetAbstractArray(i);
    if (array && array->GetSize() < in.ReserveTuples * array->GetNumberOfComponents())
    {
      array->Resize(in.ReserveTuples);
    }
  }
  // Blocks of about 2 MiB: large enough to share among threads, small
  // enough that the file's bytes never sit in memory all at once.
  const int recordLength = in.File.GetLayout().RecordLength;
  const vtkIdType chunk = std::max<vtkIdType>(1, (2 << 20) / recordLength);
  std::vector<char> block(static_cast<size_t>(std::min(chunk, count) * recordLength));
  vtkIdType done = 0;
  try
  {
    while (done < count)
    {
      const vtkIdType start = first + done;
      vtkIdType n = std::min(chunk, count - done);
      if (!in.File.ReadRecords(start, n, block.data()))
      {
        vtkErrorMacro(<< in.File.GetProblem());
        return done;
      }
      // The records end at the first one that holds only zero bytes.
      vtkIdType whole = 0;
      while (whole < n && block[static_cast<size_t>(whole * recordLength)] != '\0')
      {
        ++whole;
      }
      in.AppendBlock(block.data(), whole, table);
      done += whole;
      if (whole < n)
      {
        this->CheckRecord(block.data() + whole * recordLength, start + whole);
        return done;
      }
    }
  }
  catch (const std::bad_alloc&)
  {
    vtkErrorMacro(<< "dBASE file " << this->FileName << ": not enough memory to read records "
                  << first + 1 << " to " << first + count);
  }
  return done;
}

int vtkDBaseReader::GetFieldNames(vtkStrArray* tableNames, const char* filename)
{
  if (!tableNames)
  {
    return 0;
  }
  tableNames->Initialize();
  if (!filename)
  {
    return 0;
  }
  kartovex_dbase::TableReader file;
  const auto opened = file.OpenDescriptors(filename);
  if (opened == kartovex_dbase::TableReader::OpenResult::CannotOpen)
  {
    return 0;
  }
  if (opened == kartovex_dbase::TableReader::OpenResult::Damaged)
  {
    vtkNew<vtkDBaseReader> reporter;
    vtkErrorWithObjectMacro(reporter, << file.GetProblem());
    return 0;
  }
  for (const kartovex_dbase::FieldDescriptor& field : file.GetLayout().Fields)
  {
    tableNames->InsertNextStringValue(field.Name.c_str());
  }
  return 1;
}

int vtkDBaseReader::LoadTable(vtkFieldData* table, const char* filename)
{
  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(filename);
  if (!reader->Initialize(table))
  {
    return 0;
  }
  int read = 0;
  try
  {
    read = reader->ReadAllRecords(table);
  }
  catch (const std::bad_alloc&)
  {
    vtkErrorWithObjectMacro(reader, << "dBASE file " << filename
                                    << ": not enough memory to read all its records");
  }
  return (read && !reader->Internals->Damaged) ? 1 : 0;
}

void vtkDBaseReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "FileName: " << (this->FileName ? this->FileName : "(none)") << "\n";
  os << indent << "Number Of Tuples: " << this->Internals->Records << "\n";
  os << indent << "Number Of Fields: " << this->Internals->Fields.size() << "\n";
}

void vtkDBaseReader::CollectRevisions(ostream& os)
{
  os << "vtkDBaseReader $Revision: 2325 $\n";
}

const char* vtkDBaseReader::GetEncoding()
{
  return this->Internals->Encoding.c_str();
}
