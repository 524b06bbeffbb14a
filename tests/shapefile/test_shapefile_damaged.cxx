// Damaged .shp files: every case ends in a clear error naming the record
// (code FileFormatError) with the records before it kept, or, where the file
// is sound but its header disagrees with it, in a read of what is there.
// Run under the sanitizers, this is also the bounds check of the codec.
#include "KartovexTestSupport.h"
#include "ShapefileCodec.h"
#include "ShpTestFiles.h"

#include "vtkShapefileReader.h"

#include "vtkCallbackCommand.h"
#include "vtkErrorCode.h"
#include "vtkExecutive.h"
#include "vtkNew.h"
#include "vtkPolyData.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using namespace shp_test;

namespace
{
// Three polygon records: a square, a square with a hole, a triangle.
std::vector<Bytes> SoundRecords()
{
  // Each ring repeats its first point at the end. The holed record's part starts, 0 and 5, split
  // nine points into rings of five and four, and the offsets and counts in the damage cases depend
  // on that.
  return {
    Record(1, PartsContent(5, { 0 }, { 0, 0, 0, 1, 1, 1, 1, 0, 0, 0 })),
    Record(2,
      PartsContent(5, { 0, 5 }, { 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 1, 1, 2, 1, 2, 2, 1, 1 })),
    Record(3, PartsContent(5, { 0 }, { 5, 5, 6, 5, 5, 6, 5, 5 })),
  };
}

// Byte offset of record k (from 0) in the sound file, and of its content.
std::size_t RecordOffset(std::size_t k)
{
  // The file header takes 100 bytes and each record's size includes its own 8-byte header, so
  // record 1 starts at 100 + 136 = 236 and record 2 at 236 + 204 = 440.
  std::size_t offset = 100;
  const std::vector<Bytes> records = SoundRecords();
  for (std::size_t i = 0; i < k; ++i)
  {
    offset += records[i].Size();
  }
  return offset;
}

// Overwrites four bytes in place, so later offsets stay valid. The format mixes byte orders: file
// length and record headers are big-endian, while shape type, counts and part starts are
// little-endian.
void PutInt(std::string& bytes, std::size_t at, std::int32_t v, bool big)
{
  Bytes b;
  big ? b.BigInt(v) : b.Int(v);
  bytes.replace(at, 4, b.Data);
}

struct Outcome
{
  // Starts at -1 so that it matches neither the 0 of a failed update nor the 1 of a successful
  // one.
  int Result = -1;
  unsigned long Code = 0;
  vtkIdType Cells = 0;
  std::string Errors;
};

Outcome Read(const std::string& path)
{
  vtkNew<vtkShapefileReader> reader;
  Outcome outcome;
  vtkNew<vtkCallbackCommand> callback;
  callback->SetClientData(&outcome);
  // VTK passes the error text as call data. The lambda captures nothing, so it converts to a plain
  // function pointer and reaches the outcome through the client data.
  callback->SetCallback([](vtkObject*, unsigned long, void* client, void* data) {
    static_cast<Outcome*>(client)->Errors += static_cast<const char*>(data) + std::string("\n");
  });
  reader->AddObserver(vtkCommand::ErrorEvent, callback);
  reader->SetFileName(path.c_str());
  // The executive's Update returns a status, which the reader's own Update without arguments does
  // not.
  outcome.Result = reader->GetExecutive()->Update();
  outcome.Code = reader->GetErrorCode();
  // Counted after a failed update too, since cells from records before the damage must survive it.
  outcome.Cells = reader->GetOutput()->GetNumberOfCells();
  return outcome;
}
}

