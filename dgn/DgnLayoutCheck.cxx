// Run when the build is configured: checks that the declarations of
// DgnLibrary.h agree with the installed libgdal. It makes a design file from a
// copy of a GDAL seed file, creates and writes a line string and a complex
// chain, reads them back and compares every field the DGN reader and writer
// rely on, and checks the raw element layout of the line string.
//   DgnLayoutCheck SEED EXPECTED_DIMENSION SCRATCH_DIR
// Prints "ok" and exits 0, or prints what disagrees and exits 1.
#include "DgnLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace dgnlib = kartovex::dgn;

// Disagreements gathered by Expect during the whole run. main prints them at the end, one to a
// line, and exits 1 if there are any.
std::vector<std::string> Problems;

// Records a failed check and carries on, so one run can report many disagreements. It does not
// stop the caller, so code that goes on to use a doubtful count or pointer needs a guard of its
// own. The message is built on each call, also when the condition holds, so its parts must be
// readable either way.
void Expect(bool condition, const std::string& what)
{
  if (!condition)
  {
    Problems.push_back(what);
  }
}

// Formats through a stream with its default precision, so a double shows six significant digits:
// 1000.5004 prints as 1000.5. A vertex reported as wrong can therefore look equal to the expected
// one.
template <class T>
std::string Text(const T& value)
{
  std::ostringstream out;
  out << value;
  return out.str();
}

// A file that cannot be opened gives an empty string, not an error, so callers test the size of
// the result before they index into it.
std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CheckRawLayout has the differences from vertex 0 written into it: x grows by 10 and 40, y by 20
// and 0, z by 30 and 60. Change these points and those numbers must change too.
const dgnlib::Point Line[3] = { { 1000.5, 2000.25, 30.0 }, { 1010.5, 2020.25, 60.0 },
  { 1040.5, 2000.25, 90.0 } };

// Raw coordinates are (world + origin) / resolution: differences between
// vertices are proportional to the world differences.
void CheckRawLayout(const dgnlib::ElemCore* element, int dimension, double& unitsPerMaster)
{
  // Three vertices take 38 + 4 x 2 x 3 = 62 bytes in 2D and 74 in 3D.
  const int expectedBytes = dgnlib::RawVerticesOffset + 4 * dimension * 3;
  Expect(element->raw_bytes == expectedBytes,
    "raw size " + Text(element->raw_bytes) + ", expected 38 + 4 x dimension x vertices = " +
      Text(expectedBytes));
  // Reading on would run past the raw data. unitsPerMaster keeps the value the caller gave it,
  // which main sets to 1.0 so that its later division still works.
  if (element->raw_bytes < expectedBytes || !element->raw_data)
  {
    return;
  }
  const unsigned char* raw = element->raw_data;
  // The count is a 16-bit word with its low byte first.
  const int count =
    raw[dgnlib::RawVertexCountOffset] | (raw[dgnlib::RawVertexCountOffset + 1] << 8);
  Expect(count == 3, "vertex count at raw bytes 36-37 is " + Text(count) + ", expected 3");
  // Zeroed because a 2D file fills only the x and y columns.
  long r[3][3] = {};
  for (int v = 0; v < 3; ++v)
  {
    for (int d = 0; d < dimension; ++d)
    {
      // Vertices are stored one after another with their axes together, so x of vertex 1 is 4 x 2
      // = 8 bytes after the first coordinate in 2D and 12 bytes after it in 3D.
      r[v][d] = dgnlib::RawInt32(raw + dgnlib::RawVerticesOffset + 4 * (v * dimension + d));
    }
  }
  // Vertices 0 and 1 are 10 master units apart in x, so a raw difference of 10000 means 1000
  // resolution units per master unit. main uses this scale for the line's check and the read-back
  // tolerance.
  unitsPerMaster = static_cast<double>(r[1][0] - r[0][0]) / 10.0;
  Expect(unitsPerMaster >= 1.0,
    "middle-endian raw x of vertices 0 and 1 (" + Text(r[0][0]) + ", " + Text(r[1][0]) +
      ") do not grow with x");
  const double k = unitsPerMaster;
  // Stored coordinates are whole numbers, so a difference may be off by a unit. With k = 1000 and
  // a world difference of 20, raw differences within about 1 of 20000 pass.
  auto near = [k](long a, long b, double worldDifference) {
    return std::fabs(static_cast<double>(b - a) - k * worldDifference) <= 1.0 + 1e-6 * k;
  };
  Expect(near(r[0][1], r[1][1], 20.0) && near(r[0][0], r[2][0], 40.0) &&
      near(r[0][1], r[2][1], 0.0),
    "middle-endian raw coordinates from byte 38 are not the vertices in resolution units");
  if (dimension == 3)
  {
    Expect(near(r[0][2], r[1][2], 30.0) && near(r[0][2], r[2][2], 60.0),
      "middle-endian raw z from byte 38 is not the vertices' z in resolution units");
  }
}
}

