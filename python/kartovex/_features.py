"""Poly data and GeoDataFrames: one row per record, the cells of one record
number making one geometry as GDAL builds it from a Shapefile record."""
import numpy as np
from vtkmodules.util import numpy_support
from vtkmodules.vtkCommonCore import vtkIntArray, vtkPoints
from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkPolyData
from vtkmodules.vtkCommonExecutionModel import vtkAlgorithm

from . import _tables
from ._imports import need
from ._systems import from_pyproj, to_pyproj

RECORD_NUMBERS = "vtkRecordNumber"
NULL_RECORD_NUMBERS = "vtkNullRecordNumber"
NULL_RECORD_PREFIX = "vtkNullRecord:"

# Shapefile shape types whose records are multipoints, and those with z.
_MULTIPOINT_TYPES = {8, 18, 28}
_Z_TYPES = {11, 13, 15, 18, 31}


def _cells(cell_array):
    """(offsets, connectivity) of a vtkCellArray as numpy."""
    offsets = numpy_support.vtk_to_numpy(cell_array.GetOffsetsArray())
    connectivity = numpy_support.vtk_to_numpy(cell_array.GetConnectivityArray())
    return offsets.astype(np.int64), connectivity.astype(np.int64)


def _signed_area_sums(rings):
    """Twice the signed area of each ring (negative: clockwise), over its
    vertices without the closing repeat of the first."""
    sums = np.empty(len(rings))
    for i, ring in enumerate(rings):
        x, y = ring[:, 0], ring[:, 1]
        x1, y1 = _next(x), _next(y)
        sums[i] = np.dot(x, y1) - np.dot(x1, y)
    return sums


def _next(values):
    """Each vertex's successor around the ring."""
    return np.concatenate([values[1:], values[:1]])


def _open(ring):
    if len(ring) > 1 and ring[0, 0] == ring[-1, 0] and ring[0, 1] == ring[-1, 1]:
        return ring[:-1]
    return ring


def _locate(ring, x, y):
    """(inside, on the boundary) of points (x, y) against a ring (its
    vertices without the closing repeat), by the crossing count the library's
    ring grouping uses: an edge counts when its x range holds the point's x,
    half open, and its y there lies strictly below the point's."""
    x0, y0 = ring[:, 0], ring[:, 1]
    x1, y1 = _next(x0), _next(y0)
    inside = np.zeros(len(x), dtype=bool)
    on = np.zeros(len(x), dtype=bool)
    # Points in slices, so that points x edges stays within some megabytes.
    step = max(1, 262144 // max(1, len(x0)))
    with np.errstate(divide="ignore", invalid="ignore"):
        for begin in range(0, len(x), step):
            px = x[begin:begin + step, np.newaxis]
            py = y[begin:begin + step, np.newaxis]
            straddles = ((x0 <= px) & (px < x1)) | ((x1 <= px) & (px < x0))
            below = y0 + (px - x0) / (x1 - x0) * (y1 - y0) < py
            inside[begin:begin + step] = np.count_nonzero(straddles & below, axis=1) % 2 == 1
            collinear = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0) == 0
            within = (np.minimum(x0, x1) <= px) & (px <= np.maximum(x0, x1)) & \
                (np.minimum(y0, y1) <= py) & (py <= np.maximum(y0, y1))
            on[begin:begin + step] = np.any(collinear & within, axis=1)
    return inside & ~on, on


def _count_small(ring, points):
    """(inside, outside) counts of points against a ring, as _locate finds them."""
    edges = list(zip(ring, ring[1:] + ring[:1]))
    inside = outside = 0
    for px, py in points:
        crossings = 0
        on = False
        for (x0, y0), (x1, y1) in edges:
            if (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0) == 0 and \
                    min(x0, x1) <= px <= max(x0, x1) and min(y0, y1) <= py <= max(y0, y1):
                on = True
                break
            if ((x0 <= px < x1) or (x1 <= px < x0)) and \
                    y0 + (px - x0) / (x1 - x0) * (y1 - y0) < py:
                crossings += 1
        if on:
            continue
        if crossings % 2:
            inside += 1
        else:
            outside += 1
    return inside, outside


