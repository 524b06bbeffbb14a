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
 * With FillOutside on, the box is kept whole where it reaches past the
 * image: the output's whole extent is the range of pixel centres of the
 * image's grid inside the box, and its pixels outside the image get
 * OutsideValue (the image's no-data value, say). The input's field data
 * (a no-data value, a colour map) goes to the output.
 *
 * An image rotated or sheared on the map (a direction matrix that is not
 * made of axis steps, flips and swaps) is refused with an error: the pixels
 * whose centres lie in a map box do not form a rectangle of its grid.
 *
 * Only the input's pixels inside the output's extent are asked of the
 * input (its update extent), so a reader that reads by extent reads only
 * the strips or tiles of the box.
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

  ///@{
  /**
   * When on, the box is not cut to the image: pixels of the box outside the
   * image get OutsideValue (default off, 0).
   */
  vtkSetMacro(FillOutside, vtkTypeBool);
  vtkGetMacro(FillOutside, vtkTypeBool);
  vtkBooleanMacro(FillOutside, vtkTypeBool);
  vtkSetMacro(OutsideValue, double);
  vtkGetMacro(OutsideValue, double);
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
  vtkTypeBool FillOutside;
  double OutsideValue;

private:
  vtkImageSpatialClip(const vtkImageSpatialClip&) = delete;
  void operator=(const vtkImageSpatialClip&) = delete;
};

#endif
