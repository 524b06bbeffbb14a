// What the image filters read of their pipeline information: the geometry
// an input announces before it has produced data, and the extent a request
// asks of an output (its update extent when one piece is asked for, else
// piece p of n of that extent: VTK's extent translator, block mode, with
// the ghost levels asked for), which the filters ask of their input alone.
#ifndef ImagePipelineInformation_h
#define ImagePipelineInformation_h

class vtkInformation;

namespace kartovex::filters
{
/** The whole extent, origin, spacing and direction an image's information announces. */
struct AnnouncedGeometry
{
  int WholeExtent[6] = { 0, -1, 0, -1, 0, -1 };
  double Origin[3] = { 0, 0, 0 };
  double Spacing[3] = { 1, 1, 1 };
  double Direction[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
};
AnnouncedGeometry AnnouncedGeometryOf(vtkInformation* info);

/**
 * The extent of the output's piece; false, with the empty extent, when the
 * piece is empty.
 */
bool OutputPieceExtent(vtkInformation* outInfo, int extent[6]);
}

#endif
