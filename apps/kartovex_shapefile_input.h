// Reading a Shapefile for a command: the reader watched for messages and
// progress, the layout of its attribute table, and what its coordinate
// system says in ESRI terms.
#ifndef kartovex_shapefile_input_h
#define kartovex_shapefile_input_h

#include "vtkSmartPointer.h"

#include <cstdint>
#include <string>

class vtkDBaseReader;
class vtkShapefileReader;

namespace kartovex::apps
{
class Messages;
class Progress;

// The records of the .shp at path by its .shx (the library's count of its
// entries), -1 without one.
long long RecordsByIndex(const std::string& path);

// The pieces a command streams input in: one per pieceBytes of input (.shp
// and .dbf), at most 4096, so that memory stays near what the tool needs to
// start; small inputs go in one piece. A file without its .shx goes whole:
// each piece would walk its record headers.
int ChoosePieces(const std::string& input, std::uintmax_t pieceBytes = std::uintmax_t(512) << 10);

// No more pieces than the .shx has records.
int CapPiecesAtRecords(const std::string& input, int pieces);

struct ShapefileInput
{
  vtkSmartPointer<vtkShapefileReader> Reader; // null when the read failed
  vtkSmartPointer<vtkDBaseReader> Table;      // the .dbf opened for its layout, null without one
};

// Reads path. The read fails when the reader's request fails or leaves an
// error code, and when the .dbf beside it is there but refused (the
// Shapefile reader would go on without the attributes); its messages are on
// standard error by then. defaultZ is the Z of points of 2D shape types.
ShapefileInput ReadShapefile(
  const std::string& path, double defaultZ, Messages& messages, Progress& progress);

// Reads piece `piece` of `pieces` of path only, with the checks of
// ReadShapefile; the reader then answers for further pieces.
ShapefileInput ReadShapefilePiece(const std::string& path, double defaultZ, int piece, int pieces,
  Messages& messages, Progress& progress);

// What a failed read of path (in pieces pieces) says when its table, opened
// as table, does not hold a row per cell: the table's rows against the
// file's records, in those words; "" when the table is not what failed. The
// reader's own message for it, which ReadShapefilePiece keeps back, is
// taken from messages.
std::string TableRowsError(const std::string& path, vtkDBaseReader* table,
  vtkShapefileReader* reader, int pieces, Messages& messages);

// The coordinate system of the last read of reader, as its .prj names it.
struct ShapefileCoordinateSystem
{
  std::string Text; // the ESRI well-known text ("" without a .prj)
  std::string Name; // its name ("" when the text names none)
  int Code = -999;  // the catalogue code, -999 when the catalogue has none
  bool Usable = false; // the library could build it (a reprojection can start from it)
};
ShapefileCoordinateSystem DescribeCoordinateSystem(vtkShapefileReader* reader);

// "NAME (code N)", "NAME (not in the catalogue)", or "none" without a .prj.
std::string CoordinateSystemLabel(const ShapefileCoordinateSystem& cs);
}

#endif
