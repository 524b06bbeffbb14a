// dBASE table reading and writing: vtkDBaseReader::LoadTable and
// vtkDBaseWriter::SaveTable against GDAL/OGR's C++ API and shapelib's DBF
// calls, on one table of 1,000,000 records x 10 columns (text, integer,
// double, date). Every reader takes all fields of all records into memory;
// every writer writes the same field layout. Each measurement runs in a
// child process of its own, so that its peak memory can be reported. Our
// reader parses rows on vtkSMPTools' threads: its line also gives the
// one-thread time and ratios.
#include "BenchTiming.h"
#include "ThreadedTiming.h"

#include "vtkDBaseReader.h"
#include "vtkDBaseWriter.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkStrArray.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <shapefil.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Date = std::array<short, 3>;

// The benchmark table as plain columns.
struct Columns
{
  // Parallel vectors: entry r of each belongs to record r, so whoever adds a record must append to
  // all ten.
  std::vector<std::string> Name, Code;
  std::vector<int> Id, Count, Population;
  std::vector<double> Value, Area, Ratio;
  std::vector<Date> Created, Updated;

  // Reserving up front keeps regrowth of the vectors out of both the timings and the peak memory.
  void Reserve(size_t n)
  {
    Name.reserve(n);
    Code.reserve(n);
    Id.reserve(n);
    Count.reserve(n);
    Population.reserve(n);
    Value.reserve(n);
    Area.reserve(n);
    Ratio.reserve(n);
    Created.reserve(n);
    Updated.reserve(n);
  }
  // Id stands for all columns, which have equal length once whole records have been added.
  size_t Size() const { return Id.size(); }
};

// Field layout every writer uses: what SaveTable chooses for these arrays.
struct FieldSpec
{
  // One column: its name, the dBASE type letter (C text, N number, D date), the width in
  // characters and the digits after the point.
  const char* Name;
  char Type;
  int Width;
  int Decimals;
};
// The order is a contract. The readers and writers below address fields by index 0 to 9, and
// GenerateFieldData names its arrays from this list, so a change here must be made there too.
const FieldSpec Fields[10] = { { "NAME", 'C', 32, 0 }, { "CODE", 'C', 8, 0 },
  { "ID", 'N', 16, 0 }, { "COUNT", 'N', 16, 0 }, { "POPULATION", 'N', 16, 0 },
  { "VALUE", 'N', 16, 3 }, { "AREA", 'N', 16, 3 }, { "RATIO", 'N', 16, 3 }, { "CREATED", 'D', 8, 0 },
  { "UPDATED", 'D', 8, 0 } };

// One record of the benchmark table, drawn from a fixed pseudo-random sequence.
struct Row
{
  std::string Name, Code;
  int Id, Count, Population;
  double Value, Area, Ratio;
  Date Created, Updated;
};

// Produces the table row by row from one running generator. Next cannot jump to a row: its
// argument only becomes the Id, and the other values depend on how many draws came before.
// Generate and GenerateFieldData get the same table because each starts a new source and calls
// Next for 0, 1, 2 and so on.
class RowSource
{
public:
  Row Next(size_t i)
  {
    Row row;
    // Gives 5 to 24 characters, which fits the 32 of NAME.
    const size_t length = 5 + this->Draw() % 20;
    for (size_t k = 0; k < length; ++k)
    {
      // Every sixth character is a space and uses no draw.
      row.Name += (k % 6 == 5) ? ' ' : static_cast<char>('a' + this->Draw() % 26);
    }
    char code[16];
    // Two letters and four digits make six characters, within the eight of CODE.
    std::snprintf(code, sizeof code, "%c%c%04u", 'A' + this->Draw() % 26, 'A' + this->Draw() % 26,
      this->Draw() % 10000);
    row.Code = code;
    row.Id = static_cast<int>(i);
    // Ranges from -50000 to 49999, so negative numbers are covered as well.
    row.Count = static_cast<int>(this->Draw() % 100000) - 50000;
    // The largest value, 1999999999, still fits a 32-bit int.
    row.Population = static_cast<int>(this->Draw() % 2000000000u);
    // Whole thousandths from -500000.000 to 499999.999, matching the three decimals of the field.
    row.Value = static_cast<double>(this->Draw() % 1000000000u) / 1000.0 - 500000.0;
    // Draw returns less than 2^31 and the divisor is 2^32, so the quotient stays below 0.5: Area
    // is under 5000 and Ratio under 0.5.
    row.Area = this->Draw() / 4294967296.0 * 10000.0;
    row.Ratio = this->Draw() / 4294967296.0;
    row.Created = this->DrawDate();
    row.Updated = this->DrawDate();
    return row;
  }

private:
  // A linear congruential step that relies on unsigned arithmetic wrapping at 2^64. The low bits
  // of such a generator repeat quickly, so the top 31 are returned, giving 0 to 2147483647.
  std::uint32_t Draw()
  {
    this->State = this->State * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(this->State >> 33);
  }
  Date DrawDate()
  {
    const short year = static_cast<short>(1950 + this->Draw() % 75);
    const short month = static_cast<short>(1 + this->Draw() % 12);
    // Stopping at day 28 makes every date valid in any month, without a leap year rule.
    return Date{ year, month, static_cast<short>(1 + this->Draw() % 28) };
  }
  // The fixed start value makes every run measure the same table.
  std::uint64_t State = 20090704;
};

