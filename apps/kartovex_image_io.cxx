/*
 * Reads and writes the tool's images, GeoTIFF or .vti, chosen by extension. ReadImage returns a
 * whole image, while OpenImage returns a pipeline source whose pixels, for a GeoTIFF, are read
 * when a writer asks for them; WriteImage and WriteImageFrom are their counterparts. A .vti has no
 * place of its own for a coordinate system, so WriteVti stores it in field data and ReadImage
 * takes it from there. Failure shows as a null Image or Algorithm, or as false, and errors counted
 * by Messages decide it along with the VTK error codes.
 */
#include "kartovex_image_io.h"

#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_reader_run.h"
#include "kartovex_progress.h"
#include "kartovex_xml_output.h"

#include "ProjDatabase.h"

#include "vtkDataArray.h"
#include "vtkExecutive.h"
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
#include "vtkTrivialProducer.h"
#include "vtkXMLImageDataReader.h"
#include "vtkXMLImageDataWriter.h"

#include <proj.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace kartovex::apps
{
namespace
{
// WriteVti and ReadImage share these two array names; with either changed, .vti files already
// written would lose that part of their system when read.
constexpr const char* SystemArray = "CoordinateSystem";
// The authority code the system was built from ("EPSG:31985"), when it has one.
constexpr const char* SystemCodeArray = "CoordinateSystemCode";

// "EPSG:31985" for a system PROJ knows by that code, else "".
std::string AuthorityCode(vtkCoordinateSystem* system)
{
  return kartovex::coords::CarriedAuthority(
    system ? static_cast<PJ*>(system->GetInternalCS()) : nullptr);
}

// A system of the PROJ text, or null when it does not build.
vtkSmartPointer<vtkCoordinateSystem> SystemOf(const std::string& text)
{
  auto system = vtkSmartPointer<vtkCoordinateSystem>::New();
  // The text has to be set before Build, which makes the projection from it.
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
  // Watched before Write, so that errors raised while writing are counted below.
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + path);
  // Messages may already hold errors from earlier steps; only a rise above this count is a failure
  // of this write.
  const int errorsBefore = messages.GetNumberOfErrors();
  writer->Write();
  if (writer->GetErrorCode() != 0 || (source && source->GetErrorCode() != 0) ||
    messages.GetNumberOfErrors() != errorsBefore)
  {
    // The general message is added only when nothing more exact was reported during the write.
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
  // The copy shares the pixels but gets field data of its own, so the caller's image does not gain
  // or lose the system arrays.
  vtkNew<vtkImageData> copy;
  copy->ShallowCopy(image);
  vtkNew<vtkFieldData> fields;
  fields->ShallowCopy(image->GetFieldData());
  // Arrays from an earlier read go first: with a null system nothing is added below, and the old
  // text would otherwise be written again.
  fields->RemoveArray(SystemArray);
  fields->RemoveArray(SystemCodeArray);
  const std::string text = ProjText(system);
  auto add = [&fields](const char* name, const std::string& value) {
    vtkNew<vtkStringArray> array;
    array->SetName(name);
    array->InsertNextValue(value);
    fields->AddArray(array);
  };
  const std::string code = AuthorityCode(system);
  if (!text.empty())
  {
    add(SystemArray, text);
  }
  // The code is stored only beside a text, since ReadImage looks for it only after finding one.
  if (!text.empty() && !code.empty())
  {
    add(SystemCodeArray, code);
  }
  copy->SetFieldData(fields);
  vtkNew<vtkXMLImageDataWriter> writer;
  return WriteXmlReplacing(writer, copy, path, messages, progress);
}
}

// Code past this test takes an accepted name that is not .vti for a GeoTIFF, so another extension
// here needs its own branch in ReadImage, OpenImage, WriteImage and WriteImageFrom.
bool IsImageFile(const std::string& path)
{
  return HasExtension(path, ".tif") || HasExtension(path, ".tiff") || HasExtension(path, ".vti");
}

std::string ProjText(vtkCoordinateSystem* system)
{
  PJ* projection = system ? static_cast<PJ*>(system->GetInternalCS()) : nullptr;
  // Covers both no system and one without a projection. Callers take the empty text to mean that
  // there is no coordinate system.
  if (!projection)
  {
    return "";
  }
  return kartovex::coords::ProjText(nullptr, projection);
}

namespace
{
// An image file name the commands read, of a file that is there.
bool CheckImageInput(const std::string& path, Messages& messages)
{
  if (!IsImageFile(path))
  {
    messages.Error("the image must end in .tif, .tiff (GeoTIFF) or .vti (VTK XML image data): " +
      path);
    return false;
  }
  return CheckInputFile(path, messages);
}

// A GeoTIFF reader of path, watched for messages and progress. Palette
// images stay indices with their colour map: class codes stay codes.
vtkSmartPointer<vtkGeoTIFFReader> WatchedGeoTiffReader(
  const std::string& path, Messages& messages, Progress& progress)
{
  auto reader = vtkSmartPointer<vtkGeoTIFFReader>::New();
  reader->SetFileName(path.c_str());
  reader->ExpandPaletteOff();
  // Watched before the caller updates the reader, so that errors in the header are caught too.
  messages.Watch(reader);
  progress.Watch(reader, "Reading " + path);
  return reader;
}
}

ImageInput ReadImage(const std::string& path, Messages& messages, Progress& progress)
{
  ImageInput input;
  if (!CheckImageInput(path, messages))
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
    // The arrays are reference counted, so they outlive the reader, which goes at the end of this
    // block.
    input.Image->ShallowCopy(reader->GetOutput());
    auto* text =
      vtkStringArray::SafeDownCast(input.Image->GetFieldData()->GetAbstractArray(SystemArray));
    // A missing array, one of another type, or one without exactly one filled value leaves the
    // system null without a warning.
    if (text && text->GetNumberOfValues() == 1 && !text->GetValue(0).empty())
    {
      // A text that does not build costs the image its system but does not fail the read.
      input.System = SystemOf(text->GetValue(0));
      if (!input.System)
      {
        messages.Warning(path + ": its coordinate system text cannot be used; it is left out");
      }
      auto* code = vtkStringArray::SafeDownCast(
        input.Image->GetFieldData()->GetAbstractArray(SystemCodeArray));
      if (input.System && code && code->GetNumberOfValues() == 1)
      {
        // The system was built from the text alone; the code stored beside it is handed over
        // separately.
        input.System->SetAuthoritySource(code->GetValue(0).c_str());
      }
      input.Image->GetFieldData()->RemoveArray(SystemCodeArray);
    }
    return input;
  }
  vtkSmartPointer<vtkGeoTIFFReader> reader = WatchedGeoTiffReader(path, messages, progress);
  if (!UpdateReader(reader, path, messages))
  {
    return input;
  }
  input.Image = vtkSmartPointer<vtkImageData>::New();
  input.Image->ShallowCopy(reader->GetOutput());
  // The reader's own system (with the EPSG code it was built from); the
  // reader goes with this function, so nothing refills it.
  if (!ProjText(reader->GetCoordinateSystem()).empty())
  {
    input.System = reader->GetCoordinateSystem();
  }
  return input;
}

