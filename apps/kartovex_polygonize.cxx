// kartovex polygonize IN OUT: polygon rings rebuilt from boundary lines.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"

#include "vtkTopologyReconstruction.h"
#include "kartovex_messages.h"

#include "vtkCellArray.h"
#include "vtkNew.h"
#include "vtkPolyData.h"

#include <memory>

namespace kartovex
{
namespace
{
// Chains that never close come out as polygons too; one of fewer than three
// points is no ring any writer (or VTK's own cell map) takes, so it is left
// out with a warning.
vtkSmartPointer<vtkPolyData> KeepRings(vtkPolyData* rings, Messages& messages)
{
  vtkNew<vtkCellArray> kept;
  vtkCellArray* polys = rings->GetPolys();
  vtkIdType dropped = 0;
  vtkIdType count = 0;
  const vtkIdType* ids = nullptr;
  for (polys->InitTraversal(); polys->GetNextCell(count, ids);)
  {
    if (count >= 3)
    {
      kept->InsertNextCell(count, ids);
    }
    else
    {
      ++dropped;
    }
  }
  auto result = vtkSmartPointer<vtkPolyData>::New();
  result->SetPoints(rings->GetPoints());
  result->SetPolys(kept);
  if (dropped)
  {
    messages.Warning(std::to_string(dropped) + " open chain" + (dropped == 1 ? "" : "s") +
      " of fewer than three points left out");
  }
  return result;
}
}

Command AddCommand_polygonize(CLI::App& app)
{
  auto options = std::make_shared<FeatureOptions>();
  CLI::App* command = app.add_subcommand("polygonize", "Rebuilding polygons");
  command->description("Rebuild polygon rings from the line cells of IN (arcs meeting at their end\n"
    "points) and write them to OUT as polygons, without attributes.");
  command->footer("Example: kartovex polygonize boundaries.shp parcels_rebuilt.shp");
  AddFeatureOptions(command, *options, "The vector file to read");
  return Command{ command, [options]() {
    vtkNew<vtkTopologyReconstruction> filter;
    return RunFeatureCommand("polygonize", *options, filter, "Rebuilding polygons", Features::Created,
      FilterOutput::Notes, KeepRings, 5);
  } };
}
}
