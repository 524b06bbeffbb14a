// The reprojection transform: results, degrees in and out, z carried along,
// appending, the warnings and errors of failed builds and failed points, the
// reuse of the transformation while both systems are unchanged, use through
// VTK's transform filters, and two transforms on two threads.
#include <gtest/gtest.h>

#include "test_coordinate_system_messages.h"
#include "vtkCellArray.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkDoubleArray.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkTransformFilter.h"
#include "vtkTransformPolyDataFilter.h"
#include "vtkUTMCoordinateSystem.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A system whose Build() derives its properties from its own state, as the
// catalogue systems do.
class ZoneFieldSystem : public vtkCoordinateSystem
{
public:
  static ZoneFieldSystem* New();
  vtkTypeMacro(ZoneFieldSystem, vtkCoordinateSystem);
  int Zone = 15;
  // Zone is a plain field, so writing it marks nothing as modified; the new value reaches the
  // properties only when Build() runs. Clearing first makes each build depend on the current zone
  // alone.
  int Build() override
  {
    this->ClearProperties();
    this->SetPropertyString(("+proj=utm +datum=NAD83 +zone=" + std::to_string(this->Zone)).c_str());
    return this->Superclass::Build();
  }
};
vtkStandardNewMacro(ZoneFieldSystem);

// The type has to be set before the first insertion, since changing it replaces the array that
// holds the points.
vtkSmartPointer<vtkPoints> MakePoints(const std::vector<std::array<double, 3>>& xyz, int type = VTK_DOUBLE)
{
  auto pts = vtkSmartPointer<vtkPoints>::New();
  pts->SetDataType(type);
  for (const auto& p : xyz)
  {
    pts->InsertNextPoint(p.data());
  }
  return pts;
}

// Default systems give NAD83 degrees in and UTM zone 15 north out. The pointer in utmOut carries
// no reference: the local owners end with this function, so it may be used only while the
// transform still holds that system as its target.
vtkSmartPointer<vtkCoordinateSystemTransform> GeographicToUtm(
  vtkUTMCoordinateSystem** utmOut = nullptr)
{
  auto t = vtkSmartPointer<vtkCoordinateSystemTransform>::New();
  vtkNew<vtkGeographicCoordinateSystem> gcs;
  vtkNew<vtkUTMCoordinateSystem> utm;
  t->SetReferenceCoordinateSystem(gcs);
  t->SetTargetCoordinateSystem(utm);
  if (utmOut)
  {
    *utmOut = utm;
  }
  return t;
}

// The tolerance covers x and y; z must match exactly, because the transform carries it along
// untouched. A tolerance of 0 asks for exact x and y too.
void ExpectPoint(vtkPoints* pts, vtkIdType i, double x, double y, double z, double tol)
{
  double p[3];
  pts->GetPoint(i, p);
  EXPECT_NEAR(p[0], x, tol) << "point " << i;
  EXPECT_NEAR(p[1], y, tol) << "point " << i;
  EXPECT_EQ(p[2], z) << "point " << i;
}
}

TEST(CoordinateSystemTransform, GeographicToUtmAndBack)
{
  auto t = GeographicToUtm();
  // Longitude -93 is the central meridian of zone 15, so the easting is exactly the false easting
  // of 500000, and on the equator the northing is 0. The differing z values show that heights are
  // not mixed up between points.
  auto in = MakePoints({ { -93, 0, 7 }, { -93, 45, -12.5 } });
  vtkNew<vtkPoints> out;
  out->SetDataTypeToDouble();
  t->TransformPoints(in, out);
  ASSERT_EQ(out->GetNumberOfPoints(), 2);
  ExpectPoint(out, 0, 500000, 0, 7, 1e-6);
  ExpectPoint(out, 1, 500000, 4982950.400106853, -12.5, 1e-6);

  vtkNew<vtkCoordinateSystemTransform> back;
  // The same two system objects are used in swapped roles, so they are shared by both transforms.
  back->SetReferenceCoordinateSystem(t->GetTargetCoordinateSystem());
  back->SetTargetCoordinateSystem(t->GetReferenceCoordinateSystem());
  double p[3] = { 500000, 0, 7 };
  // Input and output are the same array, as in the other single point calls here.
  back->TransformPoint(p, p);
  EXPECT_NEAR(p[0], -93, 1e-9);
  EXPECT_NEAR(p[1], 0, 1e-9);
  EXPECT_EQ(p[2], 7);
}

