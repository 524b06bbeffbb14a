#include "vtkDBaseReader.h"

#include "DBaseFieldDecoder.h"
#include "DBaseFieldText.h"
#include "DBaseTableCodec.h"
#include "DBaseTextEncoding.h"

#include "vtkDate.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkIdList.h"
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
#include <atomic>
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
using kartovex::dbase::IntegerRange;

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

// The width of the numbers an array of a numeric column takes.
kartovex::dbase::NumberWidth WidthOf(ArrayKind kind)
{
  return kind == ArrayKind::Int ? kartovex::dbase::NumberWidth::Int32
    : kind == ArrayKind::LongLong ? kartovex::dbase::NumberWidth::Int64
                                  : kartovex::dbase::NumberWidth::Real;
}

ArrayKind KindFor(kartovex::dbase::NumberWidth width)
{
  return width == kartovex::dbase::NumberWidth::Int32 ? ArrayKind::Int
    : width == kartovex::dbase::NumberWidth::Int64   ? ArrayKind::LongLong
                                                     : ArrayKind::Double;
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
  kartovex::dbase::TableReader File;
  std::vector<ReaderColumn> Columns;
  std::vector<kartovex::dbase::FieldDescriptor> Fields; // every column, in file order
  vtkIdType Records = 0;
  vtkIdType Position = 0;
  bool Damaged = false;         // fewer records than the header claims
  bool ReportedOutside = false; // an out-of-range index was reported
  vtkIdType ReserveTuples = 0;  // capacity to give promoted arrays
  vtkNew<vtkDate> Date;
  kartovex::dbase::TextDecoder Decoder;
  std::string Encoding;        // the table's text encoding
  std::string Decoded;         // scratch for one decoded value
  bool ReportedUndecodable = false;
  std::vector<vtkIdType> Deleted; // records marked deleted that reads came across, ascending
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
    this->Deleted.clear();
    this->Encoding.clear();
    this->Table = nullptr;
  }

  void AppendRecord(const char* record, vtkFieldData* table);

  // Notes that record `index` is marked deleted.
  void NoteDeleted(vtkIdType index)
  {
    const auto at = std::lower_bound(this->Deleted.begin(), this->Deleted.end(), index);
    if (at == this->Deleted.end() || *at != index)
    {
      this->Deleted.insert(at, index);
    }
  }

  // Appends `count` consecutive records (count x record length bytes at
  // block) on several threads, with the same values and array types as
  // AppendRecord gives.
  void AppendBlock(const char* block, vtkIdType count, vtkFieldData* table);

private:
  // Appends the value of one field to its column's array (array, the
  // column's array as it stands).
  void AppendField(
    vtkFieldData* table, ReaderColumn& column, vtkAbstractArray* array, const char* field);
  void AppendDate(vtkDateArray* array, const char* field, int length);
  // Replaces the column's array by a wider one holding the same values.
  vtkDataArray* Promote(vtkFieldData* table, ReaderColumn& column, ArrayKind to);
};

void vtkDBaseReaderInternals::AppendDate(vtkDateArray* array, const char* field, int length)
{
  int year, month, day;
  if (kartovex::dbase::DecodeDate(field, length, &year, &month, &day))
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
  const vtkIdType values = count * components;
  // In the room just allocated (setting a count of 0 would give it back).
  wider->WriteVoidPointer(0, values);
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
    this->AppendField(table, column, array, fields + column.Offset);
  }
}