// The table as plain columns, for the peers.
Columns Generate(size_t n)
{
  RowSource source;
  Columns c;
  c.Reserve(n);
  for (size_t i = 0; i < n; ++i)
  {
    Row row = source.Next(i);
    // The row is discarded after this pass, so its strings can be moved instead of copied.
    c.Name.push_back(std::move(row.Name));
    c.Code.push_back(std::move(row.Code));
    c.Id.push_back(row.Id);
    c.Count.push_back(row.Count);
    c.Population.push_back(row.Population);
    c.Value.push_back(row.Value);
    c.Area.push_back(row.Area);
    c.Ratio.push_back(row.Ratio);
    c.Created.push_back(row.Created);
    c.Updated.push_back(row.Updated);
  }
  return c;
}

// The same table as field data, built row by row (no second copy in memory).
vtkSmartPointer<vtkFieldData> GenerateFieldData(size_t n)
{
  auto table = vtkSmartPointer<vtkFieldData>::New();
  vtkNew<vtkStrArray> name, code;
  vtkNew<vtkIntArray> id, count, population;
  vtkNew<vtkDoubleArray> value, area, ratio;
  vtkNew<vtkDateArray> created, updated;
  // Must follow the order of Fields, because the loop below pairs names and arrays by index.
  vtkDataArray* arrays[10] = { name, code, id, count, population, value, area, ratio, created,
    updated };
  for (int f = 0; f < 10; ++f)
  {
    arrays[f]->SetName(Fields[f].Name);
    // The field data takes its own reference, so the arrays outlive the vtkNew variables of this
    // function.
    table->AddArray(arrays[f]);
  }
  RowSource source;
  for (size_t i = 0; i < n; ++i)
  {
    const Row row = source.Next(i);
    name->InsertNextStringValue(row.Name.c_str());
    code->InsertNextStringValue(row.Code.c_str());
    id->InsertNextValue(row.Id);
    count->InsertNextValue(row.Count);
    population->InsertNextValue(row.Population);
    value->InsertNextValue(row.Value);
    area->InsertNextValue(row.Area);
    ratio->InsertNextValue(row.Ratio);
    created->InsertNextTypedTuple(row.Created.data());
    updated->InsertNextTypedTuple(row.Updated.data());
  }
  for (vtkDataArray* array : arrays)
  {
    // Appending leaves spare capacity behind; releasing it keeps the table that is held during a
    // measurement down to its rows.
    array->Squeeze();
  }
  return table;
}

// ---------------------------------------------------------------------------
// Reading all fields of all records into memory

size_t ReadOurs(const std::string& path)
{
  // The table is freed on return, so repeated runs do not pile up memory. On failure the process
  // exits with 1, which InChild sees as a failed measurement; the other readers and writers do the
  // same.
  vtkNew<vtkFieldData> table;
  if (!vtkDBaseReader::LoadTable(table, path.c_str()))
  {
    std::fprintf(stderr, "LoadTable failed\n");
    std::exit(1);
  }
  return static_cast<size_t>(table->GetNumberOfTuples());
}

