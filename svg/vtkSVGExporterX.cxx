#include "vtkSVGExporterX.h"
#include "PolyDataCellSizeCheck.h"

#include "FileSetReplacement.h"
#include "SvgNumberFormat.h"
#include "SvgXmlEscape.h"

#include "vtkActor.h"
#include "vtkActor2D.h"
#include "vtkCamera.h"
#include "vtkCellArray.h"
#include "vtkCommand.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkLabeledDataMapper.h"
#include "vtkMath.h"
#include "vtkMatrix4x4.h"
#include "vtkMergePoints.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkPolyDataMapper2D.h"
#include "vtkProp.h"
#include "vtkPropCollection.h"
#include "vtkProperty.h"
#include "vtkProperty2D.h"
#include "vtkQuantizePolyDataPoints.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkRendererCollection.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkTextActor.h"
#include "vtkTextProperty.h"
#include "vtkVariant.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkSVGExporterX);

namespace
{
using kartovex::svg::AppendInteger;
using kartovex::svg::AppendNumber;

// The filter id has to match the url(#shadow) reference that WriteShadowStart writes.
const char* const ShadowDefinition =
  "<defs> <filter id=\"shadow\" > <feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"4\" "
  "result=\"blur\"/> <feOffset in=\"blur\" dx=\"4\" dy=\"4\" result=\"blurredOffset\"/> "
  "<feComposite in=\"blur\" in2=\"SourceAlpha\" operator=\"in\" result=\"composited\"/> "
  "<feComposite in=\"SourceGraphic\" in2=\"composited\" operator=\"arithmetic\" k1=\"0\" "
  "k2=\"1\" k3=\"1\" k4=\"0\" result=\"composited2\"/> <feMerge> <feMergeNode "
  "in=\"blurredOffset\"/> <feMergeNode in=\"composited2\"/> </feMerge> </filter> </defs> ";

// The longest label text, in characters.
constexpr std::size_t MaximumLabelCharacters = 511;

// "rgb(R,G,B)" from components in 0..1, each times 255 rounded down.
std::string RgbText(const double color[3])
{
  std::string text = "rgb(";
  for (int i = 0; i < 3; ++i)
  {
    // NaN is singled out because clamping cannot be relied on to remove it. A component of 0.5
    // gives floor(127.5), so 127.
    double c = std::isnan(color[i]) ? 0.0 : std::min(std::max(color[i], 0.0), 1.0);
    AppendInteger(text, static_cast<long long>(std::floor(c * 255.0)));
    text.push_back(i < 2 ? ',' : ')');
  }
  return text;
}

// World points to document pixels: the camera's view matrix, then the fit of
// the view-space bounds into the window (aspect kept), then y flipped.
struct DocumentFit
{
  // Row-major, with the translation in the fourth column; ToView depends on this layout. The
  // identity stands until ExportRenderer copies a camera matrix in.
  double View[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
  double Scale = 1.0;
  double ViewX = 0.0; // view-space point that lands on (OffsetX, OffsetY)
  double ViewY = 0.0;
  double OffsetX = 0.0;
  double OffsetY = 0.0;
  double Height = 0.0;

  // Computes no depth. Only the view matrix is applied, not the camera's projection, so a
  // perspective camera is drawn without foreshortening.
  void ToView(const double p[3], double* vx, double* vy) const
  {
    const double* m = this->View;
    double x = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
    double y = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
    const double w = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
    // Skips the division in the usual case of w equal to 1, and for w equal to 0, where it would
    // produce infinities.
    if (w != 0.0 && w != 1.0)
    {
      x /= w;
      y /= w;
    }
    *vx = x;
    *vy = y;
  }

  void Apply(const double p[3], double out[3]) const
  {
    double vx, vy;
    this->ToView(p, &vx, &vy);
    out[0] = (vx - this->ViewX) * this->Scale + this->OffsetX;
    // View y grows upwards and SVG y downwards, hence the subtraction from the height.
    out[1] = this->Height - ((vy - this->ViewY) * this->Scale + this->OffsetY);
    // With z fixed at 0, points that differ only in depth coincide, so the later quantization can
    // merge them.
    out[2] = 0.0;
  }

  // Fits view-space bounds [x0, x1] x [y0, y1] into a width x height window.
  void Fit(bool valid, double x0, double x1, double y0, double y1, double width, double height)
  {
    this->Height = height;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    if (!valid || !std::isfinite(dx) || !std::isfinite(dy) || dx < 0 || dy < 0)
    {
      // Nothing to fit: view units are pixels from the lower left corner.
      this->Scale = 1.0;
      this->ViewX = this->ViewY = this->OffsetX = this->OffsetY = 0.0;
      return;
    }
    if (dx > 0 && dy > 0)
    {
      // The smaller ratio is the one at which both extents still fit.
      this->Scale = std::min(width / dx, height / dy);
    }
    else if (dx > 0)
    {
      // With no vertical extent the width alone sets the scale, which avoids dividing by zero; the
      // offset below then puts the line at half the height.
      this->Scale = width / dx;
    }
    else if (dy > 0)
    {
      this->Scale = height / dy;
    }
    else
    {
      this->Scale = 1.0; // a single point: the middle of the window
    }
    // The lower left corner of the bounds lands on the offsets, which split the unused space
    // evenly. Bounds of 10 x 5 in a 300 x 300 window give scale 30 and offsets 0 and 75, so the
    // bottom edge lands at y 225 and the top edge at y 75.
    this->ViewX = x0;
    this->ViewY = y0;
    this->OffsetX = (width - dx * this->Scale) / 2.0;
    this->OffsetY = (height - dy * this->Scale) / 2.0;
  }
};

// Whether a data type holds signed integers, unsigned integers or reals.
enum class ValueKind
{
  Signed,
  Unsigned,
  Real
};

// Decides which 64-bit or double reading ExportLabelData takes of a value. Types not listed, plain
// char and vtkIdType among them, count as signed.
ValueKind KindOf(int dataType)
{
  switch (dataType)
  {
    case VTK_FLOAT:
    case VTK_DOUBLE:
      return ValueKind::Real;
    case VTK_BIT:
    case VTK_UNSIGNED_CHAR:
    case VTK_UNSIGNED_SHORT:
    case VTK_UNSIGNED_INT:
    case VTK_UNSIGNED_LONG:
    case VTK_UNSIGNED_LONG_LONG:
      return ValueKind::Unsigned;
    default:
      return ValueKind::Signed;
  }
}
}

class vtkSVGExporterXInternals
{
public:
  std::string Document;
  bool Running = false;
  bool ShadowWritten = false;
  bool InvalidInput = false; // some input had cells VTK cannot index
  int Width = 300;
  int Height = 300;
  // Recomputed for each renderer before its props are exported.
  DocumentFit Fit;
  // Set together with Opacity by ExportData and read by ExportCell for each cell, so the text is
  // formatted once per data set.
  std::string Color; // "rgb(R,G,B)" of the data set being exported
  std::string Opacity;
  // Replaced by each ExportData call. It starts as an empty data set, so GetTransformedInput has
  // an object to return before the first export.
  vtkSmartPointer<vtkPolyData> TransformedInput = vtkSmartPointer<vtkPolyData>::New();
};

vtkSVGExporterX::vtkSVGExporterX()
  : Internals(new vtkSVGExporterXInternals)
{
  // Execute compares against this exact word to decide that there is no background image.
  this->SetBackgroundImageUrl("noimage");
}

vtkSVGExporterX::~vtkSVGExporterX()
{
  this->SetFileName(nullptr);
  this->SetBackgroundImageUrl(nullptr);
  // Allocated with new[] in Execute and owned by this object.
  delete[] this->StringOutput;
  delete this->Internals;
}

vtkPointSet* vtkSVGExporterX::GetTransformedInput()
{
  // Borrowed pointer to the quantized data set in document pixels that was exported last; during a
  // cell event it is the one holding the current cell.
  return this->Internals->TransformedInput;
}

void vtkSVGExporterX::WriteToStream(const char* text)
{
  // The text goes in unescaped, so an observer can add child elements but has to supply
  // well-formed markup itself.
  if (this->Internals->Running && text)
  {
    this->Internals->Document += text;
  }
}

void vtkSVGExporterX::WriteData()
{
  this->Execute();
}

void vtkSVGExporterX::Execute()
{
  vtkSVGExporterXInternals& in = *this->Internals;
  in.ShadowWritten = false;
  in.InvalidInput = false;

  // The document goes to a temporary file beside FileName, which it
  // replaces only once written whole: a failed write keeps the earlier file.
  kartovex::frame::FileSetReplacement file;
  std::string temporary;
  if (!this->GenerateStringOutput)
  {
    if (this->FileName && *this->FileName)
    {
      temporary = file.Add(this->FileName);
    }
    if (temporary.empty())
    {
      vtkErrorMacro("Could not open file : " << (this->FileName ? this->FileName : ""));
      return;
    }
  }
  if (!this->RenderWindow)
  {
    vtkErrorMacro("No render window to export");
    return;
  }

  const int* size = this->RenderWindow->GetSize();
  in.Width = size[0] > 0 ? size[0] : 300;
  in.Height = size[1] > 0 ? size[1] : 300;

  std::string& doc = in.Document;
  doc.clear();
  in.Running = true;
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?> "
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20010904//EN\" "
         "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\"> \n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";
  AppendInteger(doc, in.Width);
  doc += "px\" height=\"";
  AppendInteger(doc, in.Height);
  doc += "px\" > ";

  if (!this->BackgroundImageUrl || std::strcmp(this->BackgroundImageUrl, "noimage") != 0)
  {
    doc += "<defs><filter id=\"backid\"> <feImage xlink:href=\"";
    kartovex::svg::AppendEscapedXml(doc, this->BackgroundImageUrl);
    doc += "\" result=\"BackgroundImage\" /></filter></defs>\n"
           "<g style=\"filter:url(#backid)\"><rect width=\"";
    AppendInteger(doc, in.Width);
    doc += "\" height=\"";
    AppendInteger(doc, in.Height);
    doc += "\" style=\"filter:url(#backid);\"/> </g>\n";
  }

  vtkRendererCollection* renderers = this->RenderWindow->GetRenderers();
  this->RendererIndex = 0;
  vtkCollectionSimpleIterator it;
  renderers->InitTraversal(it);
  bool first = true;
  while (vtkRenderer* renderer = renderers->GetNextRenderer(it))
  {
    if (!first)
    {
      ++this->RendererIndex;
    }
    first = false;
    this->ExportRenderer(renderer);
  }
  doc += "</svg>";
  in.Running = false;
  if (in.InvalidInput)
  {
    // Told where it was found; no document is written.
    std::string().swap(doc);
    return;
  }

  if (this->GenerateStringOutput)
  {
    char* copy = new char[doc.size() + 1];
    std::memcpy(copy, doc.c_str(), doc.size() + 1);
    delete[] this->StringOutput;
    this->StringOutput = copy;
    vtkDebugMacro(<< this->StringOutput);
  }
  else
  {
    bool atClose = false;
    std::string failure;
    std::string failedTarget;
    if (const int error = kartovex::frame::WriteWholeFile(temporary, doc, &atClose))
    {
      failure = std::string(atClose ? "closing failed: " : "write failed: ") + std::strerror(error);
    }
    else if (const int renameError = file.Commit(failedTarget))
    {
      failure = std::string("renaming into place failed: ") + std::strerror(renameError);
    }
    if (!failure.empty())
    {
      vtkErrorMacro("Could not write file : " << this->FileName << " (" << failure << ")");
    }
  }
  // Keep no copy of a large document between exports.
  std::string().swap(doc);
}

// Works in a fixed order: the view matrix is copied first because the bounds are measured through
// it, then the fit is set, and only then are props exported, since each of them is placed with
// that fit.
void vtkSVGExporterX::ExportRenderer(vtkRenderer* renderer)
{
  vtkSVGExporterXInternals& in = *this->Internals;
  // Without a camera there is no view to export; resetting sets one up that takes in the visible
  // props.
  if (!renderer->IsActiveCameraCreated())
  {
    renderer->ResetCamera();
  }
  vtkCamera* camera = renderer->GetActiveCamera();
  vtkMatrix4x4* view = camera->GetViewTransformMatrix();
  std::copy(&view->Element[0][0], &view->Element[0][0] + 16, in.Fit.View);

  // The bounds to fit: the visible props, and the points that visible
  // labeled-data mappers label (2D props have no bounds of their own).
  double bounds[6];
  renderer->ComputeVisiblePropBounds(bounds);
  vtkPropCollection* props = renderer->GetViewProps();
  vtkCollectionSimpleIterator pit;
  props->InitTraversal(pit);
  while (vtkProp* prop = props->GetNextProp(pit))
  {
    auto* actor2D = vtkActor2D::SafeDownCast(prop);
    auto* labels = actor2D ? vtkLabeledDataMapper::SafeDownCast(actor2D->GetMapper()) : nullptr;
    if (!labels || !prop->GetVisibility())
    {
      continue;
    }
    // Brings the labelled data up to date, so that its points and bounds are those the labels will
    // use. Without a connection there is no algorithm to call.
    if (labels->GetNumberOfInputConnections(0) > 0)
    {
      labels->GetInputAlgorithm()->Update();
    }
    if (vtkDataSet* input = labels->GetInput())
    {
      if (input->GetNumberOfPoints() > 0)
      {
        double more[6];
        input->GetBounds(more);
        for (int i = 0; i < 3; ++i)
        {
          bounds[2 * i] = std::min(bounds[2 * i], more[2 * i]);
          bounds[2 * i + 1] = std::max(bounds[2 * i + 1], more[2 * i + 1]);
        }
      }
    }
  }

  // Inverted bounds on an axis mean that there is nothing to fit; Fit then falls back to one view
  // unit per pixel.
  const bool valid = vtkMath::AreBoundsInitialized(bounds) && bounds[0] <= bounds[1] &&
    bounds[2] <= bounds[3] && bounds[4] <= bounds[5];
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (valid)
  {
    bool firstCorner = true;
    for (int corner = 0; corner < 8; ++corner)
    {
      // The three bits of corner choose minimum or maximum for x, y and z: corner 5, binary 101,
      // takes bounds[1], bounds[2] and bounds[5]. All eight are needed because a rotated camera
      // can bring any of them to the edge of the view.
      const double p[3] = {
        bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)], bounds[4 + ((corner >> 2) & 1)]
      };
      double vx, vy;
      in.Fit.ToView(p, &vx, &vy);
      // The first corner seeds the extremes; starting from the zeros above would pull the view
      // origin into the fit.
      x0 = firstCorner ? vx : std::min(x0, vx);
      x1 = firstCorner ? vx : std::max(x1, vx);
      y0 = firstCorner ? vy : std::min(y0, vy);
      y1 = firstCorner ? vy : std::max(y1, vy);
      firstCorner = false;
    }
  }
  in.Fit.Fit(valid, x0, x1, y0, y1, in.Width, in.Height);

  this->ActorIndex = 0;
  bool firstProp = true;
  props->InitTraversal(pit);
  while (vtkProp* prop = props->GetNextProp(pit))
  {
    // Counted before the visibility test, so ActorIndex is the position in the renderer's full
    // prop list, hidden props included.
    if (!firstProp)
    {
      ++this->ActorIndex;
    }
    firstProp = false;
    if (!prop->GetVisibility())
    {
      continue;
    }
    // Exclusive: a text actor is also a 2D actor with a poly data mapper.
    if (auto* actor = vtkActor::SafeDownCast(prop))
    {
      this->ExportActor(actor);
    }
    else if (auto* actor2D = vtkActor2D::SafeDownCast(prop))
    {
      this->ExportActor2D(actor2D);
    }
  }
}

