"""Shapefiles written by vtkShapefileWriter as GDAL/OGR, shapelib and pyshp read
them, and Shapefiles written by GDAL/OGR as vtkShapefileReader reads them."""
import math
import os
import subprocess

import pytest
import shapefile as pyshp
import vtk
from osgeo import gdal, ogr, osr

import vtkKartovexPython as k

gdal.UseExceptions()

# x, y, z, m per point; the decimals are not exactly representable.
POINTS = [(0.1 * i + 1 / 3, -0.37 * i - 7 / 11, 0.5 + 0.25 * (i % 3), math.sqrt(2) * i)
          for i in range(12)]
# Clockwise closed rings for polygons.
RINGS = [[(0, 0), (0, 4), (4, 4), (4, 0), (0, 0)], [(6, 6), (6, 7), (7, 6), (6, 6)]]

CASES = {
    # name: (kind, with z/m, cells as point index lists, shape type, OGR geometry name)
    "point": ("verts", False, [[0], [1], [2]], 1, "POINT"),
    "pointz": ("verts", True, [[0], [1], [2]], 11, "POINT"),
    "multipoint": ("verts", False, [[0, 1, 2], [3, 4]], 8, "MULTIPOINT"),
    "multipointz": ("verts", True, [[0, 1, 2], [3, 4]], 18, "MULTIPOINT"),
    "polyline": ("lines", False, [[0, 1, 2], [3, 4]], 3, "LINESTRING"),
    "polylinez": ("lines", True, [[0, 1, 2], [3, 4]], 13, "LINESTRING"),
    "polygon": ("polys", False, [[0, 1, 2, 3, 4], [5, 6, 7, 8]], 5, "POLYGON"),
    "polygonz": ("polys", True, [[0, 1, 2, 3, 4], [5, 6, 7, 8]], 15, "POLYGON"),
}
NAMES = ["alpha", "b", "gamma delta"]
VALUES = [1234.56789012345, -12.3456789012345, 98765.4321]


def make_input(kind, with_z, cells):
    pd = vtk.vtkPolyData()
    pts = vtk.vtkPoints()
    pts.SetDataTypeToDouble()
    m = vtk.vtkDoubleArray()
    m.SetName("M")
    if kind == "polys":
        coords = [(x, y, 1.5 + x + y, 10.0 + i) for i, (x, y) in enumerate(RINGS[0] + RINGS[1])]
    else:
        coords = POINTS
    for x, y, z, mv in coords:
        pts.InsertNextPoint(x, y, z if with_z else 0.0)
        m.InsertNextValue(mv)
    pd.SetPoints(pts)
    if with_z:
        pd.GetPointData().AddArray(m)
    ca = vtk.vtkCellArray()
    for c in cells:
        ca.InsertNextCell(len(c), c)
    {"verts": pd.SetVerts, "lines": pd.SetLines, "polys": pd.SetPolys}[kind](ca)
    ids = vtk.vtkIntArray()
    ids.SetName("ID")
    names = k.vtkStrArray()
    names.SetName("NAME")
    values = vtk.vtkDoubleArray()
    values.SetName("VALUE")
    for i in range(len(cells)):
        ids.InsertNextValue(100 + i)
        names.InsertNextStringValue(NAMES[i])
        values.InsertNextValue(VALUES[i])
    for a in (ids, names, values):
        pd.GetCellData().AddArray(a)
    return pd, coords


def write(pd, path, **settings):
    w = k.vtkShapefileWriter()
    w.SetInputData(pd)
    w.SetFileName(str(path))
    w.SetMArrayName("M")
    for name, value in settings.items():
        getattr(w, "Set" + name)(value)
    assert w.Write() == 1
    return w


def read(path, m_name="M"):
    r = k.vtkShapefileReader()
    r.SetFileName(str(path))
    r.SetMArrayName(m_name)
    r.Update()
    assert r.GetErrorCode() == 0
    return r, r.GetOutput()


def close(a, b):
    return math.isclose(a, b, rel_tol=1e-15, abs_tol=1e-300)


