// kartovex convert IN OUT [--to CODE | --to-proj TEXT] [--from CODE|TEXT] [--holes] [--2d]
// [--pieces N] [--seed FILE] [--seed-units] [--json]:
// vector data (.shp, .dgn, .vtp), optionally reprojected, written as any of
// them, all through one path. A Shapefile written from a Shapefile streams:
// the input is read, reprojected and written piece by piece, giving the
// files the whole read would give. Images go to kartovex_image_convert.
#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_image_convert.h"
#include "kartovex_image_io.h"
#include "kartovex_layer_files.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reprojection.h"
#include "kartovex_shapefile_input.h"
#include "kartovex_convert_checks.h"
#include "kartovex_vector_io.h"
#include "kartovex_vtp_output.h"
#include "kartovex_write_report.h"

#include "CatalogueTables.h"
#include "ProjDatabase.h"

#include "vtkCallbackCommand.h"
#include "vtkCommand.h"
#include "vtkCoordinateSystem.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkDBaseReader.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataAlgorithm.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"
#include "vtkSmartPointer.h"
#include "vtkTransformFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <iostream>
#include <memory>
#include <string>

namespace kartovex::apps
{
namespace
{

struct ConvertOptions
{
  std::string Input;
  std::string Output;
  int ToCode = 0;
  std::string ToProj;
  bool Holes = false;
  bool Flat = false;
  bool Quiet = false;
  int Pieces = 0; // 0: chosen from the input's size
  std::string From;
  bool Json = false;
  std::string Seed;
  bool SeedUnits = false;
  std::string Layer; // --layer: IN's layer (a GDAL vector format), name or index
  CLI::Option* To = nullptr;
  CLI::Option* ToProjOption = nullptr;
  CLI::Option* FromOption = nullptr;
};

// The target of a reprojection, checked before anything is read or written.
using Target = ReprojectionTarget;

bool MakeTarget(const ConvertOptions& options, Target& target, Messages& messages)
{
  return MakeSystem(options.To->count() > 0, options.ToCode, options.ToProj, target, messages);
}

// Passes each piece on to the writer, counting its cells and points and,
// after a reprojection, the points it could not place (left out, or not
// finite). The last piece fails when any piece had such points, so that the
// writer puts no files in place.
class PieceTally : public vtkPolyDataAlgorithm
{
public:
  static PieceTally* New();
  vtkTypeMacro(PieceTally, vtkPolyDataAlgorithm);

  vtkIdType ReaderPoints = 0; // points of the piece before reprojection
  bool Reprojected = false;
  bool Lost = false;      // a reprojection left points out
  bool LastSeen = false;  // the last piece came through
  int LostPiece = -1;     // the first piece whose reprojection left points out
  std::string FirstOutside; // the feature of the first point without finite coordinates
  std::array<double, 6> Bounds{ 1, -1, 1, -1, 1, -1 }; // of the points passed on
  vtkIdType Cells() const { return this->Sum(0); }
  vtkIdType Points() const { return this->Sum(1); }
  vtkIdType Outside() const { return this->Sum(2); }

protected:
  PieceTally() = default;

  int RequestData(vtkInformation*, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override
  {
    vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
    vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    const int piece = outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER());
    const int pieces = outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES());
    if (pieces != this->Pieces || piece == 0)
    {
      // A new pass over the pieces (the writer may start again, whole).
      this->Counts.clear();
      this->Pieces = pieces;
      this->Lost = false;
      this->LastSeen = false;
      this->LostPiece = -1;
      this->FirstOutside.clear();
      this->Bounds = { 1, -1, 1, -1, 1, -1 };
    }
    output->ShallowCopy(input);
    vtkIdType outside = 0;
    if (this->Reprojected)
    {
      if (input->GetNumberOfPoints() != this->ReaderPoints)
      {
        // The transform said why; nothing more is written.
        this->Lost = true;
        this->LostPiece = piece;
        return 0;
      }
      for (vtkIdType i = 0; i < input->GetNumberOfPoints(); ++i)
      {
        double p[3];
        input->GetPoint(i, p);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
        {
          if (++outside == 1 && this->FirstOutside.empty())
          {
            this->FirstOutside = FeatureOfPoint(input, i);
          }
        }
      }
    }
    if (input->GetNumberOfPoints() > 0 && outside == 0)
    {
      double b[6];
      input->GetBounds(b);
      for (int k = 0; k < 6; k += 2)
      {
        const bool first = this->Bounds[k] > this->Bounds[k + 1];
        this->Bounds[k] = first ? b[k] : std::min(this->Bounds[k], b[k]);
        this->Bounds[k + 1] = first ? b[k + 1] : std::max(this->Bounds[k + 1], b[k + 1]);
      }
    }
    this->Counts[piece] = { input->GetNumberOfCells(), input->GetNumberOfPoints(), outside };
    if (piece == pieces - 1)
    {
      this->LastSeen = true;
      if (this->Lost || this->Outside() > 0)
      {
        return 0;
      }
    }
    return 1;
  }

private:
  vtkIdType Sum(int k) const
  {
    vtkIdType sum = 0;
    for (const auto& count : this->Counts)
    {
      sum += count.second[static_cast<std::size_t>(k)];
    }
    return sum;
  }