void vtkSVGExporterX::ExportActor(vtkActor* actor)
{
  vtkProperty* property = actor->GetProperty();
  // Written as a negation so that a NaN opacity is skipped along with zero and negative ones.
  if (!(property->GetOpacity() > 0))
  {
    return;
  }
  auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper());
  // Mappers of another kind and mappers without input end up as null here and draw nothing.
  vtkPolyData* input = mapper ? mapper->GetInput() : nullptr;
  if (!input)
  {
    return;
  }
  double color[3];
  property->GetColor(color);
  this->ExportData(input, color, property->GetOpacity());
}

void vtkSVGExporterX::ExportActor2D(vtkActor2D* actor)
{
  if (auto* text = vtkTextActor::SafeDownCast(actor))
  {
    this->ExportTextData(text);
    return;
  }
  vtkMapper2D* mapper = actor->GetMapper();
  if (auto* polyMapper = vtkPolyDataMapper2D::SafeDownCast(mapper))
  {
    vtkProperty2D* property = actor->GetProperty();
    vtkPolyData* input = polyMapper->GetInput();
    // Checked here as ExportActor does for 3D actors, so that ExportData gets a non-null input and
    // a positive opacity.
    if (property->GetOpacity() > 0 && input)
    {
      this->ExportData(input, property->GetColor(), property->GetOpacity());
    }
  }
  else if (auto* labels = vtkLabeledDataMapper::SafeDownCast(mapper))
  {
    this->ExportLabelData(labels);
  }
}

