/*
 * Works out the pixel grid an image is reprojected onto. SuggestedGrid sends sample points of the
 * source through PixelToMap and the caller's transform, takes their extent and derives a square
 * pixel size from the diagonal. ResolveGrid starts from such a grid and applies the bounds,
 * resolution or size of a request. Both write grid only on success, give the reason in `why`
 * otherwise, and test counts with CountFits before converting them to int.
 */
#include "ImageWarpGrid.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <cmath>
#include <vector>

namespace kartovex::filters
{
namespace
{
// Points along each edge of the source (20 steps), as gdalwarp samples them.
constexpr int EdgeSteps = 20;

// Pixel counts stay within what image extents (int) can index.
constexpr double MaxPixels = static_cast<double>(INT_MAX);

bool CountFits(double count)
{
  // Converting a NaN or an out-of-range double to int is undefined, so both are refused here.
  // SuggestedGrid passes its counts with 0.5 added: 0.4 columns arrive as 0.9 and fail, 0.5 arrive
  // as 1 and pass.
  return std::isfinite(count) && count >= 1 && count <= MaxPixels;
}

std::string Number(double value)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}
}

void PixelToMap(const double t[6], double column, double row, double& x, double& y)
{
  x = t[0] + column * t[1] + row * t[2];
  y = t[3] + column * t[4] + row * t[5];
}

// For t = 100, 2, 0, 50, 0, -2 the inverse is -50, 0.5, 0, 25, 0, -0.5, which takes (104, 46) back
// to column 2, row 2. The two arrays must be separate, as the general case writes inverse[1]
// before it has finished reading t.
bool InvertTransform(const double t[6], double inverse[6])
{
  if (t[2] == 0 && t[4] == 0 && t[1] != 0 && t[5] != 0)
  {
    // No rotation: a division per axis, without the determinant's rounding.
    inverse[0] = -t[0] / t[1];
    inverse[1] = 1.0 / t[1];
    inverse[2] = 0;
    inverse[3] = -t[3] / t[5];
    inverse[4] = 0;
    inverse[5] = 1.0 / t[5];
    return true;
  }
  const double det = t[1] * t[5] - t[2] * t[4];
  if (!std::isfinite(det) || det == 0)
  {
    return false;
  }
  const double r = 1.0 / det;
  inverse[1] = t[5] * r;
  inverse[4] = -t[4] * r;
  inverse[2] = -t[2] * r;
  inverse[5] = t[1] * r;
  inverse[0] = (t[2] * t[3] - t[0] * t[5]) * r;
  inverse[3] = (-t[1] * t[3] + t[0] * t[4]) * r;
  return true;
}

bool SuggestedGrid(const double source[6], int width, int height, const MapPointTransform& forward,
  WarpGrid& grid, std::string& why)
{
  if (width <= 0 || height <= 0)
  {
    why = "the source image is empty";
    return false;
  }
  auto transformPixels = [&](std::vector<double>& x, std::vector<double>& y, std::vector<bool>& ok) {
    for (std::size_t i = 0; i < x.size(); ++i)
    {
      // Works in place because PixelToMap takes column and row by value.
      PixelToMap(source, x[i], y[i], x[i], y[i]);
    }
    // vector<bool> has no plain bool storage to hand to forward, hence this buffer.
    std::unique_ptr<bool[]> flags(new bool[x.size()]);
    forward(x.size(), x.data(), y.data(), flags.get());
    ok.assign(flags.get(), flags.get() + x.size());
  };

  // The edges: top, bottom, left and right at each step.
  std::vector<double> x, y;
  for (int step = 0; step <= EdgeSteps; ++step)
  {
    // The last step uses exactly 1.0, so rounding cannot move the samples off the far corners.
    const double ratio = step == EdgeSteps ? 1.0 : step * (1.0 / EdgeSteps);
    const double along[4][2] = { { ratio * width, 0.0 }, { ratio * width, double(height) },
      { 0.0, ratio * height }, { double(width), ratio * height } };
    for (const auto& p : along)
    {
      x.push_back(p[0]);
      y.push_back(p[1]);
    }
  }
  std::vector<bool> ok;
  transformPixels(x, y, ok);
  if (std::find(ok.begin(), ok.end(), false) != ok.end())
  {
    // Some edge points fall outside the target system's domain: a grid over
    // the whole source finds the part that does transform.
    x.clear();
    y.clear();
    for (int row = 0; row <= EdgeSteps; ++row)
    {
      for (int column = 0; column <= EdgeSteps; ++column)
      {
        x.push_back(column == EdgeSteps ? width : column * (double(width) / EdgeSteps));
        y.push_back(row == EdgeSteps ? height : row * (double(height) / EdgeSteps));
      }
    }
    transformPixels(x, y, ok);
  }
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  int good = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
  {
    if (!ok[i])
    {
      continue;
    }
    ++good;
    minX = std::min(minX, x[i]);
    maxX = std::max(maxX, x[i]);
    minY = std::min(minY, y[i]);
    maxY = std::max(maxY, y[i]);
  }
  // Written as negated comparisons so that a NaN is refused as well.
  if (good < 2 || !(maxX > minX) || !(maxY > minY))
  {
    why = "the image's edges do not reach the target coordinate system";
    return false;
  }

  // The diagonal, upper-left to lower-right corner; when a corner does not
  // transform, the extent's own diagonal.
  std::vector<double> dx = { 0.0, double(width) }, dy = { 0.0, double(height) };
  std::vector<bool> dok;
  transformPixels(dx, dy, dok);
  double diagonal = std::hypot(maxX - minX, maxY - minY);
  if (dok[0] && dok[1])
  {
    diagonal = std::hypot(dx[1] - dx[0], dy[1] - dy[0]);
  }
  // A 400 x 300 source has a diagonal of 500 pixels; if it transforms to 1000 map units, pixels
  // are 2 units wide and an extent of 800 x 600 gives 400 x 300 pixels.
  const double pixel = diagonal / std::hypot(double(width), double(height));
  const double columns = (maxX - minX) / pixel;
  const double rows = (maxY - minY) / pixel;
  if (!(pixel > 0) || !CountFits(columns + 0.5) || !CountFits(rows + 0.5))
  {
    why = "the default grid would have " + Number(columns) + " x " + Number(rows) + " pixels";
    return false;
  }
  grid.Width = static_cast<int>(columns + 0.5);
  grid.Height = static_cast<int>(rows + 0.5);
  // The upper-left corner is held; rounding the counts can shift the right and lower edges by up
  // to half a pixel.
  const double transform[6] = { minX, pixel, 0, maxY, 0, -pixel };
  std::copy(transform, transform + 6, grid.Transform);
  return true;
}

