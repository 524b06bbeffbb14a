// Ring grouping of the Shapefile writer (RemoveHoles) on 100,000 polygons:
// a jittered map of neighbours sharing their edges, with holes and islands in
// holes. Ours: group the rings and write the grouped polygon records (.shp
// record bytes, to a file); peer: write the same rings as one record each,
// without grouping. Once with the Shapefile orientation (clockwise boundaries)
// and once with every ring counter-clockwise (nesting decides), plus one large
// ring holding many lakes.
#include "BenchTiming.h"
#include "ShapefileRingGrouping.h"
#include "ring_grouping_maps.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace kartovex::shapefile;

namespace
{
using namespace ring_grouping_maps;

// Polygon record bytes as the writer produces them (type 5): header, box,
// parts, part starts, closed rings.
class RecordWriter
{
public:
  explicit RecordWriter(std::string path)
    : Path(std::move(path))
  {
  }

  void Start() { this->Bytes.clear(); this->Number = 0; }

  void Record(const RingSet& set, const RingPlacement* parts, std::size_t count)
  {
    std::size_t points = 0;
    double box[4] = { 1e300, 1e300, -1e300, -1e300 };
    for (std::size_t p = 0; p < count; ++p)
    {
      std::size_t n = set.Points(parts[p].Ring);
      const double* xy = set.XY.data() + 2 * set.Starts[parts[p].Ring];
      bool closed = n > 1 && xy[0] == xy[2 * n - 2] && xy[1] == xy[2 * n - 1];
      points += closed ? n : n + 1;
      if (p == 0)
      {
        for (std::size_t i = 0; i < n; ++i)
        {
          box[0] = std::min(box[0], xy[2 * i]);
          box[1] = std::min(box[1], xy[2 * i + 1]);
          box[2] = std::max(box[2], xy[2 * i]);
          box[3] = std::max(box[3], xy[2 * i + 1]);
        }
      }
    }
    std::int32_t words = static_cast<std::int32_t>(22 + 2 * count + 8 * points);
    this->BigEndian(++this->Number);
    this->BigEndian(words);
    this->Little(std::int32_t(5));
    for (double b : box)
    {
      this->Little(b);
    }
    this->Little(static_cast<std::int32_t>(count));
    this->Little(static_cast<std::int32_t>(points));
    std::int32_t start = 0;
    for (std::size_t p = 0; p < count; ++p)
    {
      this->Little(start);
      std::size_t n = set.Points(parts[p].Ring);
      const double* xy = set.XY.data() + 2 * set.Starts[parts[p].Ring];
      bool closed = n > 1 && xy[0] == xy[2 * n - 2] && xy[1] == xy[2 * n - 1];
      start += static_cast<std::int32_t>(closed ? n : n + 1);
    }
    for (std::size_t p = 0; p < count; ++p)
    {
      std::size_t n = set.Points(parts[p].Ring);
      const double* xy = set.XY.data() + 2 * set.Starts[parts[p].Ring];
      bool closed = n > 1 && xy[0] == xy[2 * n - 2] && xy[1] == xy[2 * n - 1];
      std::size_t m = closed ? n - 1 : n;
      for (std::size_t i = 0; i < m; ++i)
      {
        std::size_t k = parts[p].Reverse ? (m - i) % m : i;
        this->Little(xy[2 * k]);
        this->Little(xy[2 * k + 1]);
      }
      std::size_t first = 0;
      this->Little(xy[2 * first]);
      this->Little(xy[2 * first + 1]);
    }
  }

  void Finish()
  {
    FILE* file = std::fopen(this->Path.c_str(), "wb");
    if (!file)
    {
      std::perror(this->Path.c_str());
      std::exit(1);
    }
    std::fwrite(this->Bytes.data(), 1, this->Bytes.size(), file);
    std::fclose(file);
  }

  std::size_t Size() const { return this->Bytes.size(); }

private:
  template <class T>
  void Little(T value)
  {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    this->Bytes.insert(this->Bytes.end(), raw, raw + sizeof(T));
  }
  void BigEndian(std::int32_t value)
  {
    auto u = static_cast<std::uint32_t>(value);
    char raw[4] = { static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
      static_cast<char>(u) };
    this->Bytes.insert(this->Bytes.end(), raw, raw + 4);
  }

  std::string Path;
  std::vector<char> Bytes;
  std::int32_t Number = 0;
};

void Run(const std::string& name, const RingSet& set, const std::string& work)
{
  RecordWriter writer(work + "/ring_grouping.shp");
  double ungrouped = bench::BestSeconds([&] {
    writer.Start();
    for (std::size_t i = 0; i < set.Count(); ++i)
    {
      RingPlacement only{ i, false };
      writer.Record(set, &only, 1);
    }
    writer.Finish();
  });
  std::size_t records = 0;
  std::size_t merged = 0;
  double groupingOnly = bench::BestSeconds([&] { records = GroupPolygonRings(set.Views()).size(); });
  double grouped = bench::BestSeconds([&] {
    std::vector<GroupedRecord> grouping = GroupPolygonRings(set.Views());
    writer.Start();
    merged = 0;
    for (const GroupedRecord& record : grouping)
    {
      writer.Record(set, record.Parts.data(), record.Parts.size());
      merged += record.Parts.size() - 1;
    }
    writer.Finish();
  });
  char notes[320];
  std::snprintf(notes, sizeof(notes),
    "%zu rings, %zu points -> %zu records (%zu rings inside others); grouping alone %.4fs; "
    "bare record bytes (the 3x target is the writer's, bench_shapefile_ring_grouping_write)",
    set.Count(), set.XY.size() / 2, records, merged, groupingOnly);
  bench::Report(name, grouped, { { "ungrouped", ungrouped } }, notes);
}
}

int main()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  std::string work = dir && *dir ? dir : ".";
  // 300 x 300 cells, a hole in every 13th (an island in every second hole):
  // 100,382 rings.
  Run("shapefile ring grouping (cw)", MakeMap(300, 300, 4, 13, true), work);
  Run("shapefile ring grouping (ccw)", MakeMap(300, 300, 4, 13, false), work);
  Run("shapefile ring grouping (lakes)", MakeLakes(200000, 5000), work);
  return 0;
}
