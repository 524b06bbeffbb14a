#include "kartovex_image_io.h"

#include "kartovex_file_names.h"
#include "kartovex_messages.h"
#include "kartovex_reader_run.h"
#include "kartovex_progress.h"
#include "kartovex_xml_output.h"

#include "vtkFieldData.h"
#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkDataArray.h"
#include "vtkDataObject.h"
#include "vtkDataSetAttributes.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkStringArray.h"
#include "vtkXMLImageDataReader.h"
#include "vtkXMLImageDataWriter.h"

#include <proj.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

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

// Writes path with writer, whose input is set; false (with a message) when
// the writer, or the source that feeds it band by band, fails.
bool RunTiffWriter(vtkGeoTIFFWriter* writer, vtkCoordinateSystem* system, vtkAlgorithm* source,
  const std::string& path, Messages& messages, Progress& progress)
{
  writer->SetFileName(path.c_str());
  if (system)
  {
    writer->SetCoordinateSystem(system);
  }
  writer->SetCompressionToLZW();
  messages.Watch(writer);
  progress.Watch(writer, "Writing " + path);
  const int errorsBefore = messages.GetNumberOfErrors();
  writer->Write();
  if (writer->GetErrorCode() != 0 || (source && source->GetErrorCode() != 0) ||
    messages.GetNumberOfErrors() != errorsBefore)
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + path);
    }
    return false;
  }
  return true;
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
  writer->SetInputData(image);
  return RunTiffWriter(writer, system, nullptr, path, messages, progress);
}

namespace
{
// Bytes of memory available now: the kernel's estimate for new work, or the
// free pages where it gives none.
double AvailableMemory()
{
  std::ifstream info("/proc/meminfo");
  std::string line;
  while (std::getline(info, line))
  {
    if (line.compare(0, 13, "MemAvailable:") == 0)
    {
      std::istringstream words(line.substr(13));
      double kilobytes = 0;
      if (words >> kilobytes)
      {
        return kilobytes * 1024.0;
      }
    }
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<double>(pages) * size : 0;
}
}

bool FitsInMemory(double bytes, const std::string& what, Messages& messages)
{
  const double available = AvailableMemory();
  if (available > 0 && bytes > available)
  {
    const double mib = 1024.0 * 1024.0;
    messages.Error(what + " needs " + std::to_string(static_cast<long long>(bytes / mib)) +
      " MiB in memory at once, more than the " +
      std::to_string(static_cast<long long>(available / mib)) +
      " MiB this machine has available; nothing written (a .tif output is written in bands)");
    return false;
  }
  return true;
}

bool ConvertTiffInBands(const std::string& input, const std::string& output, Messages& messages,
  Progress& progress, ImageSummary& summary)
{
  if (!CheckInputFile(input, messages))
  {
    return false;
  }
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(input.c_str());
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + input);
  if (!UpdateReaderInformation(reader, input, messages))
  {
    return false;
  }
  const AnnouncedImage announced = AnnouncedImageOf(reader);
  summary.Width = announced.Size[0];
  summary.Height = announced.Size[1];
  summary.Bands = announced.Components;
  summary.System = ProjText(reader->GetCoordinateSystem());
  vtkSmartPointer<vtkCoordinateSystem> system =
    summary.System.empty() ? nullptr : SystemOf(summary.System);
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetInputConnection(reader->GetOutputPort());
  return RunTiffWriter(writer, system, reader, output, messages, progress);
}

AnnouncedImage AnnouncedImageOf(vtkAlgorithm* reader)
{
  AnnouncedImage image;
  vtkInformation* info = reader->GetOutputInformation(0);
  if (!info->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT()))
  {
    return image;
  }
  int whole[6];
  info->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  for (int k = 0; k < 3; ++k)
  {
    image.Size[k] = std::max(0, whole[2 * k + 1] - whole[2 * k] + 1);
  }
  vtkInformation* scalars = vtkDataObject::GetActiveFieldInformation(
    info, vtkDataObject::FIELD_ASSOCIATION_POINTS, vtkDataSetAttributes::SCALARS);
  if (scalars && scalars->Has(vtkDataObject::FIELD_NUMBER_OF_COMPONENTS()))
  {
    image.Components = scalars->Get(vtkDataObject::FIELD_NUMBER_OF_COMPONENTS());
  }
  if (scalars && scalars->Has(vtkDataObject::FIELD_ARRAY_TYPE()))
  {
    image.SampleBytes =
      vtkDataArray::GetDataTypeSize(scalars->Get(vtkDataObject::FIELD_ARRAY_TYPE()));
  }
  image.Known = true;
  return image;
}
}
