// kartovex warp IN OUT --to CODE|TEXT [--from CODE|TEXT] [--resampling near|bilinear|cubic]
// [--bounds XMIN XMAX YMIN YMAX] [--resolution X Y | --size W H]: an image reprojected
// to another coordinate system, on gdalwarp's grid.
#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_image_io.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_raster_info.h"
#include "kartovex_system_text.h"

#include "UserSystemText.h"

#include "vtkDataObject.h"
#include "vtkExecutive.h"
#include "vtkImageData.h"
#include "vtkImageReprojection.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace kartovex::apps
{
namespace
{
// The parsed command line. An empty Bounds, Resolution or Size means that the option was not
// given, and RunWarp then leaves that part of the grid to the filter. FromOption tells whether
// --from was given at all, which the text in From alone could not.
struct WarpOptions
{
  std::string Input;
  std::string Output;
  std::string To;
  std::string From;
  CLI::Option* FromOption = nullptr;
  std::string Resampling = "near";
  std::vector<double> Bounds;
  std::vector<double> Resolution;
  std::vector<int> Size;
  bool Json = false;
  bool Quiet = false;
};

// The system of text, carrying the authority code it names (so that the
// GeoTIFF keys name it too).
bool MakeNamedSystem(const std::string& option, const std::string& text, NamedSystem& named,
  Messages& messages)
{
  if (!MakeSystemFromText(option, text, named, messages))
  {
    return false;
  }
  const kartovex::coords::UserSystemText read = kartovex::coords::ReadUserSystemText(text);
  // Only a text read as a code gets an authority; for other kinds the system stays as
  // MakeSystemFromText made it.
  if (read.Kind == kartovex::coords::UserTextKind::Code)
  {
    // A code without an authority counts as EPSG: Code 32633 with an empty Authority gives
    // "EPSG:32633", while ESRI with 102003 gives "ESRI:102003".
    const std::string authority = read.Authority.empty() ? "EPSG" : read.Authority;
    named.System->SetAuthoritySource((authority + ":" + std::to_string(read.Code)).c_str());
    // Built again so that the system is built with its authority source in place.
    named.System->Build();
  }
  return true;
}

// An empty list passes, so options that were not given need no test of their own.
bool CheckNumbers(const std::vector<double>& values, const char* option, Messages& messages)
{
  for (double value : values)
  {
    if (!std::isfinite(value))
    {
      messages.Error(std::string(option) + " must be finite numbers");
      return false;
    }
  }
  return true;
}

// Goes from cheap checks to costly work: the option values, the output name and the coordinate
// systems are settled before the image is opened, and the target grid is known before pixels are
// written. Returns 0 on success, otherwise ExitUsage or ExitFailure after a message.
int RunWarp(const WarpOptions& options)
{
  Messages messages;
  static const std::map<std::string, int> modes = { { "near", vtkImageReprojection::Nearest },
    { "bilinear", vtkImageReprojection::Bilinear }, { "cubic", vtkImageReprojection::Cubic } };
  // Must come before the range checks below: comparisons with NaN are false, so a NaN would pass
  // them unnoticed.
  if (!CheckNumbers(options.Bounds, "--bounds", messages) ||
    !CheckNumbers(options.Resolution, "--resolution", messages))
  {
    return ExitFailure;
  }
  // Equal edges are refused too, as the grid would have no width or height: 10 10 0 5 fails on 10
  // >= 10.
  if (!options.Bounds.empty() &&
    (options.Bounds[0] >= options.Bounds[1] || options.Bounds[2] >= options.Bounds[3]))
  {
    messages.Error("--bounds needs XMIN < XMAX and YMIN < YMAX");
    return ExitUsage;
  }
  if (!options.Resolution.empty() && (options.Resolution[0] <= 0 || options.Resolution[1] <= 0))
  {
    messages.Error("--resolution needs two sizes above 0");
    return ExitUsage;
  }
  // One 0 is allowed: 800 0 passes and leaves the height to be worked out, while 0 0 and -1 5 are
  // refused.
  if (!options.Size.empty() &&
    (options.Size[0] < 0 || options.Size[1] < 0 || (options.Size[0] == 0 && options.Size[1] == 0)))
  {
    messages.Error("--size needs W and H of at least 0, not both 0 (0 keeps square pixels)");
    return ExitUsage;
  }
  if (!CheckImageOutput(options.Output, options.Input, "IN", messages))
  {
    return ExitFailure;
  }
  NamedSystem target;
  if (!MakeNamedSystem("--to", options.To, target, messages))
  {
    return ExitFailure;
  }
  NamedSystem given;
  // The option converts to true when it was on the command line; otherwise given stays as
  // constructed and the image's own system is used.
  if (*options.FromOption && !MakeNamedSystem("--from", options.From, given, messages))
  {
    return ExitFailure;
  }

  Progress progress(options.Quiet || options.Json, messages);
  // Only the strips or tiles the target maps into are read.
  ImageSource source = OpenImageAs(options.Input, given.System, messages, progress);
  if (!source.Algorithm)
  {
    return ExitFailure;
  }
  if (!source.System)
  {
    messages.Error(options.Input + " names no coordinate system; give it with --from");
    return ExitFailure;
  }

  vtkNew<vtkImageReprojection> warp;
  warp->SetInputConnection(source.Algorithm->GetOutputPort());
  warp->SetSourceCoordinateSystem(source.System);
  warp->SetTargetCoordinateSystem(target.System);
  // at() throws for an unknown name, so the names in modes must match those that the --resampling
  // check in AddCommand_warp lets through.
  warp->SetResamplingMode(modes.at(options.Resampling));
  if (!options.Bounds.empty())
  {
    const std::vector<double>& b = options.Bounds;
    warp->SetOutputBounds(b[0], b[1], b[2], b[3]);
  }
  if (!options.Resolution.empty())
  {
    warp->SetOutputSpacing(options.Resolution[0], options.Resolution[1]);
  }
  if (!options.Size.empty())
  {
    warp->SetOutputDimensions(options.Size[0], options.Size[1]);
  }
  messages.Watch(warp);
  progress.Watch(warp, "Reprojecting");
  // Errors are counted from here on, so that failed() adds its general message only when the
  // filter or the writer has reported nothing more precise.
  const int errorsBefore = messages.GetNumberOfErrors();
  auto failed = [&]() {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("the reprojection of " + options.Input + " failed");
    }
    return ExitFailure;
  };
  // Works out the output grid without computing pixels. The error count is tested as well, since a
  // VTK filter can report an error and still let the update return success.
  if (!warp->GetExecutive()->UpdateInformation() || messages.GetNumberOfErrors() != errorsBefore)
  {
    return failed();
  }
  int whole[6];
  vtkInformation* outInfo = warp->GetOutputInformation(0);
  outInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  // Extents include both ends: 0 to 799 is 800 columns.
  const int width = whole[1] - whole[0] + 1;
  const int height = whole[3] - whole[2] + 1;
  // A GeoTIFF is written band by band of rows; a .vti is held whole.
  const AnnouncedImage announced = AnnouncedImageOf(source.Algorithm);
  // The product starts as a double because int would overflow: 50000 x 50000 pixels is 2.5
  // billion, above the int limit of 2147483647. Components and sample size are those announced for
  // the input image.
  if (!HasExtension(options.Output, ".tif") && !HasExtension(options.Output, ".tiff") &&
    !FitsInMemory(double(width) * height * announced.Components * announced.SampleBytes,
      "the reprojected image", messages))
  {
    return ExitFailure;
  }
  // The writer pulls the pixels through warp, so errors in reading and resampling also surface
  // here.
  if (!WriteImageFrom(warp, target.System, options.Output, messages, progress))
  {
    return failed();
  }

  int in[6];
  source.Algorithm->GetOutputInformation(0)->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), in);
  const int inWidth = in[1] - in[0] + 1, inHeight = in[3] - in[2] + 1;
  // t[0] and t[3] are the left and top edges, t[1] the pixel width and t[5] the pixel height,
  // negative as rows run downwards.
  const double* t = warp->GetOutputGeoTransform();
  // Tested before Quiet, so --json together with --quiet still prints the document.
  if (options.Json)
  {
    nlohmann::ordered_json document;
    document["command"] = "warp";
    document["input"] = options.Input;
    document["output"] = options.Output;
    document["resampling"] = options.Resampling;
    document["size_in"] = { inWidth, inHeight };
    document["size_out"] = { width, height };
    document["geotransform"] = { t[0], t[1], t[2], t[3], t[4], t[5] };
    // Same order as --bounds: XMIN XMAX YMIN YMAX. With t[0] 10, t[1] 0.5, t[3] 50, t[5] -0.5 and
    // 20 x 10 pixels this gives 10, 20, 45, 50.
    document["bounds"] = { t[0], t[0] + t[1] * width, t[3] + t[5] * height, t[3] };
    document["coordinate_system"] = ImageSystemJson(target.System);
    // Bytes that are not valid UTF-8, as a file name may hold, are replaced in the output; the
    // default handler would throw.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
  }
  else if (!options.Quiet)
  {
    std::cout << "Wrote " << options.Output << ": " << width << " x " << height << " pixels of "
              << t[1] << " x " << -t[5] << " in " << target.Description << ", from the "
              << inWidth << " x " << inHeight << " pixels of " << options.Input << " ("
              << options.Resampling << ")\n";
  }
  return 0;
}
}

