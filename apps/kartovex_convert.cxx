// kartovex convert IN OUT [--to CODE | --to-proj TEXT] [--holes] [--2d]:
// a Shapefile, optionally reprojected, written as a Shapefile or as VTK XML
// poly data (.vtp). Design files, .vtp input and images go to
// kartovex_vector_convert and kartovex_image_convert.
#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_image_convert.h"
#include "kartovex_image_io.h"
#include "kartovex_esri_name.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_shapefile_input.h"
#include "kartovex_vector_convert.h"
#include "kartovex_vtp_output.h"

#include "vtkCoordinateSystem.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkExecutive.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkSmartPointer.h"
#include "vtkTransformFilter.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <iostream>
#include <memory>
#include <string>

namespace kartovex
{
namespace
{
// Whether both paths name one existing file (through links too).
bool SameFile(const std::string& a, const std::string& b)
{
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// The side file of a Shapefile path: up to its last "." with extension.
std::string SideFile(const std::string& path, const std::string& extension)
{
  const std::string::size_type dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

struct ConvertOptions
{
  std::string Input;
  std::string Output;
  int ToCode = 0;
  std::string ToProj;
  bool Holes = false;
  bool Flat = false;
  bool Quiet = false;
  CLI::Option* To = nullptr;
  CLI::Option* ToProjOption = nullptr;
};

// The target of a reprojection, checked before anything is read or written.
struct Target
{
  vtkSmartPointer<vtkCoordinateSystem> System;
  std::string Description;
};

bool MakeTarget(const ConvertOptions& options, bool /*shapefileOutput*/, Target& target, Messages& messages)
{
  if (*options.To)
  {
    auto esri = vtkSmartPointer<vtkESRICoordinateSystem>::New();
    messages.Watch(esri);
    esri->SetESRICoordinateSystemId(options.ToCode);
    const bool built = esri->Build() != 0;
    std::string name = EsriName(esri->GetESRICoordinateSystemString());
    if (!built)
    {
      const std::string code = std::to_string(options.ToCode);
      messages.Error((name.empty() ? "unknown coordinate system code " + code
                                   : "coordinate system code " + code + " (" + name +
                         ") has no PROJ definition in the catalogue") +
        " (" + esri->GetErrorStatus() + ")");
      return false;
    }
    target.System = esri;
    target.Description = (name.empty() ? std::string("code ") : name + " (code ") +
      std::to_string(options.ToCode) + (name.empty() ? "" : ")");
    return true;
  }
  auto proj = vtkSmartPointer<vtkCoordinateSystem>::New();
  messages.Watch(proj);
  proj->SetPropertyString(options.ToProj.c_str());
  if (!proj->Build())
  {
    messages.Error("cannot use the PROJ text '" + options.ToProj + "' (" + proj->GetErrorStatus() + ")");
    return false;
  }
  target.System = proj;
  target.Description = "'" + options.ToProj + "'";
  return true;
}

// Reprojects data from the reader's coordinate system to target; null on failure.
vtkSmartPointer<vtkPolyData> Reproject(vtkShapefileReader* reader, const Target& target,
  const std::string& input, Messages& messages, Progress& progress)
{
  ShapefileCoordinateSystem from = DescribeCoordinateSystem(reader);
  if (!from.Usable)
  {
    messages.Error(from.Text.empty()
        ? input + " has no .prj, so its coordinates cannot be reprojected"
        : input + ": its .prj names " +
          (from.Name.empty() ? std::string("no coordinate system the catalogue or PROJ knows")
                             : from.Name + ", which is no coordinate system the catalogue or PROJ knows") +
          ", so its coordinates cannot be reprojected");
    return nullptr;
  }
  vtkNew<vtkCoordinateSystemTransform> transform;
  transform->SetReferenceCoordinateSystem(reader->GetCoordinateSystem());
  transform->SetTargetCoordinateSystem(target.System);
  vtkNew<vtkTransformFilter> filter;
  filter->SetTransform(transform);
  filter->SetInputData(reader->GetOutput());
  messages.Watch(transform);
  messages.Watch(filter);
  progress.Watch(filter, "Reprojecting");
  const int errorsBefore = messages.GetNumberOfErrors();
  const bool done = filter->GetExecutive()->Update(0) != 0 && filter->GetErrorCode() == 0;
  vtkPolyData* in = reader->GetOutput();
  vtkPolyData* out = filter->GetPolyDataOutput();
  // A transform that fails leaves the points out (and says why).
  if (!done || !out || out->GetNumberOfPoints() != in->GetNumberOfPoints())
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("the reprojection of " + input + " failed");
    }
    return nullptr;
  }
  vtkIdType outside = 0;
  for (vtkIdType i = 0; i < out->GetNumberOfPoints(); ++i)
  {
    double p[3];
    out->GetPoint(i, p);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
    {
      ++outside;
    }
  }
  if (outside)
  {
    messages.Error(std::to_string(outside) + " of the " + std::to_string(out->GetNumberOfPoints()) +
      " points of " + input + " lie outside what " + target.Description + " can represent");
    return nullptr;
  }
  vtkSmartPointer<vtkPolyData> result = vtkSmartPointer<vtkPolyData>::New();
  result->ShallowCopy(out);
  return result;
}

bool WriteShapefile(vtkPolyData* data, vtkCoordinateSystem* system, const ConvertOptions& options,
  const char* mArrayName, int shapeType, Messages& messages, Progress& progress,
  vtkIdType& records)
{
  vtkNew<vtkShapefileWriter> writer;
  writer->SetFileName(options.Output.c_str());
  writer->SetInputData(data);
  writer->SetEmptyShapeType(shapeType); // a header-only input gives a header-only file set
  writer->SetCoordinateSystem(system);
  writer->SetRemoveHoles(options.Holes ? 1 : 0);
  if (options.Flat)
  {
    // Without the M array too: an M array makes the writer choose the Z types.
    writer->SetDimensionTo2D();
  }
  else if (mArrayName)
  {
    writer->SetMArrayName(mArrayName);
  }
  messages.Watch(writer);
  progress.Watch(writer, "Writing " + options.Output);
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!writer->Write() || writer->GetErrorCode() != 0)
  {
    if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error("could not write " + options.Output);
    }
    return false;
  }
  records = writer->GetNumberOfRecords();
  return true;
}

