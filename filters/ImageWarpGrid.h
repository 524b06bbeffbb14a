// The target grid of an image reprojection, in GDAL's geotransform terms
// (x of the upper-left corner, pixel width, row rotation, y of that corner,
// column rotation, pixel height, negative for north up): gdalwarp's default
// grid (the extent of the source's edges in the target system, square pixels
// that keep the pixel count of the source's diagonal) and the grids a caller
// names by bounds, resolution or size, resolved as gdalwarp resolves -te, -tr
// and -ts. Plain C++, free of VTK and PROJ types.
#ifndef ImageWarpGrid_h
#define ImageWarpGrid_h

#include <cstddef>
#include <functional>
#include <string>

namespace kartovex::filters
{
struct WarpGrid
{
  double Transform[6] = { 0, 1, 0, 0, 0, -1 };
  int Width = 0;
  int Height = 0;
};

/**
 * Transforms n points of map coordinates in place; ok[i] is set to false
 * where there is no finite result.
 */
using MapPointTransform = std::function<void(std::size_t n, double* x, double* y, bool* ok)>;

/** (x, y) of pixel position (column, row), both counted from the upper-left corner. */
void PixelToMap(const double transform[6], double column, double row, double& x, double& y);

/** The inverse geotransform; false when the transform cannot be inverted. */
bool InvertTransform(const double transform[6], double inverse[6]);

/**
 * gdalwarp's default grid for a source of the given size and geotransform:
 * 21 points along each edge of the source (pixel corners) taken into the
 * target system by `forward`, their extent, and a pixel size that gives the
 * transformed diagonal (upper-left to lower-right corner) as many pixels as
 * the source's. Where an edge point does not transform, a 21 x 21 grid over
 * the whole source stands in for the edges. False, with the reason, when too
 * few points transform or the grid would be degenerate or too large.
 */
bool SuggestedGrid(const double sourceTransform[6], int sourceWidth, int sourceHeight,
  const MapPointTransform& forward, WarpGrid& grid, std::string& why);

/** What a caller asks of the grid; 0 (or HasBounds false) for what is left to the default. */
struct GridRequest
{
  bool HasBounds = false;
  double Bounds[4] = { 0, 0, 0, 0 }; // x min, x max, y min, y max (pixel edges)
  double Resolution[2] = { 0, 0 };   // pixel width and height
  int Size[2] = { 0, 0 };            // columns and rows; one of them 0 keeps square pixels
};

/**
 * The grid the request gives, from the default grid `suggested`, as gdalwarp
 * gives it for -te, -tr and -ts: a resolution fixes the pixel size and counts
 * the pixels of the bounds (rounded to the nearest whole count), a size
 * divides the bounds, bounds alone keep about the default pixel size. False,
 * with the reason, for a request that gives no pixels or too many.
 */
bool ResolveGrid(const WarpGrid& suggested, const GridRequest& request, WarpGrid& grid, std::string& why);
}

#endif
