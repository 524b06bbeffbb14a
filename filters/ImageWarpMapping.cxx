/*
 * Carries the pixel centres of a target row to source pixel positions in place: the buffers first
 * hold target positions, then the results. Create prepares the shared operation, after which a
 * thread takes a worker from Borrow and passes it to MapRow or RowBounds; its deleter puts it back
 * in the idle list for the next borrower. Both row calls go through Map, which tries RunMapper's
 * recursive interpolation and falls back to MapExactly. The mutex guards the idle list and the
 * cloning, not the transforms, so one worker must not serve two threads at a time.
 */
#include "ImageWarpMapping.h"

#include <algorithm>
#include <cmath>

namespace kartovex::filters
{
struct WarpOperation::Worker
{
  PJ_CONTEXT* Context = nullptr;
  PJ* Operation = nullptr;
  // Lets the deleter, a plain function pointer without captures, find the list the worker returns
  // to.
  const WarpOperation* Owner = nullptr;
  ~Worker()
  {
    // The operation lives in Context, so it is destroyed first.
    if (this->Operation)
    {
      proj_destroy(this->Operation);
    }
    if (this->Context)
    {
      proj_context_destroy(this->Context);
    }
  }
};

// Deletes idle workers but not borrowed ones: those must have come back before this object goes,
// as their deleter calls GiveBack on it.
WarpOperation::~WarpOperation()
{
  for (Worker* worker : this->Idle)
  {
    delete worker;
  }
  if (this->Operation)
  {
    proj_destroy(this->Operation);
  }
  if (this->Context)
  {
    proj_context_destroy(this->Context);
  }
}

bool WarpOperation::Create(const PJ* from, const PJ* to, std::string& why)
{
  this->Context = proj_context_create();
  if (!this->Context)
  {
    why = "PROJ cannot make a context";
    return false;
  }
  proj_log_level(this->Context, PJ_LOG_NONE);
  // The systems belong to other contexts: copies of them in this one.
  PJ* source = proj_clone(this->Context, from);
  PJ* target = proj_clone(this->Context, to);
  PJ* operation = source && target
    ? proj_create_crs_to_crs_from_pj(this->Context, source, target, nullptr, nullptr)
    : nullptr;
  if (operation)
  {
    // Normalizing returns a new object, so the intermediate one is destroyed right after.
    this->Operation = proj_normalize_for_visualization(this->Context, operation);
    proj_destroy(operation);
  }
  const int code = proj_context_errno(this->Context);
  if (source)
  {
    proj_destroy(source);
  }
  if (target)
  {
    proj_destroy(target);
  }
  // Also reached when normalizing gives null. The context may hold no error code even so, hence
  // the second text for code 0.
  if (!this->Operation)
  {
    why = code ? proj_context_errno_string(this->Context, code)
               : "PROJ finds no operation between the two coordinate systems";
    return false;
  }
  return true;
}

std::unique_ptr<WarpOperation::Worker, void (*)(WarpOperation::Worker*)> WarpOperation::Borrow() const
{
  auto giveBack = [](Worker* worker) {
    if (worker)
    {
      worker->Owner->GiveBack(worker);
    }
  };
  {
    // The lock ends with this block: std::mutex is not recursive, and it is taken again below for
    // the clone.
    std::lock_guard<std::mutex> lock(this->Mutex);
    if (!this->Idle.empty())
    {
      Worker* worker = this->Idle.back();
      this->Idle.pop_back();
      return { worker, giveBack };
    }
  }
  // Held with the default deleter until complete, so the failure returns below delete a half-made
  // worker rather than put it in the idle list.
  std::unique_ptr<Worker> worker(new Worker);
  worker->Owner = this;
  worker->Context = proj_context_create();
  if (!worker->Context || !this->Operation)
  {
    return { nullptr, giveBack };
  }
  proj_log_level(worker->Context, PJ_LOG_NONE);
  {
    // proj_clone reads the operation, which other threads' clones leave alone.
    std::lock_guard<std::mutex> lock(this->Mutex);
    worker->Operation = proj_clone(worker->Context, this->Operation);
  }
  if (!worker->Operation)
  {
    return { nullptr, giveBack };
  }
  return { worker.release(), giveBack };
}

void WarpOperation::GiveBack(Worker* worker) const
{
  std::lock_guard<std::mutex> lock(this->Mutex);
  this->Idle.push_back(worker);
}

void WarpOperation::Transform(Worker& worker, std::size_t n, double* x, double* y, bool* ok)
{
  if (n == 0)
  {
    return;
  }
  proj_trans_generic(worker.Operation, PJ_FWD, x, sizeof(double), n, y, sizeof(double), n,
    nullptr, 0, 0, nullptr, 0, 0);
  for (std::size_t i = 0; i < n; ++i)
  {
    // PROJ marks a failed point with infinite coordinates, so success is judged point by point
    // here and not from the call's return value.
    ok[i] = std::isfinite(x[i]) && std::isfinite(y[i]);
    if (!ok[i])
    {
      x[i] = y[i] = std::nan("");
    }
  }
}

void RowMapper::MapExactly(
  WarpOperation::Worker& worker, std::size_t n, double* x, double* y, bool* ok) const
{
  const double* t = this->Target;
  for (std::size_t i = 0; i < n; ++i)
  {
    // Both are read before x[i] is overwritten. With t = {100, 10, 0, 500, 0, -10}, column 0.5 and
    // row 0.5 become 105 and 495.
    const double column = x[i], row = y[i];
    x[i] = t[0] + column * t[1] + row * t[2];
    y[i] = t[3] + column * t[4] + row * t[5];
  }
  WarpOperation::Transform(worker, n, x, y, ok);
  const double* s = this->SourceInverse;
  for (std::size_t i = 0; i < n; ++i)
  {
    if (ok[i])
    {
      const double mapX = x[i], mapY = y[i];
      x[i] = s[0] + mapX * s[1] + mapY * s[2];
      y[i] = s[3] + mapX * s[4] + mapY * s[5];
    }
  }
}

namespace
{
// The approximate mapping of a run of n pixels of one row whose first,
// middle and last source positions are known (sx, sy: start, middle, end).
struct RunMapper
{
  const RowMapper& Mapper;
  WarpOperation::Worker& Worker;
  // When set, the positions are not stored: Box (u min, u max, v min, v max)
  // grows by each run's ends and each pixel mapped through PROJ instead.
  double* Box = nullptr;