// Returns a new data set whose reference belongs to the caller, which is why both callers use
// TakeReference. Point i of the result is point i of the input, in document pixels.
vtkPolyData* vtkSVGExporterX::makeTransformedPointSet(vtkDataSet* input)
{
  vtkSVGExporterXInternals& in = *this->Internals;
  auto* output = vtkPolyData::New();
  if (auto* poly = vtkPolyData::SafeDownCast(input))
  {
    // Shares cells and attributes with the input; only the points are replaced below, so the
    // caller's data keeps its own coordinates.
    output->ShallowCopy(poly);
  }
  else
  {
    // Data sets of other types bring their point data but no cells, which is enough for labels.
    output->GetPointData()->ShallowCopy(input->GetPointData());
  }
  const vtkIdType n = input->GetNumberOfPoints();
  vtkNew<vtkPoints> points;
  // Must be double: the cast to vtkDoubleArray below would otherwise yield null. It also lets
  // Apply write straight into the array, three values per point.
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(n);
  double* out = vtkDoubleArray::SafeDownCast(points->GetData())->GetPointer(0);
  for (vtkIdType i = 0; i < n; ++i)
  {
    double p[3];
    input->GetPoint(i, p);
    in.Fit.Apply(p, out + 3 * i);
  }
  output->SetPoints(points);
  return output;
}