// Callers test Algorithm, which stays null on failure. A .vti is in memory when this returns; of a
// GeoTIFF only the information has been asked for.
ImageSource OpenImage(const std::string& path, Messages& messages, Progress& progress)
{
  ImageSource source;
  if (HasExtension(path, ".vti"))
  {
    ImageInput input = ReadImage(path, messages, progress);
    if (!input.Image)
    {
      return source;
    }
    // Wraps the image in an algorithm, so that callers can connect to a .vti just as they do to a
    // GeoTIFF reader.
    vtkNew<vtkTrivialProducer> producer;
    producer->SetOutput(input.Image);
    source.Algorithm = producer.Get();
    source.System = input.System;
    auto* noData =
      vtkDataArray::SafeDownCast(input.Image->GetFieldData()->GetAbstractArray("NoDataValue"));
    // Only an array with exactly one value counts as the no-data value.
    if (noData && noData->GetNumberOfValues() == 1)
    {
      source.HasNoData = true;
      source.NoData = noData->GetComponent(0, 0);
    }
    return source;
  }
  if (!CheckImageInput(path, messages))
  {
    return source;
  }
  vtkSmartPointer<vtkGeoTIFFReader> reader = WatchedGeoTiffReader(path, messages, progress);
  if (!UpdateReaderInformation(reader, path, messages))
  {
    return source;
  }
  source.Algorithm = reader;
  if (!ProjText(reader->GetCoordinateSystem()).empty())
  {
    source.System = reader->GetCoordinateSystem();
  }
  source.HasNoData = reader->GetHasNoDataValue() != 0;
  source.NoData = reader->GetNoDataValue();
  return source;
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
  // The image is already in memory, so there is no source whose error code needs checking.
  return RunTiffWriter(writer, system, nullptr, path, messages, progress);
}

