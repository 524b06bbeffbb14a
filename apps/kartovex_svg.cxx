// kartovex svg IN OUT.svg [--size W H] [--label FIELD]: a map of a vector
// file as an SVG document, drawn without a display.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"
#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_vector_io.h"

#include "vtkActor.h"
#include "vtkActor2D.h"
#include "vtkCellCenters.h"
#include "vtkCellData.h"
#include "vtkLabeledDataMapper.h"
#include "vtkNew.h"
#include "vtkDataArray.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkProperty.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkSVGExporterX.h"
#include "vtkTextProperty.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace kartovex
{
namespace
{
struct SvgOptions
{
  std::string Input;
  std::string Output;
  std::vector<int> Size{ 800, 600 };
  std::string Label;
  bool Quiet = false;
};

// The centres of the first cell of each record (a polygon's outer ring, a
// road's first part): one label per feature.
vtkSmartPointer<vtkPolyData> FirstOfEachRecord(vtkPolyData* centers, vtkPolyData* data)
{
  auto result = vtkSmartPointer<vtkPolyData>::New();
  vtkDataArray* records = data->GetCellData()->GetArray(RecordNumberArray);
  if (!records || records->GetNumberOfTuples() != centers->GetNumberOfPoints())
  {
    result->ShallowCopy(centers);
    return result;
  }
  vtkNew<vtkPoints> points;
  vtkPointData* in = centers->GetPointData();
  vtkPointData* out = result->GetPointData();
  out->CopyAllocate(in);
  for (vtkIdType i = 0; i < centers->GetNumberOfPoints(); ++i)
  {
    if (i == 0 || records->GetTuple1(i) != records->GetTuple1(i - 1))
    {
      out->CopyData(in, i, points->InsertNextPoint(centers->GetPoint(i)));
    }
  }
  result->SetPoints(points);
  return result;
}

int RunSvg(const SvgOptions& options)
{
  Messages messages;
  if (!HasExtension(options.Output, ".svg"))
  {
    messages.Error("OUT must end in .svg: " + options.Output);
    return ExitFailure;
  }
  if (options.Size.size() != 2 || options.Size[0] < 1 || options.Size[1] < 1 ||
    options.Size[0] > 100000 || options.Size[1] > 100000)
  {
    messages.Error("--size needs a width and a height of 1 to 100000 pixels");
    return ExitFailure;
  }
  if (!OutputSparesInputs(options.Output, { { "IN", options.Input } }, messages))
  {
    return ExitFailure;
  }
  Progress progress(options.Quiet, messages);
  VectorInput input = ReadVector(options.Input, messages, progress);
  if (!input.Data)
  {
    return ExitFailure;
  }
  vtkPolyData* data = input.Data;
  if (data->GetNumberOfCells() == 0)
  {
    messages.Error(options.Input + " has no features to draw");
    return ExitFailure;
  }
  if (!options.Label.empty() && !data->GetCellData()->GetAbstractArray(options.Label.c_str()))
  {
    messages.Error(options.Input + " has no column " + options.Label + " to label with");
    return ExitFailure;
  }

  // The window is only a frame for the exporter: nothing is rendered.
  vtkNew<vtkRenderWindow> window;
  window->SetSize(options.Size[0], options.Size[1]);
  vtkNew<vtkRenderer> renderer;
  window->AddRenderer(renderer);

  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(data);
  mapper->ScalarVisibilityOff();
  vtkNew<vtkActor> actor;
  actor->SetMapper(mapper);
  if (data->GetNumberOfPolys() > 0)
  {
    actor->GetProperty()->SetColor(0.87, 0.82, 0.65);
  }
  else if (data->GetNumberOfLines() > 0)
  {
    actor->GetProperty()->SetColor(0.2, 0.3, 0.6);
  }
  else
  {
    actor->GetProperty()->SetColor(0.8, 0.1, 0.1);
  }
  renderer->AddActor(actor);

  vtkNew<vtkCellCenters> centers;
  vtkNew<vtkLabeledDataMapper> labels;
  if (!options.Label.empty())
  {
    centers->SetInputData(data);
    if (!RunStep(centers, "Placing labels", messages, progress))
    {
      return ExitFailure;
    }
    labels->SetInputData(FirstOfEachRecord(centers->GetOutput(), data));
    labels->SetLabelModeToLabelFieldData();
    labels->SetFieldDataName(options.Label.c_str());
    labels->GetLabelTextProperty()->SetColor(0, 0, 0);
    labels->GetLabelTextProperty()->SetFontSize(12);
    vtkNew<vtkActor2D> labelActor;
    labelActor->SetMapper(labels);
    renderer->AddActor2D(labelActor);
  }

  vtkNew<vtkSVGExporterX> exporter;
  exporter->SetRenderWindow(window);
  exporter->SetFileName(options.Output.c_str());
  messages.Watch(exporter);
  const int errorsBefore = messages.GetNumberOfErrors();
  exporter->Write();
  if (messages.GetNumberOfErrors() != errorsBefore)
  {
    return ExitFailure;
  }
  if (!options.Quiet)
  {
    std::cout << "Wrote " << options.Output << ": " << data->GetNumberOfCells() << " cells of "
              << options.Input << ", " << options.Size[0] << " x " << options.Size[1]
              << " pixels\n";
  }
  return 0;
}
}

Command AddCommand_svg(CLI::App& app)
{
  auto options = std::make_shared<SvgOptions>();
  CLI::App* command = app.add_subcommand("svg", "Draw a vector file as an SVG map");
  command->description(
    "Draw the features of IN (.shp, .dgn or .vtp) into an SVG document OUT of\n"
    "W x H pixels (800 x 600 unless --size), fitted to the window with their\n"
    "aspect kept; --label writes each feature's value of FIELD at its centre.\n"
    "Nothing is rendered on screen: no display is needed.");
  command->footer("Example: kartovex svg examples/data/parcels.shp parcels.svg --size 400 300 "
                  "--label NAME");
  command->add_option("IN", options->Input, "The vector file to draw (.shp, .dgn or .vtp)")
    ->required();
  command->add_option("OUT", options->Output, "The SVG document to write (.svg)")->required();
  command->add_option("--size", options->Size, "Width and height in pixels")->expected(2);
  command->add_option("--label", options->Label, "Label each feature with this column");
  command->add_flag("-q,--quiet", options->Quiet, "Show no progress and no summary");
  return Command{ command, [options]() { return RunSvg(*options); } };
}
}