void vtkSVGExporterX::ExportData(vtkPolyData* input, const double color[3], double opacity)
{
  vtkSVGExporterXInternals& in = *this->Internals;
  const std::string undersized = kartovex::frame::DescribeUndersizedCell(input);
  if (!undersized.empty())
  {
    vtkErrorMacro("Invalid input of an actor: " << undersized);
    in.InvalidInput = true;
    return;
  }
  in.Color = RgbText(color);
  in.Opacity.clear();
  AppendNumber(in.Opacity, opacity);

  vtkSmartPointer<vtkPolyData> transformed;
  transformed.TakeReference(this->makeTransformedPointSet(input));
  vtkNew<vtkQuantizePolyDataPoints> quantize;
  quantize->SetQFactor(1.0);
  // The merge locator's automatic buckets assume 3D data: for flat data they
  // hold hundreds of points each and merging turns quadratic. Bucket the
  // document plane instead, about eight points to a bucket.
  const vtkIdType pointCount = transformed->GetNumberOfPoints();
  if (pointCount > 0)
  {
    double b[6];
    transformed->GetBounds(b);
    const double dx = std::max(b[1] - b[0], 1.0);
    const double dy = std::max(b[3] - b[2], 1.0);
    if (std::isfinite(dx) && std::isfinite(dy))
    {
      const double buckets = std::max(1.0, static_cast<double>(pointCount) / 8.0);
      const double nx = std::min(std::max(std::ceil(std::sqrt(buckets * dx / dy)), 1.0), buckets);
      const double ny = std::min(std::max(std::ceil(buckets / nx), 1.0), buckets);
      vtkNew<vtkMergePoints> locator;
      locator->AutomaticOff();
      locator->SetDivisions(static_cast<int>(nx), static_cast<int>(ny), 1);
      quantize->SetLocator(locator);
    }
  }
  quantize->SetInputData(transformed);
  quantize->Update();
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->ShallowCopy(quantize->GetOutput());
  in.TransformedInput = data;

  const vtkIdType cells = data->GetNumberOfCells();
  for (vtkIdType cell = 0; cell < cells; ++cell)
  {
    this->CellIndex = static_cast<int>(cell);
    this->InvokeEvent(vtkCommand::StartEvent);
    this->ExportCell(data, cell);
    this->InvokeEvent(vtkCommand::EndEvent);
  }
}