  int Pieces = 0;
  std::map<int, std::array<vtkIdType, 3>> Counts;
};
vtkStandardNewMacro(PieceTally);

// The feature of piece `piece` of `pieces` of input that holds the first
// point the reprojection from from to target cannot place, read again for
// the message ("" when none is found).
std::string UnplacedFeatureOfPiece(const std::string& input, int piece, int pieces,
  vtkCoordinateSystem* from, vtkCoordinateSystem* target, Messages& messages)
{
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(input.c_str());
  messages.Hold();
  const bool read = (pieces > 1 ? reader->UpdatePiece(piece, pieces, 0)
                                : reader->GetExecutive()->Update(0)) != 0;
  messages.Discard();
  return read ? FirstUnplacedFeature(reader->GetOutput(), from, target, messages) : "";
}

// What a Shapefile conversion wrote.
struct Written
{
  vtkIdType Records = 0;
  vtkIdType Parts = 0;
  vtkIdType Points = 0;
  bool HasBounds = false;
  std::array<double, 6> Bounds{ 0, 0, 0, 0, 0, 0 };
};

// Read -> reproject -> write, piece by piece, from the system from (the
// reader's own, or --from's). False on failure (with a message).
bool StreamShapefile(const ShapefileInput& input, vtkCoordinateSystem* from, const Target* target,
  const ConvertOptions& options, int pieces, Messages& messages, Progress& progress,
  Written& written)
{
  vtkShapefileReader* reader = input.Reader;
  vtkNew<PieceTally> tally;
  // The reader's piece goes as soon as the next step has taken it; its
  // point count stays for the tally's check of the reprojection.
  tally->ReaderPoints = reader->GetOutput()->GetNumberOfPoints();
  vtkNew<vtkCallbackCommand> countPoints;
  countPoints->SetClientData(tally.Get());
  countPoints->SetCallback([](vtkObject* caller, unsigned long, void* clientData, void*) {
    static_cast<PieceTally*>(clientData)->ReaderPoints =
      static_cast<vtkShapefileReader*>(caller)->GetOutput()->GetNumberOfPoints();
  });
  reader->AddObserver(vtkCommand::EndEvent, countPoints);
  reader->ReleaseDataFlagOn();
  vtkNew<vtkCoordinateSystemTransform> transform;
  vtkNew<vtkTransformFilter> filter;
  if (target)
  {
    transform->SetReferenceCoordinateSystem(from);
    transform->SetTargetCoordinateSystem(target->System);
    filter->SetTransform(transform);
    filter->SetInputConnection(reader->GetOutputPort());
    messages.Watch(transform);
    messages.Watch(filter);
    messages.Capture(ProjectionFailureMessage);
    tally->SetInputConnection(filter->GetOutputPort());
    tally->Reprojected = true;
  }
  else
  {
    tally->SetInputConnection(reader->GetOutputPort());
  }
  filter->ReleaseDataFlagOn();
  tally->ReleaseDataFlagOn();
  // The tally's refusal is told below in the tool's words.
  messages.Ignore("Algorithm PieceTally");

  vtkNew<vtkShapefileWriter> writer;
  writer->SetFileName(options.Output.c_str());
  writer->SetInputConnection(tally->GetOutputPort());
  writer->SetNumberOfPieces(pieces);
  writer->SetEmptyShapeType(reader->GetShapeType()); // a header-only input gives a header-only file set
  writer->SetCoordinateSystem(target ? target->System.Get() : from);
  writer->SetRemoveHoles(options.Holes ? 1 : 0);
  if (options.Flat)
  {
    // Without the M array too: an M array makes the writer choose the Z types.
    writer->SetDimensionTo2D();
  }
  else if (reader->GetMArrayName())
  {
    writer->SetMArrayName(reader->GetMArrayName());
  }
  messages.Watch(writer);
  progress.WatchWriter(writer, "Writing " + options.Output);
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!writer->Write() || writer->GetErrorCode() != 0)
  {
    if (tally->LastSeen && tally->Outside() > 0)
    {
      messages.Error(std::to_string(tally->Outside()) + " of the " +
        std::to_string(tally->Points()) + " points of " + options.Input + " lie outside what " +
        target->Description + " can represent" +
        (tally->FirstOutside.empty() ? std::string() : "; the first is in " + tally->FirstOutside));
      return false;
    }
    const std::string feature = target && tally->Lost
      ? UnplacedFeatureOfPiece(
          options.Input, tally->LostPiece, pieces, from, target->System, messages)
      : std::string();
    const std::string failure =
      target ? ReprojectionFailure(options.Input, feature, *target, messages) : std::string();
    const std::string rows = TableRowsError(options.Input, input.Table, reader, pieces, messages);
    if (!failure.empty() || !rows.empty())
    {
      messages.Error(!failure.empty() ? failure : rows);
    }
    else if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error(target && tally->Lost ? "the reprojection of " + options.Input + " failed"
                                           : "could not write " + options.Output);
    }
    return false;
  }
  DropEmptyProjectionFile(options.Output);
  written.Records = writer->GetNumberOfRecords();
  written.Parts = tally->Cells();
  written.Points = tally->Points();
  written.HasBounds = tally->Bounds[0] <= tally->Bounds[1];
  written.Bounds = tally->Bounds;
  return true;
}

