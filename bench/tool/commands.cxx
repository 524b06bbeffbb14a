// The kartovex tool's commands against their GDAL counterparts, each a
// program of its own (wall time and the child's peak resident memory, best
// of a few runs), on the 1,000,000-point file and the 100,000-polygon file
// with their 5-column .dbf:
//   info                     ogrinfo -so -al
//   where                    ogr2ogr -where
//   filter --within          ogr2ogr -clipsrc (the mask's edges run between
//                            the features, so nothing is cut and both keep
//                            the same records)
//   join                     ogr2ogr -sql with a LEFT JOIN on the table (with
//                            an attribute index on its key, made
//                            beforehand); every feature has one row, so
//                            both keep all
//   vertices                 ogr2ogr -dialect sqlite with DissolvePoints and
//                            -explodecollections
//   dedup                    no GDAL counterpart (a GROUP BY on the geometry
//                            in ogr2ogr's SQLite dialect runs for minutes on
//                            100,000 polygons): our time and peak only
// Every writing command writes a Shapefile on both sides, and the records of
// the two outputs are compared. The tool runs on vtkSMPTools' threads; each
// line also gives its run on one thread (VTK_SMP_MAX_THREADS=1). OGR's join
// reads the whole table for every feature (its time grows with features x
// rows, the index or not; the SQLite dialect's join does the same), which
// takes far longer than a minute on these files: it is stopped after a
// minute there (its time is then a bound), and a 10,000-polygon file gives
// a join line that both finish.
#include "BenchTiming.h"
#include "ChildRunTiming.h"
#include "ThreadedTiming.h"

#include "../shapefile/ShpBenchData.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr unsigned JoinLimitSeconds = 60;
const char* const PeakTarget = "target peak <= ogr2ogr's";

struct Input
{
  shpbench::Fixture File;
  std::string Label; // in the line names
  std::string Layer; // OGR's layer name: the file's base name
  int Records;
};

std::string BaseOf(const std::string& shpPath)
{
  return shpPath.substr(0, shpPath.size() - 4);
}

// Records of a written file set, from its .dbf; -1 when there is none.
int RecordsOf(const std::string& shpPath)
{
  DBFHandle dbf = DBFOpen((BaseOf(shpPath) + ".dbf").c_str(), "rb");
  if (!dbf)
  {
    return -1;
  }
  const int records = DBFGetRecordCount(dbf);
  DBFClose(dbf);
  return records;
}

// One rectangle, clockwise; its edges lie at 5 (mod 10) map units, between
// the fixtures' points and between their polygons.
void CreateMask(const std::string& path)
{
  const double x[5] = { 502005, 502005, 507005, 507005, 502005 };
  const double y[5] = { 4000005, 4007005, 4007005, 4000005, 4000005 };
  SHPHandle shp = SHPCreate(path.c_str(), SHPT_POLYGON);
  SHPObject* ring = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
  SHPWriteObject(shp, -1, ring);
  SHPDestroyObject(ring);
  SHPClose(shp);
  DBFHandle dbf = DBFCreate((BaseOf(path) + ".dbf").c_str());
  DBFAddField(dbf, "ID", FTInteger, 9, 0);
  DBFWriteIntegerAttribute(dbf, 0, 0, 1);
  DBFClose(dbf);
}

// The join table of a fixture: one row per record ID (0 to records - 1, in
// another order), with a text and a number column, and OGR's attribute
// index on the key.
std::string JoinTable(const std::string& dir, const Input& input)
{
  const std::string layer = "owners_" + input.Layer;
  const std::string path = dir + "/" + layer + ".dbf";
  if (shpbench::Exists(path) && shpbench::Exists(dir + "/" + layer + ".ind"))
  {
    return path;
  }
  DBFHandle dbf = DBFCreate(path.c_str());
  DBFAddField(dbf, "ID", FTInteger, 9, 0);
  DBFAddField(dbf, "OWNER", FTString, 16, 0);
  DBFAddField(dbf, "SHARE", FTDouble, 19, 11);
  for (int row = 0; row < input.Records; ++row)
  {
    // 7919 is prime, so the keys run through every record once.
    const int key = static_cast<int>((static_cast<long long>(row) * 7919) % input.Records);
    char owner[17];
    std::snprintf(owner, sizeof owner, "owner%d", key % 977);
    DBFWriteIntegerAttribute(dbf, row, 0, key);
    DBFWriteStringAttribute(dbf, row, 1, owner);
    DBFWriteDoubleAttribute(dbf, row, 2, key * 0.001);
  }
  DBFClose(dbf);
  const std::string index =
    "ogrinfo -q '" + path + "' -sql 'CREATE INDEX ON " + layer + " USING ID' >/dev/null 2>&1";
  if (std::system(index.c_str()) != 0)
  {
    std::printf("could not index %s\n", path.c_str());
  }
  return path;
}

std::vector<std::string> Ogr2ogr(const std::string& out, const std::string& in)
{
  return { "ogr2ogr", "-f", "ESRI Shapefile", "-overwrite", out, in };
}

