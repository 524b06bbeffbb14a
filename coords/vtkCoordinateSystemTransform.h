/**
 * @class   vtkCoordinateSystemTransform
 * @brief   reprojects points from one coordinate system to another
 *
 * A vtkTransform whose point operations reproject with PROJ from the
 * ReferenceCoordinateSystem to the TargetCoordinateSystem, so it works with
 * vtkTransformFilter and vtkTransformPolyDataFilter. Geographic coordinates
 * are longitude (x) and latitude (y) in degrees, projected ones in the
 * system's linear unit; z is carried along unchanged (heights are not passed
 * to PROJ). All points of a vtkPoints go through PROJ in one call. Normals
 * and vectors go through the vtkTransform matrix (the identity unless the
 * caller changes it).
 *
 * The transformation is built when first needed and reused while the PROJ
 * texts of both systems stay the same, so per-point calls stay cheap.
 *
 * When a system cannot be built, a warning is emitted and the input points
 * are copied to the output unchanged. When PROJ cannot transform a point (or
 * a system is geocentric, which needs heights) the error "Bad Projection :"
 * with PROJ's text is reported and nothing is appended. TransformPoint on a
 * single point then gives NaN coordinates.
 */
#ifndef vtkCoordinateSystemTransform_h
#define vtkCoordinateSystemTransform_h

#include "vtkCoordinateSystem.h"
#include "vtkKartovexModule.h"
#include "vtkTransform.h"

class VTKKARTOVEX_EXPORT vtkCoordinateSystemTransform : public vtkTransform
{
public:
  static vtkCoordinateSystemTransform* New();
  vtkTypeMacro(vtkCoordinateSystemTransform, vtkTransform);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * The latest of the transform's own time and its two coordinate systems'
   * times, so that pipelines reproject again when a system changes.
   */
  vtkMTimeType GetMTime() override;

  /**
   * Reproject all points of inPts and append them to outPts.
   */
  void TransformPoints(vtkPoints* inPts, vtkPoints* outPts) override;

  /**
   * Reproject the points as TransformPoints does; normals and vectors go
   * through the matrix. After a failed reprojection nothing is appended.
   */
  void TransformPointsNormalsVectors(vtkPoints* inPts, vtkPoints* outPts, vtkDataArray* inNms,
    vtkDataArray* outNms, vtkDataArray* inVrs, vtkDataArray* outVrs, int nOptionalVectors = 0,
    vtkDataArray** inVrsArr = nullptr, vtkDataArray** outVrsArr = nullptr) override;

  ///@{
  /**
   * Reproject one point (through a double-precision point list). When PROJ
   * fails, out becomes NaN; when a system cannot be built, out is the input.
   */
  void InternalTransformPoint(const double in[3], double out[3]) override;
  void InternalTransformPoint(const float in[3], float out[3]) override;
  ///@}

  ///@{
  /**
   * The system of the input points. A new transform holds an empty one.
   */
  virtual void SetReferenceCoordinateSystem(vtkCoordinateSystem* ref);
  vtkGetObjectMacro(ReferenceCoordinateSystem, vtkCoordinateSystem);
  ///@}

  ///@{
  /**
   * The system of the output points. A new transform holds an empty one.
   */
  virtual void SetTargetCoordinateSystem(vtkCoordinateSystem* ref);
  vtkGetObjectMacro(TargetCoordinateSystem, vtkCoordinateSystem);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkCoordinateSystemTransform();
  ~vtkCoordinateSystemTransform() override;

  vtkCoordinateSystem* ReferenceCoordinateSystem;
  vtkCoordinateSystem* TargetCoordinateSystem;

private:
  vtkCoordinateSystemTransform(const vtkCoordinateSystemTransform&) = delete;
  void operator=(const vtkCoordinateSystemTransform&) = delete;

  enum class Outcome
  {
    Reprojected,
    Copied,
    Failed
  };
  // Callers hold the transform's lock.
  Outcome Reproject(vtkPoints* inPts, vtkPoints* outPts);

  class vtkInternals;
  vtkInternals* Internals;
};

#endif
