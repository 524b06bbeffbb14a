// Reprojected points agree with PROJ's own cs2cs on a few hundred random
// points per pair of systems: geographic to and from UTM, a southern zone,
// and pairs that cross datums.
#include <gtest/gtest.h>

#include "KartovexTestSupport.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkGeographicCoordinateSystem.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkSmartPointer.h"
#include "vtkUTMCoordinateSystem.h"

#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace
{
struct Pair
{
  const char* what;
  // Functions instead of finished objects, so each row builds fresh systems when its turn comes.
  std::function<vtkSmartPointer<vtkCoordinateSystem>()> reference;
  std::function<vtkSmartPointer<vtkCoordinateSystem>()> target;
  const char* cs2csArguments; // the same parameters, +proj first as cs2cs wants
  // Bounds in the units of the reference system: degrees for geographic rows, metres for UTM rows.
  // Zone 15 has its central meridian at -93, so -99 to -87 reaches three degrees past the zone on
  // both sides.
  double xMin, xMax, yMin, yMax;
  double tolerance; // 1e-6 m projected, 1e-9 degree geographic
};

// Without nad27 the class keeps its default datum, which the rows match with +datum=NAD83. Both
// sides must change together.
vtkSmartPointer<vtkCoordinateSystem> Geographic(bool nad27)
{
  auto gcs = vtkSmartPointer<vtkGeographicCoordinateSystem>::New();
  if (nad27)
  {
    gcs->SetDatumToNAD27();
  }
  return gcs;
}

vtkSmartPointer<vtkCoordinateSystem> Utm(int zone, bool north, bool nad27)
{
  auto utm = vtkSmartPointer<vtkUTMCoordinateSystem>::New();
  utm->SetZone(zone);
  utm->SetNorth(north ? 1 : 0);
  if (nad27)
  {
    utm->SetDatumToNAD27();
  }
  return utm;
}

vtkSmartPointer<vtkCoordinateSystem> Plain(const char* text)
{
  auto cs = vtkSmartPointer<vtkCoordinateSystem>::New();
  cs->SetPropertyString(text);
  return cs;
}
}

TEST(CoordinateSystemTransformCs2cs, AgreesOnRandomPoints)
{
  // PROJ's utm takes the hemisphere from +south, so the southern row needs it for cs2cs beside
  // +north=0.
  const Pair pairs[] = {
    { "NAD83 geographic to UTM 15N", [] { return Geographic(false); },
      [] { return Utm(15, true, false); },
      "+proj=latlong +datum=NAD83 +to +proj=utm +datum=NAD83 +north=1 +zone=15", -99, -87, 0, 80,
      1e-6 },
    { "UTM 15N to NAD83 geographic", [] { return Utm(15, true, false); },
      [] { return Geographic(false); },
      "+proj=utm +datum=NAD83 +north=1 +zone=15 +to +proj=latlong +datum=NAD83", 300000, 700000, 0,
      8500000, 1e-9 },
    { "NAD83 geographic to UTM 33S", [] { return Geographic(false); },
      [] { return Utm(33, false, false); },
      "+proj=latlong +datum=NAD83 +to +proj=utm +datum=NAD83 +north=0 +south +zone=33", 12, 18, -80,
      0, 1e-6 },
    { "NAD27 geographic to NAD83 UTM 15N", [] { return Geographic(true); },
      [] { return Utm(15, true, false); },
      "+proj=latlong +datum=NAD27 +to +proj=utm +datum=NAD83 +north=1 +zone=15", -99, -87, 25, 49,
      1e-6 },
    { "NAD27 UTM 16N to WGS84 geographic", [] { return Utm(16, true, true); },
      [] { return Plain("+proj=longlat +datum=WGS84"); },
      "+proj=utm +datum=NAD27 +north=1 +zone=16 +to +proj=longlat +datum=WGS84", 300000, 700000,
      3000000, 5400000, 1e-9 },
  };

  kartovex::test::ScratchDir scratch;
  // A fixed seed makes failures repeatable. One generator serves all pairs, so adding or moving a
  // row changes the points of the rows after it.
  std::mt19937_64 random(20261222);
  for (const Pair& pair : pairs)
  {
    std::uniform_real_distribution<double> xs(pair.xMin, pair.xMax);
    std::uniform_real_distribution<double> ys(pair.yMin, pair.yMax);
    const int n = 300;
    vtkNew<vtkPoints> in;
    // Single precision would swamp the tolerance: near a northing of 8500000 neighbouring floats
    // lie a whole metre apart.
    in->SetDataTypeToDouble();
    std::ostringstream input;
    // Seventeen significant digits bring a double back unchanged, so cs2cs starts from the same
    // points.
    input.precision(17);
    for (int i = 0; i < n; ++i)
    {
      const double x = xs(random);
      const double y = ys(random);
      in->InsertNextPoint(x, y, 0);
      input << x << " " << y << "\n";
    }
    const std::string inputFile = scratch.File("points.txt");
    kartovex::test::WriteFile(inputFile, input.str());

    int status = -1;
    // The format gives decimal numbers with digits to spare below 1e-9. By default cs2cs writes
    // geographic results in degrees, minutes and seconds, which the reading below could not parse.
    const std::string output = kartovex::test::RunCommand(
      std::string("cs2cs -f %.12f ") + pair.cs2csArguments + " < " + inputFile, &status);
    ASSERT_EQ(status, 0) << pair.what;

    vtkNew<vtkCoordinateSystemTransform> t;
    t->SetReferenceCoordinateSystem(pair.reference());
    t->SetTargetCoordinateSystem(pair.target());
    vtkNew<vtkPoints> out;
    out->SetDataTypeToDouble();
    t->TransformPoints(in, out);
    // Checked before any point is fetched, since a failed transformation appends nothing.
    ASSERT_EQ(out->GetNumberOfPoints(), n) << pair.what;

    std::istringstream lines(output);
    int compared = 0;
    for (int i = 0; i < n; ++i)
    {
      double x, y, z;
      // z is not compared but must be read, or it would be taken for the next point's x. A point
      // cs2cs cannot transform is printed as asterisks, which stops the test here.
      ASSERT_TRUE(lines >> x >> y >> z) << pair.what << " line " << i;
      double p[3];
      out->GetPoint(i, p);
      EXPECT_NEAR(p[0], x, pair.tolerance) << pair.what << " point " << i;
      EXPECT_NEAR(p[1], y, pair.tolerance) << pair.what << " point " << i;
      ++compared;
    }
    EXPECT_EQ(compared, n);
  }
}
