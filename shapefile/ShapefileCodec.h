// Byte-level reading and writing of the Shapefile main file (.shp) and its
// index (.shx). Plain C++, free of VTK types: the VTK reader and writer drive
// these classes, and fuzzers, benchmarks and tests use them directly.
//
// The main header and the record headers hold big-endian 32-bit integers; the
// version, shape types, counts, part starts and all doubles are little-endian.
// Lengths and offsets in headers count 16-bit words.
#ifndef ShapefileCodec_h
#define ShapefileCodec_h

#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kartovex::shapefile
{
enum ShapeType : std::int32_t
{
  NullShape = 0,
  Point = 1,
  PolyLine = 3,
  Polygon = 5,
  MultiPoint = 8,
  PointZ = 11,
  PolyLineZ = 13,
  PolygonZ = 15,
  MultiPointZ = 18,
  PointM = 21,
  PolyLineM = 23,
  PolygonM = 25,
  MultiPointM = 28,
  MultiPatch = 31
};

/** The kind of VTK cell a file's shape type becomes. */
enum class CellKind
{
  None,
  Vertex,
  Line,
  Polygon
};

/** The name used in messages: "point", "polyline_z", ... or "????". */
const char* ShapeTypeName(std::int32_t type);

/** Cell kind of a shape type (None for null, multipatch and unknown codes). */
CellKind CellKindOf(std::int32_t type);

/** True for the types whose output carries an M array (11, 13, 15, 18, 21, 23, 25, 28). */
bool TypeCarriesM(std::int32_t type);

constexpr std::int32_t FileCode = 9994;
constexpr std::int32_t Version = 1000;
constexpr std::size_t HeaderBytes = 100;

/** The 100-byte header shared by .shp and .shx. */
struct Header
{
  std::int32_t FileCode = shapefile::FileCode;
  std::int32_t FileLengthWords = 0;
  std::int32_t Version = shapefile::Version;
  std::int32_t ShapeType = NullShape;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0, ZMin = 0, ZMax = 0, MMin = 0, MMax = 0;
};

void EncodeHeader(const Header& header, unsigned char out[HeaderBytes]);
Header DecodeHeader(const unsigned char in[HeaderBytes]);

inline std::int32_t LoadBigInt32(const unsigned char* p)
{
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
    (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

inline std::int32_t LoadLittleInt32(const unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
#else
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
    (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
#endif
}

inline double LoadLittleDouble(const unsigned char* p)
{
  std::uint64_t bits;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&bits, p, 8);
#else
  bits = 0;
  for (int i = 7; i >= 0; --i)
  {
    bits = (bits << 8) | p[i];
  }
#endif
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

/**
 * One decoded record. The pointers refer to the reader's buffer and stay
 * valid until the next call of ShpFileReader::Next.
 */
struct Record
{
  std::int64_t Offset = 0;     // byte offset of the record header in .shp
  std::int64_t Index = 0;      // position in the file, from 0, null records included
  std::int32_t Number = 0;     // record number of the record header
  std::int32_t ContentWords = 0;
  std::int32_t ShapeType = NullShape;
  std::int32_t NumParts = 0;   // parts of polyline/polygon records, else 0
  std::int32_t NumPoints = 0;  // 1 for the single-point types
  const unsigned char* Parts = nullptr;
  const unsigned char* XY = nullptr;
  const unsigned char* Z = nullptr; // null when the record has no Z values
  const unsigned char* M = nullptr; // null when the record has no M values

  std::int32_t PartStart(std::int32_t i) const { return LoadLittleInt32(this->Parts + 4 * i); }
  double X(std::int32_t i) const { return LoadLittleDouble(this->XY + 16 * i); }
  double Y(std::int32_t i) const { return LoadLittleDouble(this->XY + 16 * i + 8); }
  double ZValue(std::int32_t i) const { return LoadLittleDouble(this->Z + 8 * i); }
  double MValue(std::int32_t i) const { return LoadLittleDouble(this->M + 8 * i); }
};

/** Outcome of decoding one record's content. */
enum class ContentStatus
{
  Ok,
  Unsupported, // a shape type this library does not read
  Damaged      // the content cannot be trusted; the text says why
};

/**
 * Decodes and checks the content of one record (`content` bytes at c, after
 * its 8-byte header) of a file of shape type fileType: fills the type, counts
 * and pointers of record (Offset, Index, Number and ContentWords are left as
 * they are). Depends on nothing but its arguments, so records can be decoded
 * on several threads at once.
 */
ContentStatus DecodeRecordContent(const unsigned char* c, std::int64_t content,
  std::int32_t fileType, Record& record, std::string& why);

/** A record whose header has been read and whose content is in memory. */
struct RawRecord
{
  std::int64_t Offset = 0;
  std::int64_t Index = 0;
  std::int32_t Number = 0;
  std::int32_t ContentWords = 0;
  const unsigned char* Content = nullptr; // 2 * ContentWords bytes
};

/**
 * Reads a .shp front to back, record by record. Every record is bounded by
 * its content length and by the real size of the file; its counts and part
 * starts are checked against the content before anything is indexed. A record
 * that cannot be trusted ends the reading with a message naming it.
 */
class ShpFileReader
{
public:
  enum class Status
  {
    Record, // a record was decoded
    End,    // no bytes left
    Error   // the message says why; the records before stay valid
  };

  enum class OpenStatus
  {
    Ok,
    CannotOpen,
    NotShapefile, // file code is not 9994 (or the file is shorter than its code)
    BadVersion,
    Truncated // shorter than the 100-byte header
  };

  ShpFileReader() = default;
  ~ShpFileReader();
  ShpFileReader(const ShpFileReader&) = delete;
  ShpFileReader& operator=(const ShpFileReader&) = delete;

  /** Opens the file and reads its header; FileCode/Version of the header tell the failure. */
  OpenStatus Open(const std::string& path);
  void Close();

  const Header& GetHeader() const { return this->Head; }

  /**
   * Bytes of records after the header: up to the header's file length when
   * that lies between the header and the real end of the file, else up to the
   * real end.
   */
  std::int64_t GetRecordBytes() const { return this->RecordBytes; }
  /** Size of the open file in bytes. */
  std::int64_t GetFileBytes() const { return this->FileBytes; }
  /** Record bytes consumed so far. */
  std::int64_t GetBytesConsumed() const { return this->Consumed; }

  /**
   * Decodes the next record. A record whose (non-null) shape type does not
   * fit the cell kind of the file's shape type is damaged; so is a polygon
   * part of fewer than 3 points. A record of a type this library does not read fails with
   * "Input shape type not supported : <type> <name>".
   */
  Status Next(Record& record, std::string& message);

  /**
   * Reads the headers of the next records and brings their contents into
   * memory, as many whole records as about `bytes` bytes hold (at least one).
   * The contents stay valid until the next call of Next or NextBatch. Returns
   * Record when batch holds records; a damaged header after them is reported
   * by the next call.
   */
  Status NextBatch(std::size_t bytes, std::vector<RawRecord>& batch, std::string& message);

  /**
   * Starts reading at byte `offset` (a record header) as record `index`, and
   * stops after `count` records (all to the end when negative). False when
   * the offset lies outside the records or the file cannot seek there.
   */
  bool StartAt(std::int64_t offset, std::int64_t index, std::int64_t count);

  /** The index the next record gets. */
  std::int64_t GetNextIndex() const { return this->NextIndex; }

  /**
   * How the record bytes are brought in: `bytes` bytes from byte `offset` of
   * the open file into buffer, returning the bytes read (fewer at the end of
   * the file or on an error). The default reads them in one positioned read;
   * a caller may spread the read over several threads.
   */
  using ReadFunction = std::function<std::size_t(
    std::FILE* file, std::int64_t offset, unsigned char* buffer, std::size_t bytes)>;
  void SetReadFunction(ReadFunction read) { this->Read = std::move(read); }

  /** Makes the reading end with the record error message (for a record found damaged later). */
  Status Fail(const Record& record, const std::string& why, std::string& message)
  {
    return this->Damaged(record, why, message);
  }

private:
  bool Fill(std::size_t bytes);
  Status Damaged(const Record& record, const std::string& why, std::string& message);

  std::FILE* File = nullptr;
  ReadFunction Read;
  std::int64_t FileOffset = 0; // where the byte after the buffer's lies in the file
  Header Head;
  std::int64_t RecordBytes = 0;
  std::int64_t FileBytes = 0;
  std::int64_t Consumed = 0;
  std::int64_t NextIndex = 0;
  std::int64_t LastIndex = -1; // reading ends before this record, -1 for no limit
  std::vector<unsigned char> Buffer;
  std::size_t BufferBegin = 0;
  std::size_t BufferEnd = 0;
  bool Failed = false;
};

/**
 * The geometry of one record to write. Points are interleaved X, Y pairs;
 * Z and M hold one value per point for the Z types (M already filled with the
 * no-data value where there is none).
 */
struct ShapeData
{
  std::vector<std::int32_t> Parts;
  std::vector<double> XY;
  std::vector<double> Z;
  std::vector<double> M;
  double MMin = 0;
  double MMax = 0;

  void Clear()
  {
    this->Parts.clear();
    this->XY.clear();
    this->Z.clear();
    this->M.clear();
  }
  std::size_t NumPoints() const { return this->XY.size() / 2; }
};

/** Content length in 16-bit words of a record of the given type. */
std::int64_t ContentWords(std::int32_t type, std::size_t numParts, std::size_t numPoints);

/**
 * Writes a .shp and its .shx, strictly front to back except for the header
 * length patch at Close(). Every write is checked; the first failure is kept
 * (its errno and a message) and makes Close() fail.
 */
class ShpFileWriter
{
public:
  ShpFileWriter() = default;
  ~ShpFileWriter();
  ShpFileWriter(const ShpFileWriter&) = delete;
  ShpFileWriter& operator=(const ShpFileWriter&) = delete;

  /** Creates (or truncates) both files. False when either cannot be created. */
  bool Open(const std::string& shpPath, const std::string& shxPath);

  /** Writes the 100-byte header (length 0 for now) to both files. */
  void WriteHeader(const Header& header);

  /**
   * Writes one record: header and content to .shp, the index entry to .shx.
   * The content layout follows the type; the box and Z range come from the points.
   */
  void WriteRecord(std::int32_t number, std::int32_t type, const ShapeData& shape);

  /**
   * Makes Close() write this header (its length set then) over the one
   * written first: for box and shape type known only at the end.
   */
  void SetFinalHeader(const Header& header)
  {
    this->Final = header;
    this->FinalSet = true;
  }

  /** Patches both file lengths, flushes and closes; false on any failure so far. */
  bool Close();

  bool Good() const { return this->ErrorNumber == 0; }
  /** errno of the first failure (0 when none). */
  int GetErrorNumber() const { return this->ErrorNumber; }
  const std::string& GetErrorMessage() const { return this->ErrorMessage; }
  std::int64_t GetRecordCount() const { return this->Records; }

private:
  void Put(std::FILE* file, const void* data, std::size_t bytes, const char* what);
  void Fail(int error, const std::string& what);

  std::FILE* Shp = nullptr;
  std::FILE* Shx = nullptr;
  std::string ShpPath;
  std::string ShxPath;
  std::int64_t OffsetWords = 50;
  std::int64_t Records = 0;
  int ErrorNumber = 0;
  std::string ErrorMessage;
  std::vector<unsigned char> Content;
  Header Final;
  bool FinalSet = false;
};
}

#endif
