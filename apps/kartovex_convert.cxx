// kartovex convert IN OUT [--to CODE | --to-proj TEXT] [--holes] [--2d] [--pieces N]:
// a Shapefile, optionally reprojected, written as a Shapefile or as VTK XML
// poly data (.vtp). Shapefile output streams: the input is read, reprojected
// and written piece by piece, giving the files the whole read would give.
// Design files, .vtp input and images go to kartovex_vector_convert and
// kartovex_image_convert.
#include "kartovex_command.h"
#include "kartovex_file_names.h"
#include "kartovex_image_convert.h"
#include "kartovex_image_io.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_reprojection.h"
#include "kartovex_shapefile_input.h"
#include "kartovex_vector_convert.h"
#include "kartovex_vtp_output.h"

#include "vtkCallbackCommand.h"
#include "vtkCommand.h"
#include "vtkCoordinateSystem.h"
#include "vtkCoordinateSystemTransform.h"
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

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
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
  std::string Seed;
  bool SeedUnits = false;
  CLI::Option* To = nullptr;
  CLI::Option* ToProjOption = nullptr;
};

// The target of a reprojection, checked before anything is read or written.
using Target = ReprojectionTarget;

bool MakeTarget(const ConvertOptions& options, Target& target, Messages& messages)
{
  return MakeReprojectionTarget(options.To->count() > 0, options.ToCode, options.ToProj, target, messages);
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
  return ReprojectPolyData(
    reader->GetOutput(), reader->GetCoordinateSystem(), target, input, messages, progress);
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
    }
    output->ShallowCopy(input);
    vtkIdType outside = 0;
    if (this->Reprojected)
    {
      if (input->GetNumberOfPoints() != this->ReaderPoints)
      {
        // The transform said why; nothing more is written.
        this->Lost = true;
        return 0;
      }
      for (vtkIdType i = 0; i < input->GetNumberOfPoints(); ++i)
      {
        double p[3];
        input->GetPoint(i, p);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
        {
          ++outside;
        }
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

// Pieces of about 512 KiB of input (.shp and .dbf) each, so that memory
// stays near what the tool needs to start; small inputs go in one piece. A
// file without its .shx goes whole: each piece would walk its record headers.
int ChoosePieces(const std::string& input)
{
  std::error_code error;
  std::uintmax_t bytes = std::filesystem::file_size(input, error);
  if (error || !std::filesystem::exists(vtkShapefileReader::FindSideFile(input, ".shx"), error))
  {
    return 1;
  }
  const std::uintmax_t table = std::filesystem::file_size(vtkShapefileReader::FindSideFile(input, ".dbf"), error);
  if (!error)
  {
    bytes += table;
  }
  const std::uintmax_t pieceBytes = std::uintmax_t(512) << 10;
  return static_cast<int>(
    std::max<std::uintmax_t>(1, std::min<std::uintmax_t>((bytes + pieceBytes - 1) / pieceBytes, 4096)));
}

// No more pieces than records: the index (.shx, 8 bytes per record after
// its 100-byte header) tells how many there are.
int CapPiecesAtRecords(const std::string& input, int pieces)
{
  std::error_code error;
  const std::uintmax_t index =
    std::filesystem::file_size(vtkShapefileReader::FindSideFile(input, ".shx"), error);
  if (error || index < 100)
  {
    return pieces;
  }
  const std::uintmax_t records = (index - 100) / 8;
  return static_cast<int>(std::max<std::uintmax_t>(1, std::min<std::uintmax_t>(pieces, records)));
}

// Read -> reproject -> write, piece by piece. False on failure (with a message).
bool StreamShapefile(vtkShapefileReader* reader, const Target* target, const ConvertOptions& options,
  int pieces, Messages& messages, Progress& progress, vtkIdType& records, vtkIdType& parts,
  vtkIdType& points)
{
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
    transform->SetReferenceCoordinateSystem(reader->GetCoordinateSystem());
    transform->SetTargetCoordinateSystem(target->System);
    filter->SetTransform(transform);
    filter->SetInputConnection(reader->GetOutputPort());
    messages.Watch(transform);
    messages.Watch(filter);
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
  writer->SetCoordinateSystem(target ? target->System.Get() : reader->GetCoordinateSystem());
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
  progress.Watch(writer, "Writing " + options.Output);
  const int errorsBefore = messages.GetNumberOfErrors();
  if (!writer->Write() || writer->GetErrorCode() != 0)
  {
    if (tally->LastSeen && tally->Outside() > 0)
    {
      messages.Error(std::to_string(tally->Outside()) + " of the " +
        std::to_string(tally->Points()) + " points of " + options.Input + " lie outside what " +
        target->Description + " can represent");
    }
    else if (messages.GetNumberOfErrors() == errorsBefore)
    {
      messages.Error(target && tally->Lost ? "the reprojection of " + options.Input + " failed"
                                           : "could not write " + options.Output);
    }
    return false;
  }
  records = writer->GetNumberOfRecords();
  parts = tally->Cells();
  points = tally->Points();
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
  if ((!options.Seed.empty() || options.SeedUnits) && !HasExtension(options.Output, ".dgn"))
  {
    Messages messages;
    messages.Error(std::string(options.Seed.empty() ? "--seed-units" : "--seed") +
      " applies to design file (.dgn) output only");
    return ExitFailure;
  }
  if (NeedsVectorConvert(options.Input, options.Output))
  {
    return ConvertVector({ options.Input, options.Output, bool(*options.To), options.ToCode,
      bool(*options.ToProjOption), options.ToProj, options.Quiet, options.Holes, options.Flat,
      options.Seed, options.SeedUnits });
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
    (!vtpOutput && SameFile(vtkShapefileReader::FindSideFile(options.Input, ".dbf"),
                     vtkShapefileWriter::GetSideFileName(options.Output, ".dbf"))))
  {
    messages.Error("OUT " + options.Output + " is the input " + options.Input +
      " (or shares its files); write to another file");
    return ExitFailure;
  }

  Target target;
  const bool reproject = *options.To || *options.ToProjOption;
  if (reproject && !MakeTarget(options, target, messages))
  {
    return ExitFailure;
  }

  Progress progress(options.Quiet, messages);
  const int wished = options.Pieces > 0 ? options.Pieces : ChoosePieces(options.Input);
  const int pieces = vtpOutput ? 1 : CapPiecesAtRecords(options.Input, wished);
  // The first piece is read here: a file that cannot be read fails before
  // anything is written.
  ShapefileInput input = ReadShapefilePiece(options.Input, 0.0, 0, pieces, messages, progress);
  if (!input.Reader)
  {
    return ExitFailure;
  }
  vtkShapefileReader* reader = input.Reader;
  if (!vtpOutput)
  {
    std::string systemLabel = CoordinateSystemLabel(DescribeCoordinateSystem(reader));
    if (reproject)
    {
      ShapefileCoordinateSystem from = DescribeCoordinateSystem(reader);
      if (!from.Usable)
      {
        messages.Error(from.Text.empty()
            ? options.Input + " has no .prj, so its coordinates cannot be reprojected"
            : options.Input + ": its .prj names " +
              (from.Name.empty() ? std::string("no coordinate system the catalogue or PROJ knows")
                                 : from.Name +
                    ", which is no coordinate system the catalogue or PROJ knows") +
              ", so its coordinates cannot be reprojected");
        return ExitFailure;
      }
      systemLabel = target.Description;
    }
    vtkIdType records = 0;
    vtkIdType parts = 0;
    vtkIdType points = 0;
    if (!StreamShapefile(reader, reproject ? &target : nullptr, options, pieces, messages, progress,
          records, parts, points))
    {
      return ExitFailure;
    }
    if (!options.Quiet)
    {
      std::cout << "Wrote " << options.Output << ": " << records << " records, " << parts
                << " parts, " << points << " points, "
                << (reproject ? "reprojected to " : "coordinate system ") << systemLabel << "\n";
    }
    return 0;
  }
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
  if (!WriteVtp(data, system, options.Output, messages, progress))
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
    "to and from any of .shp, .dgn and .vtp too (a .dgn keeps the line work only;\n"
    "its coordinates are kept to the finest resolution that holds their extent,\n"
    "reported in the summary);\n"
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
  convert->add_flag("-q,--quiet", options->Quiet, "Show no progress and no summary");
  return Command{ convert, [options]() { return RunConvert(*options); } };
}
}