void vtkSVGExporterX::ExportCell(vtkPolyData* data, vtkIdType cell)
{
  vtkSVGExporterXInternals& in = *this->Internals;
  std::string& doc = in.Document;
  const int type = data->GetCellType(cell);
  // Two-point lines are polylines too: dropping them would lose every
  // simple segment (and what quantization turns into one).
  if (type != VTK_VERTEX && type != VTK_LINE && type != VTK_POLY_LINE && type != VTK_TRIANGLE &&
    type != VTK_POLYGON && type != VTK_QUAD)
  {
    // Other types, such as poly-vertices and triangle strips, write nothing, though their start
    // and end events still fire.
    return;
  }
  vtkIdType count = 0;
  const vtkIdType* ids = nullptr;
  data->GetCellPoints(cell, count, ids);
  vtkPoints* points = data->GetPoints();
  double p[3];
  if (type == VTK_VERTEX)
  {
    bool wrote = false;
    for (vtkIdType i = 0; i < count; ++i)
    {
      points->GetPoint(ids[i], p);
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
      {
        continue; // a point with no place in the picture (NaN, infinite)
      }
      wrote = true;
      doc += "<circle fill=\"";
      doc += in.Color;
      doc += "\" opacity=\"";
      doc += in.Opacity;
      doc += "\"  cx=\"";
      AppendNumber(doc, p[0]);
      doc += "\" cy=\"";
      AppendNumber(doc, p[1]);
      doc += " \" r=\"1%\" id=\"";
      AppendInteger(doc, this->CellIndex);
      doc += "\">\n";
      // Fired while the element is open, so text passed to WriteToStream becomes its content.
      this->InvokeEvent(vtkCommand::UserEvent);
    }
    // A VTK_VERTEX cell has a single point, so at most one circle was opened and one closing tag
    // balances it; for a point that was skipped there is none to close.
    if (wrote)
    {
      doc += "</circle>\n";
    }
    return;
  }
  // Points with no place in the picture (NaN, infinite) are left out of the
  // outline; an outline with none left is not written.
  std::vector<std::array<double, 2>> outline;
  outline.reserve(static_cast<std::size_t>(count));
  for (vtkIdType i = 0; i < count; ++i)
  {
    points->GetPoint(ids[i], p);
    if (std::isfinite(p[0]) && std::isfinite(p[1]))
    {
      outline.push_back({ p[0], p[1] });
    }
  }
  if (outline.empty())
  {
    return;
  }
  const bool line = type == VTK_LINE || type == VTK_POLY_LINE;
  // A line carries the colour in its stroke and has no fill, while a polygon is filled with it and
  // outlined in black.
  doc += line ? "<polyline fill=\"none\" stroke=\"" : "<polygon fill=\"";
  doc += in.Color;
  doc += line ? "\" opacity=\"" : "\" stroke=\"rgb(0,0,0)\" opacity=\"";
  doc += in.Opacity;
  doc += "\" points=\"";
  for (const auto& xy : outline)
  {
    AppendNumber(doc, xy[0]);
    doc.push_back(',');
    AppendNumber(doc, xy[1]);
    doc.push_back(' ');
  }
  doc += "\" id=\"";
  AppendInteger(doc, this->CellIndex);
  doc += "\">\n";
  // As with circles, this has to come between the opening and the closing tag.
  this->InvokeEvent(vtkCommand::UserEvent);
  doc += line ? "</polyline>\n" : "</polygon>\n";
}

