/*
 * Filters the metadata text through WithoutStatistics and puts back a new array only if something
 * is left.
 */
#include "GdalStatisticsFieldData.h"

#include "GdalMetadataStatistics.h"

#include "vtkFieldData.h"
#include "vtkNew.h"
#include "vtkStringArray.h"

#include <string>

namespace kartovex::raster
{
void RemoveGdalStatistics(vtkFieldData* fields)
{
  auto* metadata = vtkStringArray::SafeDownCast(fields->GetAbstractArray("GDALMetadata"));
  if (!metadata)
  {
    return;
  }
  // An array holding no value or several is not filtered: it is removed whole.
  const std::string kept =
    metadata->GetNumberOfValues() == 1 ? WithoutStatistics(metadata->GetValue(0)) : std::string();
  fields->RemoveArray("GDALMetadata");
  if (!kept.empty())
  {
    // A new array is made because the old one may be shared by reference with other field data.
    vtkNew<vtkStringArray> text;
    text->SetName("GDALMetadata");
    text->InsertNextValue(kept);
    fields->AddArray(text);
  }
}
}
