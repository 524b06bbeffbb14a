// kartovex dedup IN OUT: the features of a file without those that repeat an earlier one.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"

#include "vtkRemoveDuplicateCells.h"
#include "vtkNew.h"

#include <memory>

namespace kartovex
{
Command AddCommand_dedup(CLI::App& app)
{
  // Shared with the lambda below, because the options are still needed when the command runs, long
  // after this function has returned.
  auto options = std::make_shared<FeatureOptions>();
  CLI::App* command = app.add_subcommand("dedup", "Removing duplicates");
  command->description("Write the cells of IN to OUT without those that repeat an earlier cell point\n"
    "for point (same coordinates in the same order); the first of each group\n"
    "stays, with its attributes.");
  command->footer("Example: kartovex dedup roads.shp roads_unique.shp");
  AddFeatureOptions(command, *options, "The vector file to read");
  return Command{ command, [options]() {
    // Created when the command runs, not when it is registered: main registers every command at
    // startup but runs one. The filter lives until RunFeatureCommand has returned its exit status.
    vtkNew<vtkRemoveDuplicateCells> filter;
    return RunFeatureCommand("dedup", *options, filter, "Removing duplicates", Features::Kept);
  } };
}
}
