#include "vtkDGNWriter.h"

#include "FileCloser.h"
#include "FileSetReplacement.h"
#include "DgnFileStructure.h"
#include "DgnLibrary.h"
#include "DgnLibraryLoad.h"
#include "GdalMessageScope.h"
#include "DgnWorkingUnits.h"
#include "RegularFileOpen.h"

#include "vtkCellArray.h"
#include "vtkErrorCode.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkKartovexErrorCode.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

vtkStandardNewMacro(vtkDGNWriter);

namespace
{
namespace dgnlib = kartovex::dgn;

// GDAL's functions (dgnlib and the in-memory files), once GDAL is loaded.
const kartovex::dgn::Functions& Gdal()
{
  return kartovex::dgn::Library().Loaded();
}

// Symbology of every element written.
constexpr int Level = 15;
constexpr int GraphicGroup = 0;
constexpr int Color = 0;
constexpr int Weight = 1;
constexpr int Style = 0;

// New vertices per line string; a longer cell becomes a complex chain.
constexpr vtkIdType PieceSize = 38;
// Line strings per complex chain: the chain header counts the words of its
// members in 16 bits, which 200 members of 39 3D vertices stay well inside.
// Longer cells become several chains in a row, sharing their end points.
constexpr std::size_t MaxChainMembers = 200;
// dgnlib clamps coordinates that do not fit 32 bits of resolution units.
constexpr long ClampedCoordinate = 2147483647L;

using kartovex::frame::IsDiskFull;

// Elements made by dgnlib, freed together.
class ElementGroup
{
public:
  explicit ElementGroup(dgnlib::Handle handle)
    : Handle(handle)
  {
  }
  ~ElementGroup() { this->Clear(); }
  ElementGroup(const ElementGroup&) = delete;
  ElementGroup& operator=(const ElementGroup&) = delete;

  void Clear()
  {
    for (dgnlib::ElemCore* element : this->Elements)
    {
      Gdal().DGNFreeElement(this->Handle, element);
    }
    this->Elements.clear();
  }

  dgnlib::Handle Handle;
  std::vector<dgnlib::ElemCore*> Elements;
};

// The design file being written, closed once.
class DesignFile
{
public:
  explicit DesignFile(dgnlib::Handle handle)
    : Handle(handle)
  {
  }
  ~DesignFile() { this->Close(); }
  DesignFile(const DesignFile&) = delete;
  DesignFile& operator=(const DesignFile&) = delete;

  void Close()
  {
    if (this->Handle)
    {
      Gdal().DGNClose(this->Handle);
      this->Handle = nullptr;
    }
  }

