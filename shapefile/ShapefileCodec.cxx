/*
 * Converts between shapefile bytes and records in memory, in both directions. On the reading side
 * ShpFileReader checks the file header, keeps a sliding buffer over the records and hands them out
 * decoded through Next or raw through NextBatch; DecodeRecordContent checks a record's layout and
 * points into its bytes instead of copying them. On the writing side the order is Open,
 * WriteHeader, WriteRecord for the records, then Close, which fills in the file lengths. Errors
 * stick on both sides: a reader that met a damaged record reports the end until it is repositioned
 * or reopened, and a writer keeps its first error and writes no more.
 */
#include "ShapefileCodec.h"
#include "PositionedFileRead.h"
#include "RegularFileOpen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex::shapefile
{
namespace
{
// Works on the unsigned value so that shifting a negative number is well defined, and byte by byte
// so that the host's byte order does not matter: 1000 (0x3E8) is stored as 00 00 03 E8.
void StoreBigInt32(unsigned char* p, std::int32_t value)
{
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// The same value 1000 is stored here as E8 03 00 00. Shapefiles mix both orders: lengths and
// record numbers are big-endian, shape types, counts and coordinates little-endian.
void StoreLittleInt32(unsigned char* p, std::int32_t value)
{
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

void StoreLittleDouble(unsigned char* p, double value)
{
  // The bits are copied, not converted: 1.0 is 0x3FF0000000000000, so p[6] becomes F0 and p[7]
  // becomes 3F.
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i)
  {
    p[i] = static_cast<unsigned char>(bits >> (8 * i));
  }
}

const char* KindName(CellKind kind)
{
  switch (kind)
  {
    case CellKind::Vertex:
      return "point";
    case CellKind::Line:
      return "polyline";
    case CellKind::Polygon:
      return "polygon";
    default:
      return "unsupported";
  }
}

// Appends little-endian values to a byte vector.
class ContentBuilder
{
public:
  // The vector gets its full size once, because At points into its storage and would dangle if it
  // grew later. The appending methods do not check bounds, so size must cover everything that is
  // appended.
  explicit ContentBuilder(std::vector<unsigned char>& bytes, std::size_t size)
    : Bytes(bytes)
  {
    this->Bytes.resize(size);
    this->At = this->Bytes.data();
  }
  void Int(std::int32_t v)
  {
    StoreLittleInt32(this->At, v);
    this->At += 4;
  }
  // Needed for the record header, whose two numbers are big-endian, unlike the content behind it.
  void BigInt(std::int32_t v)
  {
    StoreBigInt32(this->At, v);
    this->At += 4;
  }
  void Double(double v)
  {
    StoreLittleDouble(this->At, v);
    this->At += 8;
  }
  void Doubles(const std::vector<double>& values)
  {
    for (double v : values)
    {
      this->Double(v);
    }
  }

private:
  std::vector<unsigned char>& Bytes;
  unsigned char* At;
};
}

const char* ShapeTypeName(std::int32_t type)
{
  switch (type)
  {
    case NullShape:
      return "null";
    case Point:
      return "point";
    case PolyLine:
      return "polyline";
    case Polygon:
      return "polygon";
    case MultiPoint:
      return "multipoint";
    case PointZ:
      return "point_z";
    case PolyLineZ:
      return "polyline_z";
    case PolygonZ:
      return "polygon_z";
    case MultiPointZ:
      return "multipoint_z";
    case PointM:
      return "point_m";
    case PolyLineM:
      return "polyline_m";
    case PolygonM:
      return "polygon_m";
    case MultiPointM:
      return "multipoint_m";
    case MultiPatch:
      return "multipatch";
    default:
      return "????";
  }
}

// Groups the plain, Z and M variants of a shape, so DecodeRecordContent accepts a polyline_z
// record in a polyline file, or a multipoint in a point file. Null shapes and multipatches both
// give None; callers that must tell them apart compare the type itself.
CellKind CellKindOf(std::int32_t type)
{
  switch (type)
  {
    case Point:
    case MultiPoint:
    case PointZ:
    case MultiPointZ:
    case PointM:
    case MultiPointM:
      return CellKind::Vertex;
    case PolyLine:
    case PolyLineZ:
    case PolyLineM:
      return CellKind::Line;
    case Polygon:
    case PolygonZ:
    case PolygonM:
      return CellKind::Polygon;
    default:
      return CellKind::None;
  }
}

// Tells what the type allows, not what a record holds: the Z types count as carrying M although a
// record of theirs may leave the measures out, in which case its M pointer stays unset.
bool TypeCarriesM(std::int32_t type)
{
  switch (type)
  {
    case PointZ:
    case PolyLineZ:
    case PolygonZ:
    case MultiPointZ:
    case PointM:
    case PolyLineM:
    case PolygonM:
    case MultiPointM:
      return true;
    default:
      return false;
  }
}

void EncodeHeader(const Header& header, unsigned char out[HeaderBytes])
{
  // Bytes 4 to 23 have no field here and must be written as zeros rather than as whatever the
  // caller's array held.
  std::memset(out, 0, HeaderBytes);
  StoreBigInt32(out, header.FileCode);
  StoreBigInt32(out + 24, header.FileLengthWords);
  StoreLittleInt32(out + 28, header.Version);
  StoreLittleInt32(out + 32, header.ShapeType);
  // The file order is both minima and then both maxima for x and y, but min and max side by side
  // for Z and M. The eight doubles fill bytes 36 to 99. DecodeHeader must list them in the same
  // order.
  const double values[8] = { header.XMin, header.YMin, header.XMax, header.YMax, header.ZMin,
    header.ZMax, header.MMin, header.MMax };
  for (int i = 0; i < 8; ++i)
  {
    StoreLittleDouble(out + 36 + 8 * i, values[i]);
  }
}

// Only unpacks the fields; file code, version and length are judged by ShpFileReader::Open.
Header DecodeHeader(const unsigned char in[HeaderBytes])
{
  Header header;
  header.FileCode = LoadBigInt32(in);
  header.FileLengthWords = LoadBigInt32(in + 24);
  header.Version = LoadLittleInt32(in + 28);
  header.ShapeType = LoadLittleInt32(in + 32);
  double* values[8] = { &header.XMin, &header.YMin, &header.XMax, &header.YMax, &header.ZMin,
    &header.ZMax, &header.MMin, &header.MMax };
  for (int i = 0; i < 8; ++i)
  {
    *values[i] = LoadLittleDouble(in + 36 + 8 * i);
  }
  return header;
}

// ---------------------------------------------------------------------------
// Reader

namespace
{
ContentStatus Damage(std::string& why, const std::string& text)
{
  why = text;
  return ContentStatus::Damaged;
}
}

// Fills record with counts and with pointers into c, so the record is usable only as long as those
// bytes stay in place. The content must hold at least the 4 bytes of the shape type, which are
// read unchecked. Parts that are absent, such as optional measures, are left as they were, so
// record should come in freshly constructed. After any status but Ok, some fields may already be
// set.
ContentStatus DecodeRecordContent(const unsigned char* c, std::int64_t content,
  std::int32_t fileType, Record& record, std::string& why)
{
  record.ShapeType = LoadLittleInt32(c);
  const std::int32_t type = record.ShapeType;

  const CellKind fileKind = CellKindOf(fileType);
  const CellKind kind = CellKindOf(type);
  // Tested before the comparison with the file's kind, so that a type this code cannot handle is
  // reported as unsupported and not as damage. Null shapes pass both tests, as they may occur in a
  // file of any type.
  if (type != NullShape && kind == CellKind::None)
  {
    why = "Input shape type not supported : " + std::to_string(type) + " " + ShapeTypeName(type);
    return ContentStatus::Unsupported;
  }
  if (type != NullShape && kind != fileKind)
  {
    return Damage(why,
      std::string("shape type ") + std::to_string(type) + " (" + ShapeTypeName(type) +
        ") does not fit a " + KindName(fileKind) + " file (shape type " +
        std::to_string(fileType) + ")");
  }

  auto tooShort = [&](std::int64_t needed) {
    return Damage(why,
      std::string(ShapeTypeName(type)) + " content of " + std::to_string(content) +
        " bytes is shorter than its layout needs (" + std::to_string(needed) + " bytes)");
  };

  switch (type)
  {
    case NullShape:
      break;
    case Point:
      // 4 bytes of type and two 8-byte coordinates.
      if (content < 20)
      {
        return tooShort(20);
      }
      record.NumPoints = 1;
      record.XY = c + 4;
      break;
    case PointM:
      if (content < 28)
      {
        return tooShort(28);
      }
      record.NumPoints = 1;
      record.XY = c + 4;
      record.M = c + 20;
      break;
    case PointZ:
      if (content < 28)
      {
        return tooShort(28);
      }
      record.NumPoints = 1;
      record.XY = c + 4;
      record.Z = c + 20;
      // The measure of a point_z is optional: 28 bytes end after Z, 36 bytes include M.
      record.M = content >= 36 ? c + 28 : nullptr;
      break;
    case MultiPoint:
    case MultiPointZ:
    case MultiPointM:
    {
      // The fixed part is 4 bytes of type, 32 of bounding box and 4 for the number of points. The
      // stored box is skipped, not checked against the points.
      if (content < 40)
      {
        return tooShort(40);
      }
      const std::int32_t n = LoadLittleInt32(c + 36);
      if (n < 0)
      {
        return Damage(why, "negative number of points " + std::to_string(n));
      }
      // Computed in 64 bits, since 16 times a large 32-bit count would overflow and let a false
      // count pass the length check. Two points take 72 bytes; as multipoint_z they take 104, with
      // a 16-byte Z range and two Z values added.
      const std::int64_t plain = 40 + 16 * static_cast<std::int64_t>(n);
      const std::int64_t needed = type == MultiPointZ ? plain + 16 + 8 * std::int64_t(n) : plain;
      if (content < needed)
      {
        return Damage(why,
          std::to_string(n) + " points need " + std::to_string(needed) + " bytes, the content holds " +
            std::to_string(content));
      }
      record.NumPoints = n;
      record.XY = c + 40;
      if (type == MultiPointZ)
      {
        record.Z = c + plain + 16;
        if (content == needed + 16 + 8 * std::int64_t(n))
        {
          record.M = record.Z + 8 * std::int64_t(n) + 16;
        }
      }
      else if (type == MultiPointM && content >= plain + 16 + 8 * std::int64_t(n))
      {
        // The measures are optional: M range, then one M per point.
        record.M = c + plain + 16;
      }
      break;
    }
    case PolyLine:
    case Polygon:
    case PolyLineZ:
    case PolygonZ:
    case PolyLineM:
    case PolygonM:
    {
      // As for multipoints, with a second count: the number of parts at byte 36 and the number of
      // points at byte 40.
      if (content < 44)
      {
        return tooShort(44);
      }
      const std::int32_t p = LoadLittleInt32(c + 36);
      const std::int32_t n = LoadLittleInt32(c + 40);
      if (p < 0 || n < 0)
      {
        return Damage(why,
          "negative number of parts " + std::to_string(p) + " or points " + std::to_string(n));
      }
      const bool withZ = type == PolyLineZ || type == PolygonZ;
      // The part table holds 4 bytes per part and precedes the coordinates. Two parts with 5
      // points need 44 + 8 + 80 = 132 bytes; the Z variant needs 132 + 16 + 40 = 188.
      const std::int64_t plain = 44 + 4 * std::int64_t(p) + 16 * std::int64_t(n);
      const std::int64_t needed = withZ ? plain + 16 + 8 * std::int64_t(n) : plain;
      if (content < needed)
      {
        return Damage(why,
          std::to_string(p) + " parts and " + std::to_string(n) + " points need " +
            std::to_string(needed) + " bytes, the content holds " + std::to_string(content));
      }
      record.NumParts = p;
      record.NumPoints = n;
      record.Parts = c + 44;
      record.XY = c + 44 + 4 * std::int64_t(p);
      if (withZ)
      {
        record.Z = c + plain + 16;
        if (content == needed + 16 + 8 * std::int64_t(n))
        {
          record.M = record.Z + 8 * std::int64_t(n) + 16;
        }
      }
      else if ((type == PolyLineM || type == PolygonM) && content >= plain + 16 + 8 * std::int64_t(n))
      {
        record.M = c + plain + 16;
      }
      // A line part of a single point is accepted; a ring needs 3 points.
      const std::int32_t minPoints = kind == CellKind::Polygon ? 3 : 1;
      for (std::int32_t k = 0; k < p; ++k)
      {
        const std::int32_t start = record.PartStart(k);
        // A part ends where the next one starts, and the last ends at n. With 10 points and starts
        // 0 and 5, the parts are [0, 5) and [5, 10); with starts 0 and 8, the second ring would
        // have 2 points and the record is damaged.
        const std::int32_t end = k + 1 < p ? record.PartStart(k + 1) : n;
        // These tests together make the parts cover the points from 0 to n in order, so that code
        // walking the parts stays inside the coordinates. The difference is taken in 64 bits
        // because end comes straight from the file and may be hugely negative.
        if ((k == 0 && start != 0) || start < 0 || end > n ||
          std::int64_t(end) - start < minPoints)
        {
          return Damage(why,
            "part " + std::to_string(k) + " (start " + std::to_string(start) + ", next start " +
              std::to_string(end) + ", " + std::to_string(n) + " points) " +
              (kind == CellKind::Polygon ? "is not a ring of at least 3 points"
                                         : "is empty or out of order"));
        }
      }
      break;
    }
    default:
      break;
  }

  return ContentStatus::Ok;
}


ShpFileReader::~ShpFileReader()
{
  this->Close();
}

void ShpFileReader::Close()
{
  if (this->File)
  {
    std::fclose(this->File);
    this->File = nullptr;
  }
}

// Resets the whole reading state first, so one reader can open several files in turn. On a bad
// code, version or short header the file stays open with Head filled for the caller to inspect,
// but RecordBytes is still 0 and Next reports the end.
ShpFileReader::OpenStatus ShpFileReader::Open(const std::string& path)
{
  this->Close();
  this->Head = Header();
  this->RecordBytes = 0;
  this->FileBytes = 0;
  this->Consumed = 0;
  this->NextIndex = 0;
  this->LastIndex = -1;
  this->BufferBegin = this->BufferEnd = 0;
  this->Failed = false;

  this->File = frame::OpenRegularFileForReading(path);
  if (!this->File)
  {
    return OpenStatus::CannotOpen;
  }
  struct stat info;
  if (fstat(fileno(this->File), &info) != 0)
  {
    this->Close();
    return OpenStatus::CannotOpen;
  }
  const std::int64_t size = static_cast<std::int64_t>(info.st_size);
  this->FileBytes = size;

  // Zeroed so that a header cut short decodes its missing fields as 0 instead of as stray stack
  // bytes.
  unsigned char raw[HeaderBytes] = {};
  const std::size_t got = std::fread(raw, 1, HeaderBytes, this->File);
  this->Head = DecodeHeader(raw);
  // With fewer than 4 bytes the file code itself is incomplete, so what was decoded of it is
  // dropped.
  if (got < 4)
  {
    this->Head.FileCode = 0;
    return OpenStatus::NotShapefile;
  }
  if (this->Head.FileCode != shapefile::FileCode)
  {
    return OpenStatus::NotShapefile;
  }
  // Tested after the file code: a short file of some other format is reported as not a shapefile,
  // and only a real shapefile as truncated.
  if (got < HeaderBytes)
  {
    return OpenStatus::Truncated;
  }
  if (this->Head.Version != shapefile::Version)
  {
    return OpenStatus::BadVersion;
  }
  // Records end where the header says when that lies inside the file: bytes
  // past it (padding, a copy cut to a block size) are not records. A length
  // below the header or past the end (a writer that never patched it, a
  // truncated copy) cannot be trusted: what is actually there is read.
  const std::int64_t claimed = 2 * static_cast<std::int64_t>(this->Head.FileLengthWords);
  // A claim of 500 words is 1000 bytes: in a file of 1024 bytes the records end at 1000, in one of
  // 900 bytes they end at 900. ShpFileWriter leaves a length of 0 until Close, so a file it never
  // finished is also read to its end.
  const std::int64_t end =
    claimed >= static_cast<std::int64_t>(HeaderBytes) && claimed <= size ? claimed : size;
  this->RecordBytes = end - static_cast<std::int64_t>(HeaderBytes);
  this->FileOffset = static_cast<std::int64_t>(HeaderBytes);
  return OpenStatus::Ok;
}

// Makes at least the given number of unread bytes available from BufferBegin on. When it has to
// read, it may shift or reallocate Buffer, which invalidates pointers taken into it before. On
// failure it returns false but keeps the bytes it did get.
bool ShpFileReader::Fill(std::size_t bytes)
{
  if (this->BufferEnd - this->BufferBegin >= bytes)
  {
    return true;
  }
  if (!this->File)
  {
    return false;
  }
  // Move what is left to the front, grow to hold the request, read more.
  const std::size_t left = this->BufferEnd - this->BufferBegin;
  // The old and new positions may overlap, hence memmove.
  if (this->BufferBegin > 0 && left > 0)
  {
    std::memmove(this->Buffer.data(), this->Buffer.data() + this->BufferBegin, left);
  }
  this->BufferBegin = 0;
  this->BufferEnd = left;
  // Blocks of 1 MiB, but no larger than the records still to come: a small
  // file gets a small buffer.
  const std::int64_t ahead = std::max<std::int64_t>(this->RecordBytes - this->Consumed, 0);
  const std::size_t wanted = std::max<std::size_t>(
    bytes, static_cast<std::size_t>(std::min<std::int64_t>(ahead, std::int64_t(1) << 20)));
  if (this->Buffer.size() < wanted)
  {
    this->Buffer.resize(wanted);
  }
  // One read may deliver less than asked, so reading goes on until the request is met; 0 bytes
  // means that nothing more can be had. A read fills all the free room and may run beyond the last
  // record, so the end of the records is judged by Consumed and not by the buffer.
  while (this->BufferEnd < bytes)
  {
    unsigned char* into = this->Buffer.data() + this->BufferEnd;
    const std::size_t room = this->Buffer.size() - this->BufferEnd;
    const std::size_t n = this->Read ? this->Read(this->File, this->FileOffset, into, room)
                                     : frame::ReadFileAt(this->File, this->FileOffset, into, room);
    if (n == 0)
    {
      return false;
    }
    this->BufferEnd += n;
    this->FileOffset += static_cast<std::int64_t>(n);
  }
  return true;
}

// Sets Failed, so that nothing is read from a position that can no longer be relied on. The
// message counts records from 1: Index 0 appears as record 1.
ShpFileReader::Status ShpFileReader::Damaged(
  const Record& record, const std::string& why, std::string& message)
{
  this->Failed = true;
  message = "Damaged record " + std::to_string(record.Index + 1) + " (byte offset " +
    std::to_string(record.Offset) + "): " + why;
  return Status::Error;
}

// Reads one record in two steps, the 8-byte header and then the content whose length it gives. The
// position moves only after the record has been accepted. The pointers in record lead into Buffer
// and last until a later call has to refill it.
ShpFileReader::Status ShpFileReader::Next(Record& record, std::string& message)
{
  message.clear();
  // LastIndex is -1 when there is no limit, a value that NextIndex, counting up from 0, does not
  // reach.
  if (this->Failed || !this->File || this->NextIndex == this->LastIndex)
  {
    return Status::End;
  }
  const std::int64_t remaining = this->RecordBytes - this->Consumed;
  if (remaining <= 0)
  {
    return Status::End;
  }
  record = Record();
  record.Offset = static_cast<std::int64_t>(HeaderBytes) + this->Consumed;
  record.Index = this->NextIndex;
  if (remaining < 8)
  {
    return this->Damaged(record,
      "the file ends inside the record header (" + std::to_string(remaining) + " bytes left)",
      message);
  }
  if (!this->Fill(8))
  {
    return this->Damaged(record, "the record header could not be read", message);
  }
  const unsigned char* head = this->Buffer.data() + this->BufferBegin;
  record.Number = LoadBigInt32(head);
  record.ContentWords = LoadBigInt32(head + 4);
  // Lengths count 16-bit words, so 2 words are the 4 bytes of the shape type. This also turns away
  // negative lengths before they are used as a size.
  if (record.ContentWords < 2)
  {
    return this->Damaged(record,
      "content length " + std::to_string(record.ContentWords) +
        " words is too short to hold a shape type",
      message);
  }
  const std::int64_t content = 2 * static_cast<std::int64_t>(record.ContentWords);
  // Checked before Fill, so a false length cannot make the buffer grow beyond what the file could
  // supply.
  if (content > remaining - 8)
  {
    return this->Damaged(record,
      "content length " + std::to_string(record.ContentWords) + " words runs past the end of the file (" +
        std::to_string(remaining - 8) + " bytes left)",
      message);
  }
  if (!this->Fill(static_cast<std::size_t>(8 + content)))
  {
    return this->Damaged(record, "the record content could not be read", message);
  }
  // Computed anew from Buffer, because the second Fill may have moved the bytes and left head
  // dangling.
  const unsigned char* c = this->Buffer.data() + this->BufferBegin + 8;
  std::string why;
  switch (DecodeRecordContent(c, content, this->Head.ShapeType, record, why))
  {
    case ContentStatus::Ok:
      break;
    case ContentStatus::Unsupported:
      this->Failed = true;
      message = why;
      return Status::Error;
    case ContentStatus::Damaged:
      return this->Damaged(record, why, message);
  }

  this->BufferBegin += static_cast<std::size_t>(8 + content);
  this->Consumed += 8 + content;
  ++this->NextIndex;
  return Status::Record;
}

// Moves to a record whose header begins at offset; only the range of offset is checked, not that a
// record starts there. index is the number this record will carry. Clearing Failed lets reading
// resume after a damaged record. An offset right at the end of the records is accepted, and the
// next read then reports the end.
bool ShpFileReader::StartAt(std::int64_t offset, std::int64_t index, std::int64_t count)
{
  const std::int64_t consumed = offset - static_cast<std::int64_t>(HeaderBytes);
  if (!this->File || consumed < 0 || consumed > this->RecordBytes)
  {
    return false;
  }
  this->FileOffset = offset;
  this->Consumed = consumed;
  this->NextIndex = index;
  // Index 100 with count 50 gives 150, so records 100 to 149 are delivered; a count of 0 gives the
  // end at once.
  this->LastIndex = count < 0 ? -1 : index + count;
  this->BufferBegin = this->BufferEnd = 0;
  this->Failed = false;
  return true;
}

// Hands out records undecoded, for the caller to pass to DecodeRecordContent. Their Content
// pointers lead into Buffer and hold until the next call that refills it. For that reason the
// buffer is filled once at the start, and the loop then takes only records that are already
// complete in it.
ShpFileReader::Status ShpFileReader::NextBatch(
  std::size_t bytes, std::vector<RawRecord>& batch, std::string& message)
{
  batch.clear();
  message.clear();
  if (this->Failed || !this->File)
  {
    return Status::End;
  }
  // Bring about `bytes` into the buffer (fewer near the end of the records).
  const std::int64_t left = this->RecordBytes - this->Consumed;
  if (left > 0)
  {
    // A failed or short read needs no handling here: the record it cuts off is found incomplete
    // below and goes through Next, which reports the error.
    this->Fill(static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(bytes))));
  }
  std::size_t taken = 0;
  for (;;)
  {
    // Testing for an empty batch lets at least one record through even when bytes is 0.
    if (this->NextIndex == this->LastIndex || (taken >= bytes && !batch.empty()))
    {
      break;
    }
    const std::int64_t remaining = this->RecordBytes - this->Consumed;
    if (remaining <= 0)
    {
      break;
    }
    const std::size_t held = this->BufferEnd - this->BufferBegin;
    // Stays -1 when not even the record header is buffered, which makes the record count as
    // incomplete.
    std::int64_t content = -1;
    if (held >= 8)
    {
      const unsigned char* head = this->Buffer.data() + this->BufferBegin;
      const std::int32_t words = LoadBigInt32(head + 4);
      content = 2 * static_cast<std::int64_t>(words);
    }
    // Bad lengths fail this test just as records that are merely cut off by the buffer do; Next
    // tells the two cases apart. Good records ahead of a damaged one are therefore delivered
    // first, and the error comes with the following call.
    const bool whole = held >= 8 && content >= 4 && content <= remaining - 8 &&
      held >= static_cast<std::size_t>(8 + content);
    if (!whole)
    {
      if (!batch.empty())
      {
        break; // the next call reads it (or reports it)
      }
      // One record on its own, through the checks of Next.
      Record record;
      const Status status = this->Next(record, message);
      if (status != Status::Record)
      {
        return status;
      }
      // Next has moved past it; its bytes are still in the buffer.
      RawRecord raw;
      raw.Offset = record.Offset;
      raw.Index = record.Index;
      raw.Number = record.Number;
      raw.ContentWords = record.ContentWords;
      // BufferBegin now stands behind the record, so its content starts that many bytes back. For
      // a point at the front of the buffer, 28 - 20 = 8, just past the record header.
      raw.Content = this->Buffer.data() + this->BufferBegin - 2 * std::size_t(record.ContentWords);
      batch.push_back(raw);
      break;
    }
    const unsigned char* head = this->Buffer.data() + this->BufferBegin;
    RawRecord raw;
    raw.Offset = static_cast<std::int64_t>(HeaderBytes) + this->Consumed;
    raw.Index = this->NextIndex;
    raw.Number = LoadBigInt32(head);
    raw.ContentWords = LoadBigInt32(head + 4);
    raw.Content = head + 8;
    batch.push_back(raw);
    taken += static_cast<std::size_t>(8 + content);
    this->BufferBegin += static_cast<std::size_t>(8 + content);
    this->Consumed += 8 + content;
    ++this->NextIndex;
  }
  return batch.empty() ? Status::End : Status::Record;
}

