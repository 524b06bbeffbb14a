// Damaged design files and damaged seed files: a read stops with
// "Damaged element N (byte offset X): reason" (FileFormatError) keeping the cells
// before it, a write refuses the seed; nothing crashes. Run under the
// sanitizers this also covers what GDAL's DGN library makes of such files.
#include "DgnTestFiles.h"
#include "KartovexTestSupport.h"

#include "vtkDGNReader.h"
#include "vtkDGNWriter.h"

#include "vtkCellArray.h"
#include "vtkErrorCode.h"
#include "vtkExecutive.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using namespace dgn_test;

namespace
{
// One two-point line: what the seed tests ask the writer to write.
vtkSmartPointer<vtkPolyData> OneLine()
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(1, 2, 3);
  points->InsertNextPoint(4, 5, 6);
  vtkNew<vtkCellArray> lines;
  const vtkIdType ids[2] = { 0, 1 };
  lines->InsertNextCell(2, ids);
  data->SetPoints(points);
  data->SetLines(lines);
  return data;
}

// What writing data to out with seedBytes as the seed file (at seedPath)
// gives: Write()'s result, the error code and the error messages.
struct SeedWrite
{
  int Result = 0;
  unsigned long Code = 0;
  std::string Errors;
};

SeedWrite WriteWithSeed(vtkPolyData* data, const std::string& seedPath,
  const std::string& seedBytes, const std::string& out)
{
  WriteFile(seedPath, seedBytes);
  std::remove(out.c_str());
  vtkNew<vtkDGNWriter> writer;
  MessageLog log(writer);
  writer->SetInputData(data);
  writer->SetFileName(out.c_str());
  writer->SetSeedFileName(seedPath.c_str());
  SeedWrite written;
  written.Result = writer->Write();
  written.Code = writer->GetErrorCode();
  written.Errors = log.Errors;
  return written;
}

struct Outcome
{
  int Result = -1;
  unsigned long Code = 0;
  vtkIdType Cells = 0;
  std::string Errors;
};

Outcome Read(const std::string& path)
{
  vtkNew<vtkDGNReader> reader;
  MessageLog log(reader);
  reader->SetFileName(path.c_str());
  Outcome outcome;
  outcome.Result = reader->GetExecutive()->Update();
  outcome.Code = reader->GetErrorCode();
  outcome.Cells = reader->GetOutput()->GetLines()
    ? reader->GetOutput()->GetLines()->GetNumberOfCells()
    : 0;
  outcome.Errors = log.Errors;
  return outcome;
}

// Five line strings of 3 to 7 vertices on seed_3d.
Layout FiveLines(const std::string& path)
{
  std::vector<PlannedElement> lines;
  for (int k = 0; k < 5; ++k)
  {
    PlannedElement line;
    for (int i = 0; i < 3 + k; ++i)
    {
      line.Points.push_back({ 10.0 * k + i, 5.0 * i, 1.0 });
    }
    lines.push_back(line);
  }
  return MakeDesignFile(path, Seed3D(), lines);
}

std::string Damaged(std::int64_t element, std::int64_t offset)
{
  return "Damaged element " + std::to_string(element) + " (byte offset " +
    std::to_string(offset) + ")";
}
}

