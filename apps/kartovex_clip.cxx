// kartovex clip IMAGE OUT --bounds XMIN XMAX YMIN YMAX [--from CODE|TEXT]: the pixels of an
// image whose centres lie in a map box.
#include "kartovex_command.h"
#include "kartovex_image_io.h"
#include "kartovex_image_metadata.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_system_text.h"

#include "vtkExecutive.h"
#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkImageSpatialClip.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkStringArray.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

namespace kartovex::apps
{
namespace
{
struct ClipOptions
{
  std::string Input;
  std::string Output;
  std::vector<double> Bounds;
  bool Json = false;
  bool Quiet = false;
  std::string From;
  CLI::Option* FromOption = nullptr;
};

int RunClip(const ClipOptions& options)
{
  Messages messages;
  if (options.Bounds.size() != 4)
  {
    messages.Error("--bounds needs XMIN XMAX YMIN YMAX");
    return ExitFailure;
  }
  for (double value : options.Bounds)
  {
    if (!std::isfinite(value))
    {
      messages.Error("--bounds must be finite numbers");
      return ExitFailure;
    }
  }
  if (options.Bounds[0] > options.Bounds[1] || options.Bounds[2] > options.Bounds[3])
  {
    // A reversed box is a mistake on the command line, not a box to mend.
    messages.Error("--bounds needs XMIN <= XMAX and YMIN <= YMAX");
    return ExitUsage;
  }
  if (!CheckImageOutput(options.Output, options.Input, "IMAGE", messages))
  {
    return ExitFailure;
  }
  NamedSystem given;
  if (*options.FromOption && !MakeSystemFromText("--from", options.From, given, messages))
  {
    return ExitFailure;
  }
  Progress progress(options.Quiet || options.Json, messages);
  // Only the strips or tiles of the box are read: the clip asks the reader
  // for its extent alone.
  ImageSource source = OpenImageAs(options.Input, given.System, messages, progress);
  if (!source.Algorithm)
  {
    return ExitFailure;
  }
  vtkNew<vtkImageSpatialClip> clip;
  clip->SetInputConnection(source.Algorithm->GetOutputPort());
  const std::vector<double>& b = options.Bounds;
  // A single slice: the z bounds do not apply.
  clip->SetOutputBounds(b[0], b[1], b[2], b[3], 0, 0);
  clip->ClipDataOn();
  // An image with a no-data value keeps the whole box, no data past its edges.
  clip->SetFillOutside(source.HasNoData);
  clip->SetOutsideValue(source.NoData);
  messages.Watch(clip);
  progress.Watch(clip, "Clipping");
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!clip->GetExecutive()->Update(0) || clip->GetErrorCode() != 0 ||
    messages.GetNumberOfErrors() != errorsBefore)
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("the clip of " + options.Input + " failed");
    }
    return ExitFailure;
  }
  vtkImageData* clipped = clip->GetOutput();
  int extent[6];
  clipped->GetExtent(extent);
  if (extent[1] < extent[0] || extent[3] < extent[2] || clipped->GetNumberOfPoints() == 0)
  {
    messages.Error("the box misses " + options.Input + "; nothing written");
    return ExitFailure;
  }
  // The writers place an image by its origin: the clipped region starts at
  // index 0 with the origin moved to its first pixel.
  vtkNew<vtkImageData> result;
  result->ShallowCopy(clipped);
  double origin[3];
  double spacing[3];
  clipped->GetOrigin(origin);
  clipped->GetSpacing(spacing);
  double first[3];
  clipped->TransformIndexToPhysicalPoint(extent[0], extent[2], extent[4], first);
  result->SetExtent(0, extent[1] - extent[0], 0, extent[3] - extent[2], 0, extent[5] - extent[4]);
  result->SetOrigin(first);
  {
    // The file's placement as stated is that of the whole image, not of the
    // part (the field data is shared with the clip's output).
    vtkNew<vtkFieldData> fields;
    fields->ShallowCopy(result->GetFieldData());
    fields->RemoveArray("GeoTransform");
    result->SetFieldData(fields);
  }
  DropWholeImageStatistics(result);
  if (!WriteImage(result, source.System, options.Output, messages, progress))
  {
    return ExitFailure;
  }
  int whole[6];
  source.Algorithm->GetOutputInformation(0)->Get(
    vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  const int in[2] = { whole[1] - whole[0] + 1, whole[3] - whole[2] + 1 };
  const int width = extent[1] - extent[0] + 1;
  const int height = extent[3] - extent[2] + 1;
  if (options.Json)
  {
    nlohmann::ordered_json document;
    document["command"] = "clip";
    document["input"] = options.Input;
    document["output"] = options.Output;
    document["size_in"] = { in[0], in[1] };
    document["size_out"] = { width, height };
    document["first_pixel"] = { extent[0], in[1] - 1 - extent[3] };
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
  }
  else if (!options.Quiet)
  {
    std::cout << "Wrote " << options.Output << ": " << width << " x " << height << " of the "
              << in[0] << " x " << in[1] << " pixels of " << options.Input << "\n";
  }
  return 0;
}
}

Command AddCommand_clip(CLI::App& app)
{
  auto options = std::make_shared<ClipOptions>();
  CLI::App* command = app.add_subcommand("clip", "Cut an image down to a map box");
  command->description(
    "Write the pixels of IMAGE (.tif, .tiff or .vti) whose centres lie inside the\n"
    "box XMIN XMAX YMIN YMAX (in the image's map coordinates) to OUT (.tif, .tiff\n"
    "or .vti), placed where they were, with the image's coordinate system, no-data\n"
    "value and colour map. Only the strips or tiles of the box are read. Where the\n"
    "box reaches past the image, an image with a no-data value keeps the whole box\n"
    "(filled with it); others are cut at their edges. Images rotated or sheared on\n"
    "the map are refused.");
  command->footer("Example: kartovex clip elevation.tif part.tif --bounds 478000 479000 4978000 4979500");
  command->add_option("IMAGE", options->Input, "The image to clip (.tif, .tiff or .vti)")
    ->required();
  command->add_option("OUT", options->Output, "The image to write (.tif, .tiff or .vti)")
    ->required();
  command->add_option("--bounds", options->Bounds, "XMIN XMAX YMIN YMAX of the box")
    ->expected(4)
    ->required()
    ->allow_extra_args(false);
  options->FromOption = command->add_option("--from", options->From,
    "IMAGE's coordinate system, in place of its own (written to OUT): a catalogue code\n"
    "(26915, EPSG:26915), ESRI well-known text or a PROJ text");
  command->add_flag("--json", options->Json, "Report the sizes as JSON");
  command->add_flag("-q,--quiet", options->Quiet, "Show no progress and no summary");
  return Command{ command, [options]() { return RunClip(*options); } };
}
}