bool ResolveGrid(const WarpGrid& suggested, const GridRequest& request, WarpGrid& grid, std::string& why)
{
  const double* s = suggested.Transform;
  double minX = s[0], maxX = s[0] + s[1] * suggested.Width;
  double maxY = s[3], minY = s[3] + s[5] * suggested.Height;
  if (request.HasBounds)
  {
    minX = request.Bounds[0];
    maxX = request.Bounds[1];
    minY = request.Bounds[2];
    maxY = request.Bounds[3];
    if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) &&
          std::isfinite(maxY)) ||
      !(maxX > minX) || !(maxY > minY))
    {
      why = "the bounds need finite x min < x max and y min < y max";
      return false;
    }
  }
  const double spanX = maxX - minX, spanY = maxY - minY;
  double resX = 0, resY = 0;
  double columns = 0, rows = 0;
  const double* r = request.Resolution;
  const int* size = request.Size;
  // Resolution goes before size, and size before bounds alone; bounds, when given, apply to each
  // of them.
  if (r[0] != 0 || r[1] != 0)
  {
    if (!(std::isfinite(r[0]) && std::isfinite(r[1]) && r[0] > 0 && r[1] > 0))
    {
      why = "the resolution needs two finite sizes above 0";
      return false;
    }
    resX = r[0];
    resY = r[1];
    // Rounds to the nearest count and keeps the pixel size: a span of 10 at resolution 4 gives
    // floor(12 / 4) = 3 columns, so the grid covers 12 from the left edge.
    columns = std::floor((spanX + resX / 2) / resX);
    rows = std::floor((spanY + resY / 2) / resY);
  }
  else if (size[0] != 0 || size[1] != 0)
  {
    if (size[0] < 0 || size[1] < 0)
    {
      why = "the size needs counts of pixels (0 for one of them keeps square pixels)";
      return false;
    }
    if (size[0] > 0 && size[1] > 0)
    {
      columns = size[0];
      rows = size[1];
      resX = spanX / columns;
      resY = spanY / rows;
    }
    else if (size[0] > 0)
    {
      columns = size[0];
      resX = resY = spanX / columns;
      rows = std::floor((spanY + resY / 2) / resY);
    }
    else
    {
      rows = size[1];
      resX = resY = spanY / rows;
      columns = std::floor((spanX + resX / 2) / resX);
    }
  }
  else if (request.HasBounds)
  {
    resX = s[1];
    resY = std::fabs(s[5]);
    columns = std::floor((spanX + resX / 2) / resX);
    rows = std::floor((spanY + resY / 2) / resY);
    // Stretches the pixels to meet the bounds exactly: a span of 10 with default pixels of 3 gives
    // 3 columns of 10 / 3. A count of 0 skips the division and is refused below.
    if (CountFits(columns) && CountFits(rows))
    {
      resX = spanX / columns;
      resY = spanY / rows;
    }
  }
  else
  {
    grid = suggested;
    return true;
  }
  if (!CountFits(columns) || !CountFits(rows) || !(resX > 0) || !(resY > 0))
  {
    why = "the grid would have " + Number(columns) + " x " + Number(rows) + " pixels";
    return false;
  }
  grid.Width = static_cast<int>(columns);
  grid.Height = static_cast<int>(rows);
  const double transform[6] = { minX, resX, 0, maxY, 0, -resY };
  std::copy(transform, transform + 6, grid.Transform);
  return true;
}
}
