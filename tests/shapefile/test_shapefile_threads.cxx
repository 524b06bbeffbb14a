// Records decoded on several threads give what one thread gives, bit for
// bit: points, cells, record numbers, skipped records and rows, and a
// damaged record ends the read at the same place.
#include "KartovexTestSupport.h"
#include "ShpTestFiles.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkExecutive.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkInformationIntegerVectorKey.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkShapefileReader.h"
#include "vtkSmartPointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;
using namespace shp_test;

namespace
{
// Polylines of one to three parts with a null record every 97th; with
// `damagedAt` >= 0 that record claims more points than it holds.
std::string ManyLines(int count, int damagedAt)
{
  std::vector<Bytes> records;
  // With 120000 records and 100001 as the damaged index, that index gives 100001 % 97 = 91, so the
  // damaged record is a real polyline. An index whose remainder is 5 would get a null record and
  // skip the damage below.
  for (int i = 0; i < count; ++i)
  {
    if (i % 97 == 5)
    {
      records.push_back(Record(i + 1, NullContent()));
      continue;
    }
    const int parts = 1 + i % 3;
    std::vector<std::int32_t> starts;
    std::vector<double> xy;
    for (int p = 0; p < parts; ++p)
    {
      // A part start counts points, while xy holds two doubles a point, hence the halving. It has
      // to be taken before the part's own points are appended.
      starts.push_back(static_cast<std::int32_t>(xy.size() / 2));
      for (int k = 0; k < 2 + (i + p) % 4; ++k)
      {
        xy.push_back(i * 0.25 + p + k * 1e-3);
        xy.push_back(-i * 0.5 + k * 1.5e-7);
      }
    }
    Bytes content = PartsContent(3, starts, xy);
    if (i == damagedAt)
    {
      // A part start past the points.
      std::memcpy(&content.Data[44], "\x7f\x00\x00\x00", 4);
      // The part count sits at byte 36 of the content and the first part start at byte 44. Record
      // index 100001 has three parts of 3, 4 and 5 points, so a start of 127 lies far beyond its
      // 12 points, and its part count drops from three to two.
      std::memcpy(&content.Data[36], "\x02\x00\x00\x00", 4);
    }
    records.push_back(Record(i + 1, content));
  }
  return ShpFile(3, records);
}

vtkSmartPointer<vtkPolyData> ReadWith(int threads, const std::string& path, int* result)
{
  // The thread count is a process-wide setting, so it is set before the read and put back to the
  // default after it. Zero stands for that default.
  vtkSMPTools::Initialize(threads);
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(path.c_str());
  *result = reader->GetExecutive()->Update();
  vtkSMPTools::Initialize(0);
  auto out = vtkSmartPointer<vtkPolyData>::New();
  // The shallow copy shares the arrays by reference count, so the result outlives the reader that
  // goes away at the end of this function.
  out->ShallowCopy(reader->GetOutput());
  return out;
}

// Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 would differ here. Type and
// count are asserted first because they fix how many bytes memcmp may read from both arrays.
void ExpectSameBytes(vtkDataArray* a, vtkDataArray* b)
{
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->GetDataType(), b->GetDataType());
  ASSERT_EQ(a->GetNumberOfValues(), b->GetNumberOfValues());
  EXPECT_EQ(std::memcmp(a->GetVoidPointer(0), b->GetVoidPointer(0),
              static_cast<std::size_t>(a->GetNumberOfValues() * a->GetDataTypeSize())),
    0);
}
}

TEST(ShapefileThreads, OneThreadAndAllThreadsReadAlike)
{
  ScratchDir dir;
  const int count = 120000; // several batches of records
  WriteFile(dir.File("whole.shp"), ManyLines(count, -1));
  // Just whole.shp gets a table, which is why the ID column is compared for that file alone.
  WriteFile(dir.File("whole.dbf"), IdTable(std::vector<int>(count, 7)));
  WriteFile(dir.File("damaged.shp"), ManyLines(count, 100001));

  for (const char* name : { "whole.shp", "damaged.shp" })
  {
    SCOPED_TRACE(name);
    int oneResult = 0;
    int allResult = 0;
    vtkSmartPointer<vtkPolyData> one = ReadWith(1, dir.File(name), &oneResult);
    vtkSmartPointer<vtkPolyData> all = ReadWith(0, dir.File(name), &allResult);
    EXPECT_EQ(oneResult, allResult);
    EXPECT_EQ(oneResult, std::string(name) == "whole.shp" ? 1 : 0);
    // The damaged file has 100001 records before the bad one, 1031 of them null. The remaining
    // 98970 pass this bound because a record of several parts gives several cells.
    ASSERT_GT(one->GetNumberOfCells(), 100000);
    ExpectSameBytes(one->GetPoints()->GetData(), all->GetPoints()->GetData());
    ExpectSameBytes(one->GetLines()->GetOffsetsArray(), all->GetLines()->GetOffsetsArray());
    ExpectSameBytes(one->GetLines()->GetConnectivityArray(), all->GetLines()->GetConnectivityArray());
    vtkDataArray* numbers = one->GetCellData()->GetArray("vtkRecordNumber");
    ExpectSameBytes(numbers, all->GetCellData()->GetArray("vtkRecordNumber"));
    vtkInformation* info = numbers->GetInformation();
    vtkInformation* allInfo = all->GetCellData()->GetArray("vtkRecordNumber")->GetInformation();
    // Equal lengths come first, since the length of one list sets how many ints are read from
    // both.
    ASSERT_EQ(info->Length(vtkShapefileReader::SKIPPED_RECORDS()),
      allInfo->Length(vtkShapefileReader::SKIPPED_RECORDS()));
    EXPECT_EQ(std::memcmp(info->Get(vtkShapefileReader::SKIPPED_RECORDS()),
                allInfo->Get(vtkShapefileReader::SKIPPED_RECORDS()),
                sizeof(int) * info->Length(vtkShapefileReader::SKIPPED_RECORDS())),
      0);
    // The array counts records from 0, so the last good one, written with number 100001, appears
    // as 100000.
    if (std::string(name) == "damaged.shp")
    {
      // The records before the damaged one, all of them.
      EXPECT_EQ(numbers->GetComponent(numbers->GetNumberOfTuples() - 1, 0), 100000);
    }
    else
    {
      ExpectSameBytes(one->GetCellData()->GetArray("ID"), all->GetCellData()->GetArray("ID"));
    }
  }
}
