#include "kartovex_image_metadata.h"

#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkStringArray.h"

#include <regex>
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
  static const std::regex statistics("[ \t]*<Item name=\"STATISTICS_[^\"]*\"[^>]*>[^<]*</Item>\r?\n?");
  const std::string kept = std::regex_replace(metadata->GetValue(0), statistics, "");
  vtkNew<vtkFieldData> fields;
  fields->ShallowCopy(image->GetFieldData());
  fields->RemoveArray("GDALMetadata");
  if (kept.find("<Item") != std::string::npos)
  {
    vtkNew<vtkStringArray> text;
    text->SetName("GDALMetadata");
    text->InsertNextValue(kept);
    fields->AddArray(text);
  }
  image->SetFieldData(fields);
}
}