int RunConvert(const ConvertOptions& options)
{
  if (IsImageFile(options.Input))
  {
    const std::string vectorOption = *options.To ? "--to"
      : *options.ToProjOption                     ? "--to-proj"
      : options.Holes                             ? "--holes"
      : options.Flat                              ? "--2d"
                                                  : "";
    return ConvertImage(options.Input, options.Output, vectorOption, options.Quiet);
  }
  if (NeedsVectorConvert(options.Input, options.Output))
  {
    return ConvertVector({ options.Input, options.Output, bool(*options.To), options.ToCode,
      bool(*options.ToProjOption), options.ToProj, options.Quiet, options.Holes, options.Flat });
  }
  Messages messages;
  const bool vtpOutput = HasExtension(options.Output, ".vtp");
  if (!vtpOutput && !HasExtension(options.Output, ".shp"))
  {
    messages.Error("OUT must end in .shp (Shapefile) or .vtp (VTK XML poly data): " + options.Output);
    return ExitFailure;
  }
  if (vtpOutput && (options.Holes || options.Flat))
  {
    messages.Error(std::string(options.Holes ? "--holes" : "--2d") +
      " applies to Shapefile output only");
    return ExitFailure;
  }

  if (HasExtension(options.Input, ".dbf"))
  {
    messages.Error(options.Input + " is a dBASE table; convert reads a Shapefile (.shp), "
                                   "whose table it carries along");
    return ExitFailure;
  }
  if (SameFile(options.Input, options.Output) ||
    (!vtpOutput && SameFile(SideFile(options.Input, ".dbf"), SideFile(options.Output, ".dbf"))))
  {
    messages.Error("OUT " + options.Output + " is the input " + options.Input +
      " (or shares its files); write to another file");
    return ExitFailure;
  }

  Target target;
  const bool reproject = *options.To || *options.ToProjOption;
  if (reproject && !MakeTarget(options, !vtpOutput, target, messages))
  {
    return ExitFailure;
  }

  Progress progress(options.Quiet, messages);
  ShapefileInput input = ReadShapefile(options.Input, 0.0, messages, progress);
  if (!input.Reader)
  {
    return ExitFailure;
  }
  vtkShapefileReader* reader = input.Reader;
  vtkSmartPointer<vtkPolyData> data = reader->GetOutput();
  vtkCoordinateSystem* system = reader->GetCoordinateSystem();
  std::string systemText = CoordinateSystemLabel(DescribeCoordinateSystem(reader));
  if (reproject)
  {
    data = Reproject(reader, target, options.Input, messages, progress);
    if (!data)
    {
      return ExitFailure;
    }
    system = target.System;
    systemText = target.Description;
  }

  vtkIdType records = reader->GetNumberOfRecords();
  bool written = vtpOutput
    ? WriteVtp(data, system, options.Output, messages, progress)
    : WriteShapefile(data, system, options, reader->GetMArrayName(), reader->GetShapeType(),
        messages, progress, records);
  if (!written)
  {
    return ExitFailure;
  }
  if (!options.Quiet)
  {
    std::cout << "Wrote " << options.Output << ": " << records << " records, "
              << data->GetNumberOfCells() << " parts, " << data->GetNumberOfPoints() << " points, "
              << (reproject ? "reprojected to " : "coordinate system ") << systemText << "\n";
  }
  return 0;
}
}