  void Add(double u, double v)
  {
    this->Box[0] = std::min(this->Box[0], u);
    this->Box[1] = std::max(this->Box[1], u);
    this->Box[2] = std::min(this->Box[2], v);
    this->Box[3] = std::max(this->Box[3], v);
  }

  void Exact(std::size_t n, double* x, double* y, bool* ok)
  {
    this->Mapper.MapExactly(this->Worker, n, x, y, ok);
    if (this->Box)
    {
      for (std::size_t i = 0; i < n; ++i)
      {
        if (ok[i])
        {
          this->Add(x[i], y[i]);
        }
      }
    }
  }

  // Expects x and y to hold target positions still, with x[0] and x[n - 1] different, and sx[1] to
  // belong to index (n - 1) / 2.
  void Run(int n, double* x, double* y, bool* ok, const double sx[3], const double sy[3])
  {
    const int middle = (n - 1) / 2;
    const double span = x[n - 1] - x[0];
    const double stepX = (sx[2] - sx[0]) / span;
    const double stepY = (sy[2] - sy[0]) / span;
    // The error is the sum of the column and row deviations, not their distance. For n = 11, sx =
    // {0, 5.2, 10} and constant sy, the step is 1, the line gives 5 at the middle, and the error
    // 0.2 splits the run at a threshold of 0.125.
    const double error = std::fabs(sx[0] + stepX * (x[middle] - x[0]) - sx[1]) +
      std::fabs(sy[0] + stepY * (x[middle] - x[0]) - sy[1]);
    if (error > this->Mapper.ErrorThreshold)
    {
      this->Split(n, x, y, ok, sx, sy);
      return;
    }
    if (this->Box)
    {
      // A linear run lies between its ends.
      const double along = x[n - 1] - x[0];
      // The far end uses the formula of the stored pixels instead of sx[2], so that rounding
      // cannot make the box differ from what MapRow stores.
      this->Add(sx[0], sy[0]);
      this->Add(sx[0] + stepX * along, sy[0] + stepY * along);
      return;
    }
    // Runs backwards because x[0] is the origin for the other pixels and must be overwritten last.
    for (int i = n - 1; i >= 0; --i)
    {
      const double along = x[i] - x[0];
      y[i] = sy[0] + stepY * along;
      x[i] = sx[0] + stepX * along;
      ok[i] = true;
    }
  }