// ---------------------------------------------------------------------------
// Writer

std::int64_t ContentWords(std::int32_t type, std::size_t numParts, std::size_t numPoints)
{
  const std::int64_t p = static_cast<std::int64_t>(numParts);
  const std::int64_t n = static_cast<std::int64_t>(numPoints);
  switch (type)
  {
    case Point:
      return 10;
    case PointZ:
      return 18;
    case PointM:
      return 14;
    case MultiPoint:
      return 20 + 8 * n;
    case MultiPointZ:
      return 36 + 16 * n;
    case MultiPointM:
      return 28 + 12 * n;
    case PolyLine:
    case Polygon:
      return 22 + 2 * p + 8 * n;
    case PolyLineZ:
    case PolygonZ:
      return 38 + 2 * p + 16 * n;
    case PolyLineM:
    case PolygonM:
      return 30 + 2 * p + 12 * n;
    default:
      return 2;
  }
}

// Only releases the streams. Without a call to Close the lengths in both headers remain 0 and
// write errors at this point go unnoticed.
ShpFileWriter::~ShpFileWriter()
{
  if (this->Shp)
  {
    std::fclose(this->Shp);
  }
  if (this->Shx)
  {
    std::fclose(this->Shx);
  }
}

void ShpFileWriter::Fail(int error, const std::string& what)
{
  // Only the first error is kept, since later ones are usually its consequences. An error without
  // an errno becomes EIO, because 0 in ErrorNumber means no error.
  if (this->ErrorNumber == 0)
  {
    this->ErrorNumber = error != 0 ? error : EIO;
    this->ErrorMessage = what + ": " + std::strerror(this->ErrorNumber);
  }
}

