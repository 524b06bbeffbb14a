/*
 * Swaps an image's field data for a shallow copy stripped of GDAL statistics.
 */
#include "kartovex_image_metadata.h"

#include "GdalStatisticsFieldData.h"

#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkNew.h"

namespace kartovex::apps
{
void DropWholeImageStatistics(vtkImageData* image)
{
  vtkNew<vtkFieldData> fields;
  fields->ShallowCopy(image->GetFieldData());
  kartovex::raster::RemoveGdalStatistics(fields);
  // The image's own reference keeps fields alive after vtkNew releases it.
  image->SetFieldData(fields);
}
}
