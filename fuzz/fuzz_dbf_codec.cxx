// The .dbf codec alone, without VTK: header and descriptors, every record in
// sequence and some out of it, each field converted as its type says, the
// text checked as UTF-8; the descriptors-only open as well.
#include "FuzzInputFiles.h"

#include "DBaseFieldText.h"
#include "DBaseTableCodec.h"
#include "DBaseTextEncoding.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void ConvertRecord(const kartovex::dbase::TableLayout& layout, const char* record)
{
  namespace text = kartovex::dbase;
  volatile double sink = 0;
  for (const auto& field : layout.Fields)
  {
    const char* bytes = record + 1 + field.Offset;
    std::string_view value = text::FieldText(bytes, field.Length);
    std::int64_t integer = 0;
    int year = 0, month = 0, day = 0;
    switch (field.Type)
    {
      case 'N':
      case 'F':
        if (!text::HasDecimalPoint(value) &&
          text::ParseInteger(value, &integer) != text::IntegerRange::Beyond)
        {
          sink = sink + static_cast<double>(integer);
        }
        sink = sink + text::ParseReal(value);
        break;
      case 'D':
        text::ParseDate(value, &year, &month, &day);
        sink = sink + year + month + day;
        break;
      default:
        value = text::CharacterValue(bytes, field.Length);
        sink = sink + (text::IsValidUtf8(value) ? 1 : 0) + text::Utf8Prefix(value, value.size() / 2);
        break;
    }
  }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  namespace dbf = kartovex::dbase;
  std::string path = kartovex::fuzz::PutFile(
    "codec.dbf", std::string_view(reinterpret_cast<const char*>(data), size));
  dbf::TableReader reader;
  if (reader.Open(path) == dbf::TableReader::OpenResult::Opened)
  {
    const dbf::TableLayout& layout = reader.GetLayout();
    (void)dbf::EncodingOfLanguageDriver(layout.LanguageDriver);
    const std::int64_t records = reader.GetNumberOfRecords();
    // Every record is read; the fields of the first and last ones are
    // converted (converting all of a large table would slow the fuzzer
    // without reaching new code).
    for (std::int64_t i = 0; i < records; ++i)
    {
      const char* record = reader.ReadRecord(i);
      if (record && (i < 256 || i >= records - 16))
      {
        ConvertRecord(layout, record);
      }
    }
    // Out of sequence, past the end, and a block of three.
    for (std::int64_t i : { records - 1, records / 2, records, records + 1, std::int64_t(-1) })
    {
      if (const char* record = reader.ReadRecord(i))
      {
        ConvertRecord(layout, record);
      }
    }
    if (records >= 3 && layout.RecordLength > 0)
    {
      std::vector<char> block(3 * static_cast<size_t>(layout.RecordLength));
      if (reader.ReadRecords(records - 3, 3, block.data()))
      {
        ConvertRecord(layout, block.data() + 2 * layout.RecordLength);
      }
    }
  }
  dbf::TableReader descriptors;
  descriptors.OpenDescriptors(path);
  return 0;
}
