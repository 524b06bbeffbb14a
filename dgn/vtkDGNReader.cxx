#include "vtkDGNReader.h"

#include "FileCloser.h"
#include "DgnFileStructure.h"
#include "DgnLibrary.h"
#include "DgnLibraryLoad.h"
#include "DgnLineWorkCount.h"
#include "GdalMessageScope.h"
#include "RegularFileOpen.h"
#include "ShapefilePieceRange.h"

#include "vtkCellArray.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

vtkStandardNewMacro(vtkDGNReader);

namespace
{
namespace dgnlib = kartovex::dgn;

// GDAL's functions (dgnlib), once GDAL is loaded.
const kartovex::dgn::Functions& Gdal()
{
  return kartovex::dgn::Library().Loaded();
}

// An open design file, closed with the handle.
class DesignFile
{
public:
  explicit DesignFile(dgnlib::Handle handle)
    : Handle(handle)
  {
  }
  ~DesignFile()
  {
    if (this->Handle)
    {
      Gdal().DGNClose(this->Handle);
    }
  }
  DesignFile(const DesignFile&) = delete;
  DesignFile& operator=(const DesignFile&) = delete;

  dgnlib::Handle Handle;
};

// One element as dgnlib hands it out, freed when done with.
class Element
{
public:
  Element(dgnlib::Handle handle, dgnlib::ElemCore* element)
    : Handle(handle)
    , Core(element)
  {
  }
  ~Element()
  {
    if (this->Core)
    {
      Gdal().DGNFreeElement(this->Handle, this->Core);
    }
  }
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  dgnlib::Handle Handle;
  dgnlib::ElemCore* Core;
};

// The line cells being built: the vertices of one or more elements joined
// into one cell until End(); a vertex that repeats the cell's last one (the
// joint two members of a complex chain share) is kept once.
class LineCells
{
public:
  LineCells()
  {
    this->Coords->SetNumberOfComponents(3);
    this->Offsets->InsertNextValue(0);
  }

  void Join(const dgnlib::ElemMultiPoint* element, bool keepZ, double defaultZ)
  {
    for (int i = 0; i < element->num_vertices; ++i)
    {
      const dgnlib::Point& v = element->vertices[i];
      const double p[3] = { v.x, v.y, keepZ ? v.z : defaultZ };
      if (i == 0 && this->InCell > 0)
      {
        double last[3];
        this->Coords->GetTuple(this->NumberOfPoints - 1, last);
        if (last[0] == p[0] && last[1] == p[1] && last[2] == p[2])
        {
          continue;
        }
      }
      this->Coords->InsertNextTuple(p);
      this->Connectivity->InsertNextValue(this->NumberOfPoints++);
      ++this->InCell;
    }
  }

  void End()
  {
    if (this->InCell > 0)
    {
      if (this->InCell == 1)
      {
        // VTK has no line of one point: the point twice.
        this->Connectivity->InsertNextValue(this->NumberOfPoints - 1);
      }
      this->Offsets->InsertNextValue(this->Connectivity->GetNumberOfValues());
      this->InCell = 0;
    }
  }

  vtkNew<vtkDoubleArray> Coords;
  vtkNew<vtkIdTypeArray> Offsets;
  vtkNew<vtkIdTypeArray> Connectivity;

private:
  vtkIdType NumberOfPoints = 0;
  vtkIdType InCell = 0;
};
}

vtkDGNReader::vtkDGNReader()
  : FileName(nullptr)
  , DefaultZValue(0.0)
  , ActiveLevel(-1)
  , ActiveColor(-1)
  , Dimension(2)
  , KeepComplexMembers(0)
  , FileDimension(0)
  , NumberOfElements(0)
  , NumberOfDeletedElements(0)
{
  this->SetFileName("");
  this->SetNumberOfInputPorts(0);
}

vtkDGNReader::~vtkDGNReader()
{
  this->SetFileName(nullptr);
}

void vtkDGNReader::SetDimensionTo2D()
{
  if (this->Dimension != 2)
  {
    this->Dimension = 2;
    this->Modified();
  }
}

void vtkDGNReader::SetDimensionTo3D()
{
  if (this->Dimension != 3)
  {
    this->Dimension = 3;
    this->Modified();
  }
}

namespace
{
// Whether elements of this type are drawn: the TCB, the digitizer setup,
// level symbology, group data, cell libraries and application elements
// are not, and their level and color mean nothing.
bool IsGraphic(int type)
{
  switch (type)
  {
    case 1:
    case 5:
    case 8:
    case dgnlib::TypeTCB:
    case 10:
    case 66:
      return false;
    default:
      return true;
  }
}

vtkIdType CountOf(const std::map<int, vtkIdType>& counts, int key)
{
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}
}

vtkIdType vtkDGNReader::GetNumberOfElementsOfType(int type)
{
  return CountOf(this->ElementsOfType, type);
}

