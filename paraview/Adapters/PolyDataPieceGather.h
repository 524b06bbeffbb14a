// The whole of a poly data that the ranks of a parallel run hold in pieces:
// every rank's piece, appended in rank order, on every rank. Filters whose
// second input must be seen whole (a mask, a join table) gather it this way
// instead of asking their producer for the whole data set, which would
// conflict with the piece the same producer owes its other consumers. Every
// rank must call it (it is a collective operation); in a serial run it
// returns the piece itself.
#ifndef PolyDataPieceGather_h
#define PolyDataPieceGather_h

#include "vtkSmartPointer.h"

class vtkPolyData;

namespace kartovex::paraview
{
vtkSmartPointer<vtkPolyData> GatherPolyDataPieces(vtkPolyData* piece);
}

#endif