void vtkDBaseReaderInternals::AppendField(
  vtkFieldData* table, ReaderColumn& column, vtkAbstractArray* array, const char* field)
{
  switch (column.Type)
  {
    case 'C':
      if (column.SeenKind == ArrayKind::Text)
      {
        bool valid = true;
        const std::string_view value =
          kartovex::dbase::DecodeText(field, column.Length, this->Decoder, this->Decoded, &valid);
        if (!valid && !this->ReportedUndecodable)
        {
          this->ReportedUndecodable = true;
          vtkWarningWithObjectMacro(this->Owner, << "dBASE file " << this->Owner->GetFileName()
            << ": text that is not valid " << this->Encoding
            << " is kept as its bytes (further such values are not reported)");
        }
        AppendText(static_cast<vtkStrArray*>(array), value);
      }
      break;
    case 'L':
      if (column.SeenKind == ArrayKind::Logical)
      {
        static_cast<vtkSignedCharArray*>(array)->InsertNextValue(
          kartovex::dbase::DecodeLogical(field, column.Length));
      }
      break;
    case 'D':
      if (column.SeenKind == ArrayKind::Date)
      {
        this->AppendDate(static_cast<vtkDateArray*>(array), field, column.Length);
      }
      break;
    case 'F':
    case 'N':
    {
      const ArrayKind kind = column.SeenKind;
      // F columns are reals from the start; N columns widen (integers, 64-bit
      // integers, reals) as far as their values need.
      if (column.Type == 'F' ? kind != ArrayKind::Double
                             : (kind != ArrayKind::Int && kind != ArrayKind::LongLong &&
                                 kind != ArrayKind::Double))
      {
        break;
      }
      const kartovex::dbase::Number number = kartovex::dbase::DecodeNumber(
        kartovex::dbase::FieldText(field, column.Length), WidthOf(kind));
      const ArrayKind needed = KindFor(number.Width);
      if (needed != kind)
      {
        array = this->Promote(table, column, needed);
      }
      if (needed == ArrayKind::Int)
      {
        static_cast<vtkIntArray*>(array)->InsertNextValue(static_cast<int>(number.Integer));
      }
      else if (needed == ArrayKind::LongLong)
      {
        static_cast<vtkLongLongArray*>(array)->InsertNextValue(number.Integer);
      }
      else
      {
        static_cast<vtkDoubleArray*>(array)->InsertNextValue(number.Real);
      }
      break;
    }
    default:
      break;
  }
}

namespace
{
// Lowers `stop` to `row` when row comes first, whatever the order in which
// the threads get there.
void LowerTo(std::atomic<vtkIdType>& stop, vtkIdType row)
{
  vtkIdType seen = stop.load(std::memory_order_relaxed);
  while (row < seen && !stop.compare_exchange_weak(seen, row, std::memory_order_relaxed))
  {
  }
}

// Where one column's values of a block go: the column's array from the
// block's first record on, as the array stands (its kind, its text width).
struct ColumnSlots
{
  ReaderColumn* Column = nullptr;
  vtkIdType Start = 0; // tuples of the array before the block
  ArrayKind Kind = ArrayKind::Other;
  void* Values = nullptr; // the slot of the block's first record
  vtkIdType Width = 1;    // values per tuple
  std::size_t Fits = 0;   // text: the longest value stored in place
  // The first record whose value the array cannot take as it is (a number
  // wider than the column's integers, a text longer than its width): from
  // there on the records go through AppendField. The block's record count
  // when there is none.
  std::atomic<vtkIdType> Stop{ 0 };
};

// Text decoding state of one thread: a decoder keeps conversion state.
struct ThreadText
{
  kartovex::dbase::TextDecoder Decoder; // passes through when not opened
  std::string Decoded;
};

// Stores the values of a block of records straight into the slots of their
// arrays. Every record's value depends on its own field and on the array's
// kind only, so records can be stored on any number of threads at once.
class BlockStore
{
public:
  BlockStore(const char* block, int recordLength, const std::string& encoding, bool passesThrough)
    : Block(block)
    , RecordLength(recordLength)
    , Encoding(encoding)
    , PassesThrough(passesThrough)
  {
  }

  // Stores the values of records [begin, end); stops at the first record the
  // array cannot take as it is, lowering the column's Stop to it.
  void Store(ColumnSlots& slots, vtkIdType begin, vtkIdType end);

  bool SawUndecodable() const { return this->Undecodable.load(std::memory_order_relaxed); }

private:
  ThreadText& Text()
  {
    std::shared_ptr<ThreadText>& text = this->Texts.Local();
    if (!text)
    {
      text = std::make_shared<ThreadText>();
      if (!this->PassesThrough)
      {
        text->Decoder.Open(this->Encoding);
      }
    }
    return *text;
  }