TEST(CoordinateSystemTransform, SameGeographicSystemKeepsDegrees)
{
  vtkNew<vtkGeographicCoordinateSystem> gcs;
  vtkNew<vtkCoordinateSystemTransform> t;
  t->SetReferenceCoordinateSystem(gcs);
  t->SetTargetCoordinateSystem(gcs);
  // The output below keeps the default single precision. These coordinates are multiples of a
  // quarter, which a float holds exactly, so the tight tolerance still works.
  auto in = MakePoints({ { -93.25, 44.5, 1 }, { 179.5, -89.5, 2 } });
  vtkNew<vtkPoints> out;
  t->TransformPoints(in, out);
  ASSERT_EQ(out->GetNumberOfPoints(), 2);
  ExpectPoint(out, 0, -93.25, 44.5, 1, 1e-12);
  ExpectPoint(out, 1, 179.5, -89.5, 2, 1e-12);
}

TEST(CoordinateSystemTransform, AppendsAfterExistingPointsOfEitherPrecision)
{
  auto t = GeographicToUtm();
  auto in = MakePoints({ { -93, 0, 7 } });
  for (int type : { VTK_DOUBLE, VTK_FLOAT })
  {
    auto out = MakePoints({ { 1, 2, 3 }, { 4, 5, 6 } }, type);
    t->TransformPoints(in, out);
    ASSERT_EQ(out->GetNumberOfPoints(), 3);
    // The points already in the output must come through bit for bit, hence the zero tolerance.
    ExpectPoint(out, 0, 1, 2, 3, 0);
    ExpectPoint(out, 1, 4, 5, 6, 0);
    ExpectPoint(out, 2, 500000, 0, 7, 1e-6);
  }

  // An empty input appends nothing and says nothing.
  vtkNew<MessageCollector> messages;
  messages->Watch(t);
  vtkNew<vtkPoints> empty;
  auto out = MakePoints({ { 1, 2, 3 } });
  t->TransformPoints(empty, out);
  EXPECT_EQ(out->GetNumberOfPoints(), 1);
  EXPECT_TRUE(messages->Errors.empty());
  EXPECT_TRUE(messages->Warnings.empty());
}

TEST(CoordinateSystemTransform, SystemsThatCannotBeBuiltCopyTheInput)
{
  auto in = MakePoints({ { -93, 45, 1 }, { -92, 44, 2 } });

  // A new transform has both systems, but neither has any properties. The reference is tried
  // first, and its failure is reported alone: one warning, not two.
  vtkNew<vtkCoordinateSystemTransform> fresh;
  vtkNew<MessageCollector> messages;
  messages->Watch(fresh);
  // The point already present tells a copy from an append: a copy leaves 2 points, an append would
  // leave 3.
  auto out = MakePoints({ { 9, 9, 9 } });
  fresh->TransformPoints(in, out);
  ASSERT_EQ(messages->Warnings.size(), 1u);
  EXPECT_EQ(messages->Warnings[0],
    "Skipping Coordinate System transform.\nCould not create reference coordinate system: "
    "no arguments in initialization list");
  ASSERT_EQ(out->GetNumberOfPoints(), 2); // a copy, not an append
  ExpectPoint(out, 0, -93, 45, 1, 0);
  ExpectPoint(out, 1, -92, 44, 2, 0);

  vtkNew<vtkGeographicCoordinateSystem> gcs;
  // With a reference that builds, the failure moves on to the target, whose message is worded
  // differently.
  fresh->SetReferenceCoordinateSystem(gcs);
  messages->Clear();
  fresh->TransformPoints(in, out);
  ASSERT_EQ(messages->Warnings.size(), 1u);
  EXPECT_EQ(messages->Warnings[0],
    "Skipping Coordinate System transform.\nCould not create target coordinate system "
    "no arguments in initialization list");
  // The output still held 2 points from the previous call, so 2 again means that it was
  // overwritten.
  EXPECT_EQ(out->GetNumberOfPoints(), 2);

  // The copy happens with warnings switched off too, and for a missing system.
  vtkObject::GlobalWarningDisplayOff();
  fresh->SetTargetCoordinateSystem(nullptr);
  vtkNew<vtkPoints> copied;
  fresh->TransformPoints(in, copied);
  // The switch is shared by the whole process. Left off, it would also silence the warnings that
  // later tests count.
  vtkObject::GlobalWarningDisplayOn();
  EXPECT_EQ(copied->GetNumberOfPoints(), 2);

  // A single point passes through unchanged.
  double p[3] = { -93, 45, 1 };
  fresh->TransformPoint(p, p);
  EXPECT_EQ(p[0], -93);
  EXPECT_EQ(p[1], 45);
}

