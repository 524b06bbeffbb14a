/*
 * Settles whether a conversion may start, before IN is read: the kind of OUT first, then its clash
 * with the input files, then the --from system, each failure leaving its reason in messages.
 */
#include "kartovex_convert_checks.h"

#include "kartovex_file_sets.h"
#include "kartovex_image_io.h"
#include "kartovex_layer_files.h"
#include "kartovex_messages.h"

#include <vector>

namespace kartovex::apps
{
std::string ConvertOutputError(const std::string& input, const std::string& output)
{
  const std::string vector =
    ".shp (Shapefile), .dgn (MicroStation design file), .vtp (VTK XML poly data) or " +
    apps::LayerFileExtensions();
  const std::string image = ".tif, .tiff (GeoTIFF) or .vti (VTK XML image data)";
  if (IsImageFile(input))
  {
    return "OUT must end in " + image + " for the image " + input +
      " (vector data converts to " + vector + "): " + output;
  }
  return "OUT must end in " + vector + " for the vector data " + input +
    " (images convert to " + image + "): " + output;
}

bool StartConversion(const std::string& input, const std::string& output, bool outputFits,
  bool hasFrom, const std::string& from, NamedSystem& given, Messages& messages,
  const std::string& seed)
{
  if (!outputFits)
  {
    messages.Error(ConvertOutputError(input, output));
    return false;
  }
  std::vector<NamedInput> inputs{ { "IN", input } };
  if (!seed.empty())
  {
    inputs.push_back({ "SEED", seed });
  }
  // The order matters: given is filled only once OUT has passed, and without --from it stays as
  // the caller left it. The seed joins the inputs above so that OUT is held against it too.
  return OutputSparesInputs(output, inputs, messages) &&
    (!hasFrom || MakeSystemFromText("--from", from, given, messages));
}
}
