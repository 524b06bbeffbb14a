// Attribute join of 1,000,000 primary cells with 1,000,000 secondary records
// on an integer key (each key once on each side, in different orders): our
// vtkAttributeJoin against sqlite3's join with an index on the secondary key
// (SELECT ... FROM p JOIN s ON p.k = s.k ORDER BY p.rowid, s.rowid, every
// row and column fetched), both on in-memory data.
#include "BenchTiming.h"

#include "vtkAttributeJoin.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
// Two tables with the same keys in different orders are built once and given to both sides, as
// poly data with cell arrays and as tables in an in-memory SQLite database. The timed part is then
// vtkAttributeJoin's update against SqliteJoin, which steps through the whole result. Loading and
// indexing come before the timings. Every key occurs once per table, so a full join has 1,000,000
// rows, and main fails if the two row counts differ.
constexpr int Rows = 1000000;

struct Table
{
  std::vector<int> Keys;
  std::vector<int> Ints;
  std::vector<double> Reals;
};

Table MakeTable(unsigned seed)
{
  Table t;
  t.Keys.resize(Rows);
  std::iota(t.Keys.begin(), t.Keys.end(), 0);
  std::mt19937 random(seed);
  // Shuffling 0 to 999,999 keeps each key unique; the seed decides the order, so seeds 1 and 2
  // give two unlike tables.
  std::shuffle(t.Keys.begin(), t.Keys.end(), random);
  for (int i = 0; i < Rows; ++i)
  {
    t.Ints.push_back(static_cast<int>(random() % 100000));
    // The generator returns 32-bit values, so dividing by 2 to the power 32 gives a real from 0 up
    // to but not including 1.
    t.Reals.push_back(random() / 4294967296.0);
  }
  return t;
}

vtkSmartPointer<vtkPolyData> AsPolyData(const Table& t, const char* intName, const char* realName)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(Rows);
  vtkNew<vtkCellArray> verts;
  verts->AllocateExact(Rows, Rows);
  for (vtkIdType i = 0; i < Rows; ++i)
  {
    points->SetPoint(i, static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0);
    // Cell data needs one cell per tuple, so each row becomes a vertex cell, and cell i carries
    // row i of the arrays added below.
    verts->InsertNextCell(1, &i);
  }
  data->SetPoints(points);
  data->SetVerts(verts);
  vtkNew<vtkIntArray> keys, ints;
  vtkNew<vtkDoubleArray> reals;
  keys->SetName("K");
  ints->SetName(intName);
  reals->SetName(realName);
  for (int i = 0; i < Rows; ++i)
  {
    keys->InsertNextValue(t.Keys[i]);
    ints->InsertNextValue(t.Ints[i]);
    reals->InsertNextValue(t.Reals[i]);
  }
  data->GetCellData()->AddArray(keys);
  data->GetCellData()->AddArray(ints);
  data->GetCellData()->AddArray(reals);
  return data;
}

void Exec(sqlite3* db, const char* sql)
{
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void Load(sqlite3* db, const char* insert, const Table& t)
{
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr);
  for (int i = 0; i < Rows; ++i)
  {
    sqlite3_bind_int(stmt, 1, t.Keys[i]);
    sqlite3_bind_int(stmt, 2, t.Ints[i]);
    sqlite3_bind_double(stmt, 3, t.Reals[i]);
    sqlite3_step(stmt);
    // A stepped statement must be reset before new values can be bound, and the reset lets one
    // prepared statement serve all rows.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
}

long long SqliteJoin(sqlite3* db)
{
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
    "SELECT p.rowid, p.k, p.i, p.r, s.i, s.r FROM p JOIN s ON p.k = s.k "
    "ORDER BY p.rowid, s.rowid",
    -1, &stmt, nullptr);
  long long rows = 0;
  double sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
  {
    ++rows;
    for (int c = 0; c < 6; ++c)
    {
      // Fetching each column makes SQLite deliver the values, not just count rows.
      sum += sqlite3_column_double(stmt, c);
    }
  }
  sqlite3_finalize(stmt);
  // Using the sum keeps the fetches from being dropped. Row ids start at 1 and no column is
  // negative, so any result with rows gives a positive sum and the plain count.
  return sum > 0 ? rows : -rows;
}
}

int main()
{
  const Table primaryTable = MakeTable(1), secondaryTable = MakeTable(2);
  auto primary = AsPolyData(primaryTable, "I", "R");
  auto secondary = AsPolyData(secondaryTable, "SI", "SR");

  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  Exec(db, "CREATE TABLE p (k INTEGER, i INTEGER, r REAL)");
  Exec(db, "CREATE TABLE s (k INTEGER, i INTEGER, r REAL)");
  // One transaction around both loads avoids a commit for every inserted row.
  Exec(db, "BEGIN");
  Load(db, "INSERT INTO p VALUES (?, ?, ?)", primaryTable);
  Load(db, "INSERT INTO s VALUES (?, ?, ?)", secondaryTable);
  Exec(db, "COMMIT");
  // Building the index after the load sorts the keys once instead of updating the index at each
  // insert.
  Exec(db, "CREATE INDEX s_k ON s (k)");

  vtkNew<vtkAttributeJoin> join;
  join->SetPrimaryInput(primary);
  join->SetSecondaryInput(secondary);
  join->SetJoinField("K");
  vtkIdType ours = 0;
  const double ourTime = bench::BestSeconds([&] {
    // The inputs do not change between runs, so without this mark Update would find the output
    // current and do no work.
    join->Modified();
    join->Update();
    ours = join->GetOutput()->GetNumberOfCells();
  });
  long long theirs = 0;
  const double sqliteTime = bench::BestSeconds([&] { theirs = SqliteJoin(db); });
  sqlite3_close(db);
  bench::Report("attribute_join_1Mx1M", ourTime, { { "sqlite3", sqliteTime } },
    "rows " + std::to_string(ours) + " / sqlite3 " + std::to_string(theirs) +
      "; target <= 0.5x sqlite3; peak " + std::to_string(static_cast<int>(bench::PeakMiB())) + " MiB");
  return ours == theirs ? 0 : 1;
}
