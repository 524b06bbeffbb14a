// Convex hull of 1,000,000 points (uniform in a square, and in a disk, where
// more points lie near the hull): vtkHull2D on poly data against
// boost::geometry::convex_hull on a multi_point of the same coordinates.
// Ours includes reading the points out of the data set and writing the
// output polygon; the peer's input is built before timing.
#include "BenchTiming.h"

#include "vtkDoubleArray.h"
#include "vtkHull2D.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;

namespace
{
void Run(const std::string& name, const std::function<std::pair<double, double>()>& draw)
{
  const int count = 1000000;
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(count);
  bg::model::multi_point<BoostPoint> cloud;
  cloud.reserve(count);
  for (int i = 0; i < count; ++i)
  {
    const auto p = draw();
    points->SetPoint(i, p.first, p.second, 0.0);
    cloud.emplace_back(p.first, p.second);
  }
  vtkNew<vtkPolyData> input;
  input->SetPoints(points);

  vtkNew<vtkHull2D> hull;
  hull->SetInputData(input);
  vtkIdType ourVertices = 0;
  const double ours = bench::BestSeconds([&] {
    hull->Modified();
    hull->Update();
    ourVertices = hull->GetOutput()->GetNumberOfPoints();
  });

  std::size_t boostVertices = 0;
  const double boost = bench::BestSeconds([&] {
    bg::model::polygon<BoostPoint> result;
    bg::convex_hull(cloud, result);
    boostVertices = result.outer().size();
  });
  bench::Report(name, ours, { { "boost_geometry", boost } },
    "vertices " + std::to_string(ourVertices) + " / " + std::to_string(boostVertices) +
      ", target ratio <= 1.0");
}
}

int main()
{
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Run("filters_hull_1M_square", [&] {
    return std::make_pair(500000 + 1000 * unit(random), 4000000 + 1000 * unit(random));
  });
  Run("filters_hull_1M_disk", [&] {
    const double r = 1000 * std::sqrt(unit(random));
    const double a = 2 * M_PI * unit(random);
    return std::make_pair(500000 + r * std::cos(a), 4000000 + r * std::sin(a));
  });
  return 0;
}
