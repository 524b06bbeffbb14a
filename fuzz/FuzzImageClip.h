// Clips the middle of what an image reader placed, as kartovex clip takes
// a window: half the width and height, centred.
#ifndef FuzzImageClip_h
#define FuzzImageClip_h

#include "vtkImageSpatialClip.h"

#include <vtkImageAlgorithm.h>
#include <vtkImageData.h>
#include <vtkNew.h>

namespace kartovex::fuzz
{
inline void ClipMiddle(vtkImageAlgorithm* reader)
{
  double bounds[6];
  reader->GetOutput()->GetBounds(bounds);
  vtkNew<vtkImageSpatialClip> clip;
  clip->SetInputConnection(reader->GetOutputPort());
  clip->SetOutputBounds(0.75 * bounds[0] + 0.25 * bounds[1], 0.25 * bounds[0] + 0.75 * bounds[1],
    0.75 * bounds[2] + 0.25 * bounds[3], 0.25 * bounds[2] + 0.75 * bounds[3], bounds[4], bounds[5]);
  clip->ClipDataOn();
  clip->Update();
}
}

#endif