TEST(DGNDamaged, CutInsideTheThirdElementKeepsTwoCells)
{
  ScratchDir dir;
  const std::string sound = dir.File("five.dgn");
  const Layout layout = FiveLines(sound);
  ASSERT_EQ(layout.Offsets.size(), 5u);
  const std::string bytes = ReadFile(sound);
  // The seed holds three elements (TCB, two others) before the line strings.
  const std::int64_t third = layout.Offsets[2];

  const std::string cut = dir.File("cut.dgn");
  WriteFile(cut, bytes.substr(0, static_cast<std::size_t>(third + 20)));
  Outcome outcome = Read(cut);
  EXPECT_EQ(outcome.Result, 0);
  EXPECT_EQ(outcome.Code, vtkErrorCode::FileFormatError);
  EXPECT_EQ(outcome.Cells, 2);
  EXPECT_NE(outcome.Errors.find(Damaged(5, third)), std::string::npos) << outcome.Errors;
  // The reason follows.
  const std::int64_t size = layout.Offsets[3] - third;
  EXPECT_NE(outcome.Errors.find(Damaged(5, third) + ": it is cut short: its header gives " +
              std::to_string(size) + " bytes, the file holds 20 from there"),
    std::string::npos)
    << outcome.Errors;

  // Bytes after the end word do not matter.
  const std::string padded = dir.File("padded.dgn");
  WriteFile(padded, bytes + std::string(512, '\x5a'));
  outcome = Read(padded);
  EXPECT_EQ(outcome.Result, 1) << outcome.Errors;
  EXPECT_EQ(outcome.Cells, 5);
  EXPECT_EQ(outcome.Code, vtkErrorCode::NoError);

  // Without the end word, the file's end is a sound end too; a stray byte
  // after the last element is not.
  const std::string bare = dir.File("bare.dgn");
  WriteFile(bare, bytes.substr(0, static_cast<std::size_t>(layout.End)));
  outcome = Read(bare);
  EXPECT_EQ(outcome.Result, 1) << outcome.Errors;
  EXPECT_EQ(outcome.Cells, 5);
  WriteFile(bare, bytes.substr(0, static_cast<std::size_t>(layout.End)) + "\x01");
  outcome = Read(bare);
  EXPECT_EQ(outcome.Result, 0);
  EXPECT_EQ(outcome.Cells, 5);
  EXPECT_NE(outcome.Errors.find(Damaged(8, layout.End) +
              ": the file ends 1 bytes into its 4-byte element header"),
    std::string::npos)
    << outcome.Errors;
}

TEST(DGNDamaged, TruncationsAtAndInsideEveryElement)
{
  ScratchDir dir;
  const std::string sound = dir.File("five.dgn");
  const Layout layout = FiveLines(sound);
  const std::string bytes = ReadFile(sound);
  // Element starts: the seed's three elements, then the five line strings.
  std::vector<std::int64_t> starts = { 0, 1536, 1892 };
  starts.insert(starts.end(), layout.Offsets.begin(), layout.Offsets.end());
  starts.push_back(layout.End);
  const std::string path = dir.File("truncated.dgn");
  for (std::size_t e = 0; e + 1 < starts.size(); ++e)
  {
    const vtkIdType linesBefore = e > 3 ? static_cast<vtkIdType>(e - 3) : 0;
    // At the boundary after element e - 1: a sound, shorter file (the empty
    // file and the bare header do not open at all).
    if (starts[e] > 0)
    {
      WriteFile(path, bytes.substr(0, static_cast<std::size_t>(starts[e])));
      const Outcome atBoundary = Read(path);
      EXPECT_EQ(atBoundary.Result, 1) << starts[e] << atBoundary.Errors;
      EXPECT_EQ(atBoundary.Cells, linesBefore);
    }
    // Inside element e: its header, its first bytes, all but its last byte.
    for (std::int64_t inside : { starts[e] + 2, starts[e] + 5, starts[e + 1] - 1 })
    {
      if (inside <= starts[e] || inside >= starts[e + 1])
      {
        continue;
      }
      WriteFile(path, bytes.substr(0, static_cast<std::size_t>(inside)));
      const Outcome outcome = Read(path);
      EXPECT_EQ(outcome.Result, 0) << inside;
      EXPECT_EQ(outcome.Cells, linesBefore) << inside;
      if (outcome.Code == vtkErrorCode::FileFormatError)
      {
        EXPECT_NE(outcome.Errors.find(Damaged(static_cast<std::int64_t>(e), starts[e])),
          std::string::npos)
          << outcome.Errors;
      }
      else
      {
        // Cut inside the first element's header: not a design file at all.
        EXPECT_EQ(outcome.Code, vtkErrorCode::CannotOpenFileError) << inside;
        EXPECT_EQ(e, 0u);
      }
    }
  }
}

