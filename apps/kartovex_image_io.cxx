#include "kartovex_image_io.h"

#include "kartovex_file_names.h"
#include "kartovex_messages.h"
#include "kartovex_reader_run.h"
#include "kartovex_progress.h"
#include "kartovex_xml_output.h"

#include "vtkFieldData.h"
#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkNew.h"
#include "vtkStringArray.h"
#include "vtkXMLImageDataReader.h"
#include "vtkXMLImageDataWriter.h"

#include <proj.h>

#include <memory>

namespace kartovex
{
namespace
{
constexpr const char* SystemArray = "CoordinateSystem";

// A system of the PROJ text, or null when it does not build.
vtkSmartPointer<vtkCoordinateSystem> SystemOf(const std::string& text)
{
  auto system = vtkSmartPointer<vtkCoordinateSystem>::New();
  system->SetPropertyString(text.c_str());
  return system->Build() ? system : nullptr;
}

bool WriteVti(vtkImageData* image, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress)
{
  vtkNew<vtkImageData> copy;
  copy->ShallowCopy(image);
  vtkNew<vtkFieldData> fields;
  fields->ShallowCopy(image->GetFieldData());
  fields->RemoveArray(SystemArray);
  const std::string text = ProjText(system);
  if (!text.empty())
  {
    vtkNew<vtkStringArray> value;
    value->SetName(SystemArray);
    value->InsertNextValue(text);
    fields->AddArray(value);
  }
  copy->SetFieldData(fields);
  vtkNew<vtkXMLImageDataWriter> writer;
  return WriteXmlReplacing(writer, copy, path, messages, progress);
}
}

bool IsImageFile(const std::string& path)
{
  return HasExtension(path, ".tif") || HasExtension(path, ".tiff") || HasExtension(path, ".vti");
}

std::string ProjText(vtkCoordinateSystem* system)
{
  PJ* projection = system ? static_cast<PJ*>(system->GetInternalCS()) : nullptr;
  if (!projection)
  {
    return "";
  }
  PJ_CONTEXT* context = proj_context_create();
  if (!context)
  {
    return "";
  }
  proj_log_level(context, PJ_LOG_NONE);
  const char* text = proj_as_proj_string(context, projection, PJ_PROJ_4, nullptr);
  std::string result = text ? text : "";
  proj_context_destroy(context);
  const std::string suffix = " +type=crs";
  if (result.size() > suffix.size() &&
    result.compare(result.size() - suffix.size(), suffix.size(), suffix) == 0)
  {
    result.erase(result.size() - suffix.size());
  }
  return result;
}

ImageInput ReadImage(const std::string& path, Messages& messages, Progress& progress)
{
  ImageInput input;
  if (!IsImageFile(path))
  {
    messages.Error("the image must end in .tif, .tiff (GeoTIFF) or .vti (VTK XML image data): " +
      path);
    return input;
  }
  if (!CheckInputFile(path, messages))
  {
    return input;
  }
  if (HasExtension(path, ".vti"))
  {
    vtkNew<vtkXMLImageDataReader> reader;
    if (!reader->CanReadFile(path.c_str()))
    {
      messages.Error(path + " is not a VTK XML image data file");
      return input;
    }
    reader->SetFileName(path.c_str());
    messages.Watch(reader);
    progress.Watch(reader, "Reading " + path);
    if (!UpdateReader(reader, path, messages))
    {
      return input;
    }
    input.Image = vtkSmartPointer<vtkImageData>::New();
    input.Image->ShallowCopy(reader->GetOutput());
    auto* text =
      vtkStringArray::SafeDownCast(input.Image->GetFieldData()->GetAbstractArray(SystemArray));
    if (text && text->GetNumberOfValues() == 1 && !text->GetValue(0).empty())
    {
      input.System = SystemOf(text->GetValue(0));
      if (!input.System)
      {
        messages.Warning(path + ": its coordinate system text cannot be used; it is left out");
      }
    }
    return input;
  }
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(path.c_str());
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  if (!UpdateReader(reader, path, messages))
  {
    return input;
  }
  input.Image = vtkSmartPointer<vtkImageData>::New();
  input.Image->ShallowCopy(reader->GetOutput());
  // A copy of the reader's system, which the next read would refill.
  const std::string text = ProjText(reader->GetCoordinateSystem());
  if (!text.empty())
  {
    input.System = SystemOf(text);
  }
  return input;
}

bool WriteImage(vtkImageData* image, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress)
{
  if (!IsImageFile(path))
  {
    messages.Error("OUT must end in .tif, .tiff (GeoTIFF) or .vti (VTK XML image data): " + path);
    return false;
  }
  if (HasExtension(path, ".vti"))
  {
    return WriteVti(image, system, path, messages, progress);
  }
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetFileName(path.c_str());
  writer->SetInputData(image);
  if (system)
  {
    writer->SetCoordinateSystem(system);
  }
  writer->SetCompressionToLZW();
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + path);
  const int errorsBefore = messages.GetNumberOfErrors();
  writer->Write();
  if (writer->GetErrorCode() != 0 || messages.GetNumberOfErrors() != errorsBefore)
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + path);
    }
    return false;
  }
  return true;
}
}
