// The .shp codec alone, without VTK: the header decoded from memory, then
// every record read front to back, each of its values touched so that a
// pointer past the reader's buffer shows at once.
#include "FuzzInputFiles.h"

#include "ShapefileCodec.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  namespace shp = kartovex::shapefile;
  if (size >= shp::HeaderBytes)
  {
    shp::Header header = shp::DecodeHeader(data);
    unsigned char again[shp::HeaderBytes];
    shp::EncodeHeader(header, again);
    (void)shp::ShapeTypeName(header.ShapeType);
    (void)shp::CellKindOf(header.ShapeType);
  }
  std::string path = kartovex::fuzz::PutFile(
    "codec.shp", std::string_view(reinterpret_cast<const char*>(data), size));
  shp::ShpFileReader reader;
  if (reader.Open(path) != shp::ShpFileReader::OpenStatus::Ok)
  {
    return 0;
  }
  shp::Record record;
  std::string message;
  volatile double sink = 0;
  // A record takes at least its 8-byte header: no more records than that.
  for (size_t n = 0; n <= size / 8 && reader.Next(record, message) ==
         shp::ShpFileReader::Status::Record;
       ++n)
  {
    for (std::int32_t p = 0; p < record.NumParts; ++p)
    {
      sink = sink + record.PartStart(p);
    }
    for (std::int32_t i = 0; i < record.NumPoints; ++i)
    {
      sink = sink + record.X(i) + record.Y(i);
      if (record.Z)
      {
        sink = sink + record.ZValue(i);
      }
      if (record.M)
      {
        sink = sink + record.MValue(i);
      }
    }
  }
  return 0;
}
