// Where each target pixel of an image reprojection takes its value from:
// the PROJ operation between the two systems, usable from many threads at
// once (each borrows a copy made in a PROJ context of its own), and the
// source position of every pixel of a target row. A row is mapped as
// gdalwarp's approximate transformer maps it: the first, middle and last
// pixel go through PROJ; when the middle one lies within the error threshold
// (in source pixels) of the line through the other two, the row is
// interpolated along that line, else each half is mapped the same way,
// down to runs of 5 pixels or fewer, which go through PROJ pixel by pixel.
// A threshold of 0 maps every pixel through PROJ.
#ifndef ImageWarpMapping_h
#define ImageWarpMapping_h

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <proj.h>

namespace kartovex::filters
{
class WarpOperation
{
public:
  WarpOperation() = default;
  ~WarpOperation();
  WarpOperation(const WarpOperation&) = delete;
  WarpOperation& operator=(const WarpOperation&) = delete;

  /**
   * Makes the operation from the CRS `from` to the CRS `to` (x longitude, y
   * latitude in degrees for geographic systems). False, with PROJ's reason.
   */
  bool Create(const PJ* from, const PJ* to, std::string& why);

  /** What one thread transforms with (a PROJ context and operation of its own). */
  struct Worker;

  /** A worker for the calling thread; null when PROJ cannot copy the operation. */
  std::unique_ptr<Worker, void (*)(Worker*)> Borrow() const;

  /**
   * Transforms n points in place; ok[i] false where PROJ gives no finite
   * result (the point's coordinates are then NaN).
   */
  static void Transform(Worker& worker, std::size_t n, double* x, double* y, bool* ok);

private:
  void GiveBack(Worker* worker) const;

  PJ_CONTEXT* Context = nullptr;
  PJ* Operation = nullptr;
  mutable std::mutex Mutex;
  mutable std::vector<Worker*> Idle;
};

/** The mapping of target pixels to source pixel positions. */
struct RowMapper
{
  double Target[6];        // target geotransform
  double SourceInverse[6]; // inverse of the source geotransform
  double ErrorThreshold = 0.125;

  /**
   * Source positions (column u, row v from the upper-left corner, pixel
   * centres at .5) of the centres of target pixels 0..width-1 of row `row`
   * (from the top). ok[i] false where PROJ gives none.
   */
  void MapRow(WarpOperation::Worker& worker, int row, int width, double* u, double* v, bool* ok) const;

  /**
   * The bounds (u min, u max, v min, v max; grown, not reset) of the source
   * positions MapRow gives the row, without storing them: u, v and ok are
   * scratch space of width values.
   */
  void RowBounds(WarpOperation::Worker& worker, int row, int width, double* u, double* v, bool* ok,
    double box[4]) const;

  /** Source positions of n target pixel positions (x, y in place), each through PROJ. */
  void MapExactly(WarpOperation::Worker& worker, std::size_t n, double* x, double* y, bool* ok) const;

private:
  void Map(WarpOperation::Worker& worker, int row, int width, double* u, double* v, bool* ok,
    double* box) const;
};
}

#endif
