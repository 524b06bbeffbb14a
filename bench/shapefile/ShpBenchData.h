// Benchmark fixtures: three Shapefiles of at least 1,000,000 points each
// (points, polylines, polygons with holes), each with a 5-column .dbf,
// written once with shapelib into the benchmark work folder.
#ifndef ShpBenchData_h
#define ShpBenchData_h

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace shpbench
{
// Makes the Shapefiles that the benchmarks read and hands them out with name, path and type.
// Fixtures and Polygons100k get the folder from WorkDir, look for the .shp and the .dbf, and call
// Create only when one is missing, so later runs reuse the files. Create picks the geometry from
// the type and adds one table row per shape. The check looks at presence, not content: after a
// change to Create or to a record count, the old files must be deleted for it to take effect.
struct Fixture
{
  std::string Name;
  std::string Path; // .shp
  int Type;
};

// An empty variable counts as unset. mkdir makes one level at a time, hence the two calls, and its
// result is ignored because the folder usually exists already.
inline std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  std::string path = dir && *dir ? dir : "/tmp";
  mkdir(path.c_str(), 0755);
  path += "/shapefile";
  mkdir(path.c_str(), 0755);
  return path;
}

inline bool Exists(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The column numbers 0 to 4 follow the order of the DBFAddField calls in Create; change both
// together.
inline void AddRow(DBFHandle dbf, int row)
{
  static const char* words[] = { "river", "road", "field", "forest", "town", "lake" };
  DBFWriteIntegerAttribute(dbf, row, 0, row);
  // The added third never ends in decimal, so the values fill all 15 decimals of the column: row 1
  // gives 0.458333333333333.
  DBFWriteDoubleAttribute(dbf, row, 1, row * 0.125 + 1.0 / 3);
  DBFWriteStringAttribute(dbf, row, 2, words[row % 6]);
  DBFWriteIntegerAttribute(dbf, row, 3, (row * 7919) % 100000);
  DBFWriteDoubleAttribute(dbf, row, 4, std::sin(row * 0.001) * 1000);
}

inline void Create(const Fixture& f, int records)
{
  SHPHandle shp = SHPCreate(f.Path.c_str(), f.Type);
  const std::string base = f.Path.substr(0, f.Path.size() - 4);
  DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
  DBFAddField(dbf, "ID", FTInteger, 10, 0);
  DBFAddField(dbf, "VALUE", FTDouble, 24, 15);
  DBFAddField(dbf, "KIND", FTString, 12, 0);
  DBFAddField(dbf, "CODE", FTInteger, 8, 0);
  DBFAddField(dbf, "SCORE", FTDouble, 24, 15);
  std::vector<double> x, y, m;
  std::vector<int> starts;
  for (int r = 0; r < records; ++r)
  {
    // Shapes sit on a grid 10 units apart, 1000 to a row: r = 2345 gives cx = 503450 and, by
    // integer division, cy = 4000020.
    const double cx = (r % 1000) * 10.0 + 500000.0;
    const double cy = (r / 1000) * 10.0 + 4000000.0;
    x.clear();
    y.clear();
    m.clear();
    starts.clear();
    if (f.Type == SHPT_POINT)
    {
      x.push_back(cx + 0.123);
      y.push_back(cy + 0.456);
    }
    else if (f.Type == SHPT_ARC || f.Type == SHPT_ARCM)
    {
      // Measured lines: M rising along the file.
      starts.push_back(0);
      for (int i = 0; i < 10; ++i)
      {
        x.push_back(cx + i * 0.7);
        y.push_back(cy + std::sin(i) * 2);
        if (f.Type == SHPT_ARCM)
        {
          m.push_back(r * 0.5 + i);
        }
      }
    }
    else
    {
      // Outer ring of 12 points clockwise, a hole of 8 counter-clockwise, closed.
      starts.push_back(0);
      for (int i = 0; i < 12; ++i)
      {
        // Negative angles run clockwise, as Shapefile outer rings must. i % 11 brings point 11
        // back to angle 0, so it equals point 0 exactly and closes the ring.
        const double a = -2 * M_PI * (i % 11) / 11;
        x.push_back(cx + 4 * std::cos(a));
        y.push_back(cy + 4 * std::sin(a));
      }
      starts.push_back(12);
      for (int i = 0; i < 8; ++i)
      {
        const double a = 2 * M_PI * (i % 7) / 7;
        x.push_back(cx + std::cos(a));
        y.push_back(cy + std::sin(a));
      }
    }
    // Points have no parts, so they pass a count of 0 and a null pointer; M values are passed only
    // for measured lines.
    SHPObject* object = SHPCreateObject(f.Type, r, static_cast<int>(starts.size()),
      starts.empty() ? nullptr : starts.data(), nullptr, static_cast<int>(x.size()), x.data(),
      y.data(), nullptr, m.empty() ? nullptr : m.data());
    // -1 appends, so shape r and table row r stay paired.
    SHPWriteObject(shp, -1, object);
    SHPDestroyObject(object);
    AddRow(dbf, r);
  }
  SHPClose(shp);
  DBFClose(dbf);
}

// The three fixtures, created when missing.
inline std::vector<Fixture> Fixtures()
{
  const std::string dir = WorkDir();
  std::vector<Fixture> fixtures = {
    { "points", dir + "/points.shp", SHPT_POINT },
    { "polylines", dir + "/polylines.shp", SHPT_ARC },
    { "polygons_with_holes", dir + "/polygons.shp", SHPT_POLYGON },
  };
  // 1, 10 and 20 vertices a record; the order must match the list above.
  const int records[3] = { 1000000, 100000, 50000 }; // 1,000,000 points each
  for (int i = 0; i < 3; ++i)
  {
    if (!Exists(fixtures[i].Path) || !Exists(fixtures[i].Path.substr(0, fixtures[i].Path.size() - 4) + ".dbf"))
    {
      Create(fixtures[i], records[i]);
    }
  }
  return fixtures;
}

// 100,000 polygons (outer ring and hole) with the 5-column .dbf, created
// when missing.
inline Fixture Polygons100k()
{
  Fixture polygons{ "polygons_100k", WorkDir() + "/polygons100k.shp", SHPT_POLYGON };
  if (!Exists(polygons.Path) || !Exists(polygons.Path.substr(0, polygons.Path.size() - 4) + ".dbf"))
  {
    Create(polygons, 100000);
  }
  return polygons;
}
}

#endif