@pytest.mark.parametrize("name", sorted(CASES))
def test_peers_read_what_we_write(tmp_path, name):
    kind, with_z, cells, shape_type, geometry = CASES[name]
    pd, coords = make_input(kind, with_z, cells)
    path = tmp_path / (name + ".shp")
    write(pd, path)

    # ogrinfo: no warnings, every feature.
    run = subprocess.run(["ogrinfo", "-ro", "-al", str(path)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "Warning" not in run.stderr and "ERROR" not in run.stderr, run.stderr
    assert "Feature Count: %d" % len(cells) in run.stdout

    # OGR: coordinates and attributes.
    messages = []
    gdal.PushErrorHandler(lambda cls, num, msg: messages.append(msg))
    try:
        ds = ogr.Open(str(path))
        layer = ds.GetLayer(0)
        assert layer.GetFeatureCount() == len(cells)
        for i, feature in enumerate(layer):
            assert feature.GetField("ID") == 100 + i
            assert feature.GetField("NAME") == NAMES[i]
            assert math.isclose(feature.GetField("VALUE"), VALUES[i], rel_tol=1e-14)
            g = feature.GetGeometryRef()
            assert g.GetGeometryName() == geometry
            if geometry == "POLYGON":
                ring = g.GetGeometryRef(0)
                got = [ring.GetPoint(j) for j in range(ring.GetPointCount())]
            elif geometry == "MULTIPOINT":
                got = [g.GetGeometryRef(j).GetPoint(0) for j in range(g.GetGeometryCount())]
            else:
                got = [g.GetPoint(j) for j in range(g.GetPointCount())]
            ids = cells[i][:1] if shape_type in (1, 11) else cells[i]
            assert len(got) == len(ids)
            for (x, y, z), p in zip(got, ids):
                assert (x, y) == coords[p][:2]
                if with_z:
                    assert z == coords[p][2]
        ds = None
    finally:
        gdal.PopErrorHandler()
    assert messages == []

    # shapelib.
    run = subprocess.run(["shpdump", str(path)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.count("Shape:") == len(cells)

    # pyshp: geometry, z and m.
    with pyshp.Reader(str(path)) as sf:
        assert sf.shapeType == shape_type
        assert len(sf) == len(cells)
        for i, shape in enumerate(sf.shapes()):
            ids = cells[i][:1] if shape_type in (1, 11) else cells[i]
            assert [tuple(p) for p in shape.points] == [coords[p][:2] for p in ids]
            if with_z:
                assert list(shape.z) == [coords[p][2] for p in ids]
                assert list(shape.m) == [coords[p][3] for p in ids]
        assert [r["ID"] for r in sf.records()] == [100 + i for i in range(len(cells))]


def test_holes_grouped_into_their_records_for_ogr(tmp_path):
    pd = vtk.vtkPolyData()
    pts = vtk.vtkPoints()
    pts.SetDataTypeToDouble()
    # Counter-clockwise squares as VTK makes them: an outer one, a hole, and a
    # neighbour sharing an edge with the outer one.
    squares = [(0, 0, 10), (2, 2, 3), (10, 0, 10)]
    ca = vtk.vtkCellArray()
    for x, y, s in squares:
        start = pts.GetNumberOfPoints()
        for px, py in [(x, y), (x + s, y), (x + s, y + s), (x, y + s)]:
            pts.InsertNextPoint(px, py, 0)
        ca.InsertNextCell(4, [start, start + 1, start + 2, start + 3])
    pd.SetPoints(pts)
    pd.SetPolys(ca)
    path = tmp_path / "holes.shp"
    write(pd, path, RemoveHoles=1)
    ds = ogr.Open(str(path))
    layer = ds.GetLayer(0)
    features = list(layer)
    assert [f.GetField("vtkid") for f in features] == [0, 2]
    assert features[0].GetGeometryRef().GetGeometryCount() == 2
    assert math.isclose(sum(f.GetGeometryRef().GetArea() for f in features), 100 - 9 + 100)

    r, out = read(path)
    assert out.GetNumberOfPolys() == 3
    sizes = [out.GetCell(i).GetNumberOfPoints() for i in range(3)]
    assert sizes == [5, 5, 5]


@pytest.mark.parametrize("system, epsg", [("utm15", 26915), ("nad83", 4269)])
def test_projection_file_is_recognised_by_gdal(tmp_path, system, epsg):
    if system == "utm15":
        cs = k.vtkUTMCoordinateSystem()
    else:
        cs = k.vtkGeographicCoordinateSystem()
    pd, _ = make_input("verts", False, [[0]])
    path = tmp_path / "p.shp"
    w = write(pd, path, CoordinateSystem=cs)
    text = (tmp_path / "p.prj").read_text()
    assert text.endswith("\n") and text.count("\n") == 1
    srs = osr.SpatialReference()
    srs.ImportFromWkt(text.strip())
    matches = srs.FindMatches()
    assert matches and matches[0][0].GetAuthorityCode(None) == str(epsg)
    ds = ogr.Open(str(path))
    layer_srs = ds.GetLayer(0).GetSpatialRef()
    assert layer_srs is not None and layer_srs.GetName() == matches[0][0].GetName()

    # And back: the reader's coordinate system holds the same text.
    r, _ = read(path)
    assert r.GetCoordinateSystem().GetESRIString() == text.strip()
    del w


def test_null_coordinate_system_gives_a_lone_line_end(tmp_path):
    pd, _ = make_input("verts", False, [[0]])
    write(pd, tmp_path / "n.shp", CoordinateSystem=None)
    assert (tmp_path / "n.prj").read_bytes() == b"\n"


def ogr2ogr(tmp_path, source_name, source_text, target, *options):
    source = tmp_path / source_name
    source.write_text(source_text)
    run = subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", str(tmp_path / target), str(source)]
                         + list(options), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return tmp_path / target


def test_multipart_polygons_with_holes_from_ogr(tmp_path):
    geojson = """{"type": "FeatureCollection", "features": [
 {"type": "Feature", "properties": {"name": "two islands", "n": 7},
  "geometry": {"type": "MultiPolygon", "coordinates": [
    [[[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]], [[2, 2], [2, 4], [4, 4], [4, 2], [2, 2]]],
    [[[20, 20], [25, 20], [25, 25], [20, 20]]]]}},
 {"type": "Feature", "properties": {"name": "plain", "n": 8},
  "geometry": {"type": "Polygon", "coordinates": [[[30, 30], [31, 30], [31, 31], [30, 31], [30, 30]]]}}
]}"""
    path = ogr2ogr(tmp_path, "in.geojson", geojson, "poly.shp")
    r, out = read(path)
    assert out.GetNumberOfPolys() == 4
    assert [out.GetCell(i).GetNumberOfPoints() for i in range(4)] == [5, 5, 4, 5]
    assert out.GetNumberOfPoints() == 19
    names = out.GetCellData().GetAbstractArray("name")
    n = out.GetCellData().GetArray("n")
    assert [names.GetString(i) for i in range(4)] == ["two islands"] * 3 + ["plain"]
    assert [n.GetValue(i) for i in range(4)] == [7, 7, 7, 8]
    # OGR writes boundaries clockwise and holes counter-clockwise.
    p = [out.GetPoint(i) for i in range(5)]
    assert sum(p[i][0] * p[i + 1][1] - p[i + 1][0] * p[i][1] for i in range(4)) < 0


@pytest.mark.parametrize("wkt, shpt, cells, points", [
    ("POINT ZM (1 2 3 4)", "POINTZM", [1], [(1, 2, 3, 4)]),
    ("LINESTRING ZM (0 0 1 5,1 1 2 6,2 0 3 7)", "ARCZM", [3], [(0, 0, 1, 5), (1, 1, 2, 6), (2, 0, 3, 7)]),
    ("MULTIPOLYGON ZM (((0 0 1 9,0 5 2 8,5 5 3 7,0 0 1 9)),((8 8 4 1,8 9 5 2,9 8 6 3,8 8 4 1)))",
     "POLYGONZM", [4, 4],
     [(0, 0, 1, 9), (0, 5, 2, 8), (5, 5, 3, 7), (0, 0, 1, 9), (8, 8, 4, 1), (8, 9, 5, 2), (9, 8, 6, 3),
      (8, 8, 4, 1)]),
])
def test_z_and_m_from_ogr(tmp_path, wkt, shpt, cells, points):
    csv = 'id,WKT\n5,"%s"\n' % wkt
    path = ogr2ogr(tmp_path, "in.csv", csv, "zm.shp", "-lco", "SHPT=" + shpt)
    r, out = read(path, "measure")
    assert out.GetNumberOfCells() == len(cells)
    assert [out.GetCell(i).GetNumberOfPoints() for i in range(len(cells))] == cells
    m = out.GetPointData().GetArray("measure")
    got = [out.GetPoint(i) + (m.GetValue(i),) for i in range(out.GetNumberOfPoints())]
    assert got == [tuple(float(v) for v in p) for p in points]
    ids = out.GetCellData().GetAbstractArray("id")
    assert ids.GetNumberOfTuples() == len(cells)


def test_map_round_trip_through_ring_grouping(tmp_path):
    # A county-like map made by OGR: a 6 x 6 grid of neighbours sharing edges
    # (one shared edge digitised 1e-11 apart), a county with a lake holding an
    # island that exactly fills the lake, and a two-part county with a hole.
    features = []
    for i in range(6):
        for j in range(6):
            x0, y0 = i * 10.0, j * 10.0
            ring = [[x0, y0], [x0 + 5, y0 + 0.5 * (i % 2)], [x0 + 10, y0], [x0 + 10, y0 + 10],
                    [x0, y0 + 10], [x0, y0]]
            if (i, j) == (2, 2):
                ring[3][0] += 1e-11
            rings = [ring]
            if (i, j) == (4, 4):
                rings.append([[x0 + 2, y0 + 2], [x0 + 2, y0 + 6], [x0 + 6, y0 + 6], [x0 + 6, y0 + 2],
                              [x0 + 2, y0 + 2]])
            features.append({"type": "Polygon", "coordinates": rings, "id": i * 6 + j})
    features.append({"type": "Polygon", "id": 100, "coordinates": [[[42, 42], [42, 46], [46, 46], [46, 42], [42, 42]]]})
    features.append({"type": "MultiPolygon", "id": 101, "coordinates": [
        [[[70, 0], [80, 0], [80, 10], [70, 10], [70, 0]], [[72, 2], [72, 4], [74, 4], [74, 2], [72, 2]]],
        [[[70, 20], [75, 20], [75, 25], [70, 20]]]]})
    import json
    collection = {"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"fid": f["id"]},
         "geometry": {"type": f["type"], "coordinates": f["coordinates"]}} for f in features]}
    source = ogr2ogr(tmp_path, "map.geojson", json.dumps(collection), "map.shp")

    def summary(path):
        ds = ogr.Open(str(path))
        layer = ds.GetLayer(0)
        rings, area, ids = 0, 0.0, []
        for f in layer:
            g = f.GetGeometryRef()
            parts = [g] if g.GetGeometryName() == "POLYGON" else [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())]
            rings += sum(p.GetGeometryCount() for p in parts)
            area += g.GetArea()
            ids.append(f.GetField("fid"))
        return rings, area, ids

    r, out = read(source)
    write(out, tmp_path / "grouped.shp", RemoveHoles=1)
    before = summary(source)
    after = summary(tmp_path / "grouped.shp")
    assert after[0] == before[0]             # every ring written exactly once
    # The same records, holes inside their own, the two-part county one
    # record again (the reader's record numbers keep its parts together).
    assert after[2] == before[2]
    assert math.isclose(after[1], before[1], rel_tol=1e-12)