TEST(CoordinateSystemTransform, FailedPointsAppendNothing)
{
  struct Case
  {
    const char* what;
    std::array<double, 3> point;
    const char* reference;
    const char* target;
    // Null where the wording is not pinned down; such cases check just the prefix and that some
    // reason follows it.
    const char* message;
  };
  const Case cases[] = {
    { "latitude beyond the pole", { -93, 95, 0 }, "+proj=latlong +datum=NAD83",
      "+proj=utm +zone=15 +datum=NAD83", "Bad Projection :Invalid coordinate" },
    { "not a number", { NAN, 45, 0 }, "+proj=latlong +datum=NAD83",
      "+proj=utm +zone=15 +datum=NAD83", nullptr },
    { "geocentric target", { -93, 45, 0 }, "+proj=latlong +datum=WGS84",
      "+proj=geocent +datum=WGS84", nullptr },
    { "geocentric reference", { 0, 6378137, 0 }, "+proj=geocent +datum=WGS84",
      "+proj=latlong +datum=WGS84", nullptr },
  };
  for (const Case& c : cases)
  {
    vtkNew<vtkCoordinateSystem> ref;
    ref->SetPropertyString(c.reference);
    vtkNew<vtkCoordinateSystem> target;
    target->SetPropertyString(c.target);
    vtkNew<vtkCoordinateSystemTransform> t;
    t->SetReferenceCoordinateSystem(ref);
    t->SetTargetCoordinateSystem(target);
    vtkNew<MessageCollector> messages;
    messages->Watch(t);

    // A good point beside the bad one: still nothing is appended.
    auto in = MakePoints({ { -93, 45, 0 }, c.point });
    for (int type : { VTK_DOUBLE, VTK_FLOAT })
    {
      messages->Clear();
      auto out = MakePoints({ { 1, 2, 3 } }, type);
      t->TransformPoints(in, out);
      ASSERT_EQ(out->GetNumberOfPoints(), 1) << c.what;
      ExpectPoint(out, 0, 1, 2, 3, 0);
      ASSERT_EQ(messages->Errors.size(), 1u) << c.what;
      // Searching backwards from position 0 can match only at the start, so this is a test for the
      // prefix.
      EXPECT_EQ(messages->Errors[0].rfind("Bad Projection :", 0), 0u) << messages->Errors[0];
      EXPECT_GT(messages->Errors[0].size(), std::string("Bad Projection :").size());
      if (c.message)
      {
        EXPECT_EQ(messages->Errors[0], c.message);
      }
    }

    // A single point that fails has no coordinates.
    double p[3] = { c.point[0], c.point[1], c.point[2] };
    // Both systems build here and the point itself fails, so the result is NaN. That differs from
    // systems that cannot be built, where a single point comes back unchanged.
    t->TransformPoint(p, p);
    EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1]) && std::isnan(p[2])) << c.what;
    // The float overload is checked separately and must report the failure in the same way.
    float f[3] = { static_cast<float>(c.point[0]), static_cast<float>(c.point[1]), 0 };
    t->TransformPoint(f, f);
    EXPECT_TRUE(std::isnan(f[0]) && std::isnan(f[1])) << c.what;
  }
}

TEST(CoordinateSystemTransform, SinglePointsKeepDoublePrecision)
{
  auto t = GeographicToUtm();
  // These coordinates have no short binary form, so any detour through single precision would
  // show. The northing is over 5 million metres, where neighbouring floats are 0.5 m apart.
  auto in = MakePoints({ { -92.123456789, 47.987654321, 3 } });
  vtkNew<vtkPoints> out;
  out->SetDataTypeToDouble();
  t->TransformPoints(in, out);
  double expected[3];
  out->GetPoint(0, expected);

  double p[3] = { -92.123456789, 47.987654321, 3 };
  t->TransformPoint(p, p);
  // The list result serves as the reference, and the match must be exact: a single point and a
  // list have to go through the same double arithmetic.
  EXPECT_EQ(p[0], expected[0]);
  EXPECT_EQ(p[1], expected[1]); // a float list would be off by up to a quarter metre
  EXPECT_EQ(p[2], 3);
}

