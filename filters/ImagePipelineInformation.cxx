/*
 * Reads from pipeline information the geometry announced for an image and works out which extent
 * of an output is asked for. A missing geometry key leaves the default of AnnouncedGeometry in
 * place, and an empty extent is returned in one fixed form together with false.
 */
#include "ImagePipelineInformation.h"

#include "vtkDataObject.h"

#include "vtkExtentTranslator.h"
#include "vtkInformation.h"
#include "vtkNew.h"
#include "vtkStreamingDemandDrivenPipeline.h"

#include <algorithm>

namespace kartovex::filters
{
namespace
{
constexpr int EmptyExtent[6] = { 0, -1, 0, -1, 0, -1 };

bool IsEmpty(const int extent[6])
{
  return extent[0] > extent[1] || extent[2] > extent[3] || extent[4] > extent[5];
}
}

AnnouncedGeometry AnnouncedGeometryOf(vtkInformation* info)
{
  AnnouncedGeometry g;
  if (info->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT()))
  {
    info->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), g.WholeExtent);
  }
  if (info->Has(vtkDataObject::ORIGIN()))
  {
    info->Get(vtkDataObject::ORIGIN(), g.Origin);
  }
  if (info->Has(vtkDataObject::SPACING()))
  {
    info->Get(vtkDataObject::SPACING(), g.Spacing);
  }
  if (info->Has(vtkDataObject::DIRECTION()))
  {
    info->Get(vtkDataObject::DIRECTION(), g.Direction);
  }
  return g;
}

bool OutputPieceExtent(vtkInformation* outInfo, int extent[6])
{
  using SDDP = vtkStreamingDemandDrivenPipeline;
  int update[6];
  // Starts empty, so that with neither key present the request counts as empty.
  std::copy(EmptyExtent, EmptyExtent + 6, update);
  if (outInfo->Has(SDDP::UPDATE_EXTENT()))
  {
    outInfo->Get(SDDP::UPDATE_EXTENT(), update);
  }
  else
  {
    outInfo->Get(SDDP::WHOLE_EXTENT(), update);
  }
  std::copy(update, update + 6, extent);
  if (IsEmpty(update))
  {
    std::copy(EmptyExtent, EmptyExtent + 6, extent);
    return false;
  }
  const int pieces = outInfo->Has(SDDP::UPDATE_NUMBER_OF_PIECES())
    ? outInfo->Get(SDDP::UPDATE_NUMBER_OF_PIECES())
    : 1;
  // A single piece gets the requested extent as it is, without ghost levels added.
  if (pieces <= 1)
  {
    return true;
  }
  const int piece = outInfo->Get(SDDP::UPDATE_PIECE_NUMBER());
  const int ghosts = outInfo->Has(SDDP::UPDATE_NUMBER_OF_GHOST_LEVELS())
    ? outInfo->Get(SDDP::UPDATE_NUMBER_OF_GHOST_LEVELS())
    : 0;
  vtkNew<vtkExtentTranslator> translator;
  // The requested extent, not the whole one, is what gets split. The translator may already have
  // written to extent when it finds nothing, hence the reset below.
  if (piece < 0 || piece >= pieces ||
    translator->PieceToExtentThreadSafe(
      piece, pieces, ghosts, update, extent, vtkExtentTranslator::BLOCK_MODE, 0) != 1 ||
    IsEmpty(extent))
  {
    std::copy(EmptyExtent, EmptyExtent + 6, extent);
    return false;
  }
  return true;
}

}
