"""What osgeo.ogr reads from a layer, and what vtkVectorLayerReader's output
holds, in the same shape: per feature the parts (cell kind and points) and
the field values, so that tests compare the two value by value."""
import math
import re

from osgeo import ogr

VERTEX, LINE, POLYGON = 0, 1, 2
NO_MEASURE = -1e39


def _point(g, i, measured):
    z = g.GetZ(i) if g.Is3D() else 0.0
    return (g.GetX(i), g.GetY(i), z, g.GetM(i) if g.IsMeasured() else (NO_MEASURE if measured else None))


def ogr_parts(g, measured):
    """The cells a geometry makes, as the library makes them (curves linearised)."""
    if g is None:
        return []
    if g.HasCurveGeometry():
        g = g.GetLinearGeometry()
    t = ogr.GT_Flatten(g.GetGeometryType())
    if t == ogr.wkbPoint:
        return [] if g.IsEmpty() else [(VERTEX, [_point(g, 0, measured)])]
    if t == ogr.wkbMultiPoint:
        pts = [_point(g.GetGeometryRef(i), 0, measured) for i in range(g.GetGeometryCount())
               if not g.GetGeometryRef(i).IsEmpty()]
        return [(VERTEX, pts)] if pts else []
    if t in (ogr.wkbLineString, ogr.wkbLinearRing):
        pts = [_point(g, i, measured) for i in range(g.GetPointCount())]
        return [(LINE, pts * 2 if len(pts) == 1 else pts)] if pts else []
    if t in (ogr.wkbPolygon, ogr.wkbTriangle):
        rings = [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())]
        return [(POLYGON, [_point(r, i, measured) for i in range(r.GetPointCount())])
                for r in rings if r.GetPointCount()]
    out = []
    for i in range(g.GetGeometryCount()):
        out += ogr_parts(g.GetGeometryRef(i), measured)
    return out


def ogr_value(feature, i, defn):
    """A field's value as the reader keeps it: missing values as NaN, the
    blank date, -1 or the empty text; dates and times as tuples."""
    ftype, sub = defn.GetType(), defn.GetSubType()
    present = feature.IsFieldSetAndNotNull(i)
    if ftype in (ogr.OFTInteger, ogr.OFTInteger64) and sub == ogr.OFSTBoolean:
        return feature.GetFieldAsInteger(i) != 0 and 1 or 0 if present else -1
    if ftype == ogr.OFTInteger:
        return feature.GetFieldAsInteger(i) if present else math.nan
    if ftype == ogr.OFTInteger64:
        return feature.GetFieldAsInteger64(i) if present else math.nan
    if ftype == ogr.OFTReal:
        return feature.GetFieldAsDouble(i) if present else math.nan
    if ftype == ogr.OFTDate:
        return tuple(feature.GetFieldAsDateTime(i)[:3]) if present else (0, 0, 0)
    if ftype in (ogr.OFTDateTime, ogr.OFTTime):
        if not present:
            return ""
        y, mo, d, h, mi, s, tz = feature.GetFieldAsDateTime(i)
        return (y, mo, d, h, mi, round(s, 3), tz) if ftype == ogr.OFTDateTime else (h, mi, round(s, 3), tz)
    return feature.GetFieldAsString(i) if present else ""


def ogr_layer(path, layer=0):
    ds = ogr.Open(str(path))
    lyr = ds.GetLayer(layer) if isinstance(layer, int) else ds.GetLayerByName(layer)
    defn = lyr.GetLayerDefn()
    # The reader's M array: for a layer with measures, or any geometry with them.
    measured = bool(ogr.GT_HasM(lyr.GetGeomType())) or any(
        f.GetGeometryRef() is not None and f.GetGeometryRef().IsMeasured() for f in lyr)
    lyr.ResetReading()
    fields = [defn.GetFieldDefn(i) for i in range(defn.GetFieldCount())]
    features = []
    for f in lyr:
        features.append((ogr_parts(f.GetGeometryRef(), measured),
                         [ogr_value(f, i, d) for i, d in enumerate(fields)]))
    srs = lyr.GetSpatialRef()
    # GeoPackage's placeholders for "no system" (srs_id 0 and -1) are none.
    if srs is not None and (srs.GetName() or "").startswith("Undefined "):
        srs = None
    return {"fields": [(d.GetName(), d.GetTypeName(), d.GetSubType()) for d in fields],
            "features": features, "srs": srs.Clone() if srs else None, "measured": measured,
            "type": lyr.GetGeomType()}