// Declares the options and returns the action that runs them. CLI11 writes parsed values straight
// into the fields of options, so these must outlive this function; the shared pointer captured by
// the returned lambda keeps them alive until RunWarp reads them.
Command AddCommand_warp(CLI::App& app)
{
  auto options = std::make_shared<WarpOptions>();
  CLI::App* command = app.add_subcommand("warp", "Reproject an image to another coordinate system");
  command->description(
    "Write IN (.tif, .tiff or .vti) reprojected to the coordinate system --to as OUT\n"
    "(.tif, .tiff or .vti), on the grid gdalwarp chooses: the extent of IN in that\n"
    "system and square pixels that keep the pixel count of IN's diagonal, unless\n"
    "--bounds, --resolution or --size say otherwise (as gdalwarp's -te, -tr and\n"
    "-ts). Pixels are mapped as gdalwarp maps them and resampled by nearest\n"
    "neighbour (the default), bilinear or cubic convolution; pixels without a\n"
    "source get IN's no-data value (0 when it has none). Only the strips or\n"
    "tiles of IN that the target maps into are read.");
  command->footer("Example: kartovex warp elevation.tif elevation_wgs84.tif --to EPSG:4326 "
                  "--resampling bilinear");
  command->add_option("IN", options->Input, "The image to reproject (.tif, .tiff or .vti)")
    ->required();
  command->add_option("OUT", options->Output, "The image to write (.tif, .tiff or .vti)")
    ->required();
  command
    ->add_option("--to", options->To,
      "The target coordinate system: a code (EPSG:4326, 32633, ESRI:102003), a PROJ text\n"
      "or well-known text")
    ->required();
  options->FromOption = command->add_option("--from", options->From,
    "IN's coordinate system, in place of its own (same forms as --to)");
  command->add_option("--resampling", options->Resampling, "near (default), bilinear or cubic")
    ->check(CLI::IsMember({ "near", "bilinear", "cubic" }));
  // Exactly four values are taken, so RunWarp may index 0 to 3 whenever Bounds is not empty.
  // --resolution and --size take two in the same way.
  command->add_option("--bounds", options->Bounds,
      "XMIN XMAX YMIN YMAX of the target grid (pixel edges, in the target system)")
    ->expected(4)
    ->allow_extra_args(false);
  CLI::Option* resolution =
    command->add_option("--resolution", options->Resolution, "X Y: the target pixel's size")
      ->expected(2)
      ->allow_extra_args(false);
  CLI::Option* size = command
                        ->add_option("--size", options->Size,
                          "W H: the target grid's columns and rows (0 for one keeps square pixels)")
                        ->expected(2)
                        ->allow_extra_args(false);
  // Both options fix the pixel size, so giving the two together is a parse error and RunWarp sees
  // at most one of them.
  resolution->excludes(size);
  command->add_flag("--json", options->Json, "Report the grid as JSON");
  command->add_flag("-q,--quiet", options->Quiet, "Show no progress and no summary");
  return Command{ command, [options]() { return RunWarp(*options); } };
}
}