class _RingNest:
    """Which rings of one polygon record are outer boundaries and which the
    holes of which boundary, by the rule vtkShapefileWriter groups rings
    with: orientation first (clockwise rings are boundaries, a
    counter-clockwise ring is a hole of the smallest boundary holding it, or
    a polygon of its own when none does); for rings without a clockwise one,
    nesting (odd depth a hole of its parent). Ring q lies in ring v when it is
    smaller and most of its vertices off v's boundary lie inside v."""

    def __init__(self, rings):
        self.open = [_open(ring[:, :2]) for ring in rings]
        self.sums = _signed_area_sums(self.open)
        self.areas = np.abs(self.sums) / 2
        self.usable = np.array([len(r) > 0 and np.isfinite(r).all() for r in self.open]) & \
            np.isfinite(self.sums)
        self.boxes = np.array([[r[:, 0].min(), r[:, 1].min(), r[:, 0].max(), r[:, 1].max()]
                               if len(r) else [np.nan] * 4 for r in self.open])

    def inside(self, q, v):
        if not self.areas[q] < self.areas[v]:
            return False
        points, ring = self.open[q], self.open[v]
        if len(points) * len(ring) <= 1024:
            # Few points and edges: plain Python beats numpy's overhead.
            inside, outside = _count_small(ring.tolist(), points.tolist())
        else:
            located, on = _locate(ring, points[:, 0], points[:, 1])
            inside, outside = located.sum(), (~located & ~on).sum()
        return inside > outside

    def smallest_container(self, q, candidates):
        box = self.boxes[q]
        order = sorted((v for v in candidates if v != q and self.areas[v] > self.areas[q]),
                       key=lambda v: (self.areas[v], v))
        for v in order:
            b = self.boxes[v]
            overlap = not (b[2] < box[0] or b[0] > box[2] or b[3] < box[1] or b[1] > box[3])
            if overlap and self.inside(q, v):
                return v
        return None

    def polygons(self):
        """[(boundary ring, [hole rings])] in increasing boundary ring index."""
        n = len(self.open)
        hole_of = [None] * n  # the boundary whose hole ring i is
        clockwise = self.usable & (self.sums < 0)
        if clockwise.any():
            boundaries = [i for i in range(n) if self.usable[i] and not self.sums[i] > 0]
            for i in range(n):
                if self.usable[i] and self.sums[i] > 0:
                    hole_of[i] = self.smallest_container(i, boundaries)
        else:
            usable = [i for i in range(n) if self.usable[i]]
            parent = {i: self.smallest_container(i, usable) for i in usable}
            depth = {}
            for i in sorted(usable, key=lambda i: (-self.areas[i], i)):
                depth[i] = 0 if parent[i] is None else depth[parent[i]] + 1
                if depth[i] % 2:
                    hole_of[i] = parent[i]
        return [(i, [j for j in range(n) if hole_of[j] == i])
                for i in range(n) if hole_of[i] is None]


def _polygon_geometry(shapely, rings):
    geometry = shapely.geometry
    if len(rings) == 1:
        return geometry.Polygon(rings[0])
    parts = [geometry.Polygon(rings[outer], [rings[h] for h in holes])
             for outer, holes in _RingNest(rings).polygons()]
    return parts[0] if len(parts) == 1 else geometry.MultiPolygon(parts)


def _record_geometry(shapely, kind, cells, multipoint):
    geometry = shapely.geometry
    if kind == "verts":
        points = np.concatenate(cells)
        if len(points) == 1 and not multipoint:
            return geometry.Point(points[0])
        return geometry.MultiPoint(points)
    if kind == "lines":
        if len(cells) == 1:
            return geometry.LineString(cells[0])
        return geometry.MultiLineString(cells)
    return _polygon_geometry(shapely, cells)


def _source(data, function):
    """(poly data, the algorithm that made it or None)."""
    if isinstance(data, vtkAlgorithm):
        data.Update()
        out = data.GetOutputDataObject(0)
        if not isinstance(out, vtkPolyData):
            raise TypeError("%s needs poly data, not %s" % (function, type(out).__name__))
        return out, data
    if not isinstance(data, vtkPolyData):
        raise TypeError("%s needs poly data or a reader of it, not %s"
                        % (function, type(data).__name__))
    return data, None