std::vector<std::string> With(std::vector<std::string> argv, const std::vector<std::string>& more)
{
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

// Runs both sides (ours also on one thread), compares the outputs' records
// when there are outputs, and prints the line. False when the records differ
// or a run failed.
bool Compare(const std::string& name, const std::vector<std::string>& ours,
  const std::string& peerName, const std::vector<std::string>& peer, const std::string& ourOut,
  const std::string& peerOut, int threads, const std::string& target, int peerRuns = 2,
  unsigned peerLimit = 0)
{
  const bench::ChildRun all = bench::BestChildRun(ours, 3);
  const bench::ChildRun one = bench::BestChildRun(ours, 2, { "VTK_SMP_MAX_THREADS=1" });
  const bench::ChildRun theirs = bench::BestChildRun(peer, peerRuns, {}, peerLimit);
  std::string notes;
  bool same = true;
  if (theirs.TimedOut)
  {
    notes = peerName + " stopped after " + std::to_string(peerLimit) + " s: its time is a bound";
  }
  else if (!ourOut.empty())
  {
    const int ourRecords = RecordsOf(ourOut);
    const int peerRecords = RecordsOf(peerOut);
    same = ourRecords == peerRecords && ourRecords >= 0;
    notes = "records ours " + std::to_string(ourRecords) + " " + peerName + " " +
      std::to_string(peerRecords) + (same ? "" : " DIFFER");
  }
  notes += (notes.empty() ? "" : "; ") + target;
  bench::ReportChildRuns(name, all, threads, one, peerName, theirs, notes);
  return same && all.Ok && one.Ok && (theirs.Ok || theirs.TimedOut);
}

// Our run alone, for a command without a GDAL counterpart.
bool OursOnly(const std::string& name, const std::vector<std::string>& ours, int threads,
  const std::string& ourOut, int expected, const std::string& why)
{
  const bench::ChildRun all = bench::BestChildRun(ours, 3);
  const bench::ChildRun one = bench::BestChildRun(ours, 2, { "VTK_SMP_MAX_THREADS=1" });
  const int records = RecordsOf(ourOut);
  char notes[400];
  std::snprintf(notes, sizeof notes,
    "peak ours %.1f MiB; %d threads; 1 thread %.4fs, peak %.1f MiB; records %d of %d; %s%s",
    all.PeakMiB, threads, one.Seconds, one.PeakMiB, records, expected, why.c_str(),
    all.Ok && one.Ok ? "" : "  FAILED RUN");
  bench::Report(name, all.Seconds, {}, notes);
  return all.Ok && one.Ok && records == expected;
}
}

int main()
{
  const int threads = bench::Threads();
  const std::string tool = bench::KartovexTool();
  const std::string dir = shpbench::WorkDir() + "/tool";
  mkdir(dir.c_str(), 0755);

  const shpbench::Fixture points = shpbench::Fixtures()[0];
  const shpbench::Fixture polygons = shpbench::Polygons100k();
  shpbench::Fixture polygons10k{ "polygons_10k", shpbench::WorkDir() + "/polygons10k.shp",
    SHPT_POLYGON };
  if (!shpbench::Exists(polygons10k.Path) || !shpbench::Exists(BaseOf(polygons10k.Path) + ".dbf"))
  {
    shpbench::Create(polygons10k, 10000);
  }
  const std::vector<Input> inputs = {
    { points, "points_1M", "points", 1000000 },
    { polygons, "polygons_100k", "polygons100k", 100000 },
  };
  const Input smallJoin{ polygons10k, "polygons_10k", "polygons10k", 10000 };

  const std::string mask = dir + "/mask.shp";
  if (!shpbench::Exists(mask))
  {
    CreateMask(mask);
  }
  const std::string ours = dir + "/ours.shp";
  const std::string theirs = dir + "/ogr.shp";

  bool ok = true;
  const auto join = [&](const Input& in, unsigned limit) {
    const std::string table = JoinTable(dir, in);
    const std::string layer = BaseOf(table).substr(dir.size() + 1);
    const std::string sql = "SELECT p.*, t.ID AS ID_2, t.OWNER, t.SHARE FROM " + in.Layer +
      " p LEFT JOIN '" + table + "'." + layer + " t ON p.ID = t.ID";
    ok &= Compare("tool_join_" + in.Label, { tool, "join", "-q", in.File.Path, table, ours, "--on", "ID" },
      "ogr2ogr", With(Ogr2ogr(theirs, in.File.Path), { "-sql", sql }), ours, theirs, threads,
      PeakTarget, limit > 0 ? 1 : 2, limit);
  };
  for (const Input& in : inputs)
  {
    const std::string& path = in.File.Path;
    ok &= Compare("tool_info_" + in.Label, { tool, "info", "-q", path }, "ogrinfo",
      { "ogrinfo", "-so", "-al", path }, "", "", threads, "target time and peak <= ogrinfo's");
    ok &= Compare("tool_where_" + in.Label,
      { tool, "where", "-q", path, ours, "CODE < 50000", "KIND != road" }, "ogr2ogr",
      With(Ogr2ogr(theirs, path), { "-where", "CODE < 50000 AND KIND <> 'road'" }), ours, theirs,
      threads, PeakTarget);
    ok &= Compare("tool_filter_within_" + in.Label,
      { tool, "filter", "-q", path, mask, ours, "--within" }, "ogr2ogr",
      With(Ogr2ogr(theirs, path), { "-clipsrc", mask }), ours, theirs, threads, PeakTarget);
    join(in, JoinLimitSeconds);
    ok &= Compare("tool_vertices_" + in.Label, { tool, "vertices", "-q", path, ours }, "ogr2ogr",
      With(Ogr2ogr(theirs, path),
        { "-dialect", "sqlite", "-sql",
          "SELECT DissolvePoints(geometry) AS geometry, ID, VALUE, KIND, CODE, SCORE FROM " +
            in.Layer,
          "-explodecollections", "-nlt", "POINT" }),
      ours, theirs, threads, PeakTarget);
    ok &= OursOnly("tool_dedup_" + in.Label, { tool, "dedup", "-q", path, ours }, threads, ours,
      in.Records, "no GDAL counterpart");
  }
  join(smallJoin, 0);
  return ok ? 0 : 1;
}
