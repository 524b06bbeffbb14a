#include "kartovex_image_metadata.h"

#include "GdalMetadataStatistics.h"

#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkStringArray.h"

#include <string>

namespace kartovex
{
void DropWholeImageStatistics(vtkImageData* image)
{
  auto* metadata =
    vtkStringArray::SafeDownCast(image->GetFieldData()->GetAbstractArray("GDALMetadata"));
  if (!metadata || metadata->GetNumberOfValues() != 1)
  {
    return;
  }
  const std::string kept = kartovex::raster::WithoutStatistics(metadata->GetValue(0));
  vtkNew<vtkFieldData> fields;
  fields->ShallowCopy(image->GetFieldData());
  fields->RemoveArray("GDALMetadata");
  if (!kept.empty())
  {
    vtkNew<vtkStringArray> text;
    text->SetName("GDALMetadata");
    text->InsertNextValue(kept);
    fields->AddArray(text);
  }
  image->SetFieldData(fields);
}
}