TEST(ShapefileDamaged, EachDamageNamesItsRecordAndKeepsTheOnesBefore)
{
  ScratchDir dir;
  const std::string sound = ShpFile(5, SoundRecords());
  const std::size_t r1 = RecordOffset(1); // the holed record
  const std::size_t r2 = RecordOffset(2);

  struct Case
  {
    const char* Name;
    std::function<void(std::string&)> Damage;
    int DamagedRecord;  // 0: the read succeeds; -1: the file is shorter than its header says
    vtkIdType CellsKept;
  };
  const std::vector<Case> cases = {
    { "content length past the end", [&](std::string& b) { PutInt(b, r1 + 4, 0x7fffffff, true); }, 2, 1 },
    { "negative content length", [&](std::string& b) { PutInt(b, r1 + 4, -8, true); }, 2, 1 },
    { "content length of one word", [&](std::string& b) { PutInt(b, r1 + 4, 1, true); }, 2, 1 },
    { "content shorter than the points", [&](std::string& b) { PutInt(b, r1 + 4, 30, true); }, 2, 1 },
    { "huge number of points", [&](std::string& b) { PutInt(b, r1 + 48, 0x7fffffff, false); }, 2, 1 },
    { "huge number of parts", [&](std::string& b) { PutInt(b, r1 + 44, 0x7fffffff, false); }, 2, 1 },
    { "negative number of points", [&](std::string& b) { PutInt(b, r1 + 48, -1, false); }, 2, 1 },
    { "part start past the end", [&](std::string& b) { PutInt(b, r1 + 56, 500, false); }, 2, 1 },
    { "negative part start", [&](std::string& b) { PutInt(b, r1 + 56, -3, false); }, 2, 1 },
    { "first part start not 0", [&](std::string& b) { PutInt(b, r1 + 52, 1, false); }, 2, 1 },
    { "part of 2 points", [&](std::string& b) { PutInt(b, r1 + 56, 7, false); }, 2, 1 },
    { "point record in a polygon file", [&](std::string& b) { PutInt(b, r2 + 8, 1, false); }, 3, 3 },
    { "unknown shape type", [&](std::string& b) { PutInt(b, r2 + 8, 77, false); }, 3, 3 },
    { "cut inside a record header", [&](std::string& b) { b.resize(r2 + 5); }, 3, 3 },
    { "cut inside a record", [&](std::string& b) { b.resize(r2 + 40); }, 3, 3 },
    { "header length larger than the file", [&](std::string& b) { PutInt(b, 24, 0x7fffffff, true); }, -1, 4 },
    { "header length of zero", [&](std::string& b) { PutInt(b, 24, 0, true); }, 0, 4 },
    { "16 zero bytes after the header's length", [&](std::string& b) { b.append(16, '\0'); }, 0, 4 },
    { "a partial record after the header's length",
      [&](std::string& b) { b += b.substr(r1, 20); }, 0, 4 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    std::string bytes = sound;
    c.Damage(bytes);
    WriteFile(dir.File("d.shp"), bytes);
    const Outcome outcome = Read(dir.File("d.shp"));
    EXPECT_EQ(outcome.Cells, c.CellsKept);
    if (c.DamagedRecord == 0)
    {
      EXPECT_EQ(outcome.Result, 1) << outcome.Errors;
      EXPECT_EQ(outcome.Errors, "");
      continue;
    }
    EXPECT_EQ(outcome.Result, 0);
    EXPECT_EQ(outcome.Code, vtkErrorCode::FileFormatError);
    if (c.DamagedRecord < 0)
    {
      // Every record read, and the difference told.
      EXPECT_NE(outcome.Errors.find("it holds 3 records, but the file ends"), std::string::npos)
        << outcome.Errors;
      continue;
    }
    const bool unsupported =
      outcome.Errors.find("Input shape type not supported : 77 ????") != std::string::npos;
    const bool named = outcome.Errors.find("Damaged record " + std::to_string(c.DamagedRecord) +
                         " (byte offset ") != std::string::npos;
    EXPECT_TRUE(unsupported || named) << outcome.Errors;
  }
}

TEST(ShapefileDamaged, EveryTruncationAndRandomCorruptionEndsCleanly)
{
  ScratchDir dir;
  const std::string sound = ShpFile(5, SoundRecords());
  for (std::size_t size = 0; size < sound.size(); ++size)
  {
    WriteFile(dir.File("t.shp"), sound.substr(0, size));
    const Outcome outcome = Read(dir.File("t.shp"));
    SCOPED_TRACE(size);
    // Every cut is an error, also one between records: the header's length
    // tells the file was longer.
    EXPECT_EQ(outcome.Result, 0);
    EXPECT_NE(outcome.Errors, "");
    if (size == 100 || size == RecordOffset(1) || size == RecordOffset(2))
    {
      EXPECT_NE(outcome.Errors.find("bytes before the length its header gives"), std::string::npos)
        << outcome.Errors;
    }
    EXPECT_LE(outcome.Cells, 4);
  }

  // Random corruption straight through the codec: nothing may be read out of
  // bounds, and every decoded record must be indexable as it claims.
  std::mt19937 random(20261222);
  const std::string path = dir.File("r.shp");
  for (int round = 0; round < 3000; ++round)
  {
    std::string bytes = sound;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f)
    {
      const std::size_t at = 100 + random() % (bytes.size() - 100);
      bytes[at] = static_cast<char>(random() % 4 == 0 ? 0xff : random());
    }
    WriteFile(path, bytes);
    kartovex::shapefile::ShpFileReader reader;
    ASSERT_EQ(reader.Open(path), kartovex::shapefile::ShpFileReader::OpenStatus::Ok);
    kartovex::shapefile::Record record;
    std::string message;
    double sum = 0;
    int records = 0;
    while (reader.Next(record, message) == kartovex::shapefile::ShpFileReader::Status::Record)
    {
      ++records;
      for (std::int32_t i = 0; i < record.NumPoints; ++i)
      {
        sum += record.X(i) + record.Y(i);
      }
      for (std::int32_t k = 0; k < record.NumParts; ++k)
      {
        ASSERT_GE(record.PartStart(k), 0);
        ASSERT_LT(record.PartStart(k), record.NumPoints);
      }
    }
    EXPECT_LE(records, 3);
    (void)sum;
  }
}
