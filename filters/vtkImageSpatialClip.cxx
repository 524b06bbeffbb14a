#include "vtkImageSpatialClip.h"

#include "ImagePipelineInformation.h"

#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkFieldData.h"
#include "vtkExtentTranslator.h"
#include "vtkImageData.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkMatrix3x3.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkSmartPointer.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

vtkStandardNewMacro(vtkImageSpatialClip);

namespace
{
// Index positions within this much of a whole index count as on it, so that
// a bound meant to lie on a pixel centre keeps that pixel despite rounding.
constexpr double IndexTolerance = 1e-9;

constexpr int EmptyExtent[6] = { 0, -1, 0, -1, 0, -1 };

bool IsEmpty(const int extent[6])
{
  return extent[0] > extent[1] || extent[2] > extent[3] || extent[4] > extent[5];
}

// Indices of a box kept whole past the image stay this far inside int.
constexpr double IndexLimit = 1 << 30;

// True when the direction only steps along the axes (with flips and swaps):
// then the pixel centres inside a box form a rectangle of the grid.
bool IsAxisAligned(const double direction[9])
{
  constexpr double tolerance = 1e-12;
  for (int row = 0; row < 3; ++row)
  {
    int units = 0;
    for (int column = 0; column < 3; ++column)
    {
      const double v = std::fabs(direction[3 * row + column]);
      if (std::fabs(v - 1) <= tolerance)
      {
        ++units;
      }
      else if (v > tolerance)
      {
        return false;
      }
    }
    if (units != 1)
    {
      return false;
    }
  }
  return true;
}

bool Contains(const int outer[6], const int inner[6])
{
  for (int axis = 0; axis < 3; ++axis)
  {
    if (inner[2 * axis] < outer[2 * axis] || inner[2 * axis + 1] > outer[2 * axis + 1])
    {
      return false;
    }
  }
  return true;
}

void Intersect(const int a[6], const int b[6], int result[6])
{
  for (int axis = 0; axis < 3; ++axis)
  {
    result[2 * axis] = std::max(a[2 * axis], b[2 * axis]);
    result[2 * axis + 1] = std::min(a[2 * axis + 1], b[2 * axis + 1]);
  }
  if (IsEmpty(result))
  {
    std::copy(EmptyExtent, EmptyExtent + 6, result);
  }
}

// The output over extent, its pixels outside the input's set to value and
// the others copied from the input (point data arrays of numbers only). An
// input asked for nothing (a piece wholly outside it) holds no arrays: the
// scalars are made from the type and components its information announces.
bool FillAndCopy(vtkImageData* input, vtkInformation* inInfo, vtkImageData* output,
  const int extent[6], double value)
{
  int in[6], common[6];
  input->GetExtent(in);
  Intersect(in, extent, common);
  output->Initialize();
  output->SetExtent(const_cast<int*>(extent));
  vtkSmartPointer<vtkPointData> source = input->GetPointData();
  vtkPointData* target = output->GetPointData();
  const vtkIdType count = vtkIdType(extent[1] - extent[0] + 1) * (extent[3] - extent[2] + 1) *
    (extent[5] - extent[4] + 1);
  if (source->GetNumberOfArrays() == 0 && IsEmpty(common))
  {
    auto announced = vtkSmartPointer<vtkDataArray>::Take(
      vtkDataArray::CreateDataArray(vtkImageData::GetScalarType(inInfo)));
    announced->SetNumberOfComponents(vtkImageData::GetNumberOfScalarComponents(inInfo));
    vtkInformation* scalarInfo = vtkDataObject::GetActiveFieldInformation(
      inInfo, vtkDataObject::FIELD_ASSOCIATION_POINTS, vtkDataSetAttributes::SCALARS);
    if (scalarInfo && scalarInfo->Has(vtkDataObject::FIELD_NAME()))
    {
      announced->SetName(scalarInfo->Get(vtkDataObject::FIELD_NAME()));
    }
    source = vtkSmartPointer<vtkPointData>::New();
    source->SetScalars(announced);
  }
  for (int a = 0; a < source->GetNumberOfArrays(); ++a)
  {
    vtkDataArray* from = source->GetArray(a);
    if (!from)
    {
      continue;
    }
    vtkSmartPointer<vtkDataArray> to = vtkSmartPointer<vtkDataArray>::Take(from->NewInstance());
    to->SetName(from->GetName());
    to->SetNumberOfComponents(from->GetNumberOfComponents());
    to->CopyInformation(from->GetInformation());
    try
    {
      to->SetNumberOfTuples(count);
    }
    catch (const std::bad_alloc&)
    {
      return false;
    }
    if (to->GetNumberOfTuples() != count)
    {
      return false;
    }
    to->Fill(value);
    if (!IsEmpty(common))
    {
      const std::size_t pixel =
        static_cast<std::size_t>(from->GetDataTypeSize()) * from->GetNumberOfComponents();
      const std::size_t row = pixel * static_cast<std::size_t>(common[1] - common[0] + 1);
      for (int z = common[4]; z <= common[5]; ++z)
      {
        for (int y = common[2]; y <= common[3]; ++y)
        {
          const vtkIdType at = (vtkIdType(z - extent[4]) * (extent[3] - extent[2] + 1) +
                                 (y - extent[2])) * (extent[1] - extent[0] + 1) +
            (common[0] - extent[0]);
          const vtkIdType of = (vtkIdType(z - in[4]) * (in[3] - in[2] + 1) + (y - in[2])) *
              (in[1] - in[0] + 1) +
            (common[0] - in[0]);
          std::memcpy(to->GetVoidPointer(at * from->GetNumberOfComponents()),
            from->GetVoidPointer(of * from->GetNumberOfComponents()), row);
        }
      }
    }
    if (from == source->GetScalars())
    {
      target->SetScalars(to);
    }
    else
    {
      target->AddArray(to);
    }
  }
  return true;
}

}