// Converts each field into the plain columns so that OGR does the full work of decoding. The
// dataset closes itself on return, inside the timed run.
size_t ReadOgr(const std::string& path)
{
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  OGRLayer* layer = ds ? ds->GetLayer(0) : nullptr;
  if (!layer)
  {
    std::fprintf(stderr, "OGR cannot open %s\n", path.c_str());
    std::exit(1);
  }
  Columns c;
  c.Reserve(static_cast<size_t>(layer->GetFeatureCount()));
  for (auto& feature : *layer)
  {
    c.Name.emplace_back(feature->GetFieldAsString(0));
    c.Code.emplace_back(feature->GetFieldAsString(1));
    c.Id.push_back(feature->GetFieldAsInteger(2));
    c.Count.push_back(feature->GetFieldAsInteger(3));
    c.Population.push_back(feature->GetFieldAsInteger(4));
    c.Value.push_back(feature->GetFieldAsDouble(5));
    c.Area.push_back(feature->GetFieldAsDouble(6));
    c.Ratio.push_back(feature->GetFieldAsDouble(7));
    for (int f = 8; f < 10; ++f)
    {
      // Year, month and day start at 0, so a date without a value is stored as 0, 0, 0. The time
      // parts are required by the call and then ignored.
      int y = 0, m = 0, d = 0, hh, mm, tz;
      float ss;
      feature->GetFieldAsDateTime(f, &y, &m, &d, &hh, &mm, &ss, &tz);
      (f == 8 ? c.Created : c.Updated)
        .push_back(Date{ static_cast<short>(y), static_cast<short>(m), static_cast<short>(d) });
    }
  }
  return c.Size();
}

// Fetches values one by one through shapelib's typed calls, into the same columns as ReadOgr.
size_t ReadShapelib(const std::string& path)
{
  DBFHandle dbf = DBFOpen(path.c_str(), "rb");
  if (!dbf)
  {
    std::fprintf(stderr, "shapelib cannot open %s\n", path.c_str());
    std::exit(1);
  }
  const int n = DBFGetRecordCount(dbf);
  Columns c;
  c.Reserve(static_cast<size_t>(n));
  // Reads the eight digits of a date as one integer and splits it: 19740305 / 10000 is 1974,
  // 19740305 / 100 % 100 is 3, and 19740305 % 100 is 5.
  auto date = [&](int r, int f) {
    const int ymd = DBFReadIntegerAttribute(dbf, r, f);
    return Date{ static_cast<short>(ymd / 10000), static_cast<short>(ymd / 100 % 100),
      static_cast<short>(ymd % 100) };
  };
  for (int r = 0; r < n; ++r)
  {
    // shapelib returns a pointer into a buffer that it reuses, so the text must be copied into a
    // string before the next read.
    c.Name.emplace_back(DBFReadStringAttribute(dbf, r, 0));
    c.Code.emplace_back(DBFReadStringAttribute(dbf, r, 1));
    c.Id.push_back(DBFReadIntegerAttribute(dbf, r, 2));
    c.Count.push_back(DBFReadIntegerAttribute(dbf, r, 3));
    c.Population.push_back(DBFReadIntegerAttribute(dbf, r, 4));
    c.Value.push_back(DBFReadDoubleAttribute(dbf, r, 5));
    c.Area.push_back(DBFReadDoubleAttribute(dbf, r, 6));
    c.Ratio.push_back(DBFReadDoubleAttribute(dbf, r, 7));
    c.Created.push_back(date(r, 8));
    c.Updated.push_back(date(r, 9));
  }
  DBFClose(dbf);
  return c.Size();
}

// ---------------------------------------------------------------------------
// Writing the same table

void WriteOurs(vtkFieldData* table, const std::string& path)
{
  if (!vtkDBaseWriter::SaveTable(table, path.c_str()))
  {
    std::fprintf(stderr, "SaveTable failed\n");
    std::exit(1);
  }
}

