#include "kartovex_image_convert.h"

#include "kartovex_command.h"
#include "kartovex_file_sets.h"
#include "kartovex_image_io.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"

#include <iostream>

namespace kartovex
{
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
  if (!OutputSparesInputs(output, { { "IN", input } }, messages))
  {
    return ExitFailure;
  }
  Progress progress(quiet, messages);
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
