#include "kartovex_shapefile_input.h"

#include "kartovex_esri_name.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"

#include "vtkESRICoordinateSystem.h"
#include "vtkShapefileReader.h"

namespace kartovex
{
vtkSmartPointer<vtkShapefileReader> ReadShapefile(
  const std::string& path, double defaultZ, Messages& messages, Progress& progress)
{
  auto reader = vtkSmartPointer<vtkShapefileReader>::New();
  reader->SetFileName(path.c_str());
  reader->SetDefaultZValue(defaultZ);
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  const int errorsBefore = messages.GetNumberOfErrors();
  reader->Update();
  if (messages.GetNumberOfErrors() != errorsBefore || reader->GetErrorCode() != 0)
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not read " + path);
    }
    return nullptr;
  }
  return reader;
}

ShapefileCoordinateSystem DescribeCoordinateSystem(vtkShapefileReader* reader)
{
  ShapefileCoordinateSystem described;
  auto* cs = vtkESRICoordinateSystem::SafeDownCast(reader->GetCoordinateSystem());
  if (!cs)
  {
    return described;
  }
  const char* text = cs->GetESRICoordinateSystemString();
  described.Text = text ? text : "";
  described.Name = EsriName(text);
  described.Code = cs->GetESRICoordinateSystemId();
  // The reader builds the system right after reading the .prj: a failed
  // build leaves PROJ's error number behind.
  described.Usable = described.Code > 0 && cs->GetErrorCode() == 0;
  return described;
}

std::string CoordinateSystemLabel(const ShapefileCoordinateSystem& cs)
{
  if (cs.Text.empty())
  {
    return "none";
  }
  const std::string name = cs.Name.empty() ? "unnamed" : cs.Name;
  if (cs.Code > 0)
  {
    return name + " (code " + std::to_string(cs.Code) + ")";
  }
  return name + " (not in the catalogue)";
}
}