TEST(DGNDamaged, RandomByteChangesNeverCrash)
{
  ScratchDir dir;
  const std::string sound = dir.File("five.dgn");
  FiveLines(sound);
  const std::string bytes = ReadFile(sound);
  const std::string path = dir.File("changed.dgn");
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int trial = 0; trial < 300; ++trial)
  {
    std::string changed = bytes;
    const int changes = 1 + trial % 8;
    for (int c = 0; c < changes; ++c)
    {
      // Half of the trials hit the line strings after the seed's elements.
      std::size_t at = position(random);
      if (trial % 2 == 0)
      {
        at = 2048 + at % (bytes.size() - 2048);
      }
      changed[at] = static_cast<char>(value(random));
    }
    WriteFile(path, changed);
    const Outcome outcome = Read(path);
    if (outcome.Result == 0)
    {
      EXPECT_TRUE(outcome.Code == vtkErrorCode::FileFormatError ||
        outcome.Code == vtkErrorCode::CannotOpenFileError)
        << trial;
      EXPECT_FALSE(outcome.Errors.empty());
    }
    EXPECT_LE(outcome.Cells, static_cast<vtkIdType>(bytes.size() / 4)) << trial;
  }
}

TEST(DGNDamaged, DamagedSeedFilesAreRefusedOrUsable)
{
  ScratchDir dir;
  const std::string seed = ReadFile(Seed3D());
  const std::string seedPath = dir.File("seed.dgn");
  const std::string out = dir.File("out.dgn");
  vtkSmartPointer<vtkPolyData> data = OneLine();

  auto write = [&](const std::string& seedBytes, std::string& errors) {
    const SeedWrite written = WriteWithSeed(data, seedPath, seedBytes, out);
    errors = written.Errors;
    return written.Result;
  };

  // Truncations: everything short of a complete TCB is refused before GDAL
  // sees it, and nothing is created.
  for (std::size_t length : { std::size_t(0), std::size_t(1), std::size_t(4), std::size_t(300),
         std::size_t(1000), std::size_t(1535) })
  {
    std::string errors;
    EXPECT_EQ(write(seed.substr(0, length), errors), 0) << length;
    EXPECT_NE(errors.find("is not a DGN seed file"), std::string::npos) << length << errors;
    EXPECT_FALSE(std::ifstream(out).good()) << length;
  }
  // The TCB alone, or cut after it, is a usable seed.
  for (std::size_t length : { std::size_t(1536), std::size_t(1600), std::size_t(1892) })
  {
    std::string errors;
    EXPECT_EQ(write(seed.substr(0, length), errors), 1) << length << errors;
  }
  // A first element that is not a TCB, or a TCB too short for the units.
  std::string notTCB = seed;
  notTCB[1] = 0x04;
  std::string tiny = seed;
  tiny[2] = 0x10;
  tiny[3] = 0x00;
  for (const std::string& bad : { notTCB, tiny, std::string("\xff\xff", 2) })
  {
    std::string errors;
    EXPECT_EQ(write(bad, errors), 0);
    EXPECT_NE(errors.find("is not a DGN seed file"), std::string::npos) << errors;
  }
  // Random changes: refused or written, never a crash.
  std::mt19937 random(777);
  std::uniform_int_distribution<std::size_t> position(0, seed.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int trial = 0; trial < 120; ++trial)
  {
    std::string changed = seed;
    for (int c = 0; c < 1 + trial % 6; ++c)
    {
      changed[position(random)] = static_cast<char>(value(random));
    }
    std::string errors;
    const int result = write(changed, errors);
    EXPECT_TRUE(result == 1 || !errors.empty()) << trial;
  }
}

