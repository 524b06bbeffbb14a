// kartovex svg IN OUT.svg [--size W H] [--label FIELD] [--json]: a map of a vector
// file as an SVG document, drawn without a display.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"
#include "kartovex_file_names.h"
#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_vector_io.h"
#include "kartovex_write_report.h"

#include "vtkActor.h"
#include "vtkAbstractArray.h"
#include "vtkActor2D.h"
#include "vtkCellArray.h"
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
#include "vtkStrArray.h"
#include "vtkTextProperty.h"
#include "vtkVariant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace kartovex::apps
{
namespace
{
// The parser writes into these members through the references AddCommand_svg binds, and RunSvg
// reads them once parsing is over.
struct SvgOptions
{
  std::string Input;
  std::string Output;
  std::vector<int> Size{ 800, 600 };
  std::string Label;
  bool Json = false;
  bool Quiet = false;
};

// The size of label text, in pixels.
constexpr int LabelFontSize = 12;

// The widest label text of column, in characters (at least 1).
std::size_t WidestLabel(vtkAbstractArray* column)
{
  // Starting at 1 leaves room for one character even when the column is empty or holds only empty
  // text.
  std::size_t widest = 1;
  auto* text = vtkStrArray::SafeDownCast(column);
  for (vtkIdType i = 0; column && i < column->GetNumberOfTuples(); ++i)
  {
    // A null string counts as empty. Text is measured in bytes, so a letter that UTF-8 stores in
    // two bytes counts as two and widens the margin a little.
    const char* value = text ? text->GetString(i) : nullptr;
    widest = std::max(widest,
      text ? std::strlen(value ? value : "") : column->GetVariantValue(i).ToString().size());
  }
  return widest;
}

// Two vertices at the corners of data's box grown so that,
// once the exporter fits the box to the window, every side keeps a margin
// of the window: room for point symbols on the edge, and for label text,
// which runs right of and above its point.
vtkSmartPointer<vtkPolyData> MarginFrame(
  vtkPolyData* data, int width, int height, std::size_t labelCharacters)
{
  // VTK orders the bounds xmin, xmax, ymin, ymax, zmin, zmax.
  double b[6];
  data->GetBounds(b);
  // An 800 x 600 window gets 0.03 * 800 = 24 pixels; a 300 x 200 one would get 9, so the floor of
  // 10 applies.
  const double edge = std::max(10.0, 0.03 * std::max(width, height));
  const double left = edge;
  const double bottom = edge;
  // The width of a character is taken as 0.6 of the font size: ten characters need 0.6 * 12 * 10 =
  // 72 pixels, which makes the right margin 96 in an 800 x 600 window.
  const double right = edge + (labelCharacters ? 0.6 * LabelFontSize * labelCharacters : 0.0);
  const double top = edge + (labelCharacters ? LabelFontSize : 0.0);
  const double dx = b[1] - b[0];
  const double dy = b[3] - b[2];
  // The pixels per map unit left for the data once the margins are kept.
  const double across = std::max(1.0, width - left - right);
  // The floor of one pixel keeps the scale positive when the margins alone are larger than the
  // window.
  const double up = std::max(1.0, height - bottom - top);
  // Stays 0 when the data is a single spot with no extent in x or y; the frame then gets no
  // corners.
  double scale = 0.0;
  if (dx > 0 && dy > 0)
  {
    // The tighter direction decides. For 1000 x 500 map units in 800 x 600 pixels without labels,
    // the ratios are 752 / 1000 = 0.752 and 552 / 500 = 1.104, so the scale is 0.752 and a margin
    // of 24 pixels becomes about 31.9 map units.
    scale = std::min(across / dx, up / dy);
  }
  else if (dx > 0 || dy > 0)
  {
    // Data on a horizontal or vertical line has one extent only, and dividing by the other would
    // be a division by zero.
    scale = dx > 0 ? across / dx : up / dy;
  }
  auto frame = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> corners;
  // The margins are divided by the scale, so a scale of zero or infinity would put the corners at
  // unusable coordinates.
  if (scale > 0 && std::isfinite(scale))
  {
    corners->InsertNextPoint(b[0] - left / scale, b[2] - bottom / scale, b[4]);
    corners->InsertNextPoint(b[1] + right / scale, b[3] + top / scale, b[5]);
  }
  frame->SetPoints(corners);
  vtkNew<vtkCellArray> vertices;
  for (vtkIdType i = 0; i < corners->GetNumberOfPoints(); ++i)
  {
    vertices->InsertNextCell(1, &i);
  }
  frame->SetVerts(vertices);
  return frame;
}

// The centres of the first cell of each record (a polygon's outer ring, a
// road's first part): one label per feature.
vtkSmartPointer<vtkPolyData> FirstOfEachRecord(vtkPolyData* centers, vtkPolyData* data)
{
  auto result = vtkSmartPointer<vtkPolyData>::New();
  vtkDataArray* records = data->GetCellData()->GetArray(RecordNumberArray);
  // Centres and record numbers are matched by index, which holds only while there is one centre
  // per cell. Without record numbers, or with differing counts, each centre keeps its label.
  if (!records || records->GetNumberOfTuples() != centers->GetNumberOfPoints())
  {
    result->ShallowCopy(centers);
    return result;
  }
  vtkNew<vtkPoints> points;
  vtkPointData* in = centers->GetPointData();
  vtkPointData* out = result->GetPointData();
  // Sets up the same columns in the result, which CopyData needs before it can fill them row by
  // row.
  out->CopyAllocate(in);
  for (vtkIdType i = 0; i < centers->GetNumberOfPoints(); ++i)
  {
    // Only the previous cell is compared, so the parts of a record must follow one another.
    // Records 0, 0, 1, 2, 2 keep the centres 0, 2 and 3.
    if (i == 0 || records->GetTuple1(i) != records->GetTuple1(i - 1))
    {
      // The attributes move with the point to its new index, so the label column stays in step
      // with the points.
      out->CopyData(in, i, points->InsertNextPoint(centers->GetPoint(i)));
    }
  }
  result->SetPoints(points);
  return result;
}

// Refuses bad options before the input is read, then builds a scene of data, margin frame and
// labels, and hands its window to the exporter. Each refusal returns ExitFailure after a message.
int RunSvg(const SvgOptions& options)
{
  Messages messages;
  if (!HasExtension(options.Output, ".svg"))
  {
    messages.Error("OUT must end in .svg: " + options.Output);
    return ExitFailure;
  }
  // The count is tested first because the later tests index both entries.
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
  Progress progress(options.Quiet || options.Json, messages);
  VectorInput input = ReadVector(options.Input, messages, progress);
  if (!input.Data)
  {
    return ExitFailure;
  }
  // A borrowed pointer: input owns the data and has to outlive the scene and the report.
  vtkPolyData* data = input.Data;
  if (data->GetNumberOfCells() == 0)
  {
    messages.Error(options.Input + " has no features to draw");
    return ExitFailure;
  }
  // Label columns are looked up among the cell attributes only; WidestLabel and the label mapper
  // below rely on the column being there.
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
  // The colour comes from the actor's property, not from an attribute column that happens to be
  // the active scalars.
  mapper->ScalarVisibilityOff();
  vtkNew<vtkActor> actor;
  actor->SetMapper(mapper);
  // One colour serves the whole file, chosen by its highest kind of cell: polygons before lines,
  // lines before points. A file with both polygons and lines is drawn in the polygon colour.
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
  // The frame adds to the bounds the exporter fits; fully transparent, it
  // is not drawn.
  vtkNew<vtkPolyDataMapper> frameMapper;
  // Zero characters means no room for text, which differs from a labelled but empty column, whose
  // width is 1.
  frameMapper->SetInputData(MarginFrame(data, options.Size[0], options.Size[1],
    options.Label.empty() ? 0 : WidestLabel(data->GetCellData()->GetAbstractArray(options.Label.c_str()))));
  vtkNew<vtkActor> frame;
  frame->SetMapper(frameMapper);
  frame->GetProperty()->SetOpacity(0.0);
  renderer->AddActor(frame);

  vtkNew<vtkCellCenters> centers;
  vtkNew<vtkLabeledDataMapper> labels;
  if (!options.Label.empty())
  {
    centers->SetInputData(data);
    // The centres must be computed before FirstOfEachRecord reads the filter's output.
    if (!RunStep(centers, "Placing labels", messages, progress))
    {
      return ExitFailure;
    }
    labels->SetInputData(FirstOfEachRecord(centers->GetOutput(), data));
    // The filter passes cell attributes on as point attributes, so the column is found by name on
    // the centres.
    labels->SetLabelModeToLabelFieldData();
    labels->SetFieldDataName(options.Label.c_str());
    labels->GetLabelTextProperty()->SetColor(0, 0, 0);
    labels->GetLabelTextProperty()->SetFontSize(LabelFontSize);
    vtkNew<vtkActor2D> labelActor;
    labelActor->SetMapper(labels);
    renderer->AddActor2D(labelActor);
  }

  vtkNew<vtkSVGExporterX> exporter;
  exporter->SetRenderWindow(window);
  exporter->SetFileName(options.Output.c_str());
  messages.Watch(exporter);
  // Write() gives no result to test, so a failure shows as a rise in the error count; the exporter
  // has to be watched before it runs.
  const int errorsBefore = messages.GetNumberOfErrors();
  exporter->Write();
  if (messages.GetNumberOfErrors() != errorsBefore)
  {
    return ExitFailure;
  }
  // The report replaces the summary line, and --quiet does not suppress it.
  if (options.Json)
  {
    WriteReport report;
    report.Command = "svg";
    report.Input = options.Input;
    report.Output = options.Output;
    report.Format = "svg";
    report.Details["size"] = { options.Size[0], options.Size[1] };
    report.Records = CountRecords(data);
    // Parts are cells, so a record of several parts adds more than one here.
    report.Parts = data->GetNumberOfCells();
    report.Points = CountCellPoints(data);
    // Both the system and its text may be absent; the report then gets an empty text.
    const char* esri = input.System ? input.System->GetESRIString() : nullptr;
    report.CoordinateSystem = EsriSystemJson(esri ? esri : "");
    // VTK gives inverted bounds for data without points, so this flag tells whether the six
    // numbers mean anything.
    report.HasBounds = data->GetNumberOfPoints() > 0;
    data->GetBounds(report.Bounds.data());
    PrintWriteReport(report);
  }
  else if (!options.Quiet)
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
  // Parsing and the run both happen after this function has returned. The shared pointer copied
  // into the lambda keeps the bound options alive until then.
  auto options = std::make_shared<SvgOptions>();
  CLI::App* command = app.add_subcommand("svg", "Draw a vector file as an SVG map");
  command->description(
    "Draw the features of IN (.shp, .dgn or .vtp) into an SVG document OUT of\n"
    "W x H pixels (800 x 600 unless --size), fitted to the window with their\n"
    "aspect kept and a margin all round; --label writes each feature's value of FIELD at its centre.\n"
    "Nothing is rendered on screen: no display is needed.");
  command->footer("Example: kartovex svg examples/data/parcels.shp parcels.svg --size 400 300 "
                  "--label NAME");
  command->add_option("IN", options->Input, "The vector file to draw (.shp, .dgn or .vtp)")
    ->required();
  command->add_option("OUT", options->Output, "The SVG document to write (.svg)")->required();
  command->add_option("--size", options->Size, "Width and height in pixels")->expected(2);
  command->add_option("--label", options->Label, "Label each feature with this column");
  command->add_flag("--json", options->Json,
    "Report what was drawn (file, records, parts, points, coordinate system, bounds) as JSON");
  command->add_flag("-q,--quiet", options->Quiet, "Show no progress and no summary");
  return Command{ command, [options]() { return RunSvg(*options); } };
}
}