TEST(CoordinateSystemTransform, FollowsChangedSystems)
{
  vtkUTMCoordinateSystem* utm = nullptr;
  auto t = GeographicToUtm(&utm);
  // Taken before the first use and compared after the setter calls below, which must have raised
  // it.
  const vtkMTimeType before = t->GetMTime();
  double p[3] = { -93, 45, 0 };
  t->TransformPoint(p, p);
  EXPECT_NEAR(p[0], 500000, 1e-6);

  // Property setters do not build: the next use sees the new zone,
  // hemisphere and datum, and then the old ones again; each change makes the
  // transform newer.
  utm->SetZone(16);
  double q[3] = { -93, 45, 0 };
  t->TransformPoint(q, q);
  // Zone 16 has its central meridian at -87, so longitude -93 lies 6 degrees to the west and its
  // easting falls far below 500000.
  EXPECT_NEAR(q[0], 27108.208726955, 1e-6);
  EXPECT_NEAR(q[1], 5000491.005341886, 1e-6);
  utm->NorthOff();
  double s[3] = { -87, -10, 0 };
  t->TransformPoint(s, s);
  // The southern hemisphere adds a false northing of 10000000 m. Latitude -10 is about 1105412 m
  // from the equator, which leaves 8894587.
  EXPECT_NEAR(s[1], 8894587.508735, 1e-5);
  utm->NorthOn();
  utm->SetZone(15);
  double r[3] = { -93, 45, 0 };
  t->TransformPoint(r, r);
  // Going back to the first settings must give the very same doubles, so nothing of zone 16 or the
  // southern hemisphere may remain.
  EXPECT_EQ(r[0], p[0]);
  EXPECT_EQ(r[1], p[1]);
  EXPECT_GT(t->GetMTime(), before);

  // A system whose Build() derives the properties is asked at every use.
  vtkNew<ZoneFieldSystem> derived;
  // The UTM pointer must not be used after this call, as the transform may have held the last
  // reference to that system.
  t->SetTargetCoordinateSystem(derived);
  double a[3] = { -93, 45, 0 };
  t->TransformPoint(a, a);
  EXPECT_NEAR(a[0], 500000, 1e-6);
  // No setter runs here, so no modification time moves. The transform can notice the new zone only
  // by calling Build() before it reuses its transformation.
  derived->Zone = 16;
  double b[3] = { -93, 45, 0 };
  t->TransformPoint(b, b);
  // Both systems now describe zone 16 north on NAD83, so the results must be equal to the last
  // bit.
  EXPECT_EQ(b[0], q[0]);
  EXPECT_EQ(b[1], q[1]);

  // A system that stops building falls back to the copy.
  vtkNew<MessageCollector> messages;
  messages->Watch(t);
  // UTM zones end at 60, so this build fails and the point comes back in degrees with one warning.
  derived->Zone = 99;
  double c[3] = { -93, 45, 0 };
  t->TransformPoint(c, c);
  EXPECT_EQ(c[0], -93);
  EXPECT_EQ(messages->Warnings.size(), 1u);
}

TEST(CoordinateSystemTransform, WorksThroughTransformFilter)
{
  auto t = GeographicToUtm();
  vtkNew<vtkPolyData> pd;
  pd->SetPoints(MakePoints({ { -93, 0, 7 }, { -93, 45, 1 }, { -92, 44, 2 } }));
  vtkNew<vtkCellArray> verts;
  for (vtkIdType i = 0; i < 3; ++i)
  {
    // One vertex cell per point gives the filter topology to pass on, which the cell count at the
    // end checks.
    verts->InsertNextCell(1, &i);
  }
  pd->SetVerts(verts);

  vtkNew<vtkTransformFilter> filter;
  filter->SetInputData(pd);
  filter->SetTransform(t);
  filter->Update();
  vtkPointSet* out = filter->GetOutput();
  ASSERT_EQ(out->GetNumberOfPoints(), 3);
  ExpectPoint(out->GetPoints(), 0, 500000, 0, 7, 1e-6);
  // The tolerance holds only if the filter keeps the input's double precision: at this northing a
  // float would be off by up to 0.25 m.
  ExpectPoint(out->GetPoints(), 1, 500000, 4982950.400106853, 1, 1e-6);
  EXPECT_EQ(out->GetNumberOfCells(), 3);
}