// dgnlib parses every element of a seed and copies the first three into the
// new file; elements whose length disagrees with what their type holds made
// it under-allocate and then copy bytes from beyond its own records (found by
// fuzzing the seed file). Such seeds are refused, naming the element; sound
// elements of the same types pass.
TEST(DGNDamaged, SeedElementsShorterThanTheirTypeAreRefused)
{
  ScratchDir dir;
  const std::string seed = ReadFile(Seed3D());
  const std::string tcb = seed.substr(0, 1536);
  const std::string seedPath = dir.File("seed.dgn");
  const std::string out = dir.File("out.dgn");
  vtkSmartPointer<vtkPolyData> data = OneLine();

  // An element of the given type and level, `bytes` long (even, at least 4),
  // with the attribute index word (bytes 30-31) and one more word set.
  auto element = [](int type, int level, std::size_t bytes, int attributeIndex = -1,
                   std::size_t wordAt = 0, int word = 0) {
    std::string e(bytes, '\0');
    e[0] = static_cast<char>(level);
    e[1] = static_cast<char>(type);
    e[2] = static_cast<char>(((bytes - 4) / 2) & 0xff);
    e[3] = static_cast<char>(((bytes - 4) / 2) >> 8);
    const int index = attributeIndex >= 0 ? attributeIndex : static_cast<int>((bytes - 32) / 2);
    if (bytes >= 32)
    {
      e[30] = static_cast<char>(index & 0xff);
      e[31] = static_cast<char>(index >> 8);
    }
    if (wordAt + 2 <= bytes && wordAt > 0)
    {
      e[wordAt] = static_cast<char>(word & 0xff);
      e[wordAt + 1] = static_cast<char>(word >> 8);
    }
    return e;
  };
  const std::string end("\xff\xff", 2);
  struct Case
  {
    const char* What;
    std::string Elements;
    int Bad; // element number named in the error, or 0 for a usable seed
  };
  const Case cases[] = {
    // What fuzzing found: a 4-byte element then a 4-byte weight factor.
    { "header-only elements", element(36, 0, 4) + element(28, 0, 4), 1 },
    // dgnlib sizes B-spline knots, weights and boundaries apart from how it
    // copies them: refused at any length.
    { "B-spline knots", element(26, 0, 52, 5), 1 },
    { "B-spline weight factors", element(28, 0, 40), 1 },
    { "B-spline surface boundary", element(25, 0, 48, -1, 38, 1), 1 },
    { "line string counting more vertices than it holds", element(4, 0, 38 + 12, -1, 36, 2), 1 },
    { "line string holding its vertices", element(4, 0, 38 + 24, -1, 36, 2), 0 },
    { "line missing its second vertex", element(3, 0, 36 + 12), 1 },
    { "colour table cut short", element(5, 1, 400), 1 },
    { "tag set whose tags run past the element", element(66, 24, 60, -1, 44, 500), 1 },
    { "short element after sound ones", seed.substr(1536, 512) + element(10, 0, 20), 3 },
    { "GDAL's own elements", seed.substr(1536), 0 },
    // An incomplete last element is never parsed by dgnlib.
    { "incomplete last element", element(4, 0, 62, -1, 36, 9).substr(0, 40), 0 },
  };
  for (const Case& c : cases)
  {
    const SeedWrite written =
      WriteWithSeed(data, seedPath, tcb + c.Elements + (c.Bad ? "" : end), out);
    if (c.Bad)
    {
      EXPECT_EQ(written.Result, 0) << c.What;
      EXPECT_EQ(written.Code, vtkErrorCode::FileFormatError) << c.What;
      EXPECT_NE(written.Errors.find("is not a DGN seed file: element " + std::to_string(c.Bad) +
                  " (byte offset "),
        std::string::npos)
        << c.What << ": " << written.Errors;
      EXPECT_FALSE(std::ifstream(out).good()) << c.What;
    }
    else
    {
      EXPECT_EQ(written.Result, 1) << c.What << ": " << written.Errors;
    }
  }
}