// Creates a table without geometry, declares the columns from Fields and appends one feature per
// record. Closing the dataset at the end of the function is part of the measured time.
void WriteOgr(const Columns& c, const std::string& path)
{
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
  // Repeated runs write to the same path, so the file of the previous run is removed first; a path
  // that does not exist is no error.
  std::filesystem::remove(path);
  GDALDatasetUniquePtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  OGRLayer* layer = ds ? ds->CreateLayer("table", nullptr, wkbNone, nullptr) : nullptr;
  if (!layer)
  {
    std::fprintf(stderr, "OGR cannot create %s\n", path.c_str());
    std::exit(1);
  }
  for (const FieldSpec& column : Fields)
  {
    // A number column becomes real or integer by its decimals: VALUE with 3 is OFTReal, ID with 0
    // is OFTInteger.
    OGRFieldDefn field(column.Name,
      column.Type == 'C' ? OFTString : column.Type == 'D' ? OFTDate : column.Decimals ? OFTReal : OFTInteger);
    field.SetWidth(column.Width);
    field.SetPrecision(column.Decimals);
    layer->CreateField(&field);
  }
  OGRFeature feature(layer->GetLayerDefn());
  for (size_t r = 0; r < c.Size(); ++r)
  {
    // The one feature object is reused, and CreateFeature stores the new id in it. Without this
    // reset the next record would carry the id of the one before.
    feature.SetFID(OGRNullFID);
    feature.SetField(0, c.Name[r].c_str());
    feature.SetField(1, c.Code[r].c_str());
    feature.SetField(2, c.Id[r]);
    feature.SetField(3, c.Count[r]);
    feature.SetField(4, c.Population[r]);
    feature.SetField(5, c.Value[r]);
    feature.SetField(6, c.Area[r]);
    feature.SetField(7, c.Ratio[r]);
    feature.SetField(8, c.Created[r][0], c.Created[r][1], c.Created[r][2]);
    feature.SetField(9, c.Updated[r][0], c.Updated[r][1], c.Updated[r][2]);
    if (layer->CreateFeature(&feature) != OGRERR_NONE)
    {
      std::fprintf(stderr, "OGR cannot write record %zu\n", r);
      std::exit(1);
    }
  }
}

void WriteShapelib(const Columns& c, const std::string& path)
{
  DBFHandle dbf = DBFCreate(path.c_str());
  if (!dbf)
  {
    std::fprintf(stderr, "shapelib cannot create %s\n", path.c_str());
    std::exit(1);
  }
  for (const FieldSpec& column : Fields)
  {
    // Takes the dBASE type letter itself, so that the D columns are declared as dates.
    DBFAddNativeFieldType(dbf, column.Name, column.Type, column.Width, column.Decimals);
  }
  // Packs a date into its eight digits: 1974, 3, 5 gives 19740000 + 300 + 5 = 19740305.
  auto date = [](const Date& d) { return d[0] * 10000 + d[1] * 100 + d[2]; };
  const int n = static_cast<int>(c.Size());
  for (int r = 0; r < n; ++r)
  {
    DBFWriteStringAttribute(dbf, r, 0, c.Name[r].c_str());
    DBFWriteStringAttribute(dbf, r, 1, c.Code[r].c_str());
    DBFWriteIntegerAttribute(dbf, r, 2, c.Id[r]);
    DBFWriteIntegerAttribute(dbf, r, 3, c.Count[r]);
    DBFWriteIntegerAttribute(dbf, r, 4, c.Population[r]);
    DBFWriteDoubleAttribute(dbf, r, 5, c.Value[r]);
    DBFWriteDoubleAttribute(dbf, r, 6, c.Area[r]);
    DBFWriteDoubleAttribute(dbf, r, 7, c.Ratio[r]);
    DBFWriteIntegerAttribute(dbf, r, 8, date(c.Created[r]));
    DBFWriteIntegerAttribute(dbf, r, 9, date(c.Updated[r]));
  }
  // Closing writes out the last record and the header, so it has to stay inside the timed
  // function.
  DBFClose(dbf);
}

// ---------------------------------------------------------------------------

struct Measure
{
  // Travels through a pipe as raw bytes, so this struct must hold plain values and no pointers or
  // strings.
  double Seconds = 0;
  double PeakMiB = 0;
};