TEST(CoordinateSystemTransform, PipelinesRunAgainWhenASystemChanges)
{
  vtkUTMCoordinateSystem* utm = nullptr;
  auto t = GeographicToUtm(&utm);
  vtkNew<vtkPolyData> pd;
  pd->SetPoints(MakePoints({ { -93, 45, 0 } }));
  vtkNew<vtkTransformPolyDataFilter> filter;
  filter->SetInputData(pd);
  filter->SetTransform(t);
  filter->Update();
  ExpectPoint(filter->GetOutput()->GetPoints(), 0, 500000, 4982950.400106853, 0, 1e-6);

  // The same settings again change nothing and run nothing.
  const vtkMTimeType settled = t->GetMTime();
  // Zone 15 and north are already set. An unchanged modification time is what keeps a pipeline
  // from running again.
  utm->SetZone(15);
  utm->NorthOn();
  EXPECT_EQ(t->GetMTime(), settled);

  // Each kind of change reaches the output at the next Update().
  utm->SetZone(16);
  // The filter notices the change through the transform's modification time, which therefore has
  // to include that of its systems.
  filter->Update();
  ExpectPoint(filter->GetOutput()->GetPoints(), 0, 27108.208726955, 5000491.005341886, 0, 1e-6);
  utm->SetDatumToNAD27();
  filter->Update();
  // The check asks for a move of more than a metre and leaves its exact size open, since it is
  // there to show that the datum change reached the output.
  EXPECT_GT(std::abs(filter->GetOutput()->GetPoints()->GetPoint(0)[1] - 5000491.005341886), 1.0);
  utm->NorthOff();
  filter->Update();
  // The point lies in the north, about 5000000 m from the equator, so a northing above 10000000 is
  // possible only with the southern false northing added.
  EXPECT_GT(filter->GetOutput()->GetPoints()->GetPoint(0)[1], 10000000.0);
}

TEST(CoordinateSystemTransform, ReprojectsPointsThatCarryNormalsAndVectors)
{
  auto t = GeographicToUtm();
  t->RotateZ(90); // normals and vectors follow the matrix; points do not
  vtkNew<vtkPolyData> pd;
  pd->SetPoints(MakePoints({ { -93, 0, 7 }, { -93, 45, 1 } }));
  vtkNew<vtkCellArray> line;
  const vtkIdType ids[2] = { 0, 1 };
  line->InsertNextCell(2, ids);
  pd->SetLines(line);
  vtkNew<vtkDoubleArray> normals;
  normals->SetNumberOfComponents(3);
  normals->InsertNextTuple3(1, 0, 0);
  normals->InsertNextTuple3(1, 0, 0);
  pd->GetPointData()->SetNormals(normals);
  vtkNew<vtkDoubleArray> vectors;
  vectors->SetName("v");
  vectors->SetNumberOfComponents(3);
  vectors->InsertNextTuple3(0, 2, 0);
  vectors->InsertNextTuple3(0, 2, 0);
  pd->GetPointData()->SetVectors(vectors);

  vtkNew<vtkTransformPolyDataFilter> polyFilter;
  polyFilter->SetInputData(pd);
  polyFilter->SetTransform(t);
  // Both filters share one transform and one input, so the loop below can expect the same numbers
  // from each.
  vtkNew<vtkTransformFilter> filter;
  filter->SetInputData(pd);
  filter->SetTransform(t);
  polyFilter->Update();
  filter->Update();
  // The second output is fetched as a data object and cast; the cast gives null for any other
  // type, hence the null check before use.
  for (vtkPointSet* out : { static_cast<vtkPointSet*>(polyFilter->GetOutput()),
         vtkPointSet::SafeDownCast(filter->GetOutputDataObject(0)) })
  {
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetNumberOfPoints(), 2);
    ExpectPoint(out->GetPoints(), 0, 500000, 0, 7, 1e-6);
    ExpectPoint(out->GetPoints(), 1, 500000, 4982950.400106853, 1, 1e-6);
    double n[3], v[3];
    out->GetPointData()->GetNormals()->GetTuple(1, n);
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0), and the vector (0, 2, 0) to (-2, 0, 0).
    // The points show no trace of the turn.
    EXPECT_NEAR(n[0], 0, 1e-12);
    EXPECT_NEAR(n[1], 1, 1e-12);
    out->GetPointData()->GetVectors()->GetTuple(1, v);
    EXPECT_NEAR(v[0], -2, 1e-12);
    EXPECT_NEAR(v[1], 0, 1e-12);
  }
}