_ISO = re.compile(r"^(?:(\d{4})-(\d\d)-(\d\d)T)?(\d\d):(\d\d):(\d\d(?:\.\d+)?)(Z|[+-]\d\d:\d\d)?$")


def parse_iso(text, with_date):
    """An ISO 8601 date-time text as GDAL's (y, m, d, h, mi, s, tz) tuple."""
    if not text:
        return ""
    m = _ISO.match(text)
    assert m, text
    zone = m.group(7)
    if zone is None:
        tz = 0
    elif zone == "Z":
        tz = 100
    else:
        sign = -1 if zone[0] == "-" else 1
        tz = 100 + sign * (int(zone[1:3]) * 60 + int(zone[4:6])) // 15
    t = (int(m.group(4)), int(m.group(5)), round(float(m.group(6)), 3), tz)
    return (int(m.group(1)), int(m.group(2)), int(m.group(3))) + t if with_date else t


def ours_layer(output, type_names, record_name="vtkRecordNumber", m_name="M"):
    """The reader's output as ogr_layer's features: cells grouped by record
    number, values of the feature's first cell; features without geometry
    from the field data's null records."""
    cd = output.GetCellData()
    numbers = cd.GetArray(record_name)
    kinds = {1: VERTEX, 2: VERTEX, 3: LINE, 4: LINE, 5: POLYGON, 7: POLYGON, 9: POLYGON}
    m = output.GetPointData().GetArray(m_name)
    names = [n for n, _, _ in type_names]
    columns = [cd.GetAbstractArray(n) for n in names]

    def value(array, tuple_index, type_name):
        cls = array.GetClassName()
        if cls == "vtkStrArray":
            text = array.GetString(tuple_index)
            if type_name == "DateTime":
                return parse_iso(text, True)
            if type_name == "Time":
                return parse_iso(text, False)
            return text
        if cls == "vtkDateArray":
            return tuple(int(array.GetComponent(tuple_index, c)) for c in range(3))
        if cls in ("vtkIntArray", "vtkLongLongArray", "vtkSignedCharArray"):
            return int(array.GetValue(tuple_index))
        return array.GetValue(tuple_index)

    records = {}
    for c in range(output.GetNumberOfCells()):
        cell = output.GetCell(c)
        ids = [cell.GetPointId(i) for i in range(cell.GetNumberOfPoints())]
        pts = [tuple(output.GetPoint(i)) + ((m.GetValue(i) if m else None),) for i in ids]
        rec = int(numbers.GetValue(c))
        entry = records.setdefault(rec, ([], [value(a, c, t) for a, (_, t, _) in zip(columns, type_names)]))
        entry[0].append((kinds[output.GetCellType(c)], pts))
    fd = output.GetFieldData()
    nulls = fd.GetArray("vtkNullRecordNumber")
    if nulls:
        for i in range(nulls.GetNumberOfTuples()):
            values = [value(fd.GetAbstractArray("vtkNullRecord:" + n), i, t) for n, t, _ in type_names]
            records[int(nulls.GetValue(i))] = ([], values)
    return records


def same_value(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    return a == b


def assert_features_equal(expected, ours, where):
    """expected: ogr_layer's features; ours: ours_layer's records by index."""
    assert sorted(ours) == list(range(len(expected))), where
    for i, (parts, values) in enumerate(expected):
        got_parts, got_values = ours[i]
        # Cells come in VTK's order: vertices, lines, polygons.
        assert got_parts == sorted(parts, key=lambda p: p[0]), f"{where}: geometry of feature {i}"
        for k, (a, b) in enumerate(zip(values, got_values)):
            assert same_value(a, b), f"{where}: feature {i} field {k}: {a!r} != {b!r}"
