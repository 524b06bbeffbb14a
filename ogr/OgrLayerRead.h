// Reading the features of a GDAL layer into points, cells and column arrays:
// from the layer's current position on one thread, or, for a GeoPackage, in
// ranges of its feature ids on several threads (each with a dataset of its
// own), joined in the layer's order.
#ifndef OgrLayerRead_h
#define OgrLayerRead_h

#include "OgrLayerFields.h"
#include "OgrLibraryLoad.h"

#include "vtkCellArray.h"
#include "vtkDoubleArray.h"
#include "vtkIdTypeArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkSmartPointer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kartovex::ogr
{
// The M of points of geometries without measures in a layer with them (any
// M below -1e38 is "no data" to the Shapefile format, which GDAL follows).
constexpr double NoMeasure = -1e39;
// Geometry collections nest; deeper ones than this are damaged or hostile.
constexpr int MaxNesting = 64;

/** Points and cells of the features read, in feature order per cell kind. */
class GeometryBuilder
{
public:
  GeometryBuilder(const Functions& gdal, double defaultZ)
    : Gdal(gdal)
    , DefaultZ(defaultZ)
  {
    for (auto& offsets : this->Offsets)
    {
      offsets.push_back(0);
    }
  }

  // Adds the cells of geometry for the feature at row; the number of cells made.
  vtkIdType Add(OGRGeometryH geometry, vtkIdType row)
  {
    this->Row = row;
    const vtkIdType before = this->CellCount();
    if (geometry)
    {
      this->Visit(geometry, 0);
    }
    return this->CellCount() - before;
  }

  bool Nested() const { return this->TooDeep; }

  using Parts = std::vector<const GeometryBuilder*>;

  /** The points of several builders, one after another. */
  static vtkSmartPointer<vtkPoints> Points(const Parts& parts)
  {
    std::size_t total = 0;
    for (const GeometryBuilder* part : parts)
    {
      total += part->Xyz.size();
    }
    vtkNew<vtkDoubleArray> coordinates;
    coordinates->SetNumberOfComponents(3);
    coordinates->SetNumberOfTuples(static_cast<vtkIdType>(total / 3));
    double* at = coordinates->GetPointer(0);
    for (const GeometryBuilder* part : parts)
    {
      at = std::copy(part->Xyz.begin(), part->Xyz.end(), at);
    }
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(coordinates);
    return points;
  }

  /** Whether a part met measures. */
  static bool HasMeasures(const Parts& parts)
  {
    return std::any_of(
      parts.begin(), parts.end(), [](const GeometryBuilder* part) { return part->Measured; });
  }

  /** The M values of the points of several builders (NoMeasure where a part has none). */
  static vtkSmartPointer<vtkDoubleArray> Measures(const Parts& parts, const char* name)
  {
    std::size_t total = 0;
    for (const GeometryBuilder* part : parts)
    {
      total += part->Xyz.size() / 3;
    }
    auto measures = vtkSmartPointer<vtkDoubleArray>::New();
    measures->SetName(name);
    measures->SetNumberOfTuples(static_cast<vtkIdType>(total));
    double* at = measures->GetPointer(0);
    for (const GeometryBuilder* part : parts)
    {
      at = part->Measured ? std::copy(part->M.begin(), part->M.end(), at)
                          : std::fill_n(at, part->Xyz.size() / 3, NoMeasure);
    }
    return measures;
  }

  /** Cells of kind 0 (vertices), 1 (lines) or 2 (polygons) of several builders. */
  static vtkSmartPointer<vtkCellArray> Cells(const Parts& parts, int kind)
  {
    std::size_t cells = 1, ids = 0;
    for (const GeometryBuilder* part : parts)
    {
      cells += part->Offsets[kind].size() - 1;
      ids += part->Connectivity[kind].size();
    }
    vtkNew<vtkIdTypeArray> offsets;
    offsets->SetNumberOfTuples(static_cast<vtkIdType>(cells));
    vtkNew<vtkIdTypeArray> connectivity;
    connectivity->SetNumberOfTuples(static_cast<vtkIdType>(ids));
    vtkIdType* offset = offsets->GetPointer(0);
    vtkIdType* id = connectivity->GetPointer(0);
    *offset++ = 0;
    vtkIdType points = 0, taken = 0;
    for (const GeometryBuilder* part : parts)
    {
      for (std::size_t i = 1; i < part->Offsets[kind].size(); ++i)
      {
        *offset++ = part->Offsets[kind][i] + taken;
      }
      for (vtkIdType point : part->Connectivity[kind])
      {
        *id++ = point + points;
      }
      taken += static_cast<vtkIdType>(part->Connectivity[kind].size());
      points += static_cast<vtkIdType>(part->Xyz.size() / 3);
    }
    auto array = vtkSmartPointer<vtkCellArray>::New();
    array->SetData(offsets, connectivity);
    return array;
  }

  /**
   * The row of each cell in VTK's cell order (vertices, lines, polygons),
   * the rows of part k counted from rowOffsets[k].
   */
  static std::vector<vtkIdType> CellRows(const Parts& parts, const std::vector<vtkIdType>& rowOffsets)
  {
    std::vector<vtkIdType> rows;
    for (int kind = 0; kind < 3; ++kind)
    {
      for (std::size_t k = 0; k < parts.size(); ++k)
      {
        for (vtkIdType row : parts[k]->Rows[kind])
        {
          rows.push_back(row + rowOffsets[k]);
        }
      }
    }
    return rows;
  }

  /** Makes room for count more features of about one point each. */
  void Reserve(std::size_t count)
  {
    this->Xyz.reserve(this->Xyz.size() + 3 * count);
    for (auto& rows : this->Rows)
    {
      rows.reserve(rows.size() + count);
    }
  }

  vtkIdType CellCount() const
  {
    return static_cast<vtkIdType>(this->Rows[0].size() + this->Rows[1].size() + this->Rows[2].size());
  }

private:
  // Appends the points of a point, line string or ring; the id of the first.
  vtkIdType AddPoints(OGRGeometryH geometry, int& count)
  {
    count = std::max(0, this->Gdal.OGR_G_GetPointCount(geometry));
    const vtkIdType first = static_cast<vtkIdType>(this->Xyz.size() / 3);
    if (count == 0)
    {
      return first;
    }
    const bool hasZ = this->Gdal.OGR_G_Is3D(geometry) != 0;
    const bool hasM = this->Gdal.OGR_G_IsMeasured(geometry) != 0;
    if (hasM && !this->Measured)
    {
      // The first measured geometry: every earlier point has none.
      this->Measured = true;
      this->M.assign(static_cast<std::size_t>(first), NoMeasure);
    }
    this->Xyz.resize(this->Xyz.size() + 3 * static_cast<std::size_t>(count), this->DefaultZ);
    double* at = this->Xyz.data() + 3 * first;
    double* m = nullptr;
    if (this->Measured)
    {
      this->M.resize(this->M.size() + static_cast<std::size_t>(count), NoMeasure);
      m = hasM ? this->M.data() + first : nullptr;
    }
    const int stride = 3 * static_cast<int>(sizeof(double));
    this->Gdal.OGR_G_GetPointsZM(geometry, at, stride, at + 1, stride, hasZ ? at + 2 : nullptr,
      stride, m, m ? static_cast<int>(sizeof(double)) : 0);
    return first;
  }

  void AddCell(int kind, vtkIdType first, int count, bool repeatLonePoint)
  {
    auto& connectivity = this->Connectivity[kind];
    for (int i = 0; i < count; ++i)
    {
      connectivity.push_back(first + i);
    }
    if (repeatLonePoint && count == 1)
    {
      connectivity.push_back(first); // VTK has no line of one point
    }
    this->Offsets[kind].push_back(static_cast<vtkIdType>(connectivity.size()));
    this->Rows[kind].push_back(this->Row);
  }

  void Visit(OGRGeometryH geometry, int depth)
  {
    if (depth > MaxNesting)
    {
      this->TooDeep = true;
      return;
    }
    if (this->Gdal.OGR_G_HasCurveGeometry(geometry, FALSE))
    {
      if (OGRGeometryH linear = this->Gdal.OGR_G_GetLinearGeometry(geometry, 0.0, nullptr))
      {
        this->Visit(linear, depth + 1);
        this->Gdal.OGR_G_DestroyGeometry(linear);
      }
      return;
    }
    int count = 0;
    switch (this->Gdal.OGR_GT_Flatten(this->Gdal.OGR_G_GetGeometryType(geometry)))
    {
      case wkbPoint:
      {
        const vtkIdType first = this->AddPoints(geometry, count);
        if (count > 0)
        {
          this->AddCell(0, first, 1, false);
        }
        break;
      }
      case wkbMultiPoint:
      {
        // One vertex cell of all the points, as a Shapefile multipoint.
        const vtkIdType first = static_cast<vtkIdType>(this->Xyz.size() / 3);
        int total = 0;
        for (int i = 0; i < this->Gdal.OGR_G_GetGeometryCount(geometry); ++i)
        {
          this->AddPoints(this->Gdal.OGR_G_GetGeometryRef(geometry, i), count);
          total += count;
        }
        if (total > 0)
        {
          this->AddCell(0, first, total, false);
        }
        break;
      }
      case wkbLineString:
      case wkbLinearRing:
      {
        const vtkIdType first = this->AddPoints(geometry, count);
        if (count > 0)
        {
          this->AddCell(1, first, count, true);
        }
        break;
      }
      case wkbPolygon:
      case wkbTriangle:
        for (int i = 0; i < this->Gdal.OGR_G_GetGeometryCount(geometry); ++i)
        {
          const vtkIdType first =
            this->AddPoints(this->Gdal.OGR_G_GetGeometryRef(geometry, i), count);
          if (count > 0)
          {
            this->AddCell(2, first, count, false);
          }
        }
        break;
      default:
        // Multi-part geometries, collections, polyhedral surfaces and TINs.
        for (int i = 0; i < this->Gdal.OGR_G_GetGeometryCount(geometry); ++i)
        {
          if (OGRGeometryH part = this->Gdal.OGR_G_GetGeometryRef(geometry, i))
          {
            this->Visit(part, depth + 1);
          }
        }
        break;
    }
  }

  const Functions& Gdal;
  double DefaultZ;
  vtkIdType Row = 0;
  std::vector<double> Xyz;
  std::vector<double> M;
  bool Measured = false;
  bool TooDeep = false;
  std::vector<vtkIdType> Offsets[3];
  std::vector<vtkIdType> Connectivity[3];
  std::vector<vtkIdType> Rows[3];
};


/** What a read of features gives: rows from 0. */
struct LayerChunk
{
  LayerChunk(const Functions& gdal, OGRFeatureDefnH definition, double defaultZ)
    : Geometry(gdal, defaultZ)
    , Fields(gdal, definition)
  {
  }
  GeometryBuilder Geometry;
  LayerFields Fields;
  std::vector<vtkIdType> WithoutGeometry; // rows of features that made no cell
  vtkIdType Rows = 0;
  std::string Failures; // GDAL's failure texts, for reads on other threads
  std::vector<std::string> Warnings;
};

/** Chunks of features, in the layer's order. */
using LayerChunks = std::vector<std::unique_ptr<LayerChunk>>;

/**
 * Reads up to count features from the layer's current position. progress
 * (if set) is called with the features read now and then, and stops the
 * read when it returns false.
 */
void ReadFeatures(const Functions& gdal, OGRLayerH layer, vtkIdType count, LayerChunk& chunk,
  const std::function<bool(vtkIdType)>& progress);

/**
 * What the whole layer holds in each field: the longest text in bytes (0
 * for fields that are not text; a date-time or time field takes its longest
 * ISO text) and whether an integer field misses a value, asked of GDAL's
 * SQLite dialect (a query of the database for a GeoPackage, a scan of the
 * layer otherwise). When the query fails: the declared widths, and every
 * integer field as one that misses values.
 */
LayerFields::LayerColumns LayerColumnFacts(const Functions& gdal, GDALDatasetH dataset, OGRLayerH layer);

/**
 * Reads features [first, end) of the layer named `layer` of a GeoPackage on
 * `threads` threads (the caller's and threads - 1 of their own), each opening fileName itself and reading a range of
 * feature ids, one chunk each; false (reading nothing) when the layer cannot be divided so
 * (not a GeoPackage table, or its ids cannot be asked for). dataset and
 * handle are the caller's open dataset and layer, used to find the ranges.
 */
bool ReadInFeatureIdRanges(const Functions& gdal, const char* fileName, GDALDatasetH dataset,
  OGRLayerH handle, vtkIdType first, vtkIdType end, int threads, double defaultZ,
  LayerChunks& chunks);
}

#endif
