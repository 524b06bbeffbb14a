// Poly data cells grouped into GDAL features: the cells of one record number
// are one feature (each cell its own without record numbers), vertex cells
// its points, line cells its line strings and polygon cells the rings of its
// polygons (a ring inside an odd number of the feature's other rings is a
// hole of the smallest ring around it).
#ifndef OgrFeatureGeometry_h
#define OgrFeatureGeometry_h

#include "OgrLibraryLoad.h"

#include "vtkType.h"

#include <vector>

class vtkDataArray;
class vtkDoubleArray;
class vtkPolyData;

namespace kartovex::ogr
{
class FeaturePlan
{
public:
  /**
   * Groups the cells of data by the cell-data array recordNumbers (none
   * when null, empty or absent); M values come from the point-data
   * vtkDoubleArray named measures.
   */
  FeaturePlan(vtkPolyData* data, const char* recordNumbers, const char* measures);

  /** The record number array, or null. */
  vtkDataArray* RecordNumbers() const { return this->Numbers; }

  vtkIdType NumberOfRecords() const { return static_cast<vtkIdType>(this->Starts.size()) - 1; }

  /** The record number of record r (r itself without the array). */
  double RecordNumber(vtkIdType r) const;

  /** The first cell of record r, whose attribute row the feature takes. */
  vtkIdType FirstCell(vtkIdType r) const { return this->Cells[static_cast<std::size_t>(this->Starts[r])]; }

  /**
   * The layer's geometry type: the one the record numbers carry when the
   * cells fit it, else the single type of the cells' kind unless a record
   * needs the multi type, unknown for cells of several kinds; with z when
   * it says so or the points are not flat, with m with a measure array.
   */
  OGRwkbGeometryType LayerType(const Functions& gdal) const;

  /** A new geometry of record r (the caller owns it). */
  OGRGeometryH Geometry(const Functions& gdal, vtkIdType r) const;

private:
  // The polygons of rings (cell ids): each a list of rings, outer first.
  std::vector<std::vector<vtkIdType>> Polygons(const std::vector<vtkIdType>& rings) const;
  OGRGeometryH Part(const Functions& gdal, OGRwkbGeometryType type, const vtkIdType* ids,
    vtkIdType count, bool close) const;

  vtkPolyData* Data;
  vtkDataArray* Numbers = nullptr;
  vtkDoubleArray* Measures = nullptr;
  std::vector<vtkIdType> Cells;  // cell ids, record after record
  std::vector<vtkIdType> Starts; // where each record starts in Cells, and the end
  int Kinds = 0;                 // 1 vertices, 2 lines, 4 polygons, over all records
  bool AnyMulti = false;
  bool HasZ = false;
  int Flat = 0; // the layer's flat geometry type
};
}

#endif
