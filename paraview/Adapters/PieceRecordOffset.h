// Where the records of this rank's piece start among those of all ranks in a
// parallel run: the records the ranks before it hold, in rank order, so that
// records numbered piece by piece are numbered as in the whole. Every rank
// must call it (it is a collective operation); in a serial run it is 0.
#ifndef PieceRecordOffset_h
#define PieceRecordOffset_h

namespace kartovex::paraview
{
long long RecordsBeforePiece(long long pieceRecords);
}

#endif
