#include "vtkDGNReader.h"

#include "DgnFileStructure.h"
#include "DgnLibrary.h"
#include "DgnLineWorkCount.h"
#include "DgnMessageScope.h"
#include "GdalLibraryLoad.h"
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

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

vtkStandardNewMacro(vtkDGNReader);

namespace
{
namespace dgnlib = kartovex::dgnlib;

// GDAL's functions (dgnlib), once GDAL is loaded.
const kartovex::gdal::Library& Gdal()
{
  return kartovex::gdal::Loaded();
}

struct FileCloser
{
  void operator()(std::FILE* file) const { std::fclose(file); }
};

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
}

vtkDGNReader::vtkDGNReader()
  : FileName(nullptr)
  , DefaultZValue(0.0)
  , ActiveLevel(-1)
  , ActiveColor(-1)
  , Dimension(2)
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
  const std::string fileName = this->FileName ? this->FileName : "";
  kartovex::dgn::MessageScope messages(this);
  if (!kartovex::gdal::Load())
  {
    vtkErrorMacro(<< kartovex::gdal::LoadError());
    this->SetErrorCode(vtkErrorCode::UnknownError);
    return 0;
  }

  // The file is opened once through the regular-file opener (a FIFO or a
  // device is refused) and dgnlib reads that same open file through
  // /dev/fd, so the bytes checked below are the ones it read.
  std::unique_ptr<std::FILE, FileCloser> file(
    fileName.empty() ? nullptr : kartovex::OpenRegularFileForReading(fileName));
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
    vtkErrorMacro("Could not reader header information.");
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    return 0;
  }
  const bool keepZ = this->Dimension == 3 && Gdal().DGNGetDimension(design.Handle) == 3;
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
  if (pieces < 1 || piece < 0 || piece >= pieces)
  {
    endOfPiece = 0;
  }
  else if (pieces > 1)
  {
    const std::int64_t lineWork =
      kartovex::dgn::CountLineWorkElements(file.get(), fileSize, activeLevel);
    firstInPiece = kartovex::shp::PieceStart(lineWork, piece, pieces);
    endOfPiece = kartovex::shp::PieceStart(lineWork, piece + 1, pieces);
  }
  std::int64_t lineWorkSeen = 0;

  vtkNew<vtkDoubleArray> coords;
  coords->SetNumberOfComponents(3);
  vtkNew<vtkIdTypeArray> offsets;
  vtkNew<vtkIdTypeArray> connectivity;
  offsets->InsertNextValue(0);
  vtkIdType numPoints = 0;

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

    if (core->stype != dgnlib::StructureMultiPoint ||
      (activeLevel != -1 && core->level != activeLevel) || core->deleted)
    {
      continue;
    }
    if (core->type != dgnlib::TypeLine && core->type != dgnlib::TypeLineString &&
      core->type != dgnlib::TypeShape)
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
    const int n = multi->num_vertices;
    vtkDebugMacro("read cell type " << core->type);
    vtkDebugMacro("num verts = " << n);
    if (n <= 0)
    {
      continue;
    }
    for (int i = 0; i < n; ++i)
    {
      const dgnlib::Point& v = multi->vertices[i];
      const double p[3] = { v.x, v.y, keepZ ? v.z : defaultZ };
      coords->InsertNextTuple(p);
      connectivity->InsertNextValue(numPoints++);
    }
    if (n == 1)
    {
      // VTK has no line of one point: the point twice.
      connectivity->InsertNextValue(numPoints - 1);
    }
    offsets->InsertNextValue(connectivity->GetNumberOfValues());
  }

  vtkNew<vtkPoints> points;
  points->SetData(coords);
  vtkNew<vtkCellArray> lines;
  lines->SetData(offsets, connectivity);
  output->SetPoints(points);
  output->SetLines(lines);

  // dgnlib returns no element both at the end and at a truncated or garbled
  // element: only the file's bytes where it stopped tell them apart.
  if (!aborted && !kartovex::dgn::IsSoundEnd(file.get(), nextOffset, fileSize))
  {
    vtkErrorMacro("Damaged element " << nextId << " (byte offset " << nextOffset << ")");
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
}

void vtkDGNReader::CollectRevisions(ostream& os)
{
  os << "vtkDGNReader $Revision: 2325 $\n";
}