TEST(CoordinateSystemTransform, FailedReprojectionAppendsNoNormals)
{
  auto t = GeographicToUtm();
  vtkNew<MessageCollector> messages;
  messages->Watch(t);
  auto in = MakePoints({ { -93, 95, 0 } });
  vtkNew<vtkPoints> out;
  vtkNew<vtkDoubleArray> inNormals;
  inNormals->SetNumberOfComponents(3);
  inNormals->InsertNextTuple3(0, 0, 1);
  vtkNew<vtkDoubleArray> outNormals;
  outNormals->SetNumberOfComponents(3);
  // The last two arguments are null because there are no vectors to carry.
  t->TransformPointsNormalsVectors(in, out, inNormals, outNormals, nullptr, nullptr);
  EXPECT_EQ(out->GetNumberOfPoints(), 0);
  // Normals belong to points by index. One appended without its point would shift each later
  // normal against its point.
  EXPECT_EQ(outNormals->GetNumberOfTuples(), 0);
  EXPECT_EQ(messages->Errors.size(), 1u);
}

TEST(CoordinateSystemTransform, TwoTransformsOnTwoThreadsAtOnce)
{
  // Expected results per zone, computed on this thread first.
  const std::vector<std::array<double, 3>> lonlat = { { -93, 45, 1 }, { -100, 30, 2 },
    { -80, 60, 3 }, { -120, 10, 4 } };
  auto expectedFor = [&lonlat](int zone) {
    vtkUTMCoordinateSystem* utm = nullptr;
    auto t = GeographicToUtm(&utm);
    utm->SetZone(zone);
    vtkNew<vtkPoints> out;
    out->SetDataTypeToDouble();
    t->TransformPoints(MakePoints(lonlat), out);
    // The raw cast is valid because the output was set to double, and the values lie in one block:
    // 4 points of 3 coordinates make 12 doubles.
    return std::vector<double>(static_cast<double*>(out->GetVoidPointer(0)),
      static_cast<double*>(out->GetVoidPointer(0)) + 3 * lonlat.size());
  };
  std::vector<std::vector<double>> expected;
  // Nine zones, stored so that index k holds zone 10 + k; the modulo 9 in the worker relies on
  // this.
  for (int zone = 10; zone <= 18; ++zone)
  {
    expected.push_back(expectedFor(zone));
  }

  std::atomic<int> mismatches{ 0 };
  auto work = [&](int offset) {
    // Each thread has its own systems, transform and points. What they share is the input list and
    // the expected values, which are only read, and the atomic counter.
    vtkUTMCoordinateSystem* utm = nullptr;
    auto t = GeographicToUtm(&utm);
    auto in = MakePoints(lonlat);
    for (int i = 0; i < 150; ++i)
    {
      // Offsets 0 and 4 put the threads on different zones at equal step numbers, such as 10 and
      // 14 at the first step, so a state shared between them would give the wrong zone's results.
      const int k = (i + offset) % 9;
      utm->SetZone(10 + k);
      vtkNew<vtkPoints> out;
      out->SetDataTypeToDouble();
      t->TransformPoints(in, out);
      if (out->GetNumberOfPoints() != static_cast<vtkIdType>(lonlat.size()))
      {
        ++mismatches;
        // A wrong count is one mismatch, and the comparison is skipped because it would read past
        // the end of a shorter output.
        continue;
      }
      const double* got = static_cast<double*>(out->GetVoidPointer(0));
      for (size_t j = 0; j < expected[k].size(); ++j)
      {
        // Exact comparison is intended: the same zone must give the same doubles on whichever
        // thread it runs.
        if (got[j] != expected[k][j])
        {
          ++mismatches;
        }
      }
    }
  };
  std::thread a(work, 0);
  std::thread b(work, 4);
  // Both joins come before the counter is read and before the locals that the worker captured by
  // reference go out of scope.
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(CoordinateSystemTransform, RevisionLine)
{
  vtkNew<vtkCoordinateSystemTransform> t;
  std::ostringstream os;
  t->CollectRevisions(os);
  // One line is expected although the class derives from vtkTransform: the VTK base class adds
  // none.
  EXPECT_EQ(os.str(), "vtkCoordinateSystemTransform $Revision: 2912 $\n");
  EXPECT_TRUE(t->IsA("vtkTransform"));
  EXPECT_NE(t->GetReferenceCoordinateSystem(), nullptr);
  EXPECT_NE(t->GetTargetCoordinateSystem(), nullptr);
  // The two default systems must be separate objects, or setting properties on one would change
  // the other.
  EXPECT_NE(t->GetReferenceCoordinateSystem(), t->GetTargetCoordinateSystem());
}
