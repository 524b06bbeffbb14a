#include "vtkCoordinateSystemTransform.h"

#include "CoordinateSystemInternals.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkFloatArray.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkSMPTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <proj.h>

vtkStandardNewMacro(vtkCoordinateSystemTransform);

namespace
{
// Points below this count (or a single SMP thread) are reprojected on the
// calling thread with the transform's own transformation; above it, in
// chunks of at least this many points on vtkSMPTools' threads.
constexpr vtkIdType ThreadedGrain = 16384;

// What one thread reprojects with: a PROJ context of its own and a clone of
// the transformation made in it (PROJ objects are not shareable between
// threads).
struct ProjWorker
{
  PJ_CONTEXT* Context = nullptr;
  PJ* Operation = nullptr;
  ProjWorker() = default;
  ProjWorker(const ProjWorker&) = delete;
  ProjWorker& operator=(const ProjWorker&) = delete;
  ~ProjWorker()
  {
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
}

// The transformation between the two systems, with the PROJ texts it was
// made from, in this transform's own PROJ context, and the per-thread clones
// of it that threaded reprojection uses. One reprojection runs at a time
// (callers hold Mutex); its threads borrow clones from Workers.
class vtkCoordinateSystemTransform::vtkInternals
{
public:
  vtkInternals()
  {
    this->Context = proj_context_create();
    proj_log_level(this->Context, PJ_LOG_NONE);
    this->SingleIn->SetDataTypeToDouble();
    this->SingleOut->SetDataTypeToDouble();
  }
  ~vtkInternals()
  {
    this->Release();
    proj_context_destroy(this->Context);
  }
  vtkInternals(const vtkInternals&) = delete;
  vtkInternals& operator=(const vtkInternals&) = delete;

  void Release()
  {
    this->Workers.clear();
    if (this->Operation)
    {
      proj_destroy(this->Operation);
      this->Operation = nullptr;
    }
    this->Made = false;
  }

  // Makes the transformation from ref to target unless the one at hand was
  // made from the same texts. Returns null (with ErrorCode set) when there is
  // none: PROJ found no operation, or a system is geocentric.
  PJ* Prepare(vtkCoordinateSystemInternals& ref, vtkCoordinateSystemInternals& target)
  {
    if (this->Made && this->ReferenceText == ref.BuiltText &&
      this->TargetText == target.BuiltText)
    {
      return this->Operation;
    }
    this->Release();
    this->ReferenceText = ref.BuiltText;
    this->TargetText = target.BuiltText;
    this->Made = true;
    this->ErrorCode = 0;
    if (ref.IsGeocentric() || target.IsGeocentric())
    {
      // Geocentric coordinates need heights, which are not carried through.
      this->ErrorCode = PROJ_ERR_COORD_TRANSFM_INVALID_COORD;
      return nullptr;
    }
    PJ* op =
      proj_create_crs_to_crs_from_pj(this->Context, ref.Projection, target.Projection, nullptr, nullptr);
    if (op)
    {
      this->Operation = proj_normalize_for_visualization(this->Context, op);
      proj_destroy(op);
    }
    if (!this->Operation)
    {
      this->ErrorCode = proj_context_errno(this->Context);
      if (this->ErrorCode == 0)
      {
        this->ErrorCode = PROJ_ERR_COORD_TRANSFM_NO_OPERATION;
      }
    }
    return this->Operation;
  }

  const char* ErrorText(int code) { return proj_context_errno_string(this->Context, code); }

  // A worker for the calling thread: an idle one, else a new context with a
  // clone of Operation; null when PROJ cannot clone it. Threads hold at most
  // one worker each, so as many are made as threads ever ran at once, and
  // they are kept for later calls until the transformation changes.
  std::unique_ptr<ProjWorker> Borrow()
  {
    {
      std::lock_guard<std::mutex> lock(this->WorkersMutex);
      if (!this->Workers.empty())
      {
        std::unique_ptr<ProjWorker> worker = std::move(this->Workers.back());
        this->Workers.pop_back();
        return worker;
      }
    }
    auto worker = std::make_unique<ProjWorker>();
    worker->Context = proj_context_create();
    if (!worker->Context)
    {
      return nullptr;
    }
    proj_log_level(worker->Context, PJ_LOG_NONE);
    worker->Operation = proj_clone(worker->Context, this->Operation);
    return worker->Operation ? std::move(worker) : nullptr;
  }