  dgnlib::Handle Handle;
};

// dgnlib writes the design file into GDAL's in-memory file system: it seeks
// and flushes around every element it writes, which on a real file costs
// several system calls per element. The finished file is written out in one
// go, with every error of that write checked.
class MemoryFile
{
public:
  MemoryFile()
  {
    static std::atomic<unsigned> counter{ 0 };
    this->Path = "/vsimem/kartovex-dgn-" + std::to_string(static_cast<long>(getpid())) + "-" +
      std::to_string(counter++) + ".dgn";
  }
  ~MemoryFile() { Gdal().VSIUnlink(this->Path.c_str()); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Writes the bytes dgnlib wrote to the file path; 0 or the errno.
  int WriteTo(const std::string& path, std::int64_t& size) const
  {
    vsi_l_offset length = 0;
    GByte* bytes = Gdal().VSIGetMemFileBuffer(this->Path.c_str(), &length, FALSE);
    size = static_cast<std::int64_t>(length);
    if (!bytes)
    {
      return EIO;
    }
    return kartovex::frame::WriteWholeFile(path,
      std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
  }

  std::string Path;
};

enum class CellStatus
{
  Written,
  CreateFailed, // dgnlib built no element: the cell is skipped
  NotFinite,    // a coordinate is not a number or infinite
  OutOfRange,   // a coordinate does not fit the working units
  WriteFailed
};

// Writes the line work of one cell after another into an open design file.
class CellWriter
{
public:
  // Coordinates are handed to dgnlib snapped to the nearest resolution unit
  // of the file's working units (none when they give no resolution).
  CellWriter(dgnlib::Handle handle, int dimension, const kartovex::dgn::WorkingUnits& units)
    : Handle(handle)
    , Dimension(dimension)
    , Units(units)
  {
  }

  // The points of one cell; a single point is written as a zero-length line.
  CellStatus Write(std::vector<dgnlib::Point>& points, dgnlib::Point& outside)
  {
    for (const dgnlib::Point& p : points)
    {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      {
        outside = p;
        return CellStatus::NotFinite;
      }
    }
    if (!this->Snap(points, outside))
    {
      return CellStatus::OutOfRange;
    }
    if (points.size() == 1)
    {
      points.push_back(points[0]);
      return this->WriteSingle(dgnlib::TypeLine, points.data(), 2, outside);
    }
    const vtkIdType n = static_cast<vtkIdType>(points.size());
    if (n <= PieceSize)
    {
      return this->WriteSingle(dgnlib::TypeLineString, points.data(), static_cast<int>(n), outside);
    }
    // Piece k holds points 38k to 38k + 37, preceded (k > 0) by point 38k - 1.
    const vtkIdType pieces = (n + PieceSize - 1) / PieceSize;
    ElementGroup chain(this->Handle);
    for (vtkIdType k = 0; k < pieces; ++k)
    {
      const vtkIdType first = k == 0 ? 0 : PieceSize * k - 1;
      const vtkIdType last = std::min(PieceSize * k + PieceSize - 1, n - 1);
      dgnlib::ElemCore* element = this->Create(
        dgnlib::TypeLineString, points.data() + first, static_cast<int>(last - first + 1));
      if (!element)
      {
        return CellStatus::CreateFailed;
      }
      chain.Elements.push_back(element);
      if (!this->Fits(element, outside))
      {
        return CellStatus::OutOfRange;
      }
    }
    for (std::size_t start = 0; start < chain.Elements.size(); start += MaxChainMembers)
    {
      const std::size_t count = std::min(MaxChainMembers, chain.Elements.size() - start);
      dgnlib::ElemCore** members = chain.Elements.data() + start;
      ElementGroup header(this->Handle);
      dgnlib::ElemCore* chainHeader = Gdal().DGNCreateComplexHeaderFromGroup(
        this->Handle, dgnlib::TypeComplexChainHeader, static_cast<int>(count), members);
      if (!chainHeader)
      {
        return CellStatus::CreateFailed;
      }
      header.Elements.push_back(chainHeader);
      Gdal().DGNUpdateElemCore(
        this->Handle, chainHeader, Level, GraphicGroup, Color, Weight, Style);
      if (!this->Put(chainHeader))
      {
        return CellStatus::WriteFailed;
      }
      for (std::size_t m = 0; m < count; ++m)
      {
        if (!this->Put(members[m]))
        {
          return CellStatus::WriteFailed;
        }
      }
    }
    return CellStatus::Written;
  }

  // Where the last element written ends (0 before any).
  std::int64_t GetEnd() const { return this->End; }

private:
  bool Snap(std::vector<dgnlib::Point>& points, dgnlib::Point& outside) const
  {
    const double n = this->Units.UnitsPerMaster();
    if (!(n > 0.0))
    {
      return true;
    }
    const double* origin = this->Units.Origin;
    for (dgnlib::Point& p : points)
    {
      const dgnlib::Point given = p;
      if (!kartovex::dgn::SnapToResolution(given.x, origin[0], n, p.x) ||
        !kartovex::dgn::SnapToResolution(given.y, origin[1], n, p.y) ||
        (this->Dimension == 3 && !kartovex::dgn::SnapToResolution(given.z, origin[2], n, p.z)))
      {
        outside = given;
        return false;
      }
    }
    return true;
  }

  CellStatus WriteSingle(int type, dgnlib::Point* points, int count, dgnlib::Point& outside)
  {
    ElementGroup single(this->Handle);
    dgnlib::ElemCore* element = this->Create(type, points, count);
    if (!element)
    {
      return CellStatus::CreateFailed;
    }
    single.Elements.push_back(element);
    if (!this->Fits(element, outside))
    {
      return CellStatus::OutOfRange;
    }
    return this->Put(element) ? CellStatus::Written : CellStatus::WriteFailed;
  }

  dgnlib::ElemCore* Create(int type, dgnlib::Point* points, int count)
  {
    dgnlib::ElemCore* element = Gdal().DGNCreateMultiPointElem(this->Handle, type, count, points);
    if (element)
    {
      Gdal().DGNUpdateElemCore(this->Handle, element, Level, GraphicGroup, Color, Weight, Style);
    }
    return element;
  }

  // Whether dgnlib had to clamp a coordinate: the raw element holds the
  // vertices as 32-bit resolution units from byte 38 (36 for a line), a
  // layout checked when the build is configured.
  bool Fits(const dgnlib::ElemCore* element, dgnlib::Point& outside) const
  {
    const auto* multi = reinterpret_cast<const dgnlib::ElemMultiPoint*>(element);
    const int n = multi->num_vertices;
    const int d = this->Dimension;
    const int start =
      element->type == dgnlib::TypeLine ? dgnlib::RawLineVerticesOffset : dgnlib::RawVerticesOffset;
    if (element->raw_bytes < start + 4 * d * n || !element->raw_data)
    {
      outside = n > 0 ? multi->vertices[0] : dgnlib::Point{ 0, 0, 0 };
      return false;
    }
    const unsigned char* raw = element->raw_data + start;
    for (int i = 0; i < n; ++i)
    {
      for (int c = 0; c < d; ++c)
      {
        const long value = dgnlib::RawInt32(raw + 4 * (i * d + c));
        if (value >= ClampedCoordinate || value <= -ClampedCoordinate)
        {
          outside = multi->vertices[i];
          return false;
        }
      }
    }
    return true;
  }

  bool Put(dgnlib::ElemCore* element)
  {
    if (!Gdal().DGNWriteElement(this->Handle, element))
    {
      return false;
    }
    this->End =
      std::max(this->End, static_cast<std::int64_t>(element->offset) + element->raw_bytes);
    return true;
  }

  dgnlib::Handle Handle;
  int Dimension;
  kartovex::dgn::WorkingUnits Units;
  std::int64_t End = 0;
};

// The extent of the finite points the cells use, the cells' point ids checked.
struct CellExtent
{
  bool Measure(vtkPolyData* input)
  {
    vtkPoints* points = input->GetPoints();
    this->NumberOfPoints = points ? points->GetNumberOfPoints() : 0;
    vtkCellArray* kinds[4] = { input->GetVerts(), input->GetLines(), input->GetPolys(),
      input->GetStrips() };
    vtkIdType cellId = 0;
    for (vtkCellArray* cells : kinds)
    {
      const vtkIdType count = cells ? cells->GetNumberOfCells() : 0;
      for (vtkIdType c = 0; c < count; ++c, ++cellId)
      {
        vtkIdType npts = 0;
        const vtkIdType* ids = nullptr;
        cells->GetCellAtId(c, npts, ids);
        for (vtkIdType i = 0; i < npts; ++i)
        {
          if (ids[i] < 0 || ids[i] >= this->NumberOfPoints)
          {
            this->BadCell = cellId;
            this->BadPoint = ids[i];
            return false;
          }
          double p[3];
          points->GetPoint(ids[i], p);
          if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
          {
            continue; // refused when its cell is written
          }
          for (int axis = 0; axis < 3; ++axis)
          {
            this->Low[axis] = this->Any ? std::min(this->Low[axis], p[axis]) : p[axis];
            this->High[axis] = this->Any ? std::max(this->High[axis], p[axis]) : p[axis];
          }
          this->Any = true;
        }
      }
    }
    return true;
  }

  std::string Describe(int dimension) const
  {
    std::ostringstream text;
    text.precision(17);
    const char* names[3] = { "x", "y", "z" };
    for (int axis = 0; axis < dimension; ++axis)
    {
      text << (axis > 0 ? ", " : "") << names[axis] << " from " << this->Low[axis] << " to "
           << this->High[axis];
    }
    return text.str();
  }

  bool Any = false;
  double Low[3] = { 0, 0, 0 };
  double High[3] = { 0, 0, 0 };
  vtkIdType NumberOfPoints = 0;
  vtkIdType BadCell = 0;
  vtkIdType BadPoint = 0;
};
}

vtkDGNWriter::vtkDGNWriter()
  : FileName(nullptr)
  , SeedFileName(nullptr)
  , UseSeedWorkingUnits(0)
  , Written(0)
{
  this->SetFileName("");
  this->SetSeedFileName("");
}

vtkDGNWriter::~vtkDGNWriter()
{
  this->SetFileName(nullptr);
  this->SetSeedFileName(nullptr);
}

int vtkDGNWriter::Write()
{
  this->Written = 0;
  this->Modified();
  this->Update();
  return this->Written;
}

int vtkDGNWriter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*)
{
  this->Written = 0;
  this->Resolution = 0.0;
  this->SubUnitsPerMasterUnit = 0;
  this->ResolutionUnitsPerSubUnit = 0;
  this->MasterUnitName.clear();
  this->SubUnitName.clear();
  // Each write tells its own outcome, not the one of a write before.
  this->SetErrorCode(vtkErrorCode::NoError);
  const std::string fileName = this->FileName ? this->FileName : "";
  const std::string seedName = this->SeedFileName ? this->SeedFileName : "";
  kartovex::frame::MessageScope messages(this);
  if (!kartovex::dgn::Library().Get())
  {
    vtkErrorMacro(<< kartovex::dgn::Library().GetError());
    this->SetErrorCode(vtkErrorCode::UnknownError);
    return 0;
  }

  // The seed is checked before dgnlib sees it.
  std::string problem;
  kartovex::dgn::SeedFile seedFile;
  const kartovex::dgn::FileCheck seedCheck = kartovex::dgn::OpenSeedFile(seedName, seedFile, problem);
  if (seedCheck != kartovex::dgn::FileCheck::Ok)
  {
    vtkErrorMacro(<< problem);
    this->SetErrorCode(seedCheck == kartovex::dgn::FileCheck::NotSeedFile
        ? vtkErrorCode::FileFormatError
        : vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  kartovex::frame::OwnedFile seed(seedFile.File);

  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  if (!input)
  {
    vtkErrorMacro("No input poly data.");
    this->SetErrorCode(vtkKartovexErrorCode::EmptyInputDatasetError);
    return 0;
  }

  // The target must be a new or a regular file, and not the seed itself.
  if (kartovex::dgn::CheckTargetFile(fileName, seedFile, problem) != kartovex::dgn::FileCheck::Ok)
  {
    vtkErrorMacro(<< problem);
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }

  // The result goes to a temporary file beside the target, created now so
  // that a target that cannot be written fails before any work.
  kartovex::frame::FileSetReplacement files;
  const std::string temporary = files.Add(fileName);
  if (temporary.empty())
  {
    vtkErrorMacro("Could not create DGN file " << fileName << ": " << std::strerror(errno));
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }

  // The working units: the seed's own, or chosen for the extent of the
  // points the cells use.
  kartovex::dgn::WorkingUnits seedUnits;
  int seedDimension = 2;
  if (!kartovex::dgn::ReadTCBUnits(seed.get(), seedUnits, seedDimension))
  {
    vtkErrorMacro("Seed file " << seedName << " is not a DGN seed file: its TCB cannot be read");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return 0;
  }
  CellExtent extent;
  if (!extent.Measure(input))
  {
    vtkErrorMacro("Cell " << extent.BadCell << " refers to point " << extent.BadPoint << " of "
                          << extent.NumberOfPoints << "; " << fileName << " not written");
    this->SetErrorCode(vtkErrorCode::UnknownError);
    return 0;
  }
  const bool seedUnitsKept = this->UseSeedWorkingUnits || !extent.Any;
  kartovex::dgn::WorkingUnits units = seedUnits;
  double createOrigin[3] = { 0.0, 0.0, 0.0 };
  if (!seedUnitsKept &&
    kartovex::dgn::ChooseWorkingUnits(extent.Low, extent.High, seedDimension, seedUnits, units,
      createOrigin) != kartovex::dgn::UnitsChoice::Ok)
  {
    vtkErrorMacro("The data's extent (" << extent.Describe(seedDimension)
                                        << ") does not fit the 32-bit coordinates of a design "
                                           "file even at one resolution unit per master unit; "
                                        << fileName << " not written");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return 0;
  }

  // dgnlib makes the design file from the very seed file checked above
  // (reopened through /dev/fd).
  MemoryFile memory;
  const std::string seedPath = "/dev/fd/" + std::to_string(fileno(seed.get()));
  messages.AddPathAlias(seedPath, seedName);
  messages.AddPathAlias(memory.Path, fileName);
  // dgnlib copies two bytes of each unit name.
  const char masterName[3] = { units.MasterName.size() > 0 ? units.MasterName[0] : '\0',
    units.MasterName.size() > 1 ? units.MasterName[1] : '\0', '\0' };
  const char subName[3] = { units.SubName.size() > 0 ? units.SubName[0] : '\0',
    units.SubName.size() > 1 ? units.SubName[1] : '\0', '\0' };
  DesignFile design(seedUnitsKept
      ? Gdal().DGNCreate(memory.Path.c_str(), seedPath.c_str(),
          dgnlib::CreateUseSeedUnits | dgnlib::CreateUseSeedOrigin, 0.0, 0.0, 0.0, 0, 0, "", "")
      : Gdal().DGNCreate(memory.Path.c_str(), seedPath.c_str(), 0, createOrigin[0],
          createOrigin[1], createOrigin[2], static_cast<int>(units.SubUnitsPerMaster),
          static_cast<int>(units.UnitsPerSubUnit), masterName, subName));
  if (!design.Handle)
  {
    // dgnlib's own reason follows as an error of its own.
    vtkErrorMacro("Could not create DGN file " << fileName);
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  const int dimension = Gdal().DGNGetDimension(design.Handle);
  CellWriter writer(design.Handle, dimension, units);

  vtkPoints* inputPoints = input->GetPoints();
  const vtkIdType numCells = input->GetNumberOfCells();
  const vtkIdType progressStep = std::max<vtkIdType>(numCells / 20, 1);
  vtkCellArray* kinds[4] = { input->GetVerts(), input->GetLines(), input->GetPolys(),
    input->GetStrips() };
  std::vector<dgnlib::Point> points;
  bool abort = false;
  vtkIdType cellId = 0;
  for (int kind = 0; kind < 4 && !abort; ++kind)
  {
    vtkCellArray* cells = kinds[kind];
    const vtkIdType count = cells ? cells->GetNumberOfCells() : 0;
    for (vtkIdType c = 0; c < count && !abort; ++c, ++cellId)
    {
      if (cellId % progressStep == 0)
      {
        abort = this->GetAbortExecute() != 0;
        this->UpdateProgress(static_cast<float>(cellId) / static_cast<float>(numCells));
        if (abort)
        {
          break;
        }
      }
      vtkIdType npts = 0;
      const vtkIdType* ids = nullptr;
      cells->GetCellAtId(c, npts, ids);
      if (npts == 0)
      {
        vtkWarningMacro("Cell " << cellId << " has no points: not written");
        continue;
      }
      points.resize(static_cast<std::size_t>(npts));
      for (vtkIdType i = 0; i < npts; ++i)
      {
        double p[3];
        inputPoints->GetPoint(ids[i], p);
        points[static_cast<std::size_t>(i)] = { p[0], p[1], p[2] };
      }
      // A polygon's closing edge is written as a repeat of its first point.
      if (kind == 2 && npts > 1)
      {
        const dgnlib::Point& a = points.front();
        const dgnlib::Point& b = points.back();
        if (a.x != b.x || a.y != b.y || a.z != b.z)
        {
          points.push_back(a);
        }
      }
      dgnlib::Point outside{ 0, 0, 0 };
      const CellStatus status = writer.Write(points, outside);
      switch (status)
      {
        case CellStatus::Written:
          break;
        case CellStatus::CreateFailed:
          vtkWarningMacro("Problem creating element" << messages.TakeFailureSuffix());
          break;
        case CellStatus::NotFinite:
        case CellStatus::OutOfRange:
          vtkErrorMacro("Cell " << cellId << " has a point (" << outside.x << ", " << outside.y
                                << ", " << outside.z << ") "
                                << (status == CellStatus::NotFinite
                                       ? std::string("with a coordinate that is not finite")
                                       : seedUnitsKept
                                       ? "outside the working units of seed file " + seedName
                                       : std::string("outside the working units chosen"))
                                << "; " << fileName << " not written");
          this->SetErrorCode(vtkErrorCode::FileFormatError);
          return 0;
        case CellStatus::WriteFailed:
          vtkErrorMacro("Could not write cell " << cellId << " to DGN file " << fileName
                                                << messages.TakeFailureSuffix());
          this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
          return 0;
      }
    }
  }
  design.Close();

  // The end word must follow the last element written.
  std::int64_t size = 0;
  const int error = memory.WriteTo(temporary, size);
  if (error != 0 || size < writer.GetEnd() + 2)
  {
    vtkErrorMacro("Could not write DGN file "
      << fileName << ": " << (error != 0 ? std::strerror(error) : "incomplete design file")
      << messages.TakeFailureSuffix());
    this->SetErrorCode(
      IsDiskFull(error) ? vtkErrorCode::OutOfDiskSpaceError : vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  std::string failedTarget;
  if (const int commitError = files.Commit(failedTarget))
  {
    vtkErrorMacro("Could not create DGN file " << fileName << ": " << std::strerror(commitError));
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  const double perMaster = units.UnitsPerMaster();
  this->Resolution = perMaster > 0.0 ? 1.0 / perMaster : 0.0;
  this->SubUnitsPerMasterUnit = static_cast<int>(units.SubUnitsPerMaster);
  this->ResolutionUnitsPerSubUnit = static_cast<int>(units.UnitsPerSubUnit);
  this->MasterUnitName = units.MasterName;
  this->SubUnitName = units.SubName;
  this->Written = 1;
  return 1;
}

void vtkDGNWriter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "File Name : " << (this->FileName ? this->FileName : "") << "\n";
  os << indent << "Seed File Name :" << (this->SeedFileName ? this->SeedFileName : "") << "\n";
  os << indent << "Use Seed Working Units: " << this->UseSeedWorkingUnits << "\n";
}

void vtkDGNWriter::CollectRevisions(ostream& os)
{
  os << "vtkDGNWriter $Revision: 2325 $\n";
}
