// Vector files of the formats GDAL reads and writes beyond the tool's own
// (.shp, .dgn, .vtp): GeoPackage, GeoJSON, FlatGeobuf, GML, KML and the
// like, read and written through vtkVectorLayerReader and
// vtkVectorLayerWriter, one layer at a time.
#ifndef kartovex_layer_files_h
#define kartovex_layer_files_h

#include <string>

class vtkCoordinateSystem;
class vtkPolyData;

namespace kartovex::apps
{
class Messages;
class Progress;
struct VectorInput;


// Whether path ends in an extension of such a format (any letter case);
// forWriting leaves out the formats GDAL only reads.
bool IsLayerFile(const std::string& path, bool forWriting = false);

// The extensions, for messages: ".gpkg, .geojson, .fgb, ...".
std::string LayerFileExtensions();

// Reads layer `layer` of path (by name, or by index when it is a number;
// the first layer when empty) into input. False, having said why.
bool ReadLayerFile(const std::string& path, const std::string& layer, VectorInput& input,
  Messages& messages, Progress& progress);

// Writes data as the one layer of a new file at path (named after the
// file), with system. False, having said why; the earlier file stays.
bool WriteLayerFile(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress);

// kartovex info on such a file: its driver and layers, and of the chosen
// layer the geometry type, features, cells, points, extent, coordinate
// system and fields. Returns the exit status.
int DescribeLayerFile(const std::string& path, const std::string& layer, bool json, bool quiet);

}

#endif
