/*
 * Reads and writes dBASE tables at byte level, without interpreting field contents. OpenLayout
 * measures the file, parses header and descriptors and settles how many records can be read; the
 * record calls then turn an index into a byte offset from that layout. ReadRecords and ReadRecord
 * move one shared stream, whose place Position tracks, while ReadRecordsAt works without Position.
 * A writer goes through Create, Write, PatchCounts and Close in that order, into a temporary file
 * supplied by the FileSetReplacement. Failure texts are kept in Problem, which outlives Close.
 */
#include "DBaseTableCodec.h"
#include "PositionedFileRead.h"
#include "FileSetReplacement.h"
#include "RegularFileOpen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kartovex::dbase
{
namespace
{
// Low byte first: E8 03 gives 0xE8 + 0x300 = 1000. The result is an int from 0 to 65535, so it
// cannot come out negative.
int ReadUInt16(const unsigned char* p)
{
  return p[0] | (p[1] << 8);
}

std::uint32_t ReadUInt32(const unsigned char* p)
{
  // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
  // 24 would run into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
    (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Stores the low 16 bits, low byte first, so value has to lie in 0 to 65535 to be read back
// unchanged.
void WriteUInt16(unsigned char* p, int value)
{
  p[0] = static_cast<unsigned char>(value & 0xFF);
  p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void WriteUInt32(unsigned char* p, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
  {
    p[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
  }
}

// Saturates instead of wrapping: 300 becomes 255, where a bare cast to a byte would give 44.
int ClampByte(int value)
{
  return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Common start of the problem texts, so that each one names the table concerned.
std::string Quoted(const std::string& path)
{
  return "dBASE file " + path + ": ";
}

}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
  // Without this test a self-move would close the stream and then lose it. A close error of the
  // stream being replaced is dropped here, so a caller who needs it calls Reset first.
  if (this != &other)
  {
    this->Reset();
    this->File = other.File;
    other.File = nullptr;
  }
  return *this;
}

bool FileHandle::Reset()
{
  bool ok = true;
  if (this->File)
  {
    ok = std::fclose(this->File) == 0;
    // Cleared even when fclose fails, since the stream is gone either way and the destructor must
    // not close it twice. An empty handle counts as success.
    this->File = nullptr;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Reading

TableReader::OpenResult TableReader::Open(const std::string& path)
{
  return this->OpenLayout(path, true);
}

TableReader::OpenResult TableReader::OpenDescriptors(const std::string& path)
{
  return this->OpenLayout(path, false);
}

// Path and Problem stay as they are, because OpenLayout closes the reader after composing a
// problem text that the caller still has to read. With BlockCount at 0 and NextRecord at -1, no
// record of the old file can be served and none counts as next in sequence.
void TableReader::Close()
{
  this->File.Reset();
  this->Layout = TableLayout();
  this->NumberOfRecords = 0;
  this->FileSize = 0;
  this->Position = -1;
  this->Block.clear();
  this->Block.shrink_to_fit();
  this->BlockFirst = 0;
  this->BlockCount = 0;
  this->NextRecord = -1;
}

// Parses into local variables and hands them to the members only at the end, so a failed open
// leaves the reader closed. Without checkRecords the record length is not tested and the record
// count stays 0, which makes InRange refuse every record.
TableReader::OpenResult TableReader::OpenLayout(const std::string& path, bool checkRecords)
{
  this->Close();
  this->Problem.clear();
  this->Path = path;
  FileHandle file(kartovex::frame::OpenRegularFileForReading(path));
  if (!file)
  {
    this->Problem = Quoted(path) + "cannot open it for reading: " + std::strerror(errno);
    return OpenResult::CannotOpen;
  }
  // Records are read in blocks of their own (ReadRecord, ReadRecords): a
  // stream buffer would only copy them once more, and would keep serving
  // bytes of a file that has changed since.
  std::setvbuf(file.Get(), nullptr, _IONBF, 0);
  // The text is built before Close runs. The stream still belongs to the local handle at this
  // point and is closed when OpenLayout returns.
  auto damaged = [this](const std::string& why) {
    this->Problem = Quoted(this->Path) + why;
    this->Close();
    return OpenResult::Damaged;
  };

  if (fseeko(file.Get(), 0, SEEK_END) != 0)
  {
    return damaged("cannot find its size");
  }
  const std::int64_t size = static_cast<std::int64_t>(ftello(file.Get()));
  if (size < 0 || fseeko(file.Get(), 0, SEEK_SET) != 0)
  {
    return damaged("cannot find its size");
  }
  if (size < TableHeaderSize)
  {
    return damaged("the file holds " + std::to_string(size) +
      " bytes, fewer than the 32 bytes of a table header");
  }
  unsigned char header[TableHeaderSize];
  if (std::fread(header, 1, TableHeaderSize, file.Get()) != TableHeaderSize)
  {
    return damaged("cannot read the table header");
  }
  TableLayout layout;
  layout.ClaimedRecords = ReadUInt32(header + 4);
  layout.HeaderLength = ReadUInt16(header + 8);
  layout.RecordLength = ReadUInt16(header + 10);
  layout.LanguageDriver = header[29];

  // 33 bytes are the fixed header plus one terminator, the length of a table without fields.
  if (layout.HeaderLength < TableHeaderSize + 1)
  {
    return damaged("header length " + std::to_string(layout.HeaderLength) + " is below 33");
  }
  if (layout.HeaderLength > size)
  {
    return damaged("header length " + std::to_string(layout.HeaderLength) +
      " runs past the end of the file (" + std::to_string(size) + " bytes)");
  }

  // All descriptors in one read; the header length bounds it to 64 KiB.
  const int columns = (layout.HeaderLength - TableHeaderSize - 1) / DescriptorSize;
  // A header length of 97 leaves (97 - 32 - 1) / 32 = 2 descriptors; a remainder too short for a
  // descriptor is not read. The largest length, 65535, gives 2046.
  std::vector<unsigned char> descriptors(static_cast<std::size_t>(columns) * DescriptorSize);
  if (!descriptors.empty() &&
    std::fread(descriptors.data(), 1, descriptors.size(), file.Get()) != descriptors.size())
  {
    return damaged("cannot read the field descriptors");
  }
  int offset = 0;
  for (int c = 0; c < columns; ++c)
  {
    const unsigned char* d = descriptors.data() + static_cast<std::size_t>(c) * DescriptorSize;
    // A terminator where a descriptor should begin ends the list early
    // (headers with extra bytes after the descriptors).
    if (d[0] == HeaderTerminator)
    {
      break;
    }
    FieldDescriptor field;
    // A name that fills all 11 bytes has no zero, so the search is bounded and the full length is
    // taken instead.
    const void* zero = std::memchr(d, 0, StoredNameLength);
    const std::size_t nameLength = zero
      ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - d)
      : static_cast<std::size_t>(StoredNameLength);
    field.Name.assign(reinterpret_cast<const char*>(d), nameLength);
    field.Type = static_cast<char>(d[11]);
    field.Length = d[16];
    field.Decimals = d[17];
    // Offsets are summed from the lengths; the offset stored in the descriptor is not consulted.
    // Lengths 10 and 5 give offsets 0 and 10 and a sum of 15, so the record length must be 16.
    field.Offset = offset;
    offset += field.Length;
    layout.Fields.push_back(std::move(field));
  }

  std::int64_t records = 0;
  if (checkRecords)
  {
    // Passing this test also means that the record length is at least 1, which the divisions below
    // depend on.
    if (layout.RecordLength != offset + 1)
    {
      return damaged("record length " + std::to_string(layout.RecordLength) +
        " does not match the field lengths (1 + " + std::to_string(offset) + " = " +
        std::to_string(offset + 1) + ")");
    }
    // With 1000 bytes, a header of 97 and records of 50, 903 / 50 gives 18 whole records and 3
    // bytes over. If the header claims 20, the problem says the file ends inside record 19 and 18
    // records remain readable.
    const std::int64_t whole = (size - layout.HeaderLength) / layout.RecordLength;
    records = layout.ClaimedRecords;
    if (records > whole)
    {
      const bool partial = (size - layout.HeaderLength) % layout.RecordLength != 0;
      this->Problem = Quoted(path) + "the file ends " + (partial ? "inside" : "before") +
        " record " + std::to_string(whole + 1) + " of the " + std::to_string(records) +
        " records its header claims";
      records = whole;
    }
    // A file extended with zero bytes (truncate -s, a sparse copy) has
    // records of zeros at its end, where a deletion flag (a blank or '*')
    // should be: the records end at the first of them, found by halving.
    auto flagIsZero = [&file, &layout](std::int64_t record) {
      const std::int64_t at = layout.HeaderLength + record * layout.RecordLength;
      return fseeko(file.Get(), static_cast<off_t>(at), SEEK_SET) == 0 && std::fgetc(file.Get()) == 0;
    };
    // Looking at the last record first spares an intact table the search. A flag that cannot be
    // read counts as not zero.
    if (records > 0 && flagIsZero(records - 1))
    {
      std::int64_t low = 0;
      std::int64_t high = records - 1; // the first zero record lies in low .. high
      // Halving relies on the zero records forming one run up to the end. With 10 records of which
      // 6 to 9 (from 0) are zero, low and high go from 0, 9 to 5, 9, then 5, 7, then 5, 6 and meet
      // at 6: six records remain.
      while (low < high)
      {
        const std::int64_t middle = low + (high - low) / 2;
        if (flagIsZero(middle))
        {
          high = middle;
        }
        else
        {
          low = middle + 1;
        }
      }
      this->Problem = Quoted(path) + "the records end at record " + std::to_string(low + 1) +
        " of " + std::to_string(records) + " (from there on the file holds zero bytes)";
      records = low;
    }
    // Back where the descriptors end, as the position below says.
    fseeko(file.Get(), static_cast<off_t>(TableHeaderSize + descriptors.size()), SEEK_SET);
  }

  // The block buffer and NextRecord were already reset by the Close at the top, so only these
  // members need setting.
  this->File = std::move(file);
  this->Layout = std::move(layout);
  this->NumberOfRecords = records;
  this->FileSize = size;
  this->Position = static_cast<std::int64_t>(TableHeaderSize + descriptors.size());
  return OpenResult::Opened;
}

bool TableReader::InRange(std::int64_t first, std::int64_t count)
{
  // Written as a subtraction because first + count could overflow for a huge first. A closed
  // reader fails here too.
  if (this->File && first >= 0 && count >= 0 && first <= this->NumberOfRecords - count)
  {
    return true;
  }
  this->Problem = Quoted(this->Path) + "records " + std::to_string(first) + " to " +
    std::to_string(first + count - 1) + " lie outside the " +
    std::to_string(this->NumberOfRecords) + " records of the table";
  return false;
}

void TableReader::CannotRead(std::int64_t record)
{
  this->Problem = Quoted(this->Path) + "cannot read record " + std::to_string(record) +
    " (the file ended early or could not be read)";
}

// Skips the seek when the stream already stands at offset, which is what makes sequential reading
// cheap. A short read returns the bytes obtained, and the caller decides whether they are enough.
std::size_t TableReader::ReadAt(std::int64_t offset, std::size_t bytes, char* buffer)
{
  if (this->Position != offset && fseeko(this->File.Get(), static_cast<off_t>(offset), SEEK_SET) != 0)
  {
    this->Position = -1;
    return 0;
  }
  const std::size_t got = std::fread(buffer, 1, bytes, this->File.Get());
  if (got != bytes)
  {
    // Clears the end-of-file and error marks so that a later read can try again. How far the
    // stream got is uncertain after a short read, so Position becomes unknown and forces a seek
    // next time.
    std::clearerr(this->File.Get());
    this->Position = -1;
    return got;
  }
  this->Position = offset + static_cast<std::int64_t>(bytes);
  return got;
}

bool TableReader::ReadRecords(std::int64_t first, std::int64_t count, char* buffer)
{
  if (!this->InRange(first, count))
  {
    return false;
  }
  if (count == 0)
  {
    return true;
  }
  const std::int64_t offset = this->Layout.HeaderLength + first * this->Layout.RecordLength;
  const std::size_t bytes = static_cast<std::size_t>(count * this->Layout.RecordLength);
  if (this->ReadAt(offset, bytes, buffer) != bytes)
  {
    this->CannotRead(first);
    return false;
  }
  // Lets a ReadRecord of the following record count as the continuation of a sequence. The block
  // held for ReadRecord is left alone.
  this->NextRecord = first + count;
  return true;
}

bool TableReader::ReadRecordsAt(std::int64_t first, std::int64_t count, char* buffer) const
{
  // Repeats the test of InRange instead of calling it, because InRange writes Problem and this
  // method must not change anything that threads share.
  if (!this->File || first < 0 || count < 0 || first > this->NumberOfRecords - count)
  {
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(count * this->Layout.RecordLength);
  return kartovex::frame::ReadFileAt(this->File.Get(),
           this->Layout.HeaderLength + first * this->Layout.RecordLength, buffer, bytes) == bytes;
}

// Reads record 0 of a fresh table alone, since nothing came before it. With records of 100 bytes,
// record 1 then brings in 65536 / 100 = 655 records, 1 to 655, and record 656 starts the next
// block.
const char* TableReader::ReadRecord(std::int64_t index)
{
  const std::int64_t length = this->Layout.RecordLength;
  const bool next = index == this->NextRecord;
  // Any record of the block read last is served from it, whatever the order
  // of the requests (the same record again, a step back).
  if (this->File && index >= this->BlockFirst && index < this->BlockFirst + this->BlockCount)
  {
    this->NextRecord = index + 1;
    return this->Block.data() + (index - this->BlockFirst) * length;
  }
  // Must come before the division by length below: after OpenDescriptors the record length may be
  // 0, but with no records to offer the call ends here.
  if (!this->InRange(index, 1))
  {
    return nullptr;
  }
  // A record right after the one asked for before starts a sequence: the
  // records up to about 64 KiB ahead, as many as there are. A record asked
  // for on its own is read on its own.
  const std::int64_t blockRecords = std::max<std::int64_t>(1, (std::int64_t(1) << 16) / length);
  const std::int64_t count = next ? std::min(blockRecords, this->NumberOfRecords - index) : 1;
  // The buffer is about to be overwritten, so the old block is given up first. If the read fails,
  // no half-replaced record can be served later.
  this->BlockCount = 0;
  this->Block.resize(static_cast<std::size_t>(count * length));
  const std::size_t got = this->ReadAt(this->Layout.HeaderLength + index * length,
    static_cast<std::size_t>(count * length), this->Block.data());
  // A file cut since it was opened yields the whole records still there.
  const std::int64_t whole = static_cast<std::int64_t>(got) / length;
  if (whole == 0)
  {
    this->CannotRead(index);
    return nullptr;
  }
  this->BlockFirst = index;
  this->BlockCount = whole;
  this->NextRecord = index + 1;
  return this->Block.data();
}

// ---------------------------------------------------------------------------
// Writing

void EncodeTableHeader(int yearsSince1900, int month, int day, std::uint32_t records,
  int headerLength, int recordLength, unsigned char out[TableHeaderSize],
  unsigned char languageDriver)
{
  std::memset(out, 0, TableHeaderSize);
  // Has to follow the memset, which would otherwise wipe it. Bytes not set here stay zero.
  out[29] = languageDriver;
  out[0] = 3;
  out[1] = static_cast<unsigned char>(ClampByte(yearsSince1900));
  out[2] = static_cast<unsigned char>(ClampByte(month));
  out[3] = static_cast<unsigned char>(ClampByte(day));
  WriteUInt32(out + 4, records);
  WriteUInt16(out + 8, headerLength);
  WriteUInt16(out + 10, recordLength);
}

void EncodeFieldDescriptor(const FieldDescriptor& field, unsigned char out[DescriptorSize])
{
  std::memset(out, 0, DescriptorSize);
  // The cut at 10 characters leaves at least one zero in the 11-byte name, which is where a reader
  // stops.
  const std::size_t n = std::min<std::size_t>(field.Name.size(), WrittenNameLength);
  std::memcpy(out, field.Name.data(), n);
  out[11] = static_cast<unsigned char>(field.Type);
  WriteUInt32(out + 12, static_cast<std::uint32_t>(field.Offset));
  out[16] = static_cast<unsigned char>(ClampByte(field.Length));
  out[17] = static_cast<unsigned char>(ClampByte(field.Decimals));
}

bool TableWriter::Fail(const char* what)
{
  // Saved before any string is built, as allocation may change errno. Callers set errno to 0 ahead
  // of the operation, so 0 here means the system gave no reason and none is added.
  const int error = errno;
  this->Problem = Quoted(this->Path) + what;
  if (error != 0)
  {
    this->Problem += std::string(": ") + std::strerror(error);
  }
  return false;
}

bool TableWriter::Create(const std::string& path, kartovex::frame::FileSetReplacement& files)
{
  // An earlier stream must be closed before Buffer is resized below, because it may still be
  // writing from that memory.
  this->Close();
  this->Problem.clear();
  this->Path = path;
  errno = 0;
  const std::string temporary = files.Add(path);
  FileHandle file(temporary.empty() ? nullptr : std::fopen(temporary.c_str(), "wb"));
  if (!file)
  {
    return this->Fail("cannot create the file");
  }
  // Records go out in large blocks rather than one system call each.
  this->Buffer.resize(1 << 20);
  // setvbuf has to come before the first output on the stream. The stream uses Buffer from here
  // on, so Buffer must keep its size until the stream is closed.
  std::setvbuf(file.Get(), this->Buffer.data(), _IOFBF, this->Buffer.size());
  this->File = std::move(file);
  return true;
}

bool TableWriter::Write(const void* data, std::size_t size)
{
  if (!this->File)
  {
    return false;
  }
  errno = 0;
  // The error mark of a stream stays set, so ferror also catches a failure from an earlier
  // buffered write.
  if (std::fwrite(data, 1, size, this->File.Get()) != size || std::ferror(this->File.Get()))
  {
    return this->Fail("cannot write (is the disk full?)");
  }
  return true;
}

bool TableWriter::Flush()
{
  if (!this->File)
  {
    return false;
  }
  errno = 0;
  if (std::fflush(this->File.Get()) != 0)
  {
    return this->Fail("cannot write (is the disk full?)");
  }
  return true;
}

// Replaces bytes 4 to 11, the same places EncodeTableHeader fills. Afterwards the stream stands at
// byte 12, so a further Write would overwrite the header: call this once the records are out, just
// before Close.
bool TableWriter::PatchCounts(std::uint32_t records, int headerLength, int recordLength)
{
  if (!this->File)
  {
    return false;
  }
  unsigned char counts[8];
  WriteUInt32(counts, records);
  WriteUInt16(counts + 4, headerLength);
  WriteUInt16(counts + 6, recordLength);
  errno = 0;
  // Seeking first pushes out buffered records, so a full disk can show up here.
  if (fseeko(this->File.Get(), 4, SEEK_SET) != 0)
  {
    return this->Fail("cannot write (is the disk full?)");
  }
  return this->Write(counts, sizeof counts);
}

bool TableWriter::Close()
{
  if (!this->File)
  {
    return true;
  }
  errno = 0;
  // fclose writes what is still buffered, so Buffer may be released only after it. Leaving this to
  // the destructor would close the file too, but lose the result.
  const bool ok = this->File.Reset();
  this->Buffer.clear();
  this->Buffer.shrink_to_fit();
  if (!ok)
  {
    return this->Fail("cannot finish writing (is the disk full?)");
  }
  return true;
}
}