  // The halves [0, middle) and [middle, n), each mapped the same way, or
  // pixel by pixel when short.
  void Split(int n, double* x, double* y, bool* ok, const double sx[3], const double sy[3])
  {
    const int middle = (n - 1) / 2;
    // Both middles must match the index Run computes for that half. For n = 12 the halves are 0..4
    // and 5..11, and the second one's middle is 5 + 6 / 2 = 8, Run's index 3 counted from 5.
    const int firstMiddle = (middle - 1) / 2;
    const int firstEnd = middle - 1;
    const int secondMiddle = middle + (n - middle - 1) / 2;
    // The equality tests keep Run from dividing by a span of zero.
    const bool firstExact = middle <= 5 || x[0] == x[firstEnd] || x[0] == x[firstMiddle];
    const bool secondExact =
      n - middle <= 5 || x[middle] == x[n - 1] || x[middle] == x[secondMiddle];
    // Copies, so that x and y keep their target positions for the mapping below. The first half
    // needs two new points, the second one only its middle, as its ends are known already.
    double px[3] = { x[firstMiddle], x[firstEnd], x[secondMiddle] };
    double py[3] = { y[firstMiddle], y[firstEnd], y[secondMiddle] };
    bool pok[3] = { true, true, true };
    if (!firstExact && !secondExact)
    {
      this->Exact(3, px, py, pok);
    }
    else if (!firstExact)
    {
      this->Exact(2, px, py, pok);
    }
    else if (!secondExact)
    {
      this->Exact(1, px + 2, py + 2, pok + 2);
    }
    // Points that were not needed keep their initial true. After a failure the whole run goes
    // through PROJ, except the three positions already known.
    if (!pok[0] || !pok[1] || !pok[2])
    {
      this->Exact(middle - 1, x + 1, y + 1, ok + 1);
      this->Exact(n - middle - 2, x + middle + 1, y + middle + 1, ok + middle + 1);
      this->SetKnown(x, y, ok, 0, sx[0], sy[0]);
      this->SetKnown(x, y, ok, middle, sx[1], sy[1]);
      this->SetKnown(x, y, ok, n - 1, sx[2], sy[2]);
      return;
    }
    if (!firstExact)
    {
      // The first half ends at the pixel before middle, so its last position is px[1] and not
      // sx[1], which starts the second half.
      const double hx[3] = { sx[0], px[0], px[1] };
      const double hy[3] = { sy[0], py[0], py[1] };
      this->Run(middle, x, y, ok, hx, hy);
    }
    else
    {
      this->Exact(middle - 1, x + 1, y + 1, ok + 1);
      this->SetKnown(x, y, ok, 0, sx[0], sy[0]);
    }
    if (!secondExact)
    {
      const double hx[3] = { sx[1], px[2], sx[2] };
      const double hy[3] = { sy[1], py[2], sy[2] };
      this->Run(n - middle, x + middle, y + middle, ok + middle, hx, hy);
    }
    else
    {
      this->Exact(n - middle - 2, x + middle + 1, y + middle + 1, ok + middle + 1);
      this->SetKnown(x, y, ok, middle, sx[1], sy[1]);
      this->SetKnown(x, y, ok, n - 1, sx[2], sy[2]);
    }
  }

  // Stores a position mapped earlier, sparing a second pass through PROJ.
  void SetKnown(double* x, double* y, bool* ok, int i, double u, double v)
  {
    x[i] = u;
    y[i] = v;
    ok[i] = true;
    if (this->Box)
    {
      this->Add(u, v);
    }
  }
};
}

void RowMapper::MapRow(
  WarpOperation::Worker& worker, int row, int width, double* u, double* v, bool* ok) const
{
  this->Map(worker, row, width, u, v, ok, nullptr);
}

// Linear runs leave their part of u and v at target positions and ok unwritten, so just box is
// meaningful afterwards.
void RowMapper::RowBounds(
  WarpOperation::Worker& worker, int row, int width, double* u, double* v, bool* ok, double box[4]) const
{
  this->Map(worker, row, width, u, v, ok, box);
}

void RowMapper::Map(WarpOperation::Worker& worker, int row, int width, double* u, double* v,
  bool* ok, double* box) const
{
  if (width <= 0)
  {
    return;
  }
  auto exactly = [&](std::size_t n) {
    this->MapExactly(worker, n, u, v, ok);
    for (std::size_t i = 0; box && i < n; ++i)
    {
      if (ok[i])
      {
        box[0] = std::min(box[0], u[i]);
        box[1] = std::max(box[1], u[i]);
        box[2] = std::min(box[2], v[i]);
        box[3] = std::max(box[3], v[i]);
      }
    }
  };
  for (int i = 0; i < width; ++i)
  {
    u[i] = i + 0.5;
    v[i] = row + 0.5;
  }
  const int middle = (width - 1) / 2;
  if (this->ErrorThreshold <= 0 || width <= 5)
  {
    exactly(static_cast<std::size_t>(width));
    return;
  }
  // Mapped in copies: u and v must still hold the target centres for Run, or for the full pass
  // when one of the three points fails.
  double sx[3] = { u[0], u[middle], u[width - 1] };
  double sy[3] = { v[0], v[middle], v[width - 1] };
  bool sok[3];
  this->MapExactly(worker, 3, sx, sy, sok);
  if (!sok[0] || !sok[1] || !sok[2])
  {
    exactly(static_cast<std::size_t>(width));
    return;
  }
  RunMapper runs{ *this, worker, box };
  runs.Run(width, u, v, ok, sx, sy);
}
}