def _null_rows(poly, cell_data):
    """(record numbers, {column: values}) of the records without geometry
    that the field data holds, for the columns of cell_data."""
    fields = poly.GetFieldData()
    numbers = fields.GetAbstractArray(NULL_RECORD_NUMBERS)
    if numbers is None or numbers.GetNumberOfTuples() == 0:
        return np.empty(0, dtype=np.int64), {}
    numbers = numpy_support.vtk_to_numpy(numbers).astype(np.int64).reshape(-1)
    values = {}
    for place in range(cell_data.GetNumberOfArrays()):
        name = _tables.column_name(cell_data.GetAbstractArray(place), place)
        rows = fields.GetAbstractArray(NULL_RECORD_PREFIX + name)
        if rows is not None and rows.GetNumberOfTuples() == len(numbers):
            values[name] = _tables.array_values(rows)
    return numbers, values


def _missing_like(values, n):
    if values.dtype.kind == "M":
        return np.full(n, np.datetime64("NaT"), dtype=values.dtype)
    if values.dtype.kind in "iuf":
        return np.full(n, np.nan)
    return np.full(n, None, dtype=object)


def _frame_column(pandas, values, array):
    """A pandas column of a library column: integers as pandas holds them
    (int64), reals of a numeric field declared with decimals as float64 as
    GDAL reads them, dates as timestamps where pandas can hold them."""
    definition = _tables.field_definition(array) if array is not None else None
    if values.dtype.kind in "iu":
        if definition and definition[0] in "NF" and (definition[2] > 0 or definition[1] > 18):
            return values.astype(np.float64)
        return values.astype(np.int64)
    if values.dtype.kind == "M":
        try:
            return pandas.Series(values.astype("datetime64[ns]") if values.size else values)
        except (OverflowError, ValueError, pandas.errors.OutOfBoundsDatetime):
            return pandas.Series([None if np.isnat(v) else v.astype(object) for v in values],
                                 dtype=object)
    return values