bool WriteImageFrom(vtkAlgorithm* producer, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress)
{
  if (!IsImageFile(path))
  {
    messages.Error("OUT must end in .tif, .tiff (GeoTIFF) or .vti (VTK XML image data): " + path);
    return false;
  }
  if (HasExtension(path, ".vti"))
  {
    const int errorsBefore = messages.GetNumberOfErrors();
    // A .vti is written from the whole image, so the producer is run here in full. Its error code
    // and the message count are tested as well, since an error can be reported by an update that
    // returns success.
    if (!producer->GetExecutive()->Update(0) || producer->GetErrorCode() != 0 ||
      messages.GetNumberOfErrors() != errorsBefore)
    {
      return false;
    }
    vtkNew<vtkImageData> image;
    image->ShallowCopy(vtkImageData::SafeDownCast(producer->GetOutputDataObject(0)));
    return WriteVti(image, system, path, messages, progress);
  }
  vtkNew<vtkGeoTIFFWriter> writer;
  // Connected rather than given data, so the writer itself drives the producer; RunTiffWriter gets
  // the producer too, to see a read that failed midway.
  writer->SetInputConnection(producer->GetOutputPort());
  return RunTiffWriter(writer, system, producer, path, messages, progress);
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
      // The label is 13 characters long and the figure after it is in kB: a line with 8000000
      // gives 8,192,000,000 bytes.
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
  // 0 stands for unknown, which FitsInMemory lets through.
  return pages > 0 && size > 0 ? static_cast<double>(pages) * size : 0;
}
}

bool FitsInMemory(double bytes, const std::string& what, Messages& messages)
{
  const double available = AvailableMemory();
  // An image that needs exactly what is available passes.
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

bool ConvertTiffInBands(const std::string& input, const std::string& output,
  vtkCoordinateSystem* given, Messages& messages, Progress& progress, ImageSummary& summary)
{
  ImageSource source = OpenImage(input, messages, progress);
  if (!source.Algorithm)
  {
    return false;
  }
  // A given system takes the place of the file's own, both in the written file and in the summary.
  summary.System = given ? given : source.System.Get();
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetInputConnection(source.Algorithm->GetOutputPort());
  // The summary's shape is filled after this call, because the source has an output with origin
  // and spacing only once the writer has pulled from it.
  if (!RunTiffWriter(writer, summary.System, source.Algorithm, output, messages, progress))
  {
    return false;
  }
  // The whole image's geometry, from the last band read.
  const AnnouncedImage announced = AnnouncedImageOf(source.Algorithm);
  auto* last = vtkImageData::SafeDownCast(source.Algorithm->GetOutputDataObject(0));
  summary.Shape = vtkSmartPointer<vtkImageData>::New();
  int whole[6];
  source.Algorithm->GetOutputInformation(0)->Get(
    vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  // The last output may cover one band only, so the extent comes from the pipeline information.
  // Origin and spacing belong to the whole index space and can be taken from any band.
  summary.Shape->SetExtent(whole);
  if (last)
  {
    summary.Shape->SetOrigin(last->GetOrigin());
    summary.Shape->SetSpacing(last->GetSpacing());
    summary.Shape->SetDirectionMatrix(last->GetDirectionMatrix());
  }
  // Shape has no pixel array to count components from, so the number comes from the announced
  // information.
  summary.Bands = announced.Components;
  return true;
}

// Needs a reader whose information is up to date; it runs nothing itself.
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
    // Extents include both ends: 0 to 99 is 100 pixels, and an empty 0 to -1 gives 0.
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
  // Vouches for the size only; components and sample bytes keep their defaults when the reader
  // does not announce them.
  image.Known = true;
  return image;
}

bool CheckImageOutput(const std::string& output, const std::string& input, const char* label,
  Messages& messages)
{
  if (!IsImageFile(output))
  {
    messages.Error("OUT must end in .tif, .tiff (GeoTIFF) or .vti (VTK XML image data): " + output);
    return false;
  }
  // The label is the role by which an error message names the input.
  return OutputSparesInputs(output, { { label, input } }, messages);
}

ImageSource OpenImageAs(const std::string& path, vtkCoordinateSystem* given, Messages& messages,
  Progress& progress)
{
  ImageSource source = OpenImage(path, messages, progress);
  // Set after opening, so that it overrides the file's own system; a failed open is returned as it
  // is.
  if (source.Algorithm && given)
  {
    source.System = given;
  }
  return source;
}
}
