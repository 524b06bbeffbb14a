// Where one piece of a Shapefile's records lies in its main file. Piece p of
// n holds the records [floor(p R / n), floor((p + 1) R / n)) of the R records;
// the .shx gives R and the offset of the first record of the piece, checked
// against the record headers of the .shp there. When the .shx is missing or
// disagrees with the .shp, the record headers of the .shp are walked instead.
// Plain C++, no VTK.
#ifndef ShapefilePieceRange_h
#define ShapefilePieceRange_h

#include <cstdint>
#include <string>

namespace kartovex::shapefile
{
struct PieceRange
{
  std::int64_t Records = 0; // R, the records of the whole file
  std::int64_t First = 0;   // index of the piece's first record
  std::int64_t Count = 0;   // records of the piece
  std::int64_t Offset = 100; // byte offset of the first record's header in the .shp
  bool FromIndex = false;   // found through the .shx
};

/** The first record of piece p of n among `records` records. */
std::int64_t PieceStart(std::int64_t records, int piece, int pieces);

/**
 * Finds piece `piece` of `pieces` of the .shp at shpPath, whose records end
 * at byte recordEnd (100 + the reader's record bytes). The .shx at shxPath is
 * used when it agrees with the .shp; otherwise (or with useIndex false) the
 * .shp's record headers are walked up to the end of the piece (a walk that
 * stops at a damaged header counts the records before it). False only when
 * the .shp cannot be opened.
 */
bool FindPiece(const std::string& shpPath, const std::string& shxPath, std::int64_t recordEnd,
  int piece, int pieces, bool useIndex, PieceRange& range);
}

#endif