Command AddCommand_convert(CLI::App& app)
{
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* convert =
    app.add_subcommand("convert", "Convert vector data (optionally reprojected) or an image");
  convert->description(
    "Read the Shapefile IN, optionally reproject it, and write it to OUT: a\n"
    "Shapefile (.shp, with .shx, .dbf and the target's .prj beside it) or VTK XML\n"
    "poly data (.vtp) with the attributes as cell data. Nothing is left behind\n"
    "when a step fails. MicroStation design files (.dgn) and .vtp files convert\n"
    "to and from any of .shp, .dgn and .vtp too (a .dgn keeps the line work only);\n"
    "images (.tif, .tiff, .vti) convert to .tif, .tiff or .vti with their placement\n"
    "and coordinate system.");
  convert->footer("Examples:\n"
                  "  kartovex convert parcels.shp parcels_utm.shp --to 32615 --holes\n"
                  "  kartovex convert roads.shp roads.vtp --to-proj '+proj=utm +zone=15 +datum=WGS84'");
  convert->add_option("IN", options->Input, "The file to read (.shp, .dgn, .vtp, .tif, .tiff, .vti)")
    ->required();
  convert->add_option("OUT", options->Output, "The file to write (.shp, .dgn, .vtp, .tif, .tiff, .vti)")
    ->required();
  options->To = convert->add_option("--to", options->ToCode,
    "Reproject to the coordinate system of this catalogue code (ESRI/EPSG number, e.g. 26915)");
  options->ToProjOption = convert->add_option("--to-proj", options->ToProj,
    "Reproject to the coordinate system of this PROJ text (e.g. '+proj=utm +zone=15 +datum=NAD83')");
  options->To->excludes(options->ToProjOption);
  convert->add_flag("--holes", options->Holes,
    "Group polygon rings: rings inside rings become holes of one record; without it every\n"
    "ring is a polygon of its own (Shapefile output)");
  convert->add_flag("--2d", options->Flat, "Write 2D shape types, dropping Z and M (Shapefile output)");
  convert->add_flag("-q,--quiet", options->Quiet, "Show no progress and no summary");
  return Command{ convert, [options]() { return RunConvert(*options); } };
}
}
