// kartovex vertices IN OUT: every point of a file as a point feature of its own.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"
#include "kartovex_feature_stream.h"

#include "NullRecordRows.h"

#include "vtkExtractVertices.h"
#include "vtkNew.h"

#include <memory>

namespace kartovex::apps
{
Command AddCommand_vertices(CLI::App& app)
{
  auto options = std::make_shared<FeatureOptions>();
  CLI::App* command = app.add_subcommand("vertices", "Turn every point into a point feature");
  command->description(
    "Write every point of IN to OUT as a point feature of its own, with the\n"
    "attributes of the first feature that uses it.");
  command->footer("Example: kartovex vertices examples/data/roads.shp road_points.shp");
  AddFeatureOptions(command, *options, "The vector file to read");
  AddPiecesOption(command, *options);
  return Command{ command, [options]() {
    vtkNew<vtkExtractVertices> filter;
    filter->PassCellDataOn();
    apps::FeatureRun run;
    run.Command = "vertices";
    run.Label = "Extracting vertices";
    run.Filter = filter;
    // The points are features of their own: one record each; records
    // without geometry have no points to give.
    run.Finish = [](vtkPolyData* vertices, vtkPolyData*) {
      vtkSmartPointer<vtkPolyData> features = WithoutRecordNumbers(vertices);
      dbase::RemoveNullRecords(features->GetFieldData());
      return features;
    };
    run.EmptyShapeType = 1;
    run.KeepsMeasures = false; // the point data became the vertices' cell data
    return apps::RunOneInputCommand(*options, run, false);
  } };
}
}
