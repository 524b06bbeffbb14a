// Vector files for the commands that read and write features: Shapefiles
// (.shp, through the Shapefile input helper), MicroStation design files
// (.dgn) and VTK XML poly data (.vtp), chosen by extension. Every read and
// write is watched for messages and progress; a failed one has said why on
// standard error by the time it returns.
#ifndef kartovex_vector_io_h
#define kartovex_vector_io_h

#include "RecordNumbers.h"

#include "vtkCoordinateSystem.h"
#include "vtkDGNReader.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkSmartPointer.h"

#include <string>

class vtkFieldData;

namespace kartovex::apps
{
class Messages;
class Progress;
struct ShapefileInput;

// The cell-data array in which Shapefile input numbers each cell's record;
// the Shapefile writer writes the cells of one number as one record.
constexpr const char* RecordNumberArray = filters::RecordNumberName;

// The library's counts of records and points, and its copies of poly data
// with plain record numbers or none (RecordNumbers.h).
using filters::CountCellPoints;
using filters::CountNullRecords;
using filters::CountRecords;
using filters::WithoutRecordNumbers;
using filters::WithPlainRecordNumbers;

// The point-data array in which Shapefile input carries its measures.
constexpr const char* MeasureArray = "M";

struct VectorInput
{
  vtkSmartPointer<vtkPolyData> Data;            // null when the read failed
  vtkSmartPointer<vtkCoordinateSystem> System;  // null when the file names none
  vtkSmartPointer<vtkShapefileReader> Shapefile; // the reader of a .shp
  vtkSmartPointer<vtkDGNReader> Design;         // the reader of a .dgn (what its elements are)
  std::string Format;                           // "shapefile", "dgn" or "vtp"
  bool HasZ = false; // a Z shape type, a 3D design file, or a .vtp with z
};

// How a design file is written, and what the write used.
struct DesignFileOutput
{
  std::string Seed;       // empty: GDAL's 3D seed for data with z, else its 2D seed
  bool SeedUnits = false; // keep the seed's working units and origin
  int HasZ = -1;          // whether the data has z; -1: any z other than 0
  std::string Resolution; // set by the write: the resolution and its units
};

// Whether path ends in .shp, .dgn or .vtp.
bool IsVectorFile(const std::string& path);

// "ROLE must end in .shp (Shapefile), .dgn (MicroStation design file) or
// .vtp (VTK XML poly data): PATH" as an error when path is none of these.
bool CheckVectorName(const std::string& role, const std::string& path, Messages& messages);

// The Shapefile input read as vector input (its coordinate system only when
// the library can build it).
VectorInput FromShapefile(const ShapefileInput& shapefile);

// Reads a .shp, .dgn or .vtp file (a .vtp's "CoordinateSystem" field-data
// text, as the tool writes it, becomes its coordinate system), or layer
// `layer` (name or index; the first when empty) of a file of another vector
// format GDAL reads (kartovex_layer_files.h).
VectorInput ReadVector(const std::string& path, Messages& messages, Progress& progress,
  const std::string& layer = std::string());

// data as the Shapefile writer takes it: without points when it has no
// cells (an empty file), and with record numbers, one record per cell, when
// it has no attributes (a table of no columns rather than one of cell
// numbers).
vtkSmartPointer<vtkPolyData> ReadyForShapefile(vtkPolyData* data);

// Whether data carries measures (the point-data vtkDoubleArray "M") for the
// Shapefile writer.
bool HasMeasures(vtkPolyData* data);

// Writes data to path by its extension; system goes into the .prj of a
// Shapefile, the field data of a .vtp and the layer of a GDAL format (a
// design file holds none). A
// design file is made as design says (by default from GDAL's 3D seed file
// for data with z, else from its 2D one). Nothing is left at path when the
// write fails. Returns success.
// emptyShapeType is the shape type of a Shapefile written for data without
// cells (0: such data is refused).
bool WriteVector(vtkPolyData* data, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress, int emptyShapeType = 0,
  DesignFileOutput* design = nullptr);

// Removes the .prj of the Shapefile written at path when it names no
// coordinate system (the writer leaves a lone line end): data without a
// coordinate system gets no .prj, as GDAL writes it.
void DropEmptyProjectionFile(const std::string& path);

// The Shapefile shape type of what input holds: the file's own for a
// Shapefile, else by its cells (polygon 5, polyline 3, point 1); 0 for none.
int ShapeTypeOf(const VectorInput& input);

// The names of columns other than the record numbers, comma-separated
// ("none" when there are none), for messages.
std::string ColumnList(vtkFieldData* columns);
}

#endif