// A file made with units and origin of its own: the TCB holds sub units per
// master unit at byte 1112 and resolution units per sub unit at 1116, and a
// coordinate becomes (x + origin) x N truncated toward zero.
void CheckChosenUnits(const std::string& seed, const std::string& made)
{
  // With no seed flags set, the units and origin passed here are the ones used: 10 sub units x 100
  // resolution units make 1000 per master unit, and (5, -7, 2) is added to each point.
  dgnlib::Handle handle =
    dgnlib::DGNCreate(made.c_str(), seed.c_str(), 0, 5.0, -7.0, 2.0, 10, 100, "mm", "sm");
  if (!handle)
  {
    Expect(false, "DGNCreate with units and origin of its own failed");
    return;
  }
  const int dimension = dgnlib::DGNGetDimension(handle);
  // Vertex 0 lands on zero after the origin is added. Vertex 1 has x = (-3.99925 + 5) x 1000 =
  // 1000.75 and y = (5.99925 - 7) x 1000 = -1000.75. Truncation gives 1000 and -1000, while
  // rounding would give 1001 and -1001 and flooring -1001 for y, so the fractions tell the three
  // apart.
  dgnlib::Point points[3] = { { -5.0, 7.0, -2.0 }, { -3.99925, 5.99925, -0.99925 },
    { -6.00075, 8.00075, -3.00075 } };
  dgnlib::ElemCore* element =
    dgnlib::DGNCreateMultiPointElem(handle, dgnlib::TypeLineString, 3, points);
  // The length is checked before the raw coordinates are read, as a shorter element would be read
  // past its end.
  if (!element || element->raw_bytes < dgnlib::RawVerticesOffset + 4 * dimension * 3)
  {
    Expect(false, "DGNCreateMultiPointElem failed with units of its own");
    dgnlib::DGNClose(handle);
    return;
  }
  const unsigned char* raw = element->raw_data + dgnlib::RawVerticesOffset;
  // Flat list of 3 x dimension values, so axis d of vertex v is at v x dimension + d.
  std::vector<long> got;
  for (int i = 0; i < 3 * dimension; ++i)
  {
    got.push_back(dgnlib::RawInt32(raw + 4 * i));
  }
  // The third column is compared only when the file is 3D.
  const long expected[3][3] = { { 0, 0, 0 }, { 1000, -1000, 1000 }, { -1000, 1000, -1000 } };
  for (int v = 0; v < 3; ++v)
  {
    for (int d = 0; d < dimension; ++d)
    {
      Expect(got[static_cast<std::size_t>(v * dimension + d)] == expected[v][d],
        "with origin (5, -7, 2) and 10 x 100 units, vertex " + Text(v) + " axis " + Text(d) +
          " is stored as " + Text(got[static_cast<std::size_t>(v * dimension + d)]) +
          ", expected " + Text(expected[v][d]) + " (truncation toward zero)");
    }
  }
  dgnlib::DGNWriteElement(handle, element);
  dgnlib::DGNFreeElement(handle, element);
  // The file is read back by its path next, so it has to be closed first for all written bytes to
  // be in it.
  dgnlib::DGNClose(handle);
  const std::string bytes = ReadBytes(made);
  // 1124 is the end of the last field compared below: four bytes of unit names from byte 1120.
  if (bytes.size() < 1124)
  {
    Expect(false, "the file made with units of its own is too short");
    return;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // The two unit names are two bytes each with nothing between them, so "mm" and "sm" read as
  // "mmsm".
  Expect(dgnlib::RawInt32(b + 1112) == 10 && dgnlib::RawInt32(b + 1116) == 100 &&
      bytes.compare(1120, 4, "mmsm") == 0,
    "the TCB does not hold sub units per master unit at byte 1112, resolution units per sub "
    "unit at 1116 and the unit names at 1120");
  std::remove(made.c_str());
}

// A step whose result the following steps need prints its own message and returns 1 at once; other
// disagreements go through Expect and are printed at the end. The order matters: write, close,
// reopen and read back, then compare the raw bytes.
int main(int argc, char** argv)
{
  if (argc != 4)
  {
    std::printf("usage: DgnLayoutCheck SEED EXPECTED_DIMENSION SCRATCH_DIR\n");
    return 1;
  }
  const std::string seed = argv[1];
  const int expectedDimension = std::atoi(argv[2]);
  const std::string dir = argv[3];
  const std::string seedCopy = dir + "/seed-copy.dgn";
  const std::string made = dir + "/layout-check.dgn";
  {
    // The enclosing block closes this stream, so the copy is completely written before DGNCreate
    // opens it.
    std::ofstream out(seedCopy, std::ios::binary | std::ios::trunc);
    const std::string bytes = ReadBytes(seed);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An empty string stands for a seed that is missing or unreadable as well as one without
    // content.
    if (bytes.empty() || !out)
    {
      std::printf("cannot copy the seed file %s\n", seed.c_str());
      return 1;
    }
  }

  // The flags take units and origin from the seed, so the numbers passed here do not set them.
  // CheckChosenUnits covers the opposite case.
  dgnlib::Handle handle = dgnlib::DGNCreate(made.c_str(), seedCopy.c_str(),
    dgnlib::CreateUseSeedUnits | dgnlib::CreateUseSeedOrigin, 0.0, 0.0, 0.0, 0, 0, "", "");
  if (!handle)
  {
    std::printf("DGNCreate failed on a copy of %s\n", seed.c_str());
    return 1;
  }
  const int dimension = dgnlib::DGNGetDimension(handle);
  Expect(dimension == expectedDimension,
    "DGNGetDimension gives " + Text(dimension) + ", expected " + Text(expectedDimension));

  // A writable copy of the constant points. The two-vertex line further down uses its first two
  // again.
  dgnlib::Point points[3] = { Line[0], Line[1], Line[2] };
  dgnlib::ElemCore* line =
    dgnlib::DGNCreateMultiPointElem(handle, dgnlib::TypeLineString, 3, points);
  double unitsPerMaster = 1.0;
  if (!line)
  {
    std::printf("DGNCreateMultiPointElem failed\n");
    return 1;
  }
  Expect(line->stype == dgnlib::StructureMultiPoint && line->type == dgnlib::TypeLineString,
    "created element: structure kind " + Text(line->stype) + " type " + Text(line->type) +
      ", expected 2 and 4");
  // The cast is itself under test: if the declared struct differs from the library's, the count
  // and vertices read through it come out wrong.
  const auto* multi = reinterpret_cast<const dgnlib::ElemMultiPoint*>(line);
  Expect(multi->num_vertices == 3,
    "created element holds " + Text(multi->num_vertices) + " vertices");
  // The count is tested in the loop condition too, since a wrong one would make the vertex reads
  // meaningless. These vertices are compared exactly because they have not been through whole
  // resolution units, unlike those read back from the file.
  for (int v = 0; v < 3 && multi->num_vertices == 3; ++v)
  {
    Expect(multi->vertices[v].x == Line[v].x && multi->vertices[v].y == Line[v].y,
      "created element's vertex " + Text(v) + " differs from the one given");
  }
  // Must run while the element is still allocated, and before the line's check and the tolerance,
  // which use the scale it finds.
  CheckRawLayout(line, dimension, unitsPerMaster);
  // Level, color, weight and style get four different values, so two swapped arguments or fields
  // would show up below.
  Expect(dgnlib::DGNUpdateElemCore(handle, line, 7, 0, 3, 2, 1) != 0, "DGNUpdateElemCore failed");
  Expect(line->level == 7 && line->color == 3 && line->weight == 2 && line->style == 1,
    "DGNUpdateElemCore did not set level, color, weight and style");
  Expect(dgnlib::DGNWriteElement(handle, line) != 0, "DGNWriteElement failed on the line string");
  dgnlib::DGNFreeElement(handle, line);

  // A line (type 3): its two vertices from byte 36, without a count.
  dgnlib::ElemCore* segment = dgnlib::DGNCreateMultiPointElem(handle, dgnlib::TypeLine, 2, points);
  if (!segment)
  {
    std::printf("DGNCreateMultiPointElem failed on a line\n");
    return 1;
  }
  {
    const int expectedBytes = dgnlib::RawLineVerticesOffset + 4 * dimension * 2;
    // The size and pointer tests come first so that the raw reads are made only on an element long
    // enough. unitsPerMaster is a tenth of the same x difference in the line string, so
    // multiplying by 10 and rounding gives that whole number back.
    Expect(segment->raw_bytes == expectedBytes && segment->raw_data &&
        dgnlib::RawInt32(segment->raw_data + dgnlib::RawLineVerticesOffset + 4 * dimension) -
            dgnlib::RawInt32(segment->raw_data + dgnlib::RawLineVerticesOffset) ==
          static_cast<long>(std::lround(10.0 * unitsPerMaster)),
      "a line's raw element is not 36 bytes + 4 x dimension x 2 vertices from byte 36");
  }
  dgnlib::DGNUpdateElemCore(handle, segment, 8, 0, 5, 1, 0);
  Expect(dgnlib::DGNWriteElement(handle, segment) != 0, "DGNWriteElement failed on the line");
  dgnlib::DGNFreeElement(handle, segment);

  // A complex chain of two line strings sharing their end point.
  std::vector<dgnlib::Point> chain(40);
  for (int i = 0; i < 40; ++i)
  {
    chain[i] = { 100.0 + i, 200.0 + 2 * i, 5.0 };
  }
  // The first member takes points 0 to 37 and the second 37 to 39, so 38 + 3 vertices come from 40
  // points and point 37 is shared.
  dgnlib::ElemCore* members[2] = {
    dgnlib::DGNCreateMultiPointElem(handle, dgnlib::TypeLineString, 38, chain.data()),
    dgnlib::DGNCreateMultiPointElem(handle, dgnlib::TypeLineString, 3, chain.data() + 37)
  };
  if (!members[0] || !members[1])
  {
    std::printf("DGNCreateMultiPointElem failed on the chain members\n");
    return 1;
  }
  dgnlib::DGNUpdateElemCore(handle, members[0], 9, 0, 4, 1, 0);
  dgnlib::DGNUpdateElemCore(handle, members[1], 9, 0, 4, 1, 0);
  dgnlib::ElemCore* header = dgnlib::DGNCreateComplexHeaderFromGroup(
    handle, dgnlib::TypeComplexChainHeader, 2, members);
  if (!header)
  {
    std::printf("DGNCreateComplexHeaderFromGroup failed\n");
    return 1;
  }
  Expect(header->stype == dgnlib::StructureComplexHeader &&
      header->type == dgnlib::TypeComplexChainHeader,
    "complex header: structure kind " + Text(header->stype) + " type " + Text(header->type) +
      ", expected 7 and 12");
  Expect(reinterpret_cast<const dgnlib::ElemComplexHeader*>(header)->numelems == 2,
    "complex header made of 2 members counts " +
      Text(reinterpret_cast<const dgnlib::ElemComplexHeader*>(header)->numelems));
  // The mark has to be set before the members are written: on reading back, it is what separates
  // them from the lone line string.
  Expect(members[0]->complex != 0 && members[1]->complex != 0,
    "DGNCreateComplexHeaderFromGroup did not mark the members complex");
  dgnlib::DGNUpdateElemCore(handle, header, 9, 0, 4, 1, 0);
  // The header goes first and its members follow in order, which the read-back relies on when it
  // tells the first member from the second.
  Expect(dgnlib::DGNWriteElement(handle, header) != 0 &&
      dgnlib::DGNWriteElement(handle, members[0]) != 0 &&
      dgnlib::DGNWriteElement(handle, members[1]) != 0,
    "DGNWriteElement failed on the complex chain");
  dgnlib::DGNFreeElement(handle, header);
  dgnlib::DGNFreeElement(handle, members[0]);
  dgnlib::DGNFreeElement(handle, members[1]);
  dgnlib::DGNClose(handle);

  // Read everything back.
  handle = dgnlib::DGNOpen(made.c_str(), 0);
  if (!handle)
  {
    std::printf("DGNOpen failed on the file just written\n");
    return 1;
  }
  Expect(dgnlib::DGNGetDimension(handle) == expectedDimension,
    "DGNGetDimension of the file read back is not " + Text(expectedDimension));
  // One resolution unit in master units, plus a little for floating point: 0.001 at 1000 units per
  // master unit.
  const double tolerance = 1.0 / unitsPerMaster + 1e-9;
  int expectedOffset = 0;
  int lines = 0;
  int segments = 0;
  int headers = 0;
  int chainMembers = 0;
  bool firstTCB = false;
  while (dgnlib::ElemCore* element = dgnlib::DGNReadElement(handle))
  {
    Expect(element->offset == expectedOffset,
      "element " + Text(element->element_id) + " at offset " + Text(element->offset) +
        ", expected " + Text(expectedOffset));
    // Continues from the offset actually found, so one gap is reported once and not again for each
    // later element. After the loop this is the end of the last element.
    expectedOffset = element->offset + element->size;
    if (element->element_id == 0)
    {
      firstTCB = element->stype == dgnlib::StructureTCB && element->type == dgnlib::TypeTCB;
    }
    // Cast before the kind is known, so it may be used only in the branches that have tested for
    // StructureMultiPoint.
    const auto* read = reinterpret_cast<const dgnlib::ElemMultiPoint*>(element);
    if (element->stype == dgnlib::StructureMultiPoint && element->type == dgnlib::TypeLine)
    {
      ++segments;
      // The vertex count is tested before vertices[1] is read.
      Expect(element->level == 8 && element->color == 5 && read->num_vertices == 2 &&
          std::fabs(read->vertices[1].x - Line[1].x) <= tolerance,
        "line read back with level " + Text(element->level) + " and " +
          Text(read->num_vertices) + " vertices");
    }
    else if (element->stype == dgnlib::StructureMultiPoint && !element->complex)
    {
      ++lines;
      Expect(element->type == dgnlib::TypeLineString && element->level == 7 &&
          element->color == 3 && element->weight == 2 && element->style == 1 && !element->deleted,
        "line string read back with type " + Text(element->type) + " level " +
          Text(element->level) + " color " + Text(element->color) + " weight " +
          Text(element->weight) + " style " + Text(element->style));
      Expect(element->size == dgnlib::RawVerticesOffset + 4 * dimension * 3,
        "line string read back with size " + Text(element->size));
      Expect(read->num_vertices == 3, "line string read back with " + Text(read->num_vertices) +
          " vertices");
      for (int v = 0; v < 3 && read->num_vertices == 3; ++v)
      {
        const dgnlib::Point& p = read->vertices[v];
        Expect(std::fabs(p.x - Line[v].x) <= tolerance && std::fabs(p.y - Line[v].y) <= tolerance,
          "vertex " + Text(v) + " read back as (" + Text(p.x) + ", " + Text(p.y) + ")");
        if (dimension == 3)
        {
          Expect(std::fabs(p.z - Line[v].z) <= tolerance,
            "vertex " + Text(v) + " z read back as " + Text(p.z));
        }
      }
    }
    else if (element->stype == dgnlib::StructureComplexHeader)
    {
      ++headers;
      Expect(reinterpret_cast<const dgnlib::ElemComplexHeader*>(element)->numelems == 2,
        "complex header read back counts " +
          Text(reinterpret_cast<const dgnlib::ElemComplexHeader*>(element)->numelems) +
          " members, expected 2");
      Expect(element->type == dgnlib::TypeComplexChainHeader && element->level == 9 &&
          element->color == 4,
        "complex chain header read back with type " + Text(element->type));
    }
    else if (element->stype == dgnlib::StructureMultiPoint)
    {
      // Members come back in the order written: 38 vertices starting at x = 100, then 3 starting
      // at the shared point, x = 100 + 37 = 137.
      const int expected = chainMembers == 0 ? 38 : 3;
      Expect(read->num_vertices == expected, "chain member read back with " +
          Text(read->num_vertices) + " vertices, expected " + Text(expected));
      const double firstX = chainMembers == 0 ? 100.0 : 137.0;
      Expect(read->num_vertices < 1 || std::fabs(read->vertices[0].x - firstX) <= tolerance,
        "chain member's first vertex read back wrong");
      ++chainMembers;
    }
    dgnlib::DGNFreeElement(handle, element);
  }
  dgnlib::DGNClose(handle);
  Expect(firstTCB, "the first element read back is not a TCB (structure kind 4, type 9)");
  // Elements copied from the seed are counted as well, so this holds only for a seed that brings
  // no lines, line strings or complex headers of its own.
  Expect(lines == 1 && segments == 1 && headers == 1 && chainMembers == 2,
    "read back " + Text(lines) + " line strings, " + Text(segments) + " lines, " +
      Text(headers) + " complex headers and " +
      Text(chainMembers) + " chain members, expected 1, 1, 1 and 2");
  const std::string bytes = ReadBytes(made);
  // The size is tested first so that both bytes exist before they are indexed. Bytes after the end
  // word are allowed.
  Expect(static_cast<std::size_t>(expectedOffset) + 2 <= bytes.size() &&
      static_cast<unsigned char>(bytes[expectedOffset]) == 0xff &&
      static_cast<unsigned char>(bytes[expectedOffset + 1]) == 0xff,
    "the 0xFFFF end word does not follow the last element (offset + size)");

  std::remove(made.c_str());
  // Makes a new file at the path just removed, and needs the seed copy, which is therefore deleted
  // only afterwards.
  CheckChosenUnits(seedCopy, made);
  std::remove(seedCopy.c_str());
  if (!Problems.empty())
  {
    for (const std::string& problem : Problems)
    {
      std::printf("%s\n", problem.c_str());
    }
    return 1;
  }
  std::printf("ok\n");
  return 0;
}