bool ShpFileWriter::Open(const std::string& shpPath, const std::string& shxPath)
{
  this->ShpPath = shpPath;
  this->ShxPath = shxPath;
  this->Shp = std::fopen(shpPath.c_str(), "wb");
  // Saved at once, as the second fopen may overwrite errno.
  const int shpError = errno;
  this->Shx = std::fopen(shxPath.c_str(), "wb");
  const int shxError = errno;
  if (!this->Shp)
  {
    this->Fail(shpError, "cannot create " + shpPath);
  }
  if (!this->Shx)
  {
    this->Fail(shxError, "cannot create " + shxPath);
  }
  // Buffers must be set before the first write to a stream.
  if (this->Shp)
  {
    std::setvbuf(this->Shp, nullptr, _IOFBF, std::size_t(1) << 20);
  }
  if (this->Shx)
  {
    std::setvbuf(this->Shx, nullptr, _IOFBF, std::size_t(1) << 18);
  }
  // 50 words are the 100 bytes of the file header, where the first record will lie. WriteHeader
  // must therefore run before the first WriteRecord, or the index would point to wrong places.
  this->OffsetWords = 50;
  this->Records = 0;
  return this->Shp && this->Shx;
}

void ShpFileWriter::Put(std::FILE* file, const void* data, std::size_t bytes, const char* what)
{
  if (this->ErrorNumber != 0 || !file)
  {
    return;
  }
  // Cleared so that a value left by an earlier call is not reported as the cause of this failure.
  errno = 0;
  if (std::fwrite(data, 1, bytes, file) != bytes)
  {
    this->Fail(errno, std::string("write to ") + what + " failed");
  }
}

