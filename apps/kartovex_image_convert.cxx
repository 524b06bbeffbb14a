/*
 * Converts one image between GeoTIFF and .vti along two paths. TIFF to TIFF goes through
 * ConvertTiffInBands; with a .vti on either side the image is read whole, given its system and
 * written. Both paths fill the same ImageSummary, from which the JSON report or the one-line
 * summary is printed. A step that fails returns ExitFailure at once, so a report appears only
 * after a finished write.
 */
#include "kartovex_image_convert.h"

#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_image_io.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_raster_info.h"
#include "kartovex_convert_checks.h"
#include "kartovex_write_report.h"

#include "vtkGeoTIFFReader.h"
#include "vtkNew.h"

#include <cmath>
#include <iostream>

namespace kartovex::apps
{
namespace
{
// The map extent of image's pixels: the box of their centres grown by
// half a pixel on every side.
std::array<double, 6> PixelExtent(vtkImageData* image)
{
  double bounds[6];
  double spacing[3];
  image->GetBounds(bounds);
  image->GetSpacing(spacing);
  std::array<double, 6> extent{ 0, 0, 0, 0, 0, 0 };
  for (int axis = 0; axis < 2; ++axis)
  {
    // Spacing may be negative, and without fabs the box would then shrink. Centres from 5 to 35
    // with spacing 10 give 0 to 40.
    const double half = std::fabs(spacing[axis]) / 2;
    extent[2 * axis] = bounds[2 * axis] - half;
    extent[2 * axis + 1] = bounds[2 * axis + 1] + half;
  }
  return extent;
}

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
  // The leading 2.0 makes the whole product a double, so large sizes cannot overflow int. An image
  // of 10000 x 10000 x 1 with 3 one-byte components needs 600,000,000 bytes, about 572 MiB.
  return FitsInMemory(bytes, input + " as a .vti", messages);
}
}

int ConvertImage(const ImageConvertRequest& request)
{
  Messages messages;
  if (!request.VectorOption.empty())
  {
    messages.Error(
      request.VectorOption + " applies to vector data only; images convert as they are");
    return ExitFailure;
  }
  NamedSystem given;
  if (!StartConversion(request.Input, request.Output, IsImageFile(request.Output),
        request.HasFrom, request.From, given, messages))
  {
    return ExitFailure;
  }
  Progress progress(request.Quiet || request.Json, messages);
  ImageSummary image;
  // Any name that does not end in .vti counts as a GeoTIFF here; CheckImageInput turns down other
  // names on both paths.
  const bool tiffInput = !HasExtension(request.Input, ".vti");
  if (tiffInput && !HasExtension(request.Output, ".vti"))
  {
    // Band by band: memory does not grow with the image.
    if (!ConvertTiffInBands(request.Input, request.Output, given.System, messages, progress, image))
    {
      return ExitFailure;
    }
  }
  else
  {
    if (tiffInput && !CheckImageFitsInMemory(request.Input, messages))
    {
      return ExitFailure;
    }
    ImageInput whole = ReadImage(request.Input, messages, progress);
    if (!whole.Image)
    {
      return ExitFailure;
    }
    // Replaces only the system the file came with; the image's origin and spacing stay as read.
    if (given.System)
    {
      whole.System = given.System;
    }
    if (!WriteImage(whole.Image, whole.System, request.Output, messages, progress))
    {
      return ExitFailure;
    }
    image.Shape = whole.Image;
    image.Bands = whole.Image->GetNumberOfScalarComponents();
    image.System = whole.System;
  }
  int dimensions[3];
  image.Shape->GetDimensions(dimensions);
  const std::string proj = image.System ? ProjText(image.System) : "";
  // Tested before Quiet, so the JSON report is printed even when both are set.
  if (request.Json)
  {
    WriteReport report;
    report.Command = "convert";
    report.Input = request.Input;
    report.Output = request.Output;
    report.Format = HasExtension(request.Output, ".vti") ? "vti" : "geotiff";
    report.Details["size"] = { dimensions[0], dimensions[1] };
    report.Details["bands"] = image.Bands;
    report.CoordinateSystem = ImageSystemJson(image.System);
    report.HasBounds = true;
    report.Bounds = PixelExtent(image.Shape);
    PrintWriteReport(report);
  }
  else if (!request.Quiet)
  {
    std::cout << "Wrote " << request.Output << ": " << dimensions[0] << " x " << dimensions[1]
              << " pixels, " << image.Bands << " bands, "
              << (proj.empty() ? std::string("no coordinate system") : "coordinate system " + proj)
              << "\n";
  }
  return 0;
}
}