  const char* Block;
  int RecordLength;
  const std::string& Encoding;
  bool PassesThrough;
  vtkSMPThreadLocal<std::shared_ptr<ThreadText>> Texts;
  std::atomic<bool> Undecodable{ false };
};

void BlockStore::Store(ColumnSlots& slots, vtkIdType begin, vtkIdType end)
{
  if (begin > slots.Stop.load(std::memory_order_relaxed))
  {
    return; // stored again after the record that stopped the column
  }
  const ReaderColumn& column = *slots.Column;
  const int length = column.Length;
  const std::ptrdiff_t step = this->RecordLength;
  const char* field = this->Block + begin * step + 1 + column.Offset;
  switch (column.Type)
  {
    case 'C':
    {
      char* out = static_cast<char*>(slots.Values);
      const std::size_t width = static_cast<std::size_t>(slots.Width);
      ThreadText& text = this->Text();
      for (vtkIdType r = begin; r < end; ++r, field += step)
      {
        bool valid = true;
        const std::string_view value =
          kartovex::dbase::DecodeText(field, length, text.Decoder, text.Decoded, &valid);
        if (!valid)
        {
          this->Undecodable.store(true, std::memory_order_relaxed);
        }
        if (value.size() > slots.Fits)
        {
          LowerTo(slots.Stop, r);
          return;
        }
        char* tuple = out + static_cast<std::size_t>(r) * width;
        if (!value.empty())
        {
          std::memcpy(tuple, value.data(), value.size());
        }
        std::memset(tuple + value.size(), 0, width - value.size());
      }
      break;
    }
    case 'L':
    {
      signed char* out = static_cast<signed char*>(slots.Values);
      for (vtkIdType r = begin; r < end; ++r, field += step)
      {
        out[r] = kartovex::dbase::DecodeLogical(field, length);
      }
      break;
    }
    case 'D':
    {
      short* out = static_cast<short*>(slots.Values);
      for (vtkIdType r = begin; r < end; ++r, field += step)
      {
        int year, month, day;
        const bool valid = kartovex::dbase::DecodeDate(field, length, &year, &month, &day);
        short* tuple = out + 3 * r;
        tuple[0] = valid ? static_cast<short>(year) : 0;
        tuple[1] = valid ? static_cast<short>(month) : 0;
        tuple[2] = valid ? static_cast<short>(day) : 0;
      }
      break;
    }
    case 'F':
    case 'N':
    {
      // A value wider than the column's array stops the column there.
      const kartovex::dbase::NumberWidth width = WidthOf(slots.Kind);
      for (vtkIdType r = begin; r < end; ++r, field += step)
      {
        const kartovex::dbase::Number number =
          kartovex::dbase::DecodeNumber(kartovex::dbase::FieldText(field, length), width);
        if (number.Width != width)
        {
          LowerTo(slots.Stop, r);
          return;
        }
        switch (width)
        {
          case kartovex::dbase::NumberWidth::Int32:
            static_cast<int*>(slots.Values)[r] = static_cast<int>(number.Integer);
            break;
          case kartovex::dbase::NumberWidth::Int64:
            static_cast<long long*>(slots.Values)[r] = number.Integer;
            break;
          case kartovex::dbase::NumberWidth::Real:
            static_cast<double*>(slots.Values)[r] = number.Real;
            break;
        }
      }
      break;
    }
    default:
      break;
  }
}

// The slots of records [from, count) of a column's array, which holds the
// block's records before `from` already.
void OpenSlots(ColumnSlots& slots, vtkIdType from, vtkIdType count)
{
  const vtkIdType start = slots.Start;
  ReaderColumn& column = *slots.Column;
  // Every kind but Other is a data array.
  vtkDataArray* array = static_cast<vtkDataArray*>(column.Seen);
  slots.Kind = column.SeenKind;
  slots.Width = array->GetNumberOfComponents();
  if (slots.Kind == ArrayKind::Text)
  {
    slots.Fits = static_cast<std::size_t>(std::max<vtkIdType>(
      0, std::min(slots.Width, static_cast<vtkStrArray*>(array)->GetMaximumStringLength())));
  }
  array->WriteVoidPointer((start + from) * slots.Width, (count - from) * slots.Width);
  slots.Values = array->GetVoidPointer(start * slots.Width);
  slots.Stop.store(count, std::memory_order_relaxed);
}
}