void ShpFileWriter::WriteHeader(const Header& header)
{
  unsigned char raw[HeaderBytes];
  Header h = header;
  // The length is not known yet; Close writes it. Both files receive the same header here and
  // differ later only in that field.
  h.FileLengthWords = 0;
  EncodeHeader(h, raw);
  this->Put(this->Shp, raw, HeaderBytes, this->ShpPath.c_str());
  this->Put(this->Shx, raw, HeaderBytes, this->ShxPath.c_str());
}

void ShpFileWriter::WriteRecord(std::int32_t number, std::int32_t type, const ShapeData& shape)
{
  if (this->ErrorNumber != 0)
  {
    return;
  }
  const std::size_t n = shape.NumPoints();
  const std::size_t p = shape.Parts.size();
  const std::int64_t words = ContentWords(type, p, n);
  // Offsets and lengths are signed 32-bit word counts, so INT_MAX words of 2 bytes make the 4 GiB
  // limit. The 4 added words are the record header. Nothing of the refused record has been written
  // at this point.
  if (words > INT_MAX || this->OffsetWords + 4 + words > INT_MAX)
  {
    this->Fail(EFBIG, this->ShpPath + " would exceed the 4 GiB limit of the Shapefile format");
    return;
  }

  // Box and Z range from the record's own points.
  double box[4] = { 0, 0, 0, 0 };
  if (n > 0)
  {
    box[0] = box[2] = shape.XY[0];
    box[1] = box[3] = shape.XY[1];
    for (std::size_t i = 1; i < n; ++i)
    {
      const double x = shape.XY[2 * i], y = shape.XY[2 * i + 1];
      box[0] = x < box[0] ? x : box[0];
      box[2] = x > box[2] ? x : box[2];
      box[1] = y < box[1] ? y : box[1];
      box[3] = y > box[3] ? y : box[3];
    }
  }
  double zMin = 0, zMax = 0;
  if (!shape.Z.empty())
  {
    zMin = zMax = shape.Z[0];
    for (double z : shape.Z)
    {
      zMin = z < zMin ? z : zMin;
      zMax = z > zMax ? z : zMax;
    }
  }
  // Missing Z or M values are written as 0, so the arrays may be shorter than the number of points
  // without upsetting the layout.
  auto zOr = [&](std::size_t i) { return i < shape.Z.size() ? shape.Z[i] : 0.0; };
  auto mOr = [&](std::size_t i) { return i < shape.M.size() ? shape.M[i] : 0.0; };

  // Content is reused from record to record to save allocations; the 8 extra bytes hold the record
  // header.
  ContentBuilder out(this->Content, static_cast<std::size_t>(8 + 2 * words));
  out.BigInt(number);
  out.BigInt(static_cast<std::int32_t>(words));
  out.Int(type);
  switch (type)
  {
    // The three single-point types read the first coordinate pair without looking at n, so the
    // shape must have a point.
    case Point:
      out.Double(shape.XY[0]);
      out.Double(shape.XY[1]);
      break;
    case PointZ:
      out.Double(shape.XY[0]);
      out.Double(shape.XY[1]);
      out.Double(zOr(0));
      out.Double(mOr(0));
      break;
    case PointM:
      out.Double(shape.XY[0]);
      out.Double(shape.XY[1]);
      out.Double(mOr(0));
      break;
    case MultiPoint:
    case MultiPointZ:
    case MultiPointM:
    case PolyLine:
    case Polygon:
    case PolyLineZ:
    case PolygonZ:
    case PolyLineM:
    case PolygonM:
    {
      for (double b : box)
      {
        out.Double(b);
      }
      const bool multi = type == MultiPoint || type == MultiPointZ || type == MultiPointM;
      // Multipoints have no parts: both the part count and the part table must be left out.
      if (!multi)
      {
        out.Int(static_cast<std::int32_t>(p));
      }
      out.Int(static_cast<std::int32_t>(n));
      if (!multi)
      {
        for (std::int32_t start : shape.Parts)
        {
          out.Int(start);
        }
      }
      out.Doubles(shape.XY);
      const bool zType = type == MultiPointZ || type == PolyLineZ || type == PolygonZ;
      if (zType)
      {
        out.Double(zMin);
        out.Double(zMax);
        for (std::size_t i = 0; i < n; ++i)
        {
          out.Double(zOr(i));
        }
      }
      if (zType || type == MultiPointM || type == PolyLineM || type == PolygonM)
      {
        // Unlike the box and the Z range, the M range is taken from the caller and not computed
        // from the values.
        out.Double(shape.MMin);
        out.Double(shape.MMax);
        for (std::size_t i = 0; i < n; ++i)
        {
          out.Double(mOr(i));
        }
      }
      break;
    }
    default:
      break;
  }
  this->Put(this->Shp, this->Content.data(), this->Content.size(), this->ShpPath.c_str());

  unsigned char entry[8];
  // The index entry needs the offset before it is advanced. Two points of 10 words each are
  // entered at 50 and 64, as 4 + 10 words lie between them, and the .shp length ends at 78 words.
  StoreBigInt32(entry, static_cast<std::int32_t>(this->OffsetWords));
  StoreBigInt32(entry + 4, static_cast<std::int32_t>(words));
  this->Put(this->Shx, entry, 8, this->ShxPath.c_str());

  this->OffsetWords += 4 + words;
  ++this->Records;
}

