// Threaded reprojection: large point sets reprojected on vtkSMPTools'
// threads give the same bits as on one thread, for double and float points,
// through TransformPoints and vtkTransformFilter, with a transformation that
// has several alternative operations; a point PROJ cannot transform fails the
// whole call on any number of threads.
#include <gtest/gtest.h>

#include "vtkCoordinateSystemTransform.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSMPTools.h"
#include "vtkSmartPointer.h"
#include "vtkTransformFilter.h"
#include "vtkUTMCoordinateSystem.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Enough points for many chunks on every thread.
constexpr vtkIdType Count = 300000;

vtkSmartPointer<vtkPoints> RandomPoints(int type, double lon0, double lon1, double lat0, double lat1)
{
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> lon(lon0, lon1), lat(lat0, lat1), z(-10, 3000);
  auto pts = vtkSmartPointer<vtkPoints>::New();
  pts->SetDataType(type);
  pts->SetNumberOfPoints(Count);
  for (vtkIdType i = 0; i < Count; ++i)
  {
    const double lo = lon(random), la = lat(random), h = z(random);
    pts->SetPoint(i, lo, la, h);
  }
  return pts;
}

vtkSmartPointer<vtkCoordinateSystemTransform> Make(vtkCoordinateSystem* from, vtkCoordinateSystem* to)
{
  auto t = vtkSmartPointer<vtkCoordinateSystemTransform>::New();
  t->SetReferenceCoordinateSystem(from);
  t->SetTargetCoordinateSystem(to);
  return t;
}

// VTK's default thread count (VTK_SMP_MAX_THREADS or all cores), read before
// any test asks for another.
const int DefaultThreads = vtkSMPTools::GetEstimatedNumberOfThreads();

// The output of TransformPoints with `threads` SMP threads (0: VTK's
// default), on a fresh transform each time.
vtkSmartPointer<vtkPoints> Reprojected(int threads, vtkCoordinateSystem* from, vtkCoordinateSystem* to,
  vtkPoints* in, int outType)
{
  vtkSMPTools::Initialize(threads > 0 ? threads : DefaultThreads);
  auto t = Make(from, to);
  auto out = vtkSmartPointer<vtkPoints>::New();
  out->SetDataType(outType);
  t->TransformPoints(in, out);
  vtkSMPTools::Initialize(DefaultThreads);
  return out;
}

void ExpectSameBits(vtkPoints* a, vtkPoints* b)
{
  ASSERT_EQ(a->GetNumberOfPoints(), b->GetNumberOfPoints());
  ASSERT_EQ(a->GetDataType(), b->GetDataType());
  const size_t bytes = static_cast<size_t>(a->GetNumberOfPoints()) * 3 *
    static_cast<size_t>(a->GetData()->GetDataTypeSize());
  EXPECT_EQ(0, std::memcmp(a->GetVoidPointer(0), b->GetVoidPointer(0), bytes));
}
}