vtkIdType vtkDGNReader::GetNumberOfElementsOnLevel(int level)
{
  return CountOf(this->ElementsOnLevel, level);
}

vtkIdType vtkDGNReader::GetNumberOfElementsOfColor(int color)
{
  return CountOf(this->ElementsOfColor, color);
}

int vtkDGNReader::RequestInformation(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  // Any piece of the line work can be read on its own.
  outputVector->GetInformationObject(0)->Set(CAN_HANDLE_PIECE_REQUEST(), 1);
  return 1;
}

int vtkDGNReader::RequestData(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  // Each read tells its own outcome, not the one of a read before.
  this->SetErrorCode(vtkErrorCode::NoError);
  this->FileDimension = 0;
  this->NumberOfElements = 0;
  this->NumberOfDeletedElements = 0;
  this->ElementsOfType.clear();
  this->ElementsOnLevel.clear();
  this->ElementsOfColor.clear();
  const std::string fileName = this->FileName ? this->FileName : "";
  kartovex::frame::MessageScope messages(this);
  if (!kartovex::dgn::Library().Get())
  {
    vtkErrorMacro(<< kartovex::dgn::Library().GetError());
    this->SetErrorCode(vtkErrorCode::UnknownError);
    return 0;
  }

  // The file is opened once through the regular-file opener (a FIFO or a
  // device is refused) and dgnlib reads that same open file through
  // /dev/fd, so the bytes checked below are the ones it read.
  errno = 0;
  kartovex::frame::OwnedFile file(
    fileName.empty() ? nullptr : kartovex::frame::OpenRegularFileForReading(fileName));
  const int openError = errno != 0 ? errno : EIO;
  const std::int64_t fileSize = file ? kartovex::dgn::FileSize(file.get()) : -1;
  DesignFile design(nullptr);
  if (file && fileSize >= 0)
  {
    const std::string descriptorPath = "/dev/fd/" + std::to_string(fileno(file.get()));
    messages.AddPathAlias(descriptorPath, fileName);
    design.Handle = Gdal().DGNOpen(descriptorPath.c_str(), 0);
  }
  if (!design.Handle)
  {
    // Why: the file cannot be opened, or dgnlib's reason.
    const std::string reason = !file
      ? std::string(fileName.empty()                          ? "no file name"
            : openError == EINVAL || openError == EISDIR ? "not a regular file"
                                                         : std::strerror(openError))
      : fileSize < 0 ? std::string("its size cannot be read")
                     : messages.TakeFailures();
    const bool fromGdal = file && fileSize >= 0 && !reason.empty();
    vtkErrorMacro("Could not reader header information."
      << (reason.empty() ? "" : fromGdal ? " GDAL: " : " ") << reason);
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  this->FileDimension = Gdal().DGNGetDimension(design.Handle);
  const bool keepZ = this->Dimension == 3 && this->FileDimension == 3;
  const double defaultZ = this->DefaultZValue;
  const int activeLevel = this->ActiveLevel;
  const int activeColor = this->ActiveColor;

  // The piece asked for: line work elements [floor(p E / n), floor((p + 1) E / n))
  // of the E on the active level. Every piece decodes the file to its end, so
  // that each one reports a damaged element as the whole read does.
  const int piece = this->GetUpdatePiece();
  const int pieces = this->GetUpdateNumberOfPieces();
  std::int64_t firstInPiece = 0;
  std::int64_t endOfPiece = std::numeric_limits<std::int64_t>::max();
  const bool joinComplex = !this->KeepComplexMembers;
  if (pieces < 1 || piece < 0 || piece >= pieces)
  {
    endOfPiece = 0;
  }
  else if (pieces > 1)
  {
    const std::int64_t lineWork =
      kartovex::dgn::CountLineWorkElements(file.get(), fileSize, activeLevel, joinComplex);
    firstInPiece = kartovex::shapefile::PieceStart(lineWork, piece, pieces);
    endOfPiece = kartovex::shapefile::PieceStart(lineWork, piece + 1, pieces);
  }
  std::int64_t lineWorkSeen = 0;

  LineCells cells;
  // The complex chain or shape being joined: members still to come, and
  // whether its header was taken.
  int members = 0;
  bool groupTaken = false;

  // Where the element after the last one read starts, and its number.
  std::int64_t nextOffset = 0;
  int nextId = 0;
  const std::int64_t step = fileSize / 20 + 1;
  std::int64_t nextMark = step;
  bool aborted = false;
  for (;;)
  {
    Element element(design.Handle, Gdal().DGNReadElement(design.Handle));
    const dgnlib::ElemCore* core = element.Core;
    if (!core)
    {
      break;
    }
    nextOffset = static_cast<std::int64_t>(core->offset) + core->size;
    nextId = core->element_id + 1;
    // What the file holds, whatever the selection keeps.
    ++this->NumberOfElements;
    if (core->deleted)
    {
      ++this->NumberOfDeletedElements;
    }
    else
    {
      ++this->ElementsOfType[core->type];
      if (IsGraphic(core->type))
      {
        ++this->ElementsOnLevel[core->level];
        ++this->ElementsOfColor[core->color];
      }
    }
    if (nextOffset >= nextMark)
    {
      nextMark = nextOffset + step;
      this->UpdateProgress(static_cast<double>(nextOffset) / static_cast<double>(fileSize));
      if (this->GetAbortExecute())
      {
        aborted = true;
        break;
      }
    }
    const bool lineWork = core->stype == dgnlib::StructureMultiPoint &&
      (core->type == dgnlib::TypeLine || core->type == dgnlib::TypeLineString ||
        core->type == dgnlib::TypeShape);

    // A member of the chain or shape being joined: its header's level,
    // color and place decided; a member that is not line work (an arc, say)
    // ends the joined cell, the next line work member starts another.
    if (members > 0 && core->complex)
    {
      --members;
      if (!groupTaken || core->deleted)
      {
        continue;
      }
      if (!lineWork)
      {
        vtkDebugMacro("not using type : " << core->type);
        cells.End();
        continue;
      }
      const auto* multi = reinterpret_cast<const dgnlib::ElemMultiPoint*>(core);
      vtkDebugMacro("read cell type " << core->type);
      vtkDebugMacro("num verts = " << multi->num_vertices);
      cells.Join(multi, keepZ, defaultZ);
      continue;
    }
    if (members > 0 || groupTaken)
    {
      members = 0;
      groupTaken = false;
      cells.End();
    }

    if (joinComplex && core->stype == dgnlib::StructureComplexHeader &&
      (core->type == dgnlib::TypeComplexChainHeader ||
        core->type == dgnlib::TypeComplexShapeHeader))
    {
      // As the header count does: a header too short to count its members has none.
      members = core->size >= kartovex::dgn::ComplexHeaderMinimumBytes
        ? reinterpret_cast<const dgnlib::ElemComplexHeader*>(core)->numelems
        : 0;
      if (core->deleted || (activeLevel != -1 && core->level != activeLevel))
      {
        continue;
      }
      const std::int64_t lineWorkNumber = lineWorkSeen++;
      groupTaken = lineWorkNumber >= firstInPiece && lineWorkNumber < endOfPiece &&
        (activeColor == -1 || core->color == activeColor);
      continue;
    }

    if (core->stype != dgnlib::StructureMultiPoint ||
      (activeLevel != -1 && core->level != activeLevel) || core->deleted)
    {
      continue;
    }
    if (!lineWork)
    {
      vtkDebugMacro("not using type : " << core->type);
      continue;
    }
    // Pieces divide the line work the level selects; the colour selects
    // within the piece.
    const std::int64_t lineWorkNumber = lineWorkSeen++;
    if (lineWorkNumber < firstInPiece || lineWorkNumber >= endOfPiece ||
      (activeColor != -1 && core->color != activeColor))
    {
      continue;
    }
    const auto* multi = reinterpret_cast<const dgnlib::ElemMultiPoint*>(core);
    vtkDebugMacro("read cell type " << core->type);
    vtkDebugMacro("num verts = " << multi->num_vertices);
    cells.Join(multi, keepZ, defaultZ);
    cells.End();
  }
  cells.End();

  vtkNew<vtkPoints> points;
  points->SetData(cells.Coords);
  vtkNew<vtkCellArray> lines;
  lines->SetData(cells.Offsets, cells.Connectivity);
  output->SetPoints(points);
  output->SetLines(lines);

  // dgnlib returns no element both at the end and at a truncated or garbled
  // element: only the file's bytes where it stopped tell them apart.
  if (!aborted && !kartovex::dgn::IsSoundEnd(file.get(), nextOffset, fileSize))
  {
    vtkErrorMacro("Damaged element "
      << nextId << " (byte offset " << nextOffset << "): "
      << kartovex::dgn::DescribeDamage(
           file.get(), nextOffset, fileSize, Gdal().DGNGetDimension(design.Handle))
      << messages.TakeFailureSuffix());
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return 0;
  }
  return 1;
}

void vtkDGNReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Active Level: " << this->ActiveLevel << "\n";
  os << indent << "Active Color: " << this->ActiveColor << "\n";
  os << indent << "FileName : " << (this->FileName ? this->FileName : "") << "\n";
  os << indent << "Default Z Value : " << this->DefaultZValue << "\n";
  os << indent << "Dimension : " << this->Dimension << "\n";
  os << indent << "Keep Complex Members: " << this->KeepComplexMembers << "\n";
}

void vtkDGNReader::CollectRevisions(ostream& os)
{
  os << "vtkDGNReader $Revision: 2325 $\n";
}
