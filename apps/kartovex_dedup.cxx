// kartovex dedup IN OUT: the features of a file without those that repeat an earlier one.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"
#include "kartovex_feature_stream.h"

#include "vtkRemoveDuplicateCells.h"
#include "vtkNew.h"

#include <cstdint>
#include <memory>

namespace kartovex::apps
{
Command AddCommand_dedup(CLI::App& app)
{
  auto options = std::make_shared<FeatureOptions>();
  CLI::App* command = app.add_subcommand("dedup", "Removing duplicates");
  command->description("Write the cells of IN to OUT without those that repeat an earlier cell point\n"
    "for point (same coordinates in the same order); the first of each group\n"
    "stays, with its attributes.");
  command->footer("Example: kartovex dedup roads.shp roads_unique.shp");
  AddFeatureOptions(command, *options, "The vector file to read");
  AddPiecesOption(command, *options, "4 MiB");
  return Command{ command, [options]() {
    vtkNew<vtkRemoveDuplicateCells> filter;
    apps::FeatureRun run;
    run.Command = "dedup";
    run.Label = "Removing duplicates";
    run.Filter = filter;
    run.Finish = [](vtkPolyData* kept, vtkPolyData*) { return WithPlainRecordNumbers(kept); };
    // Read in pieces, the cells of earlier pieces count as earlier cells.
    run.Restart = [&filter](bool pieces) {
      filter->SetKeepSeenCells(pieces ? 1 : 0);
      filter->ForgetSeenCells();
    };
    // Larger pieces than the other commands': each piece's cells are looked
    // up among those kept before on several threads.
    return apps::RunOneInputCommand(*options, run, true, std::uintmax_t(4) << 20);
  } };
}
}