// Completes both files and tells whether everything since Open succeeded. Buffered writes may fail
// only when flushed, on a full disk for example, so the result of this call is the one to rely on.
bool ShpFileWriter::Close()
{
  auto finish = [this](std::FILE*& file, std::int64_t lengthWords, const std::string& path) {
    if (!file)
    {
      return;
    }
    unsigned char raw[HeaderBytes];
    if (this->FinalSet)
    {
      Header h = this->Final;
      h.FileLengthWords = static_cast<std::int32_t>(lengthWords);
      EncodeHeader(h, raw);
    }
    else
    {
      // Without a final header only the length is replaced: these 4 bytes go to byte 24, and the
      // rest of the header stays as WriteHeader wrote it.
      StoreBigInt32(raw, static_cast<std::int32_t>(lengthWords));
    }
    if (this->ErrorNumber == 0)
    {
      errno = 0;
      if (std::fseek(file, this->FinalSet ? 0 : 24, SEEK_SET) != 0)
      {
        this->Fail(errno, "seek in " + path + " failed");
      }
    }
    this->Put(file, raw, this->FinalSet ? HeaderBytes : 4, path.c_str());
    errno = 0;
    if (std::fflush(file) != 0)
    {
      this->Fail(errno, "write to " + path + " failed");
    }
    // The stream is closed even after an earlier error, so that it is not leaked; Fail then keeps
    // the first cause.
    errno = 0;
    if (std::fclose(file) != 0)
    {
      this->Fail(errno, "closing " + path + " failed");
    }
    // The parameter is a reference to the member, so a second Close or the destructor finds
    // nothing left to close.
    file = nullptr;
  };
  finish(this->Shp, this->OffsetWords, this->ShpPath);
  // An index entry is 8 bytes or 4 words: two records give 58 words. This cannot outgrow the .shp
  // length, since a record there takes at least 6 words.
  finish(this->Shx, 50 + 4 * this->Records, this->ShxPath);
  return this->ErrorNumber == 0;
}
}
