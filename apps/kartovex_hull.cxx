// kartovex hull IN OUT: the convex hull of a file's points, as one polygon.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"

#include "vtkHull2D.h"
#include "vtkNew.h"

#include <memory>

namespace kartovex::apps
{
// Registers the hull command and passes a vtkHull2D filter to RunFeatureCommand. The returned
// lambda holds a shared_ptr to the options, because they are read after this function has
// returned. Each run makes a filter of its own.
Command AddCommand_hull(CLI::App& app)
{
  auto options = std::make_shared<FeatureOptions>();
  CLI::App* command = app.add_subcommand("hull", "Convex hull");
  command->description("Write the convex hull (in the x-y plane) of all points of IN to OUT as one\n"
    "polygon, counter-clockwise, without attributes.");
  command->footer("Example: kartovex hull examples/data/wells.shp wells_hull.shp");
  AddFeatureOptions(command, *options, "The vector file to read");
  return Command{ command, [options]() {
    vtkNew<vtkHull2D> filter;
    return RunFeatureCommand("hull", *options, filter, "Convex hull", Features::Created,
      FilterOutput::Pass, nullptr, 5);
  } };
}
}