// The report of a vector conversion: one line, or the JSON document.
// system is the coordinate system written (null: read back from what was
// written), systemText its description, resolution a design file's.
void Report(const ConvertOptions& options, const Written& written, vtkCoordinateSystem* system,
  const std::string& systemText, const std::string& resolution)
{
  if (options.Json)
  {
    WriteReport report;
    report.Command = "convert";
    report.Input = options.Input;
    report.Output = options.Output;
    report.Format = HasExtension(options.Output, ".dgn") ? "dgn"
      : HasExtension(options.Output, ".vtp")             ? "vtp"
      : apps::IsLayerFile(options.Output, true)
      ? std::filesystem::path(options.Output).extension().string().substr(1)
      : "shapefile";
    if (!resolution.empty())
    {
      report.Details["resolution"] = resolution;
    }
    report.Records = written.Records;
    report.Parts = written.Parts;
    report.Points = written.Points;
    report.CoordinateSystem = EsriSystemJson(WrittenEsriText(options.Output, system));
    report.HasBounds = written.HasBounds;
    report.Bounds = written.Bounds;
    PrintWriteReport(report);
  }
  else if (!options.Quiet)
  {
    std::cout << "Wrote " << options.Output << ": " << written.Records << " records, "
              << written.Parts << " parts, " << written.Points << " points, " << systemText
              << (resolution.empty() ? std::string() : ", resolution " + resolution) << "\n";
  }
}

// The name in a system's ESRI text (the one PROJ writes for a system
// without its own, such as a GDAL layer's), else "unnamed".
std::string SystemName(vtkCoordinateSystem* system)
{
  std::string name = kartovex::coords::NameOfText(system->GetESRIString());
  if (name.empty())
  {
    if (auto* crs = static_cast<const PJ*>(system->GetInternalCS()))
    {
      name = kartovex::coords::NameOfText(kartovex::coords::EsriText(nullptr, crs).c_str());
    }
  }
  return name.empty() ? "unnamed" : name;
}