// Opens a group only when the property has a shadow; the caller must then append the closing tag
// under the same condition.
void vtkSVGExporterX::WriteShadowStart(vtkTextProperty* property)
{
  vtkSVGExporterXInternals& in = *this->Internals;
  if (!property->GetShadow())
  {
    return;
  }
  // Written on first use, so documents without shadows carry no filter, and later shadowed texts
  // refer back to this one.
  if (!in.ShadowWritten)
  {
    in.Document += ShadowDefinition;
    in.Document += "\n";
    in.ShadowWritten = true;
  }
  in.Document += "<g filter=\"url(#shadow)\">";
}

// Takes text that is already escaped and appends it as it is. Of the property, only colour and
// horizontal justification are used.
void vtkSVGExporterX::WriteTextElement(const char* escapedText,
  float x,
  float y,
  vtkTextProperty* property)
{
  std::string& doc = this->Internals->Document;
  doc += "<text x=\"";
  AppendNumber(doc, x);
  doc += "\" y=\"";
  AppendNumber(doc, y);
  doc += "\" fill=\"";
  doc += RgbText(property->GetColor());
  doc += "\" text-anchor=\"";
  // The anchor tells the viewer which part of the text sits at x, so no text width has to be
  // measured here.
  switch (property->GetJustification())
  {
    case VTK_TEXT_CENTERED:
      doc += "middle";
      break;
    case VTK_TEXT_RIGHT:
      doc += "end";
      break;
    default:
      doc += "start";
  }
  doc += "\" >";
  doc += escapedText;
  doc += "</text>";
}

