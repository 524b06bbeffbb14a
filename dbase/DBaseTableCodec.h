// Byte-level layout of dBASE III tables (.dbf): the 32-byte table header,
// one 32-byte descriptor per field, the terminator, then fixed-length records.
// Plain C++, no VTK: vtkDBaseReader and vtkDBaseWriter drive these classes,
// and the benchmarks and damaged-file tests use them directly.
//
// The reader checks the header against the file before anything is read or
// allocated from it: a file shorter than a header, a header length below 33
// or past the end of the file, a record length other than 1 + the sum of the
// field lengths are refused; a file holding fewer records than its header
// claims is read up to its last whole record.
#ifndef DBaseTableCodec_h
#define DBaseTableCodec_h

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kartovex::frame
{
class FileSetReplacement;
}

namespace kartovex::dbase
{
constexpr int TableHeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr int StoredNameLength = 11; // bytes of the name in a descriptor
constexpr int WrittenNameLength = 10; // characters a writer stores
constexpr int MaximumFieldLength = 255;
constexpr unsigned char HeaderTerminator = 0x0D;
constexpr char DeletedFlag = '*'; // first byte of a record marked deleted

struct FieldDescriptor
{
  std::string Name; // the stored bytes up to the first zero, at most 11
  char Type = 'C';
  int Length = 0;   // 0 to 255
  int Decimals = 0;
  int Offset = 0;   // within the record, counted after the deletion flag
};

/** Header and descriptors of a table as the file gives them. */
struct TableLayout
{
  std::uint32_t ClaimedRecords = 0; // the header's record count
  int HeaderLength = 0;             // 16-bit unsigned
  int RecordLength = 0;             // 16-bit unsigned, deletion flag included
  unsigned char LanguageDriver = 0; // byte 29: the code page of the text, 0 for none
  std::vector<FieldDescriptor> Fields;
};

/** Owns a C stream; closes it when it goes. */
class FileHandle
{
public:
  FileHandle() = default;
  explicit FileHandle(std::FILE* file)
    : File(file)
  {
  }
  ~FileHandle() { this->Reset(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept
    : File(other.File)
  {
    other.File = nullptr;
  }
  FileHandle& operator=(FileHandle&& other) noexcept;

  std::FILE* Get() const { return this->File; }
  explicit operator bool() const { return this->File != nullptr; }
  /** Closes the stream; false when closing reported an error (unwritten data). */
  bool Reset();

private:
  std::FILE* File = nullptr;
};

/** Reads a table file: layout first, then records by index. */
class TableReader
{
public:
  enum class OpenResult
  {
    Opened,     // layout read; GetProblem() may still tell of a limited record count
    CannotOpen, // the file could not be opened for reading, or is not a regular file
    Damaged     // the header disagrees with the file; GetProblem() says how
  };

  /**
   * Opens path and reads the header and field descriptors, checked against
   * the file's size. On Damaged the reader is left closed.
   */
  OpenResult Open(const std::string& path);

  /**
   * Like Open, but needs only the descriptors to be sound (for listing the
   * field names of a table whose records are damaged).
   */
  OpenResult OpenDescriptors(const std::string& path);

  void Close();
  bool IsOpen() const { return static_cast<bool>(this->File); }

  const TableLayout& GetLayout() const { return this->Layout; }

  /** Records that can be read: the header's count, limited to the whole records present. */
  std::int64_t GetNumberOfRecords() const { return this->NumberOfRecords; }

  /** Size of the open file in bytes. */
  std::int64_t GetFileSize() const { return this->FileSize; }

  /** What was wrong with the file, empty when nothing was. */
  const std::string& GetProblem() const { return this->Problem; }

  /**
   * Reads `count` consecutive records from `first` into buffer (count x
   * record length bytes) with one read. False (with GetProblem() set) when the
   * range lies outside the records or the read comes up short.
   */
  bool ReadRecords(std::int64_t first, std::int64_t count, char* buffer);

  /**
   * Like ReadRecords, but leaves the reader as it is (no problem is recorded
   * either), so that several threads can read records at once, each its own.
   * False when the range lies outside the records or the read comes up short.
   */
  bool ReadRecordsAt(std::int64_t first, std::int64_t count, char* buffer) const;

  /**
   * The bytes of record `index` (record length bytes), valid until the next
   * call of ReadRecord, ReadRecords, Open or Close; null (with GetProblem()
   * set) when the record lies outside the records or cannot be read. Any
   * record of the block read last comes from that block. A record right after
   * the one asked for before starts a block of the records up to about 64 KiB
   * ahead, so reading in sequence (each record once or more) costs one read
   * per block and no seek, while a record asked for on its own is read alone.
   */
  const char* ReadRecord(std::int64_t index);

private:
  OpenResult OpenLayout(const std::string& path, bool checkRecords);
  bool InRange(std::int64_t first, std::int64_t count);
  // Reads up to `bytes` from the file's byte `offset`, seeking only when the
  // stream is elsewhere. Returns the bytes read.
  std::size_t ReadAt(std::int64_t offset, std::size_t bytes, char* buffer);
  void CannotRead(std::int64_t record);

  FileHandle File;
  TableLayout Layout;
  std::int64_t NumberOfRecords = 0;
  std::int64_t FileSize = 0;
  std::int64_t Position = -1; // byte offset of the stream, -1 when unknown
  std::vector<char> Block;     // records BlockFirst to BlockFirst + BlockCount - 1
  std::int64_t BlockFirst = 0;
  std::int64_t BlockCount = 0;
  std::int64_t NextRecord = -1; // the record after the last one asked for
  std::string Path;
  std::string Problem;
};

/** The 32 header bytes. */
void EncodeTableHeader(int yearsSince1900, int month, int day, std::uint32_t records,
  int headerLength, int recordLength, unsigned char out[TableHeaderSize],
  unsigned char languageDriver = 0);

/** The 32 descriptor bytes (name cut to 10 characters, lengths stored as bytes). */
void EncodeFieldDescriptor(const FieldDescriptor& field, unsigned char out[DescriptorSize]);

/** Writes a table file: header, descriptors and records in turn, counts patched at the end. */
class TableWriter
{
public:
  /**
   * Opens the temporary file of path in files for binary output: path is
   * replaced when files is committed. Problems name path.
   */
  bool Create(const std::string& path, kartovex::frame::FileSetReplacement& files);

  /** Appends bytes. False when the stream reports an error (disk full). */
  bool Write(const void* data, std::size_t size);

  /** Pushes buffered bytes to the file, so that errors show now. */
  bool Flush();

  /** Stores record count, header length and record length at byte 4. */
  bool PatchCounts(std::uint32_t records, int headerLength, int recordLength);

  /** Closes the file; false when the last bytes could not be written. */
  bool Close();

  bool IsOpen() const { return static_cast<bool>(this->File); }
  const std::string& GetProblem() const { return this->Problem; }

private:
  bool Fail(const char* what);

  // The stream's buffer must outlive the stream: declared first, destroyed last.
  std::vector<char> Buffer;
  FileHandle File;
  std::string Path;
  std::string Problem;
};
}

#endif