// Every conversion of vector data, any of .shp, .dgn and .vtp to any of
// them: the checks, the read (a Shapefile's first piece), the coordinate
// systems, the write and the report are the same for all. Shapefile to
// Shapefile streams, piece by piece; the others convert the data whole.
int ConvertVectorData(const ConvertOptions& options)
{
  Messages messages;
  const bool reproject = *options.To || *options.ToProjOption;
  const bool shapefileIn = HasExtension(options.Input, ".shp");
  const bool streamed = shapefileIn && HasExtension(options.Output, ".shp");
  if ((options.Holes || options.Flat) && !streamed)
  {
    messages.Error(std::string(options.Holes ? "--holes" : "--2d") + " applies to Shapefile " +
      (shapefileIn ? "output" : "input and output") + " only");
    return ExitFailure;
  }
  if (HasExtension(options.Input, ".dbf"))
  {
    messages.Error(options.Input + " is a dBASE table; convert reads a Shapefile (.shp), "
                                   "whose table it carries along");
    return ExitFailure;
  }
  NamedSystem given;
  if (!StartConversion(options.Input, options.Output,
        IsVectorFile(options.Output) || apps::IsLayerFile(options.Output, true),
        options.FromOption->count() > 0, options.From, given, messages, options.Seed))
  {
    return ExitFailure;
  }
  Target target;
  if (reproject && !MakeTarget(options, target, messages))
  {
    return ExitFailure;
  }

  Progress progress(options.Quiet || options.Json, messages);
  // A Shapefile's first piece is read here (the whole file unless it
  // streams): a file that cannot be read fails before anything is written.
  int pieces = 1;
  ShapefileInput shapefile;
  VectorInput input;
  if (shapefileIn)
  {
    const int wished = options.Pieces > 0 ? options.Pieces : ChoosePieces(options.Input);
    pieces = streamed ? CapPiecesAtRecords(options.Input, wished) : 1;
    shapefile = ReadShapefilePiece(options.Input, 0.0, 0, pieces, messages, progress);
    if (!shapefile.Reader)
    {
      return ExitFailure;
    }
    input = FromShapefile(shapefile);
  }
  else
  {
    input = ReadVector(options.Input, messages, progress, options.Layer);
    if (!input.Data)
    {
      return ExitFailure;
    }
  }

  // The system the coordinates are in: --from's, else the input's (a
  // Shapefile's as its .prj gives it, even one the library cannot build).
  vtkCoordinateSystem* from = given.System ? given.System.Get()
    : shapefileIn                          ? shapefile.Reader->GetCoordinateSystem()
                                           : input.System.Get();
  std::string fromLabel;
  if (given.System)
  {
    fromLabel = given.Description;
  }
  else if (shapefileIn)
  {
    const ShapefileCoordinateSystem described = DescribeCoordinateSystem(shapefile.Reader);
    fromLabel = CoordinateSystemLabel(described);
    if (reproject && !described.Usable)
    {
      messages.Error(described.Text.empty()
          ? options.Input + " has no .prj, so its coordinates cannot be reprojected (name their "
                            "coordinate system with --from)"
          : options.Input + ": its .prj names " +
            (described.Name.empty() ? std::string("no coordinate system the catalogue or PROJ knows")
                                    : described.Name +
                  ", which is no coordinate system the catalogue or PROJ knows") +
            ", so its coordinates cannot be reprojected (name their coordinate system with "
            "--from)");
      return ExitFailure;
    }
  }
  else
  {
    fromLabel = input.System ? SystemName(input.System) : std::string("none");
    if (reproject && !input.System)
    {
      messages.Error(options.Input + " names no coordinate system it is in, so its coordinates "
                                     "cannot be reprojected (name it with --from)");
      return ExitFailure;
    }
  }
  const std::string systemText =
    reproject ? "reprojected to " + target.Description : "coordinate system " + fromLabel;

  Written written;
  if (streamed)
  {
    if (!StreamShapefile(shapefile, from, reproject ? &target : nullptr, options, pieces,
          messages, progress, written))
    {
      return ExitFailure;
    }
    Report(options, written, nullptr, systemText, "");
    return 0;
  }
  vtkSmartPointer<vtkPolyData> data = input.Data;
  vtkCoordinateSystem* system = from;
  if (reproject)
  {
    data = ReprojectPolyData(data, from, target, options.Input, messages, progress);
    if (!data)
    {
      return ExitFailure;
    }
    system = target.System;
  }
  if (HasExtension(options.Output, ".dgn") && (reproject || given.System || input.System))
  {
    messages.Warning(options.Output + " keeps no coordinate system; the coordinates are written "
                                      "as they are");
  }
  DesignFileOutput design;
  design.Seed = options.Seed;
  design.SeedUnits = options.SeedUnits;
  design.HasZ = input.HasZ ? 1 : 0;
  if (!WriteVector(data, system, options.Output, messages, progress, 0, &design))
  {
    return ExitFailure;
  }
  written.Records = CountRecords(data);
  written.Parts = data->GetNumberOfCells();
  written.Points = data->GetNumberOfPoints();
  written.HasBounds = data->GetNumberOfPoints() > 0;
  data->GetBounds(written.Bounds.data());
  Report(options, written, system, systemText, design.Resolution);
  return 0;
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
    return ConvertImage({ options.Input, options.Output, vectorOption,
      options.FromOption->count() > 0, options.From, options.Quiet, options.Json });
  }
  if ((!options.Seed.empty() || options.SeedUnits) && !HasExtension(options.Output, ".dgn"))
  {
    Messages messages;
    messages.Error(std::string(options.Seed.empty() ? "--seed-units" : "--seed") +
      " applies to design file (.dgn) output only");
    return ExitFailure;
  }
  return ConvertVectorData(options);
}
}

