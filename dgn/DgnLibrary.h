// The part of GDAL's DGN library (dgnlib) that the DGN reader and writer use.
// libgdal exports these C functions but installs no header for them, so they
// are declared here from the library's documentation. The build checks this
// layout against the installed libgdal when it is configured
// (DgnLayoutCheck.cxx): a change in GDAL stops the configuration instead of
// giving wrong data at run time.
#ifndef DgnLibrary_h
#define DgnLibrary_h

namespace kartovex::dgn
{
/** An open design file. */
using Handle = void*;

/** One vertex, in master units. */
struct Point
{
  double x;
  double y;
  double z;
};

/** Fields every element has (dgnlib's DGNElemCore). */
struct ElemCore
{
  int offset; // byte offset of the element in the file
  int size;   // bytes of the element, header included
  int element_id;
  int stype;
  int level;
  int type;
  int complex;
  int deleted;
  int graphic_group;
  int properties;
  int color;
  int weight;
  int style;
  int attr_bytes;
  unsigned char* attr_data;
  int raw_bytes;
  unsigned char* raw_data;
};

/** Line, line string, shape, curve and B-spline pole elements. */
struct ElemMultiPoint
{
  ElemCore core;
  int num_vertices;
  Point vertices[1]; // num_vertices of them: the element is allocated with room for all
};

/** Complex chain and complex shape headers (dgnlib's DGNElemComplexHeader). */
struct ElemComplexHeader
{
  ElemCore core;
  int totlength; // words of the members
  int numelems;  // members that follow the header
  int surftype;
  int boundelms;
};

// Structure kinds (ElemCore::stype).
constexpr int StructureMultiPoint = 2;
constexpr int StructureTCB = 4;
constexpr int StructureComplexHeader = 7;

// Element types (ElemCore::type).
constexpr int TypeLine = 3;
constexpr int TypeLineString = 4;
constexpr int TypeShape = 6;
constexpr int TypeTCB = 9;
constexpr int TypeComplexChainHeader = 12;
constexpr int TypeComplexShapeHeader = 14;

// DGNCreate flags: take the units and the origin from the seed file. Without
// them DGNCreate's origin (master units) and units (sub units per master
// unit, then resolution units per sub unit) go into the TCB, and dgnlib
// stores a coordinate x as (x + origin) x N resolution units truncated toward
// zero, N = sub units per master x resolution units per sub unit.
constexpr int CreateUseSeedUnits = 0x01;
constexpr int CreateUseSeedOrigin = 0x02;

// Raw element layout of line strings: vertex count at bytes 36-37, then the
// vertices as 32-bit integers (4 bytes x dimension each) from byte 38. A line
// (type 3) holds its two vertices from byte 36, without a count.
constexpr int RawVertexCountOffset = 36;
constexpr int RawVerticesOffset = 38;
constexpr int RawLineVerticesOffset = 36;

/** A 32-bit integer stored middle-endian (high 16-bit word first, each word little-endian). */
inline long RawInt32(const unsigned char* bytes)
{
  const unsigned long high = bytes[0] | (static_cast<unsigned long>(bytes[1]) << 8);
  const unsigned long low = bytes[2] | (static_cast<unsigned long>(bytes[3]) << 8);
  const unsigned long value = (high << 16) | low;
  return value >= 0x80000000ul ? static_cast<long>(value) - 0x100000000l : static_cast<long>(value);
}

extern "C"
{
  Handle DGNOpen(const char* filename, int update);
  int DGNGetDimension(Handle handle);
  ElemCore* DGNReadElement(Handle handle);
  void DGNFreeElement(Handle handle, ElemCore* element);
  void DGNClose(Handle handle);

  Handle DGNCreate(const char* newFile, const char* seedFile, int creationFlags, double originX,
    double originY, double originZ, int subUnitsPerMasterUnit, int uorPerSubUnit,
    const char* masterUnits, const char* subUnits);
  ElemCore* DGNCreateMultiPointElem(Handle handle, int type, int pointCount, Point* vertices);
  ElemCore* DGNCreateComplexHeaderFromGroup(
    Handle handle, int type, int numElements, ElemCore** elements);
  int DGNUpdateElemCore(Handle handle, ElemCore* element, int level, int graphicGroup, int color,
    int weight, int style);
  int DGNWriteElement(Handle handle, ElemCore* element);
}
}

#endif
