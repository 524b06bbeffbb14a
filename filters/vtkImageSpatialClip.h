/**
 * @class   vtkImageSpatialClip
 * @brief   cuts an image down to a box given in world coordinates
 *
 * The output's whole extent is the range of input pixels whose centres
 * (origin + index x spacing, through the direction matrix) fall inside
 * OutputBounds. The box's corners may come in any order and are clamped to
 * the image; the z bounds apply only to images of more than one slice. A
 * box that misses the image gives an empty extent and a warning. The input's
 * arrays are passed on unchanged; with ClipData on, the output is cropped to
 * its update extent. Origin and spacing are the input's, so output pixel
 * (i, j, k) lies where input pixel (i, j, k) lies.
 *
 * Pieces: a request for piece p of n is answered with piece p of n of the
 * update extent (the pipeline's extent translator, block mode), asked of the
 * input as that extent alone; with ClipData on, the output is exactly that
 * piece, so the pieces divide the clipped extent whatever the input held.
 */
#ifndef vtkImageSpatialClip_h
#define vtkImageSpatialClip_h

#include "vtkImageAlgorithm.h"
#include "vtkKartovexModule.h"

class VTKKARTOVEX_EXPORT vtkImageSpatialClip : public vtkImageAlgorithm
{
public:
  static vtkImageSpatialClip* New();
  vtkTypeMacro(vtkImageSpatialClip, vtkImageAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The world box to keep: x min, x max, y min, y max, z min, z max
   * (default all 0).
   */
  vtkSetVector6Macro(OutputBounds, double);
  vtkGetVector6Macro(OutputBounds, double);
  ///@}

  ///@{
  /**
   * When on, the output's arrays are reallocated to its update extent;
   * when off (the default) they are the input's, over its whole extent.
   */
  vtkSetMacro(ClipData, int);
  vtkGetMacro(ClipData, int);
  vtkBooleanMacro(ClipData, int);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkImageSpatialClip();
  ~vtkImageSpatialClip() override = default;

  int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  double OutputBounds[6];
  int ClipData;

private:
  vtkImageSpatialClip(const vtkImageSpatialClip&) = delete;
  void operator=(const vtkImageSpatialClip&) = delete;
};

#endif