Command AddCommand_convert(CLI::App& app)
{
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* convert = app.add_subcommand("convert",
    "Convert vector data (.shp, .dgn, .vtp, .gpkg, .geojson, .fgb, ...), optionally reprojected, "
    "or an image (.tif, .tiff, .vti)");
  convert->description(
    "Convert vector data to .shp, .dgn, .vtp, .gpkg, .geojson, .fgb, ..., images to .tif, .tiff or .vti.\n"
    "Read IN and write it to OUT: vector data (.shp, .dgn, .vtp, and one layer\n"
    "(--layer) of a GeoPackage, GeoJSON, FlatGeobuf or other vector file GDAL reads)\n"
    "goes to any of .shp, .dgn, .vtp and the vector formats GDAL writes (.gpkg,\n"
    ".geojson, .fgb, .gml, .kml, ...: one layer named after the file), images (.tif,\n"
    ".tiff, .vti) to any of .tif, .tiff and .vti.\n"
    "A Shapefile (.shp) is written with .shx, .dbf and the coordinate system's .prj\n"
    "beside it (no .prj without one); VTK XML poly data (.vtp) carries the\n"
    "attributes as cell data; a design file (.dgn) keeps the line work only, its\n"
    "coordinates kept to the finest resolution that holds their extent (reported\n"
    "in the summary); images keep their placement and coordinate system. Vector\n"
    "data can be reprojected (--to, --to-proj) from its own coordinate system or\n"
    "the one --from names. Nothing is left behind when a step fails.");
  convert->footer("Examples:\n"
                  "  kartovex convert parcels.shp parcels_utm.shp --to 32615 --holes\n"
                  "  kartovex convert roads.shp roads.vtp --to-proj '+proj=utm +zone=15 +datum=WGS84'\n"
                  "  kartovex convert points.shp points_utm.shp --from 4326 --to 32615 --json\n");
  convert->add_option("IN", options->Input,
    "The file to read (.shp, .dgn, .vtp, .tif, .tiff, .vti, or .gpkg, .geojson, .fgb and the\n"
    "other vector formats of GDAL)")
    ->required();
  convert->add_option("OUT", options->Output,
    "The file to write (.shp, .dgn, .vtp, .tif, .tiff, .vti, .gpkg, .geojson, .fgb, ...)")
    ->required();
  convert->add_option("--layer", options->Layer,
    "The layer of IN to read (a GDAL vector format): its name, or its index from 0 (default 0)");
  options->To = convert->add_option("--to", options->ToCode,
    "Reproject to the coordinate system of this catalogue code (ESRI/EPSG number, e.g. 26915)");
  options->ToProjOption = convert->add_option("--to-proj", options->ToProj,
    "Reproject to the coordinate system of this PROJ text (e.g. '+proj=utm +zone=15 +datum=NAD83')");
  options->To->excludes(options->ToProjOption);
  options->FromOption = convert->add_option("--from", options->From,
    "IN's coordinate system, in place of its own (.prj, or an image's): a catalogue code\n"
    "(26915, EPSG:26915), ESRI well-known text or a PROJ text");
  convert->add_flag("--holes", options->Holes,
    "Group polygon rings: rings inside rings become holes of one record; without it every\n"
    "ring is a polygon of its own (Shapefile output)");
  convert->add_flag("--2d", options->Flat, "Write 2D shape types, dropping Z and M (Shapefile output)");
  convert->add_option("--pieces", options->Pieces,
    "Read, reproject and write a Shapefile in this many pieces, one after another (the\n"
    "output is the same with any number); by default one piece per 512 KiB of input")
    ->check(CLI::Range(1, 1 << 20));
  convert->add_option("--seed", options->Seed,
    "Make a design file (.dgn) output from this seed file (default: GDAL's seed_3d.dgn when\n"
    "the input has z, else seed_2d.dgn); its dimension and unit names are kept");
  convert->add_flag("--seed-units", options->SeedUnits,
    "Keep the seed's working units and origin for a design file output, instead of the\n"
    "finest resolution that holds the data's extent");
  convert->add_flag("--json", options->Json,
    "Report what was written (files, records, parts, points, coordinate system, bounds) as JSON");
  convert->add_flag("-q,--quiet", options->Quiet, "Show no progress and no summary");
  return Command{ convert, [options]() { return RunConvert(*options); } };
}
}