vtkImageSpatialClip::vtkImageSpatialClip()
  : ClipData(0)
  , FillOutside(0)
  , OutsideValue(0)
{
  std::fill(this->OutputBounds, this->OutputBounds + 6, 0.0);
}

int vtkImageSpatialClip::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkDebugMacro(<< "Clipping image");
  // Origin, spacing and whole extent come from the input's information: on
  // the first update its data object is still empty.
  this->Superclass::RequestInformation(request, inputVector, outputVector);
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  kartovex::filters::AnnouncedGeometry announced = kartovex::filters::AnnouncedGeometryOf(inInfo);
  int* whole = announced.WholeExtent;
  const double* origin = announced.Origin;
  const double* spacing = announced.Spacing;
  const double* direction = announced.Direction;

  if (!IsAxisAligned(direction))
  {
    vtkErrorMacro(<< "The image is rotated or sheared on the map: the pixels whose centres lie "
                     "in a map box do not form a rectangle of its pixel grid, so it cannot be "
                     "clipped to one; warp it to a north-up grid first (gdalwarp, say)");
    const int empty[6] = { 0, -1, 0, -1, 0, -1 };
    outInfo->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), empty, 6);
    return 0;
  }

  // World to continuous index: the inverse of origin + direction * (index x spacing).
  double inverse[9];
  vtkMatrix3x3::Invert(direction, inverse);
  double low[3] = { VTK_DOUBLE_MAX, VTK_DOUBLE_MAX, VTK_DOUBLE_MAX };
  double high[3] = { -VTK_DOUBLE_MAX, -VTK_DOUBLE_MAX, -VTK_DOUBLE_MAX };
  const double* b = this->OutputBounds;
  for (int corner = 0; corner < 8; ++corner)
  {
    const double p[3] = { b[corner & 1] - origin[0], b[2 + ((corner >> 1) & 1)] - origin[1],
      b[4 + ((corner >> 2) & 1)] - origin[2] };
    for (int axis = 0; axis < 3; ++axis)
    {
      const double* row = inverse + 3 * axis;
      const double along = row[0] * p[0] + row[1] * p[1] + row[2] * p[2];
      const double index = spacing[axis] != 0 ? along / spacing[axis] : 0.0;
      low[axis] = std::min(low[axis], index);
      high[axis] = std::max(high[axis], index);
    }
  }
  int extent[6];
  bool empty = whole[0] > whole[1] || whole[2] > whole[3] || whole[4] > whole[5];
  for (int axis = 0; axis < 3 && !empty; ++axis)
  {
    const int first = whole[2 * axis], last = whole[2 * axis + 1];
    if (axis == 2 && first == last)
    {
      // A single slice: the z bounds do not apply.
      extent[4] = extent[5] = first;
      continue;
    }
    const double from = std::max<double>(std::ceil(low[axis] - IndexTolerance), first);
    const double to = std::min<double>(std::floor(high[axis] + IndexTolerance), last);
    if (!(from <= to))
    {
      empty = true;
      break;
    }
    if (this->FillOutside)
    {
      // Kept whole, the box still ends where int extents do.
      extent[2 * axis] = static_cast<int>(
        std::max(std::ceil(low[axis] - IndexTolerance), -IndexLimit));
      extent[2 * axis + 1] = static_cast<int>(
        std::min(std::floor(high[axis] + IndexTolerance), IndexLimit));
      continue;
    }
    extent[2 * axis] = static_cast<int>(from);
    extent[2 * axis + 1] = static_cast<int>(to);
  }
  if (empty)
  {
    vtkWarningMacro(<< "The clip box (" << b[0] << ", " << b[1] << ", " << b[2] << ", " << b[3]
                    << ", " << b[4] << ", " << b[5]
                    << ") holds no pixel centre of the image; the output is empty");
    extent[0] = extent[2] = extent[4] = 0;
    extent[1] = extent[3] = extent[5] = -1;
  }
  outInfo->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), extent, 6);
  return 1;
}