TEST(TransformThreads, ManyThreadsGiveTheBitsOfOneThread)
{
  vtkSMPTools::Initialize(DefaultThreads);
  if (DefaultThreads < 2)
  {
    GTEST_SKIP() << "one SMP thread (VTK_SMP_MAX_THREADS or the machine)";
  }
  vtkNew<vtkGeographicCoordinateSystem> geographic;
  vtkNew<vtkUTMCoordinateSystem> utm;
  // NAD 1927 to NAD 1983 through the catalogue: PROJ offers several
  // operations, chosen per point by area of use.
  vtkNew<vtkESRICoordinateSystem> nad27;
  nad27->SetESRICoordinateSystemId(4267);
  vtkNew<vtkESRICoordinateSystem> nad83;
  nad83->SetESRICoordinateSystemId(4269);
  struct Case
  {
    vtkCoordinateSystem* From;
    vtkCoordinateSystem* To;
    double Lon0, Lon1, Lat0, Lat1;
    int InType, OutType;
  };
  const Case cases[] = {
    { geographic, utm, -99, -87, 20, 60, VTK_DOUBLE, VTK_DOUBLE },
    { geographic, utm, -99, -87, 20, 60, VTK_FLOAT, VTK_FLOAT },
    { geographic, utm, -99, -87, 20, 60, VTK_FLOAT, VTK_DOUBLE },
    { utm, geographic, -99, -87, 20, 60, VTK_DOUBLE, VTK_FLOAT },
    { nad27, nad83, -125, -65, 25, 50, VTK_DOUBLE, VTK_DOUBLE },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    vtkSmartPointer<vtkPoints> in = RandomPoints(c.InType, c.Lon0, c.Lon1, c.Lat0, c.Lat1);
    if (c.From == utm.GetPointer())
    {
      in = Reprojected(1, geographic, utm, in, c.InType);
    }
    vtkSmartPointer<vtkPoints> one = Reprojected(1, c.From, c.To, in, c.OutType);
    vtkSmartPointer<vtkPoints> many = Reprojected(0, c.From, c.To, in, c.OutType);
    vtkSmartPointer<vtkPoints> three = Reprojected(3, c.From, c.To, in, c.OutType);
    ASSERT_EQ(one->GetNumberOfPoints(), Count);
    ExpectSameBits(one, many);
    ExpectSameBits(one, three);
    // z rides along untouched.
    double p[3], q[3];
    in->GetPoint(Count - 1, p);
    many->GetPoint(Count - 1, q);
    EXPECT_EQ(static_cast<float>(p[2]), static_cast<float>(q[2]));
  }
}

TEST(TransformThreads, TransformFilterAndRepeatedCallsKeepTheBits)
{
  vtkNew<vtkGeographicCoordinateSystem> geographic;
  vtkNew<vtkUTMCoordinateSystem> utm;
  vtkSmartPointer<vtkPoints> in = RandomPoints(VTK_DOUBLE, -96, -90, 25, 49);
  vtkSmartPointer<vtkPoints> one = Reprojected(1, geographic, utm, in, VTK_DOUBLE);

  vtkNew<vtkPolyData> data;
  data->SetPoints(in);
  auto t = Make(geographic, utm);
  vtkNew<vtkTransformFilter> filter;
  filter->SetInputData(data);
  filter->SetTransform(t);
  for (int run = 0; run < 3; ++run)
  {
    // The transformation (and the threads' clones of it) is reused.
    data->Modified();
    filter->Update();
    ExpectSameBits(one, vtkPointSet::SafeDownCast(filter->GetOutput())->GetPoints());
  }
  // Appending to points already there keeps them and adds the new ones.
  vtkNew<vtkPoints> appended;
  appended->SetDataTypeToDouble();
  appended->InsertNextPoint(1, 2, 3);
  t->TransformPoints(in, appended);
  ASSERT_EQ(appended->GetNumberOfPoints(), Count + 1);
  double p[3];
  appended->GetPoint(0, p);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(0, std::memcmp(appended->GetVoidPointer(3), one->GetVoidPointer(0),
                 sizeof(double) * 3 * static_cast<size_t>(Count)));
}

TEST(TransformThreads, AFailingPointFailsTheCallOnAnyNumberOfThreads)
{
  vtkNew<vtkGeographicCoordinateSystem> geographic;
  vtkNew<vtkUTMCoordinateSystem> utm;
  vtkSmartPointer<vtkPoints> in = RandomPoints(VTK_DOUBLE, -96, -90, 25, 49);
  // A latitude beyond the pole, far into the last chunks.
  in->SetPoint(Count - 5, -93, 95, 0);
  for (int threads : { 1, 0 })
  {
    SCOPED_TRACE(threads);
    vtkSMPTools::Initialize(threads > 0 ? threads : DefaultThreads);
    auto t = Make(geographic, utm);
    vtkNew<vtkPoints> out;
    out->SetDataTypeToDouble();
    out->InsertNextPoint(7, 8, 9);
    t->GlobalWarningDisplayOff();
    t->TransformPoints(in, out);
    t->GlobalWarningDisplayOn();
    EXPECT_EQ(out->GetNumberOfPoints(), 1) << "nothing is appended after a failure";
    vtkSMPTools::Initialize(DefaultThreads);
  }
}