void vtkDBaseReaderInternals::AppendBlock(const char* block, vtkIdType count, vtkFieldData* table)
{
  if (count <= 0)
  {
    return;
  }
  const int arrays = table->GetNumberOfArrays();
  const int recordLength = this->File.GetLayout().RecordLength;
  // The columns whose arrays take their field's values; of these, dates go
  // one by one when their array reports the dates it blanks.
  std::vector<ColumnSlots> slots(this->Columns.size()); // the first `used` are used
  std::vector<ReaderColumn*> oneByOne;
  std::size_t used = 0;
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
    const ArrayKind kind = column.SeenKind;
    const bool takes = (column.Type == 'C' && kind == ArrayKind::Text) ||
      (column.Type == 'L' && kind == ArrayKind::Logical) ||
      (column.Type == 'D' && kind == ArrayKind::Date) ||
      (column.Type == 'F' && kind == ArrayKind::Double) ||
      (column.Type == 'N' &&
        (kind == ArrayKind::Int || kind == ArrayKind::LongLong || kind == ArrayKind::Double));
    if (!takes)
    {
      continue;
    }
    if (column.Type == 'D' && array->GetDebug())
    {
      oneByOne.push_back(&column);
      continue;
    }
    slots[used].Column = &column;
    slots[used].Start = array->GetNumberOfTuples();
    OpenSlots(slots[used], 0, count);
    ++used;
  }

  BlockStore store(block, recordLength, this->Encoding, this->Decoder.PassesThrough());
  vtkSMPTools::For(0, count, std::max<vtkIdType>(256, count / 256),
    [&](vtkIdType begin, vtkIdType end) {
      for (std::size_t c = 0; c < used; ++c)
      {
        store.Store(slots[c], begin, end);
      }
    });
  // A column whose array cannot take a record as it is takes that record as
  // record-by-record reading does (a wider array, a wider text), then the
  // records after it, again on several threads: the array changes exactly
  // where it would with the records appended one by one. Integers widen at
  // most twice and texts a few times; a column that keeps stopping (texts
  // longer than the array keeps) takes the rest of the block one by one.
  for (std::size_t c = 0; c < used; ++c)
  {
    ColumnSlots& column = slots[c];
    ReaderColumn& reader = *column.Column;
    int resumes = 0;
    for (vtkIdType stop = column.Stop.load(); stop < count; stop = column.Stop.load())
    {
      // Back to the records before the stop, keeping the array's room.
      if (column.Start + stop > 0)
      {
        reader.Seen->SetNumberOfTuples(column.Start + stop);
      }
      else
      {
        reader.Seen->Reset();
      }
      const bool alone = ++resumes > 16;
      for (vtkIdType r = stop; r < (alone ? count : stop + 1); ++r)
      {
        this->AppendField(
          table, reader, reader.Seen, block + static_cast<std::ptrdiff_t>(r) * recordLength + 1 + reader.Offset);
      }
      if (alone || stop + 1 == count)
      {
        break;
      }
      OpenSlots(column, stop + 1, count);
      vtkSMPTools::For(stop + 1, count, std::max<vtkIdType>(256, count / 256),
        [&](vtkIdType begin, vtkIdType end) { store.Store(column, begin, end); });
    }
  }
  if (store.SawUndecodable() && !this->ReportedUndecodable)
  {
    this->ReportedUndecodable = true;
    vtkWarningWithObjectMacro(this->Owner, << "dBASE file " << this->Owner->GetFileName()
      << ": text that is not valid " << this->Encoding
      << " is kept as its bytes (further such values are not reported)");
  }
  for (ReaderColumn* column : oneByOne)
  {
    for (vtkIdType r = 0; r < count; ++r)
    {
      this->AppendField(table, *column, column->Seen,
        block + static_cast<std::ptrdiff_t>(r) * recordLength + 1 + column->Offset);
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
  using kartovex::dbase::TableReader;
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
  for (const kartovex::dbase::FieldDescriptor& field : in.File.GetLayout().Fields)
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
    kartovex::dbase::FindTableEncoding(this->FileName, in.File.GetLayout().LanguageDriver);
  if (!in.Decoder.Open(in.Encoding))
  {
    vtkWarningMacro(<< "dBASE file " << this->FileName << ": the text encoding " << in.Encoding
                    << " is unknown; text is kept as its bytes");
    in.Encoding = "UTF-8";
    in.Decoder.Open(in.Encoding);
  }

  table->Initialize();
  in.Table = table;
  for (const kartovex::dbase::FieldDescriptor& field : in.File.GetLayout().Fields)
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
  for (kartovex::dbase::FieldDescriptor& field : in.Fields)
  {
    field.Name = DecodedName(in, field.Name);
  }
  return 1;
}

namespace
{
const kartovex::dbase::FieldDescriptor* FieldAt(
  const std::vector<kartovex::dbase::FieldDescriptor>& fields, int i)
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
  if (record[0] == kartovex::dbase::DeletedFlag)
  {
    in.NoteDeleted(index);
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
  for (;;)
  {
    const std::size_t deletedBefore = in.Deleted.size();
    const int read = this->GetTuple(static_cast<int>(in.Position), table);
    if (read)
    {
      ++in.Position;
      return read;
    }
    // A record marked deleted is passed over; anything else ends the reading.
    if (in.Deleted.size() == deletedBefore && !this->IsRecordDeleted(in.Position))
    {
      return 0;
    }
    ++in.Position;
  }
}

int vtkDBaseReader::IsRecordDeleted(vtkIdType index)
{
  const std::vector<vtkIdType>& deleted = this->Internals->Deleted;
  return std::binary_search(deleted.begin(), deleted.end(), index) ? 1 : 0;
}

vtkIdType vtkDBaseReader::GetNumberOfDeletedRecords()
{
  return static_cast<vtkIdType>(this->Internals->Deleted.size());
}

void vtkDBaseReader::GetDeletedRecords(vtkIdList* records)
{
  if (!records)
  {
    return;
  }
  const std::vector<vtkIdType>& deleted = this->Internals->Deleted;
  records->SetNumberOfIds(static_cast<vtkIdType>(deleted.size()));
  for (std::size_t i = 0; i < deleted.size(); ++i)
  {
    records->SetId(static_cast<vtkIdType>(i), deleted[i]);
  }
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
  const vtkIdType partRecords = std::max<vtkIdType>(1, (64 << 10) / recordLength);
  vtkIdType done = 0;
  try
  {
    while (done < count)
    {
      const vtkIdType start = first + done;
      vtkIdType n = std::min(chunk, count - done);
      // The block is read on several threads, each its own part; the records
      // end at the first one that holds only zero bytes.
      std::atomic<bool> cutShort{ false };
      std::atomic<vtkIdType> whole{ n };
      vtkSMPTools::For(0, n, partRecords, [&](vtkIdType begin, vtkIdType end) {
        char* part = block.data() + begin * recordLength;
        if (!in.File.ReadRecordsAt(start + begin, end - begin, part))
        {
          cutShort.store(true);
          return;
        }
        for (vtkIdType r = begin; r < end; ++r, part += recordLength)
        {
          if (*part == '\0')
          {
            LowerTo(whole, r);
            break;
          }
        }
      });
      if (cutShort.load())
      {
        // Read again in one piece, which tells what went wrong.
        if (!in.File.ReadRecords(start, n, block.data()))
        {
          vtkErrorMacro(<< in.File.GetProblem());
          return done;
        }
        vtkIdType r = 0;
        while (r < n && block[static_cast<size_t>(r * recordLength)] != '\0')
        {
          ++r;
        }
        whole.store(r);
      }
      const vtkIdType records = whole.load();
      // Records marked deleted are left out: the others close up in the
      // block (files rarely hold any, and then few).
      vtkIdType live = records;
      for (vtkIdType r = 0; r < records; ++r)
      {
        if (block[static_cast<size_t>(r * recordLength)] == kartovex::dbase::DeletedFlag)
        {
          live = r;
          break;
        }
      }
      for (vtkIdType r = live; r < records; ++r)
      {
        const char* record = block.data() + r * recordLength;
        if (*record == kartovex::dbase::DeletedFlag)
        {
          in.NoteDeleted(start + r);
        }
        else
        {
          std::memmove(block.data() + live++ * recordLength, record, static_cast<size_t>(recordLength));
        }
      }
      in.AppendBlock(block.data(), live, table);
      done += records;
      if (records < n)
      {
        this->CheckRecord(block.data() + records * recordLength, start + records);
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
  kartovex::dbase::TableReader file;
  const auto opened = file.OpenDescriptors(filename);
  if (opened == kartovex::dbase::TableReader::OpenResult::CannotOpen)
  {
    return 0;
  }
  if (opened == kartovex::dbase::TableReader::OpenResult::Damaged)
  {
    vtkNew<vtkDBaseReader> reporter;
    vtkErrorWithObjectMacro(reporter, << file.GetProblem());
    return 0;
  }
  for (const kartovex::dbase::FieldDescriptor& field : file.GetLayout().Fields)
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