  void GiveBack(std::unique_ptr<ProjWorker> worker)
  {
    std::lock_guard<std::mutex> lock(this->WorkersMutex);
    this->Workers.push_back(std::move(worker));
  }

  PJ_CONTEXT* Context = nullptr;
  PJ* Operation = nullptr;
  bool Made = false;
  int ErrorCode = 0;
  std::string ReferenceText;
  std::string TargetText;
  std::mutex Mutex;
  std::vector<std::unique_ptr<ProjWorker>> Workers;
  std::mutex WorkersMutex;

  // The double-precision point lists of single-point calls, kept between
  // calls so that a call allocates nothing.
  vtkNew<vtkPoints> SingleIn;
  vtkNew<vtkPoints> SingleOut;
};

vtkCoordinateSystemTransform::vtkCoordinateSystemTransform()
{
  this->ReferenceCoordinateSystem = vtkCoordinateSystem::New();
  this->TargetCoordinateSystem = vtkCoordinateSystem::New();
  this->Internals = new vtkInternals;
}

vtkCoordinateSystemTransform::~vtkCoordinateSystemTransform()
{
  this->SetReferenceCoordinateSystem(nullptr);
  this->SetTargetCoordinateSystem(nullptr);
  delete this->Internals;
}

vtkCxxSetObjectMacro(vtkCoordinateSystemTransform, ReferenceCoordinateSystem, vtkCoordinateSystem);
vtkCxxSetObjectMacro(vtkCoordinateSystemTransform, TargetCoordinateSystem, vtkCoordinateSystem);

namespace
{
// True when the points are held as 3-component doubles or floats, which
// ReadPoints copies from any thread.
bool PlainPoints(vtkPoints* pts)
{
  vtkDataArray* data = pts->GetData();
  return data->GetNumberOfComponents() == 3 &&
    (vtkDoubleArray::FastDownCast(data) || vtkFloatArray::FastDownCast(data));
}

// Copies points begin..end-1 of pts into xyz (3 doubles a point, xyz holding
// point begin first).
void ReadPoints(vtkPoints* pts, vtkIdType begin, vtkIdType end, double* xyz)
{
  vtkDataArray* data = pts->GetData();
  if (data->GetNumberOfComponents() != 3)
  {
    for (vtkIdType i = begin; i < end; ++i)
    {
      pts->GetPoint(i, xyz + 3 * (i - begin));
    }
  }
  else if (auto* d = vtkDoubleArray::FastDownCast(data))
  {
    std::memcpy(xyz, d->GetPointer(3 * begin), sizeof(double) * 3 * static_cast<size_t>(end - begin));
  }
  else if (auto* f = vtkFloatArray::FastDownCast(data))
  {
    const float* in = f->GetPointer(3 * begin);
    for (vtkIdType i = 0; i < 3 * (end - begin); ++i)
    {
      xyz[i] = in[i];
    }
  }
  else
  {
    for (vtkIdType i = begin; i < end; ++i)
    {
      pts->GetPoint(i, xyz + 3 * (i - begin));
    }
  }
}

// Reprojects count points of xyz in place; 0 when all came out finite, else
// PROJ's error code (PROJ_ERR_COORD_TRANSFM when it names none).
int ReprojectRange(PJ* op, double* xyz, size_t count)
{
  const size_t stride = 3 * sizeof(double);
  proj_errno_reset(op);
  proj_trans_generic(op, PJ_FWD, xyz, stride, count, xyz + 1, stride, count, nullptr, 0, 0,
    nullptr, 0, 0);
  for (size_t i = 0; i < count; ++i)
  {
    if (!std::isfinite(xyz[3 * i]) || !std::isfinite(xyz[3 * i + 1]))
    {
      const int code = proj_errno(op);
      return code != 0 ? code : PROJ_ERR_COORD_TRANSFM;
    }
  }
  return 0;
}
}

vtkCoordinateSystemTransform::Outcome vtkCoordinateSystemTransform::Reproject(
  vtkPoints* inPts, vtkPoints* outPts)
{
  vtkDebugMacro(<< "Transforming points");
  if (!inPts || !outPts)
  {
    return Outcome::Failed;
  }

  vtkCoordinateSystem* ref = this->ReferenceCoordinateSystem;
  if (!ref || !ref->GetInternalCS())
  {
    vtkWarningMacro(<< "Skipping Coordinate System transform.\n"
                       "Could not create reference coordinate system: "
                    << (ref ? ref->GetErrorStatus() : "no coordinate system"));
    outPts->DeepCopy(inPts);
    return Outcome::Copied;
  }
  vtkCoordinateSystem* target = this->TargetCoordinateSystem;
  if (!target || !target->GetInternalCS())
  {
    vtkWarningMacro(<< "Skipping Coordinate System transform.\n"
                       "Could not create target coordinate system "
                    << (target ? target->GetErrorStatus() : "no coordinate system"));
    outPts->DeepCopy(inPts);
    return Outcome::Copied;
  }

  const vtkIdType n = inPts->GetNumberOfPoints();
  if (n == 0)
  {
    return Outcome::Reprojected;
  }
  PJ* op = this->Internals->Prepare(*ref->Internals, *target->Internals);
  if (!op)
  {
    vtkErrorMacro(<< "Bad Projection :" << this->Internals->ErrorText(this->Internals->ErrorCode));
    return Outcome::Failed;
  }

  // Reproject straight into the output's storage when it holds doubles (a
  // failure truncates it back), else through a scratch array.
  const vtkIdType m = outPts->GetNumberOfPoints();
  auto* outDoubles = vtkDoubleArray::FastDownCast(outPts->GetData());
  std::vector<double> scratch;
  double* xyz;
  if (outDoubles && outDoubles->GetNumberOfComponents() == 3)
  {
    outDoubles->Resize(m + n);
    outPts->SetNumberOfPoints(m + n);
    xyz = outDoubles->GetPointer(3 * m);
  }
  else
  {
    outDoubles = nullptr;
    scratch.resize(3 * static_cast<size_t>(n));
    xyz = scratch.data();
  }

  // Each point is reprojected on its own, so chunks of points on several
  // threads give the same bits as one pass on one thread.
  int code = 0;
  const bool threaded = n >= 2 * ThreadedGrain && vtkSMPTools::GetEstimatedNumberOfThreads() > 1;
  std::unique_ptr<ProjWorker> probe = threaded ? this->Internals->Borrow() : nullptr;
  if (probe)
  {
    this->Internals->GiveBack(std::move(probe));
    const bool plain = PlainPoints(inPts);
    if (!plain)
    {
      ReadPoints(inPts, 0, n, xyz);
    }
    // The failure reported is the one of the first failing chunk, as one
    // thread would meet it.
    vtkIdType firstFailure = n;
    std::mutex failureMutex;
    vtkSMPTools::For(0, n, ThreadedGrain, [&](vtkIdType begin, vtkIdType end) {
      std::unique_ptr<ProjWorker> worker = this->Internals->Borrow();
      int failed = PROJ_ERR_OTHER;
      if (worker)
      {
        if (plain)
        {
          ReadPoints(inPts, begin, end, xyz + 3 * begin);
        }
        failed = ReprojectRange(worker->Operation, xyz + 3 * begin, static_cast<size_t>(end - begin));
        this->Internals->GiveBack(std::move(worker));
      }
      if (failed != 0)
      {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (begin < firstFailure)
        {
          firstFailure = begin;
          code = failed;
        }
      }
    });
  }
  else
  {
    ReadPoints(inPts, 0, n, xyz);
    code = ReprojectRange(op, xyz, static_cast<size_t>(n));
  }

  if (code != 0)
  {
    if (outDoubles)
    {
      outPts->SetNumberOfPoints(m);
    }
    vtkErrorMacro(<< "Bad Projection :" << this->Internals->ErrorText(code));
    return Outcome::Failed;
  }

  if (outDoubles)
  {
    outPts->Modified();
  }
  else if (auto* outFloats = vtkFloatArray::FastDownCast(outPts->GetData());
           outFloats && outFloats->GetNumberOfComponents() == 3)
  {
    outFloats->Resize(m + n);
    outPts->SetNumberOfPoints(m + n);
    float* target = outFloats->GetPointer(3 * m);
    vtkSMPTools::For(0, 3 * n, 3 * ThreadedGrain, [&](vtkIdType begin, vtkIdType end) {
      for (vtkIdType i = begin; i < end; ++i)
      {
        target[i] = static_cast<float>(xyz[i]);
      }
    });
    outPts->Modified();
  }
  else
  {
    for (vtkIdType i = 0; i < n; ++i)
    {
      outPts->InsertNextPoint(xyz + 3 * i);
    }
  }
  return Outcome::Reprojected;
}

void vtkCoordinateSystemTransform::TransformPoints(vtkPoints* inPts, vtkPoints* outPts)
{
  std::lock_guard<std::mutex> lock(this->Internals->Mutex);
  this->Reproject(inPts, outPts);
}

void vtkCoordinateSystemTransform::TransformPointsNormalsVectors(vtkPoints* inPts,
  vtkPoints* outPts, vtkDataArray* inNms, vtkDataArray* outNms, vtkDataArray* inVrs,
  vtkDataArray* outVrs, int nOptionalVectors, vtkDataArray** inVrsArr, vtkDataArray** outVrsArr)
{
  {
    std::lock_guard<std::mutex> lock(this->Internals->Mutex);
    if (this->Reproject(inPts, outPts) == Outcome::Failed)
    {
      return;
    }
  }
  if (inNms && outNms)
  {
    this->TransformNormals(inNms, outNms);
  }
  if (inVrs && outVrs)
  {
    this->TransformVectors(inVrs, outVrs);
  }
  if (inVrsArr && outVrsArr)
  {
    for (int i = 0; i < nOptionalVectors; ++i)
    {
      if (inVrsArr[i] && outVrsArr[i])
      {
        this->TransformVectors(inVrsArr[i], outVrsArr[i]);
      }
    }
  }
}

void vtkCoordinateSystemTransform::InternalTransformPoint(const double in[3], double out[3])
{
  std::lock_guard<std::mutex> lock(this->Internals->Mutex);
  vtkPoints* inPts = this->Internals->SingleIn;
  vtkPoints* outPts = this->Internals->SingleOut;
  inPts->Reset();
  outPts->Reset();
  inPts->InsertNextPoint(in);
  this->Reproject(inPts, outPts);
  if (outPts->GetNumberOfPoints() > 0)
  {
    outPts->GetPoint(0, out);
  }
  else
  {
    // PROJ could not transform the point (already reported): no coordinate
    // rather than a wrong one.
    out[0] = out[1] = out[2] = std::numeric_limits<double>::quiet_NaN();
  }
}

void vtkCoordinateSystemTransform::InternalTransformPoint(const float in[3], float out[3])
{
  const double din[3] = { in[0], in[1], in[2] };
  double dout[3];
  this->InternalTransformPoint(din, dout);
  out[0] = static_cast<float>(dout[0]);
  out[1] = static_cast<float>(dout[1]);
  out[2] = static_cast<float>(dout[2]);
}

vtkMTimeType vtkCoordinateSystemTransform::GetMTime()
{
  vtkMTimeType latest = this->Superclass::GetMTime();
  for (vtkCoordinateSystem* cs : { this->ReferenceCoordinateSystem, this->TargetCoordinateSystem })
  {
    if (cs)
    {
      latest = std::max(latest, cs->GetMTime());
    }
  }
  return latest;
}

void vtkCoordinateSystemTransform::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}

void vtkCoordinateSystemTransform::CollectRevisions(ostream& os)
{
  os << "vtkCoordinateSystemTransform $Revision: 2912 $\n";
}
