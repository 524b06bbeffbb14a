#include "kartovex_image_convert.h"

#include "kartovex_command.h"
#include "kartovex_image_io.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_file_names.h"

#include "vtkGeoTIFFReader.h"
#include "vtkNew.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace kartovex
{
namespace
{
// A .vti holds the whole image at once: its size is checked before it is read.
bool CheckImageFitsInMemory(const std::string& input, Messages& messages)
{
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(input.c_str());
  reader->GlobalWarningDisplayOff();
  reader->UpdateInformation();
  const AnnouncedImage image = AnnouncedImageOf(reader);
  if (reader->GetErrorCode() != 0 || !image.Known)
  {
    return true; // the read below says what is wrong
  }
  // The image and the copy the .vti writer encodes from.
  const double bytes = 2.0 * image.Size[0] * image.Size[1] * image.Size[2] * image.Components *
    image.SampleBytes;
  return FitsInMemory(bytes, input + " as a .vti", messages);
}
}

int ConvertImage(const std::string& input, const std::string& output,
  const std::string& vectorOptions, bool quiet)
{
  Messages messages;
  if (!vectorOptions.empty())
  {
    messages.Error(vectorOptions + " applies to vector data only; images convert as they are");
    return ExitFailure;
  }
  if (!IsImageFile(output))
  {
    messages.Error("OUT must end in .tif, .tiff (GeoTIFF) or .vti (VTK XML image data) for the "
                   "image " +
      input + ": " + output);
    return ExitFailure;
  }
  std::error_code error;
  if (std::filesystem::equivalent(input, output, error) && !error)
  {
    messages.Error("OUT " + output + " is the input " + input + "; write to another file");
    return ExitFailure;
  }
  Progress progress(quiet, messages);
  const bool tiffInput = !HasExtension(input, ".vti");
  if (tiffInput && !HasExtension(output, ".vti"))
  {
    // Band by band: memory does not grow with the image.
    ImageSummary summary;
    if (!ConvertTiffInBands(input, output, messages, progress, summary))
    {
      return ExitFailure;
    }
    if (!quiet)
    {
      std::cout << "Wrote " << output << ": " << summary.Width << " x " << summary.Height
                << " pixels, " << summary.Bands << " bands, "
                << (summary.System.empty() ? std::string("no coordinate system")
                                           : "coordinate system " + summary.System)
                << "\n";
    }
    return 0;
  }
  if (tiffInput && !CheckImageFitsInMemory(input, messages))
  {
    return ExitFailure;
  }
  ImageInput image = ReadImage(input, messages, progress);
  if (!image.Image || !WriteImage(image.Image, image.System, output, messages, progress))
  {
    return ExitFailure;
  }
  if (!quiet)
  {
    int dimensions[3];
    image.Image->GetDimensions(dimensions);
    std::cout << "Wrote " << output << ": " << dimensions[0] << " x " << dimensions[1]
              << " pixels, " << image.Image->GetNumberOfScalarComponents() << " bands, "
              << (image.System ? "coordinate system " + ProjText(image.System)
                               : std::string("no coordinate system"))
              << "\n";
  }
  return 0;
}
}