int vtkImageSpatialClip::RequestUpdateExtent(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  // A piece of the output is a piece of the clipped extent, asked of the input
  // as that extent alone: passed on as a piece request, the input would cut
  // its own, larger, whole extent, whose pieces do not divide the clipped one
  // (a piece could hold all of it and the next only their shared boundary).
  using SDDP = vtkStreamingDemandDrivenPipeline;
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  int extent[6];
  // An empty piece asks for nothing; a box kept whole past the image asks
  // for the part inside it.
  kartovex::filters::OutputPieceExtent(outInfo, extent);
  int whole[6];
  inInfo->Get(SDDP::WHOLE_EXTENT(), whole);
  int asked[6];
  Intersect(whole, extent, asked);
  inInfo->Set(SDDP::UPDATE_EXTENT(), asked, 6);
  inInfo->Set(SDDP::UPDATE_PIECE_NUMBER(), 0);
  inInfo->Set(SDDP::UPDATE_NUMBER_OF_PIECES(), 1);
  inInfo->Set(SDDP::UPDATE_NUMBER_OF_GHOST_LEVELS(), 0);
  return 1;
}

int vtkImageSpatialClip::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkDebugMacro(<< "Executing image clip");
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  vtkImageData* output = vtkImageData::GetData(outputVector);
  if (!input || !output)
  {
    return 0;
  }
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  int whole[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  output->SetOrigin(input->GetOrigin());
  output->SetSpacing(input->GetSpacing());
  output->SetDirectionMatrix(input->GetDirectionMatrix());
  if (whole[0] > whole[1] || whole[2] > whole[3] || whole[4] > whole[5])
  {
    output->SetExtent(whole);
    return 1;
  }
  output->GetFieldData()->ShallowCopy(input->GetFieldData());
  int piece[6];
  if (this->FillOutside && kartovex::filters::OutputPieceExtent(outInfo, piece) &&
    !Contains(input->GetExtent(), piece))
  {
    if (!FillAndCopy(input, inputVector[0]->GetInformationObject(0), output, piece,
          this->OutsideValue))
    {
      vtkErrorMacro(<< "Not enough memory for the clipped image of "
                    << vtkIdType(piece[1] - piece[0] + 1) * (piece[3] - piece[2] + 1) << " pixels");
      output->Initialize();
      return 0;
    }
    output->GetFieldData()->ShallowCopy(input->GetFieldData());
    return 1;
  }
  output->SetExtent(input->GetExtent());
  output->GetPointData()->PassData(input->GetPointData());
  output->GetCellData()->PassData(input->GetCellData());
  if (this->ClipData)
  {
    // The input may hold more than was asked of it (another consumer asked
    // for more before): the piece is cut to exactly its extent.
    if (kartovex::filters::OutputPieceExtent(outInfo, piece))
    {
      output->Crop(piece);
    }
    else
    {
      output->Initialize();
      output->SetExtent(piece);
    }
  }
  return 1;
}

void vtkImageSpatialClip::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  const double* b = this->OutputBounds;
  os << indent << "OutputBounds: (" << b[0] << ", " << b[1] << ", " << b[2] << ", " << b[3]
     << ", " << b[4] << ", " << b[5] << ")\n";
  os << indent << "ClipData: " << this->ClipData << "\n";
  os << indent << "FillOutside: " << (this->FillOutside ? "On" : "Off") << "\n";
  os << indent << "OutsideValue: " << this->OutsideValue << "\n";
}

void vtkImageSpatialClip::CollectRevisions(ostream& os)
{
  os << "vtkImageSpatialClip $Revision: 2325 $\n";
}