void vtkSVGExporterX::ExportTextData(vtkTextActor* actor)
{
  vtkTextProperty* property = actor->GetTextProperty();
  if (!property)
  {
    return;
  }
  this->WriteShadowStart(property);
  const double* position = actor->GetPosition();
  const std::string text = kartovex::svg::EscapeXml(actor->GetInput());
  this->WriteTextElement(text.c_str(),
    static_cast<float>(position[0]),
    static_cast<float>(this->Internals->Height - position[1]),
    property);
  if (property->GetShadow())
  {
    this->Internals->Document += "</g>";
  }
}

void vtkSVGExporterX::ExportLabelData(vtkLabeledDataMapper* mapper)
{
  vtkTextProperty* property = mapper->GetLabelTextProperty();
  if (!property)
  {
    return;
  }
  this->WriteShadowStart(property);
  // Closes the shadow group however the labels end.
  struct CloseGroup
  {
    vtkSVGExporterX* Self;
    bool Shadow;
    ~CloseGroup()
    {
      if (this->Shadow)
      {
        this->Self->Internals->Document += "</g>";
      }
    }
  } closeGroup{ this, property->GetShadow() != 0 };

  vtkDataSet* input = mapper->GetInput();
  const std::string undersized = kartovex::frame::DescribeUndersizedCell(vtkPolyData::SafeDownCast(input));
  if (!undersized.empty())
  {
    vtkErrorMacro("Invalid input of a label mapper: " << undersized);
    this->Internals->InvalidInput = true;
    return;
  }
  vtkSmartPointer<vtkPolyData> transformed;
  if (input)
  {
    transformed.TakeReference(this->makeTransformedPointSet(input));
  }
  vtkAbstractArray* array = nullptr;
  if (transformed)
  {
    vtkPointData* pointData = transformed->GetPointData();
    if (mapper->GetLabelMode() == VTK_LABEL_SCALARS)
    {
      array = pointData->GetScalars();
    }
    else if (mapper->GetLabelMode() == VTK_LABEL_FIELD_DATA)
    {
      const char* name = mapper->GetFieldDataName();
      array = name ? pointData->GetAbstractArray(name)
                   : pointData->GetAbstractArray(mapper->GetFieldDataArray());
    }
  }
  auto* strings = vtkStrArray::SafeDownCast(array);
  auto* stringValues = vtkStringArray::SafeDownCast(array);
  auto* numbers = strings ? nullptr : vtkDataArray::SafeDownCast(array);
  const int components = array ? array->GetNumberOfComponents() : 0;
  const int component = std::max(mapper->GetLabeledComponent(), 0);
  if (!(strings || stringValues || numbers) || (!strings && component >= components))
  {
    vtkErrorMacro("No valid data array for labeling");
    return;
  }

  const char* formatText = mapper->GetLabelFormat();
  const kartovex::svg::LabelNumberFormat format(formatText);
  if (numbers && formatText && !format.IsValid())
  {
    vtkErrorMacro("Label format must hold exactly one numeric conversion: " << formatText);
    return;
  }

  const vtkIdType count = std::min(array->GetNumberOfTuples(), transformed->GetNumberOfPoints());
  const ValueKind kind = numbers ? KindOf(numbers->GetDataType()) : ValueKind::Real;
  vtkPoints* points = transformed->GetPoints();
  std::string label;
  for (vtkIdType i = 0; i < count; ++i)
  {
    label.clear();
    if (strings)
    {
      label = strings->GetString(i);
    }
    else if (stringValues)
    {
      label = stringValues->GetValue(i * components + component);
    }
    else
    {
      const vtkVariant value = numbers->GetVariantValue(i * components + component);
      if (formatText)
      {
        label = kind == ValueKind::Real ? format.Format(value.ToDouble())
          : kind == ValueKind::Signed   ? format.Format(static_cast<long long>(value.ToTypeInt64()))
                                      : format.Format(static_cast<long long>(value.ToTypeUInt64()));
      }
      else if (kind == ValueKind::Real)
      {
        AppendNumber(label, value.ToDouble());
      }
      else if (kind == ValueKind::Signed)
      {
        AppendInteger(label, value.ToTypeInt64());
      }
      else
      {
        kartovex::svg::AppendUnsigned(label, value.ToTypeUInt64());
      }
    }
    const std::string text = kartovex::svg::EscapeXml(label.c_str(), MaximumLabelCharacters);
    double p[3];
    points->GetPoint(i, p);
    this->WriteTextElement(
      text.c_str(), static_cast<float>(p[0]), static_cast<float>(p[1]), property);
  }
}

void vtkSVGExporterX::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "FileName : " << (this->FileName ? this->FileName : "(none)") << "\n";
  os << indent
     << "BackgroundImageUrl: " << (this->BackgroundImageUrl ? this->BackgroundImageUrl : "(none)")
     << "\n";
  os << indent << "GenerateStringOutput: " << this->GenerateStringOutput << "\n";
}

void vtkSVGExporterX::CollectRevisions(ostream& os)
{
  os << "vtkSVGExporterX $Revision: 2325 $\n";
}