// Runs prepare() then times run() (best of `runs`) in a child process.
Measure InChild(const std::function<std::function<void()>()>& prepare, int runs)
{
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
  {
    std::perror("pipe");
    std::exit(1);
  }
  const pid_t pid = fork();
  if (pid == 0)
  {
    close(pipeFds[0]);
    // Preparation runs before the clock starts, but its memory still counts towards the peak of
    // the child.
    std::function<void()> run = prepare();
    Measure m;
    m.Seconds = bench::BestSeconds(run, runs);
    m.PeakMiB = bench::PeakMiB();
    if (write(pipeFds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
    {
      _exit(1);
    }
    // _exit skips the exit handlers and the output buffers that were copied from the parent at the
    // fork, which would otherwise run or be printed twice.
    _exit(0);
  }
  // The parent has to drop its own write end, or the read below would wait forever on a child that
  // died without writing.
  close(pipeFds[1]);
  Measure m;
  const bool got = read(pipeFds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
  close(pipeFds[0]);
  int status = 0;
  // Collects the child so that no zombie remains, and gives the exit status that is checked
  // together with the read.
  waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
  {
    std::fprintf(stderr, "a measurement failed\n");
    std::exit(1);
  }
  return m;
}

std::string MiB(const Measure& m)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", m.PeakMiB);
  return text;
}
}

int main()
{
  const char* work = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  const std::filesystem::path dir = std::filesystem::path(work ? work : "/tmp") / "dbase";
  std::filesystem::create_directories(dir);
  const char* records = std::getenv("KARTOVEX_BENCH_DBASE_RECORDS");
  // The record count can be set through the environment; text that does not start with a number
  // gives 0.
  const size_t n = records ? std::strtoul(records, nullptr, 10) : 1000000;
  const int runs = 3;
  // Done before any fork, so that each child inherits the registered drivers and their setup is
  // not timed.
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);

  // The table every reader reads, written once by our writer.
  const std::string table = (dir / "table.dbf").string();
  // Even this untimed write runs in a child, which keeps the big table out of the parent and so
  // out of the children forked later.
  InChild(
    [&] {
      auto data = GenerateFieldData(n);
      // data is captured by value because the local variable ends with the preparation; table
      // lives in main and can be a reference.
      return std::function<void()>([data, &table] { WriteOurs(data, table); });
    },
    1);

  // Wraps a read function as a measurement with nothing to prepare, so the peak reflects the
  // reading alone. The count check fails the child if records were lost.
  auto reader = [&](size_t (*read)(const std::string&)) {
    return InChild(
      [&] {
        return std::function<void()>([&] {
          if (read(table) != n)
          {
            std::fprintf(stderr, "wrong record count\n");
            std::exit(1);
          }
        });
      },
      runs);
  };
  const Measure readOurs = reader(ReadOurs);
  // The same read held to one thread. The peers' times are compared with this result as well as
  // with the threaded one.
  const Measure readOursOneThread = InChild(
    [&] {
      return std::function<void()>([&] {
        bench::OneThread([&] {
          if (ReadOurs(table) != n)
          {
            std::fprintf(stderr, "wrong record count\n");
            std::exit(1);
          }
        });
      });
    },
    runs);
  const Measure readOgr = reader(ReadOgr);
  const Measure readShapelib = reader(ReadShapelib);
  const std::string shape = std::to_string(n) + "x10";
  const std::vector<std::pair<std::string, double>> readPeers = { { "ogr", readOgr.Seconds },
    { "shapelib", readShapelib.Seconds } };
  bench::Report("dbase LoadTable " + shape, readOurs.Seconds, readPeers,
    bench::OneThreadNote(bench::Threads(), readOursOneThread.Seconds, readPeers) +
      "; peak MiB ours " + MiB(readOurs) + " ogr " + MiB(readOgr) + " shapelib " +
      MiB(readShapelib) + "; targets <= 0.5 ogr, <= 1.0 shapelib");

  const std::string outOurs = (dir / "ours.dbf").string();
  const std::string outOgr = (dir / "ogr.dbf").string();
  const std::string outShapelib = (dir / "shapelib.dbf").string();
  // The table is built once and saved in every run, to the same path. It stays in memory
  // throughout, which is why the report says that the peak includes it.
  const Measure writeOurs = InChild(
    [&] {
      auto data = GenerateFieldData(n);
      return std::function<void()>([data, &outOurs] { WriteOurs(data, outOurs); });
    },
    runs);
  const Measure writeOgr = InChild(
    [&] {
      // std::function copies what it captures, so a shared pointer avoids duplicating all the
      // columns.
      auto data = std::make_shared<Columns>(Generate(n));
      return std::function<void()>([data, &outOgr] { WriteOgr(*data, outOgr); });
    },
    runs);
  const Measure writeShapelib = InChild(
    [&] {
      auto data = std::make_shared<Columns>(Generate(n));
      return std::function<void()>([data, &outShapelib] { WriteShapelib(*data, outShapelib); });
    },
    runs);
  bench::Report("dbase SaveTable " + shape, writeOurs.Seconds,
    { { "ogr", writeOgr.Seconds }, { "shapelib", writeShapelib.Seconds } },
    "peak MiB (input table included) ours " + MiB(writeOurs) + " ogr " + MiB(writeOgr) +
      " shapelib " + MiB(writeShapelib) + "; target <= 0.5 ogr");

  // Passing an error code makes the clean-up tolerate files that are not there.
  std::error_code ignored;
  for (const std::string& f : { table, outOurs, outOgr, outShapelib })
  {
    std::filesystem::remove(f, ignored);
  }
  std::filesystem::remove(dir / "ogr.cpg", ignored);
  return 0;
}
