// kartovex polygonize IN OUT: polygon rings rebuilt from boundary lines.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"

#include "vtkTopologyReconstruction.h"

#include "vtkNew.h"

#include <memory>

namespace kartovex::apps
{
// Registers the polygonize command, whose action runs a topology reconstruction filter over the
// input through RunFeatureCommand and returns that call's result.
Command AddCommand_polygonize(CLI::App& app)
{
  auto options = std::make_shared<FeatureOptions>();
  CLI::App* command = app.add_subcommand("polygonize", "Rebuilding polygons");
  command->description("Rebuild polygons from the line cells of IN (arcs meeting at their end\n"
    "points) and write them to OUT without attributes: the faces the lines bound,\n"
    "as shapely's polygonize finds them, each with the faces inside it cut out as\n"
    "holes (outer rings clockwise, holes counter-clockwise). Line ends that meet\n"
    "no other line end are reported.");
  command->footer("Example: kartovex polygonize boundaries.shp parcels_rebuilt.shp");
  AddFeatureOptions(command, *options, "The vector file to read");
  // The lambda shares ownership of the options, so the values parsed after this function returns
  // are still there when it runs. The filter is created anew for each run.
  return Command{ command, [options]() {
    vtkNew<vtkTopologyReconstruction> filter;
    return RunFeatureCommand("polygonize", *options, filter, "Rebuilding polygons", Features::Grouped,
      FilterOutput::Notes, nullptr, 5);
  } };
}
}