def to_geodataframe(data, crs=None, record_numbers=RECORD_NUMBERS):
    """A geopandas.GeoDataFrame of poly data (or of a reader's output): one
    row per record in record order, the cells of one record number (the
    cell-data array record_numbers, as vtkShapefileReader makes it; without
    it every cell is a record) making one geometry as GDAL builds it: a
    point, a multipoint, a line string or multi line string, a polygon with
    its holes or a multipolygon (rings grouped as vtkShapefileWriter groups
    them). The records without geometry that the field data keeps
    (vtkNullRecordNumber) are rows with geometry None at their places, so
    that the rows are those of geopandas.read_file. The columns are those of
    columns(), integers as int64. crs is a vtkCoordinateSystem or anything
    pyproj reads; by default the reader's GetCoordinateSystem()."""
    gpd = need("geopandas", "to_geodataframe")
    pandas = need("pandas", "to_geodataframe")
    need("shapely.geometry", "to_geodataframe")
    shapely = need("shapely", "to_geodataframe")
    poly, reader = _source(data, "to_geodataframe")
    if crs is None and reader is not None and hasattr(reader, "GetCoordinateSystem"):
        crs = reader.GetCoordinateSystem()
    crs = to_pyproj(crs, "to_geodataframe")
    shape_type = reader.GetShapeType() if reader is not None and hasattr(
        reader, "GetShapeType") else None

    points = numpy_support.vtk_to_numpy(poly.GetPoints().GetData()).astype(np.float64) \
        if poly.GetPoints() is not None and poly.GetNumberOfPoints() else np.empty((0, 3))
    if shape_type is not None and shape_type >= 0:
        has_z = shape_type in _Z_TYPES
    else:
        has_z = bool(len(points)) and bool(np.any(points[:, 2] != 0))
    coordinates = points if has_z else points[:, :2]

    if poly.GetStrips().GetNumberOfCells():
        raise ValueError("to_geodataframe takes no triangle strips")
    # Every cell's points, in VTK's cell order (vertices, lines, polygons).
    kinds, cells = [], []
    for kind, cell_array in (("verts", poly.GetVerts()), ("lines", poly.GetLines()),
                             ("polys", poly.GetPolys())):
        offsets, connectivity = _cells(cell_array)
        count = len(offsets) - 1
        if count <= 0:
            continue
        kinds.extend([kind] * count)
        if np.all(np.diff(offsets) == 1):
            cells.extend(coordinates[connectivity][:, np.newaxis])
        else:
            cells.extend(np.split(coordinates[connectivity], offsets[1:-1]))
    single_kind = kinds[0] if kinds and kinds.count(kinds[0]) == len(kinds) else None

    cell_data = poly.GetCellData()
    numbers_array = cell_data.GetAbstractArray(record_numbers) if record_numbers else None
    if numbers_array is not None:
        numbers = numpy_support.vtk_to_numpy(numbers_array).astype(np.int64).reshape(-1)
    else:
        numbers = np.arange(len(cells), dtype=np.int64)
    if len(numbers) != len(cells):
        raise ValueError("%s holds %d record numbers for %d cells"
                         % (record_numbers, len(numbers), len(cells)))
    # Cells without a record number are records of their own, after the others.
    loose = numbers < 0
    if loose.any():
        numbers = numbers.copy()
        numbers[loose] = numbers.max(initial=-1) + 1 + np.arange(loose.sum())
    order = np.argsort(numbers, kind="stable")
    records, first = np.unique(numbers[order], return_index=True)
    bounds = list(first) + [len(order)]

    multipoint = shape_type in _MULTIPOINT_TYPES
    geometries = []
    for r in range(len(records)):
        members = order[bounds[r]:bounds[r + 1]]
        kind = single_kind or {kinds[c] for c in members}
        if isinstance(kind, set) and len(kind) > 1:
            parts = [_record_geometry(shapely, kinds[c], [cells[c]], multipoint) for c in members]
            geometries.append(shapely.geometry.GeometryCollection(parts))
        else:
            kind = kind if single_kind else kind.pop()
            geometries.append(_record_geometry(shapely, kind, [cells[c] for c in members],
                                               multipoint))
    first_cells = order[first] if len(order) else np.empty(0, dtype=np.int64)

    values = _tables.columns(cell_data)
    values.pop(record_numbers, None)
    null_numbers, null_values = _null_rows(poly, cell_data)
    all_numbers = np.concatenate([records, null_numbers])
    rows = np.argsort(all_numbers, kind="stable")
    held = np.full(len(all_numbers), None, dtype=object)
    for i, geometry in enumerate(geometries):
        held[i] = geometry
    geometries = held[rows]

    frame = {}
    for place, (name, column) in enumerate(values.items()):
        if column.ndim > 1:
            raise ValueError("column %r has %d components; a GeoDataFrame column holds one"
                             % (name, column.shape[1]))
        merged = column[first_cells]
        if len(null_numbers):
            missing = null_values.get(name)
            if missing is None:
                missing = _missing_like(column, len(null_numbers))
            merged = np.concatenate([merged, missing])
        frame[name] = _frame_column(pandas, merged[rows], cell_data.GetAbstractArray(name))
    if getattr(gpd.options, "use_pygeos", False):
        series = gpd.GeoSeries(geometries, crs=crs)
    else:
        # The shapely geometries as they are, without geopandas' check of
        # each one (seconds for a few hundred thousand records).
        series = gpd.GeoSeries(gpd.array.GeometryArray(geometries, crs=crs))
    return gpd.GeoDataFrame(
        {name: (column.values if hasattr(column, "values") else column)
         for name, column in frame.items()}, geometry=series, crs=crs)


def _geometry_parts(geometry):
    """(kind, [point arrays]) of one shapely geometry: the cells its record
    is made of, rings with boundaries clockwise and holes counter-clockwise
    as the Shapefile format holds them."""
    kind = geometry.geom_type

    def coords(sequence):
        array = np.asarray(sequence, dtype=np.float64)
        array = array.reshape(len(array), -1)
        if array.shape[1] == 2:
            array = np.column_stack([array, np.zeros(len(array))])
        return array[:, :3]

    def ring(sequence, clockwise):
        array = coords(sequence.coords)
        is_clockwise = _signed_area_sums([_open(array)])[0] < 0
        return array if is_clockwise == clockwise else array[::-1]

    def polygon_rings(polygon):
        return [ring(polygon.exterior, True)] + [ring(h, False) for h in polygon.interiors]

    if kind == "Point":
        return "verts", [coords(geometry.coords)]
    if kind == "MultiPoint":
        return "verts", [np.concatenate([coords(p.coords) for p in geometry.geoms])]
    if kind == "LineString":
        return "lines", [coords(geometry.coords)]
    if kind == "MultiLineString":
        return "lines", [coords(line.coords) for line in geometry.geoms]
    if kind == "Polygon":
        return "polys", polygon_rings(geometry)
    if kind == "MultiPolygon":
        return "polys", [r for polygon in geometry.geoms for r in polygon_rings(polygon)]
    raise ValueError("a %s has no Shapefile record" % kind)


