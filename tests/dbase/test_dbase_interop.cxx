// Interoperability with the common .dbf peers: tables this library writes are
// read by GDAL/OGR (ogrinfo) and shapelib (dbfdump) with the same names,
// types and values; tables GDAL/OGR writes (ogr2ogr) are read by this library.
#include "KartovexTestSupport.h"

#include "vtkDBaseReader.h"
#include "vtkDBaseWriter.h"
#include "vtkDateArray.h"
#include "vtkDoubleArray.h"
#include "vtkFieldData.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkStrArray.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <sstream>

using kartovex::test::RunCommand;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

namespace
{
// Exchanges tables with other dBASE tools in both directions by running their command-line
// programs. For output, a shared set of rows is saved to a scratch directory, a tool prints the
// file, and the printed text is parsed into maps keyed by record number and field name, which are
// then compared with the rows. For input, ogr2ogr converts a CSV and a GeoJSON file holding the
// same data, and the resulting tables are loaded and checked by array class and value. The
// external programs must be installed for the status checks to pass.
struct Row
{
  const char* Name;
  int Count;
  long long Big;
  double Elev;
  std::array<short, 3> When;
};

// The position of a row is also its record number in the tools' output. 12345678901 does not fit
// 32 bits, and 2000-02-29 is a leap day. The "small" value written as -1.23456789012345e-04 takes
// 21 characters, which is the ELEV width the tests expect.
const std::vector<Row> Rows = {
  { "Main Street", 42, 12345678901LL, 2.5, { 2009, 7, 4 } },
  { "x y", -7, -5, -1e20, { 2000, 2, 29 } },
  { "a", 0, 0, 0.001, { 1999, 12, 31 } },
  // Small and tiny reals, which the writer stores in scientific notation.
  { "small", 1, 1, -0.000123456789012345, { 2020, 1, 1 } },
  { "tiny", 2, 2, 1e-20, { 2020, 1, 2 } },
};

// Strips blanks at both ends and keeps inner ones, so "  x y " gives "x y". Text of blanks alone
// has no first non-blank and gives "".
std::string Trimmed(const std::string& text)
{
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
  {
    return "";
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Pads month and day to two digits: { 2009, 7, 4 } gives "2009/07/04" with "/" and "20090704" with
// an empty separator.
std::string DateText(const std::array<short, 3>& ymd, const char* separator)
{
  char text[32];
  std::snprintf(text, sizeof text, "%04d%s%02d%s%02d", ymd[0], separator, ymd[1], separator, ymd[2]);
  return text;
}

// Equal to 9 significant digits (the 16-wide field of 3 decimals keeps 10).
bool SameReal(double a, double b)
{
  // The tolerance scales with b, so 1e-20 must match within 1e-29 and a value read as 0 fails.
  // With b equal to 0 the match would have to be exact.
  return std::fabs(a - b) <= 1e-9 * std::fabs(b);
}

// Fills one array per column in step, so tuple i of each array comes from Rows[i], and returns the
// path of the saved file. The file lies in dir, which must outlive its use. A failed save is
// recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::string WriteOurTable(const ScratchDir& dir)
{
  vtkNew<vtkFieldData> table;
  vtkNew<vtkStrArray> name;
  name->SetName("NAME");
  vtkNew<vtkIntArray> count;
  count->SetName("COUNT");
  vtkNew<vtkLongLongArray> big;
  big->SetName("BIG");
  vtkNew<vtkDoubleArray> elev;
  elev->SetName("ELEV");
  vtkNew<vtkDateArray> when;
  when->SetName("WHEN");
  for (const Row& row : Rows)
  {
    name->InsertNextStringValue(row.Name);
    count->InsertNextValue(row.Count);
    big->InsertNextValue(row.Big);
    elev->InsertNextValue(row.Elev);
    when->InsertNextTypedTuple(row.When.data());
  }
  table->AddArray(name);
  table->AddArray(count);
  table->AddArray(big);
  table->AddArray(elev);
  table->AddArray(when);
  const std::string path = dir.File("ours.dbf");
  EXPECT_EQ(vtkDBaseWriter::SaveTable(table, path.c_str()), 1);
  return path;
}
}

TEST(DBaseInterop, OgrinfoReadsOurTable)
{
  ScratchDir dir;
  const std::string path = WriteOurTable(dir);
  int status = -1;
  const std::string out = RunCommand("ogrinfo -al '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;

  // Schema lines "NAME: String (15.0)" and feature lines "  NAME (String) = ...".
  for (const char* schema : { "NAME: String (15.0)", "COUNT: Integer64 (16.0)",
         "BIG: Integer64 (16.0)", "ELEV: Real (21.3)", "WHEN: Date (", "Feature Count: 5" })
  {
    EXPECT_NE(out.find(schema), std::string::npos) << schema << "\n" << out;
  }
  std::map<int, std::map<std::string, std::string>> features;
  std::istringstream lines(out);
  std::string line;
  // Stays -1 until the first feature line, which keeps schema lines out of the map.
  int feature = -1;
  while (std::getline(lines, line))
  {
    if (line.rfind("OGRFeature(", 0) == 0)
    {
      // The number follows "):", so "OGRFeature(ours):3" gives 3.
      feature = std::stoi(line.substr(line.find("):") + 2));
    }
    else if (feature >= 0 && line.rfind("  ", 0) == 0 && line.find(") = ") != std::string::npos)
    {
      // The key keeps the type: "  NAME (String) = a" has open at 6, giving "NAME" from column 2
      // plus " (String)", and the value starts four characters after the ") = " begins.
      const size_t open = line.find(" (");
      features[feature][line.substr(2, open - 2) + line.substr(open, line.find(')') - open + 1)] =
        line.substr(line.find(") = ") + 4);
    }
  }
  ASSERT_EQ(features.size(), Rows.size()) << out;
  for (size_t i = 0; i < Rows.size(); ++i)
  {
    SCOPED_TRACE(i);
    // Looking up a name that was not printed adds an empty string, which fails the text
    // comparisons and makes the number conversions throw.
    auto& f = features[static_cast<int>(i)];
    EXPECT_EQ(f["NAME (String)"], Rows[i].Name);
    EXPECT_EQ(std::stoll(f["COUNT (Integer64)"]), Rows[i].Count);
    EXPECT_EQ(std::stoll(f["BIG (Integer64)"]), Rows[i].Big);
    // ogrinfo shows reals to their field's 3 decimals.
    EXPECT_NEAR(std::stod(f["ELEV (Real)"]), Rows[i].Elev, 0.0005 + 1e-9 * std::fabs(Rows[i].Elev))
      << f["ELEV (Real)"];
    EXPECT_EQ(f["WHEN (Date)"], DateText(Rows[i].When, "/"));
  }

  // The values GDAL reads, in full (an expression's result has no field
  // precision to round its display to).
  const std::string sql = RunCommand("ogrinfo -q -dialect SQLite -sql "
                                     "'SELECT ELEV + 0.0 AS E FROM ours' '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << sql;
  std::vector<double> values;
  std::istringstream sqlLines(sql);
  while (std::getline(sqlLines, line))
  {
    const size_t at = line.find("E (Real) = ");
    // The label searched for is 11 characters long, hence the offset to the number.
    if (at != std::string::npos)
    {
      values.push_back(std::stod(line.substr(at + 11)));
    }
  }
  ASSERT_EQ(values.size(), Rows.size()) << sql;
  for (size_t i = 0; i < Rows.size(); ++i)
  {
    // This is the strict check of the reals: 1e-20 displayed as 0.000 would pass the comparison to
    // three decimals above, but not this one.
    EXPECT_TRUE(SameReal(values[i], Rows[i].Elev)) << i << ": " << values[i];
  }
}

TEST(DBaseInterop, DbfdumpReadsOurTable)
{
  ScratchDir dir;
  const std::string path = WriteOurTable(dir);
  int status = -1;
  const std::string out = RunCommand("dbfdump -h -m -r '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  for (const char* field : { "Type=C/String, Title=`NAME', Width=15, Decimals=0",
         "Type=N/Double, Title=`COUNT', Width=16, Decimals=0",
         "Type=N/Double, Title=`BIG', Width=16, Decimals=0",
         "Type=N/Double, Title=`ELEV', Width=21, Decimals=3", "Title=`WHEN', Width=8, Decimals=0" })
  {
    EXPECT_NE(out.find(field), std::string::npos) << field << "\n" << out;
  }
  // Fields are numbered from 0, so 4 is WHEN. The text after the slash is left open.
  EXPECT_NE(out.find("Field 4: Type=D/"), std::string::npos) << out;

  std::map<int, std::map<std::string, std::string>> records;
  std::istringstream lines(out);
  std::string line;
  int record = -1;
  while (std::getline(lines, line))
  {
    if (line.rfind("Record: ", 0) == 0)
    {
      record = std::stoi(line.substr(8));
    }
    else if (record >= 0 && line.find(": ") != std::string::npos)
    {
      // Splits at the first ": ", so a value may contain that pair itself. "Record: " lines
      // contain it too and are therefore handled by the branch before.
      const size_t colon = line.find(": ");
      records[record][line.substr(0, colon)] = Trimmed(line.substr(colon + 2));
    }
  }
  ASSERT_EQ(records.size(), Rows.size()) << out;
  for (size_t i = 0; i < Rows.size(); ++i)
  {
    SCOPED_TRACE(i);
    auto& r = records[static_cast<int>(i)];
    EXPECT_EQ(r["NAME"], Rows[i].Name);
    EXPECT_EQ(std::stoll(r["COUNT"]), Rows[i].Count);
    EXPECT_EQ(std::stoll(r["BIG"]), Rows[i].Big);
    EXPECT_TRUE(SameReal(std::stod(r["ELEV"]), Rows[i].Elev)) << r["ELEV"];
    EXPECT_EQ(r["WHEN"], DateText(Rows[i].When, ""));
  }
}

TEST(DBaseInterop, TablesWrittenByOgr2ogrAreRead)
{
  ScratchDir dir;
  // The same two rows as CSV (types from a .csvt beside it) and as GeoJSON.
  WriteFile(dir.File("in.csv"),
    "NAME,COUNT,BIG,VALUE,WHEN\n"
    "abc,42,12345678901,2.5,2009-07-04\n"
    "x y,-7,5,-15000000.25,2000-02-29\n");
  // Without this companion file GDAL would by default take the CSV columns as strings, and the
  // number and date columns would not get their types.
  WriteFile(dir.File("in.csvt"), "\"String(12)\",\"Integer\",\"Integer64\",\"Real\",\"Date\"\n");
  WriteFile(dir.File("in.geojson"),
    R"({"type":"FeatureCollection","features":[
{"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},
 "properties":{"NAME":"abc","COUNT":42,"BIG":12345678901,"VALUE":2.5,"WHEN":"2009-07-04"}},
{"type":"Feature","geometry":{"type":"Point","coordinates":[3,4]},
 "properties":{"NAME":"x y","COUNT":-7,"BIG":5,"VALUE":-15000000.25,"WHEN":"2000-02-29"}}]})");
  const std::vector<std::pair<std::string, std::string>> conversions = {
    { "in.csv", "from_csv.dbf" },
    { "in.geojson", "from_geojson.shp" },
  };
  for (const auto& conversion : conversions)
  {
    SCOPED_TRACE(conversion.first);
    int status = -1;
    const std::string out = RunCommand("ogr2ogr -f 'ESRI Shapefile' '" +
        dir.File(conversion.second) + "' '" + dir.File(conversion.first) + "' 2>&1",
      &status);
    ASSERT_EQ(status, 0) << out;
    std::string dbf = dir.File(conversion.second);
    // The GeoJSON conversion names a .shp, whose attributes go to a .dbf of the same base name.
    // For the CSV conversion the replacement changes nothing.
    dbf = dbf.substr(0, dbf.rfind('.')) + ".dbf";

    vtkNew<vtkFieldData> table;
    ASSERT_EQ(vtkDBaseReader::LoadTable(table, dbf.c_str()), 1);
    auto* name = vtkStrArray::SafeDownCast(table->GetAbstractArray("NAME"));
    auto* count = vtkIntArray::SafeDownCast(table->GetAbstractArray("COUNT"));
    auto* big = vtkLongLongArray::SafeDownCast(table->GetAbstractArray("BIG"));
    auto* value = vtkDoubleArray::SafeDownCast(table->GetAbstractArray("VALUE"));
    auto* when = vtkDateArray::SafeDownCast(table->GetAbstractArray("WHEN"));
    // A column read into another array class gives null here. COUNT holds small values and must
    // arrive as 32-bit integers, while 12345678901 makes BIG a 64-bit column.
    ASSERT_TRUE(name && count && big && value && when);
    ASSERT_EQ(name->GetNumberOfTuples(), 2);
    EXPECT_STREQ(name->GetString(0), "abc");
    EXPECT_STREQ(name->GetString(1), "x y");
    EXPECT_EQ(count->GetValue(0), 42);
    EXPECT_EQ(count->GetValue(1), -7);
    EXPECT_EQ(big->GetValue(0), 12345678901LL);
    EXPECT_EQ(big->GetValue(1), 5);
    EXPECT_EQ(value->GetValue(0), 2.5);
    // Both reals are exact in binary (a half and a quarter), so plain equality is right.
    EXPECT_EQ(value->GetValue(1), -15000000.25);
    // Dates are stored flat, three values to a tuple, so the second date starts at index 3.
    const short dates[6] = { 2009, 7, 4, 2000, 2, 29 };
    for (int k = 0; k < 6; ++k)
    {
      EXPECT_EQ(when->GetValue(k), dates[k]);
    }
  }
}
