// What the main header and the index tell without a record being decoded:
// records and null records from the index, the skipped ones left out, and
// refusal (only a decoding read can tell) of every index, main file or
// header length that disagrees. Run under the sanitizers, this is also the
// bounds check of the summary.
#include "KartovexTestSupport.h"
#include "ShapefileIndexSummary.h"
#include "ShpTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using namespace shp_test;

namespace
{
// Records: a point, a null shape, a point, a null shape.
std::vector<Bytes> Records()
{
  return { Record(1, PointContent(1, 2)), Record(2, NullContent()), Record(3, PointContent(5, 7)),
    Record(4, NullContent()) };
}

// The index of records laid out one after another from byte 100, each entry
// as edit leaves it (offset and content length in words), the header's
// length as given (-1: the true one).
std::string IndexFile(const std::vector<Bytes>& records,
  const std::function<void(std::size_t, std::int32_t&, std::int32_t&)>& edit = nullptr,
  std::int32_t lengthWords = -1)
{
  const std::string main = ShpFile(1, records);
  std::string index = main.substr(0, 100);
  Bytes entries;
  std::int32_t offset = 50;
  for (std::size_t i = 0; i < records.size(); ++i)
  {
    std::int32_t at = offset;
    std::int32_t words = static_cast<std::int32_t>(records[i].Size() / 2 - 4);
    offset += static_cast<std::int32_t>(records[i].Size() / 2);
    if (edit)
    {
      edit(i, at, words);
    }
    entries.BigInt(at).BigInt(words);
  }
  index += entries.Data;
  Bytes length;
  length.BigInt(lengthWords >= 0 ? lengthWords : static_cast<std::int32_t>(index.size() / 2));
  index.replace(24, 4, length.Data);
  return index;
}

struct Files
{
  ScratchDir Dir;
  std::string Shp = Dir.File("f.shp");
  std::string Shx = Dir.File("f.shx");
  bool Summarize(kartovex::shapefile::IndexSummary& summary,
    const std::vector<std::int64_t>& skipped = {}) const
  {
    return kartovex::shapefile::SummarizeFromIndex(this->Shp, this->Shx, skipped, summary);
  }
};
}

TEST(ShapefileIndexSummary, CountsRecordsAndNullRecordsFromTheIndex)
{
  Files files;
  WriteFile(files.Shp, ShpFile(1, Records()));
  WriteFile(files.Shx, IndexFile(Records()));
  // Skipped records (a table's deleted ones) count as neither kind.
  const struct
  {
    std::vector<std::int64_t> Skipped;
    std::int64_t Null, Shaped;
  } cases[] = { { {}, 2, 2 }, { { 1 }, 1, 2 }, { { 0, 3 }, 1, 1 }, { { 7 }, 2, 2 } };
  for (const auto& c : cases)
  {
    kartovex::shapefile::IndexSummary summary;
    ASSERT_TRUE(files.Summarize(summary, c.Skipped));
    EXPECT_EQ(summary.Records, 4);
    EXPECT_EQ(summary.NullRecords, c.Null);
    EXPECT_EQ(summary.ShapedRecords, c.Shaped);
    EXPECT_EQ(summary.Main.ShapeType, 1);
  }
}

TEST(ShapefileIndexSummary, RefusesWhatOnlyDecodingCanTell)
{
  const std::string main = ShpFile(1, Records());
  const std::string sound = IndexFile(Records());
  const struct
  {
    const char* What;
    std::string Main, Index;
  } cases[] = {
    { "main file cut at a record", main.substr(0, main.size() - 12), sound },
    { "main header longer than the file", ShpFile(1, Records(), 500), sound },
    { "index longer than its header says", main, IndexFile(Records(), nullptr, 80) },
    { "index of a partial entry", main, sound.substr(0, sound.size() - 3) },
    { "index shorter than a header", main, sound.substr(0, 60) },
    { "index not a Shapefile's", main, "xxxx" + sound.substr(4) },
    { "entry past the main file", main,
      IndexFile(Records(), [](std::size_t i, std::int32_t& at, std::int32_t&) { at += i == 3 ? 9 : 0; }) },
    { "entries overlapping", main,
      IndexFile(Records(), [](std::size_t i, std::int32_t& at, std::int32_t&) { at -= i == 2 ? 2 : 0; }) },
    { "negative offset", main,
      IndexFile(Records(), [](std::size_t i, std::int32_t& at, std::int32_t&) { at = i == 0 ? -50 : at; }) },
    { "content without a shape type", main,
      IndexFile(Records(), [](std::size_t i, std::int32_t&, std::int32_t& words) { words = i == 1 ? 0 : words; }) },
    { "huge content length", main,
      IndexFile(Records(), [](std::size_t i, std::int32_t&, std::int32_t& words) { words = i == 0 ? 0x7fffffff : words; }) },
  };
  for (const auto& c : cases)
  {
    Files files;
    WriteFile(files.Shp, c.Main);
    WriteFile(files.Shx, c.Index);
    kartovex::shapefile::IndexSummary summary;
    EXPECT_FALSE(files.Summarize(summary)) << c.What;
  }
  Files missing;
  WriteFile(missing.Shp, main);
  kartovex::shapefile::IndexSummary summary;
  EXPECT_FALSE(missing.Summarize(summary)) << "no index";
}

TEST(ShapefileIndexSummary, RandomIndexDamageEndsCleanly)
{
  const std::string main = ShpFile(1, Records());
  const std::string sound = IndexFile(Records());
  std::mt19937 random(7);
  Files files;
  WriteFile(files.Shp, main);
  for (int round = 0; round < 200; ++round)
  {
    std::string index = sound;
    for (int k = 0; k < 3; ++k)
    {
      index[random() % index.size()] = static_cast<char>(random());
    }
    WriteFile(files.Shx, index);
    kartovex::shapefile::IndexSummary summary;
    if (files.Summarize(summary))
    {
      EXPECT_EQ(summary.Records, 4);
      EXPECT_EQ(summary.NullRecords + summary.ShapedRecords, 4);
    }
  }
}