def from_geodataframe(gdf, record_numbers=RECORD_NUMBERS):
    """(poly data, coordinate system) of a GeoDataFrame, for the writers:
    each row a record (record number = row position, in the cell-data array
    record_numbers): a point a vertex cell, a multipoint one vertex cell of
    its points, each line string a line cell, each polygon ring a polygon
    cell (boundaries clockwise, holes counter-clockwise); rows whose
    geometry is None or empty are records without geometry, kept in the
    field data (vtkNullRecordNumber and vtkNullRecord:NAME) as
    vtkShapefileReader keeps them. The other columns go to the cell data as
    set_columns() writes them, one tuple per cell. The coordinate system is
    a vtkESRICoordinateSystem of the frame's CRS (None without one)."""
    need("shapely", "from_geodataframe")
    geometries = list(gdf.geometry)
    per_kind = {"verts": ([], []), "lines": ([], []), "polys": ([], [])}
    null_rows = []
    for row, geometry in enumerate(geometries):
        if geometry is None or geometry.is_empty:
            null_rows.append(row)
            continue
        kind, parts = _geometry_parts(geometry)
        per_kind[kind][0].extend(parts)
        per_kind[kind][1].extend([row] * len(parts))

    poly = vtkPolyData()
    pieces, cell_rows, start = [], [], 0
    for kind, setter in (("verts", poly.SetVerts), ("lines", poly.SetLines),
                         ("polys", poly.SetPolys)):
        parts, rows = per_kind[kind]
        sizes = np.array([len(p) for p in parts], dtype=np.int64)
        offsets = np.concatenate([[0], np.cumsum(sizes)]).astype(np.int64)
        cells = vtkCellArray()
        if parts:
            cells.SetData(numpy_support.numpy_to_vtkIdTypeArray(offsets, deep=1),
                          numpy_support.numpy_to_vtkIdTypeArray(
                              np.arange(start, start + offsets[-1], dtype=np.int64), deep=1))
            pieces.extend(parts)
            start += int(offsets[-1])
        setter(cells)
        cell_rows.extend(rows)
    points = vtkPoints()
    points.SetDataTypeToDouble()
    if pieces:
        points.SetData(numpy_support.numpy_to_vtk(np.concatenate(pieces), deep=1))
    poly.SetPoints(points)

    cell_rows = np.array(cell_rows, dtype=np.int64)
    null_rows = np.array(null_rows, dtype=np.int64)
    cell_data = poly.GetCellData()
    fields = poly.GetFieldData()
    names = [name for name in gdf.columns if name != gdf.geometry.name]
    for name in names:
        kind, values = _tables.classify(gdf[name])
        width = _tables.text_width(values) if kind == _tables.TEXT else None
        cell_data.AddArray(_tables.make_array(kind, values[cell_rows], str(name), width))
        if len(null_rows):
            fields.AddArray(_tables.make_array(
                kind, values[null_rows], NULL_RECORD_PREFIX + str(name), width))
    if record_numbers:
        numbers = vtkIntArray()
        numbers.SetName(record_numbers)
        numbers.SetNumberOfTuples(len(cell_rows))
        if len(cell_rows):
            numpy_support.vtk_to_numpy(numbers)[:] = cell_rows
        cell_data.AddArray(numbers)
    if len(null_rows):
        nulls = vtkIntArray()
        nulls.SetName(NULL_RECORD_NUMBERS)
        nulls.SetNumberOfTuples(len(null_rows))
        numpy_support.vtk_to_numpy(nulls)[:] = null_rows
        fields.AddArray(nulls)
    return poly, from_pyproj(gdf.crs, "from_geodataframe")
