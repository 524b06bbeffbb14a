// The extent a request asks of an image algorithm's output: its update
// extent when one piece is asked for, else piece p of n of that extent
// (VTK's extent translator, block mode, with the ghost levels asked for).
// Shared by the image filters, which ask their input for that extent alone.
#ifndef ImagePieceExtent_h
#define ImagePieceExtent_h

class vtkInformation;

namespace kartovex
{
namespace filters
{
/**
 * The extent of the output's piece; false, with the empty extent, when the
 * piece is empty.
 */
bool OutputPieceExtent(vtkInformation* outInfo, int extent[6]);
}
}

#endif
