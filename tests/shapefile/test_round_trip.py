"""Shapefiles read by vtkShapefileReader and written back by vtkShapefileWriter
(and by `kartovex convert`) hold what the input held: the same records and
parts, coordinates, measures, attribute values (None for None) and column
definitions, as pyshp and GDAL read them.

Fixtures are made at test time with pyshp (and a few header bytes set by
hand); the real files come from R's sf and terra packages."""
import math
import sys
import os
import subprocess
import tempfile

import pytest
import shapefile as pyshp
from osgeo import gdal, ogr

import vtkKartovexPython as k

gdal.UseExceptions()

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
KARTOVEX = os.environ.get("KARTOVEX_BIN_DIR", os.path.join(SOURCE_DIR, "build", "bin"))
KARTOVEX = os.path.join(KARTOVEX, "kartovex")
SF = "/usr/lib/R/site-library/sf/shape"
TERRA = "/usr/lib/R/site-library/terra/ex"
MAPTOOLS = "/usr/lib/R/site-library/maptools/shapes"
# co37_d90 ... fylk-val hold values with more digits than their fields' declared decimals.
REAL = [os.path.join(SF, n + ".shp") for n in ("nc", "olinda1", "storms_xyzm", "storms_xyz")] + \
    [os.path.join(TERRA, "lux.shp")] + \
    [os.path.join(MAPTOOLS, n + ".shp") for n in ("co37_d90", "co45_d90", "co51_d90", "fylk-val")]

# Clockwise outer rings, counter-clockwise holes, as the format wants them.
OUTER = [(0, 0), (0, 10), (10, 10), (10, 0), (0, 0)]
HOLE = [(2, 2), (8, 2), (8, 8), (2, 8), (2, 2)]
ISLAND = [(4, 4), (4, 6), (6, 6), (6, 4), (4, 4)]
SECOND = [(20, 0), (20, 5), (25, 5), (25, 0), (20, 0)]


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="kartovex-round-trip-") as path:
        yield path


def make_polygons(path):
    """Multi-part polygons with a hole and an island in it, a null shape, and
    a plain square."""
    with pyshp.Writer(path, shapeType=pyshp.POLYGON) as w:
        w.field("NAME", "C", 12)
        w.field("CODE", "N", 6, 0)
        w.poly([OUTER, HOLE, ISLAND, SECOND])
        w.record("holes", 1)
        w.null()
        w.record("nothing", 2)
        w.poly([SECOND])
        w.record("square", 3)
        w.null()
        w.record("last null", 4)


def make_lines(path):
    """Multi-part lines with z and m; a null shape between them."""
    with pyshp.Writer(path, shapeType=pyshp.POLYLINEZ) as w:
        w.field("ID", "N", 4, 0)
        w.linez([[(0, 0, 1, 5), (1, 1, 2, 6)], [(5, 5, 3, 7), (6, 5, 4, 8), (7, 7, 5, 9)]])
        w.record(10)
        w.null()
        w.record(11)
        w.linez([[(9, 9, 1, 1), (8, 8, 1, 2)]])
        w.record(12)


def make_values(path):
    """Missing numbers and dates, an 18-digit integer, a width-254 text, a
    logical column, a short text column and a narrow real."""
    with pyshp.Writer(path, shapeType=pyshp.POINT) as w:
        w.field("SHORT", "C", 3)
        w.field("LONG", "C", 254)
        w.field("BIG", "N", 18, 0)
        w.field("POP", "N", 9, 0)
        w.field("RATE", "N", 10, 4)
        w.field("FRAC", "F", 12, 5)
        w.field("WHEN", "D")
        w.field("OK", "L")
        rows = [("abc", "x" * 254, 123456789012345678, 17, 1.2345, 0.5, "20090704", True),
                ("", "short", -12345678901234567, None, None, None, None, False),
                ("z", "", 7, 2147483647, -3.5, -1.25, "19991231", None)]
        for i, row in enumerate(rows):
            w.point(i, -i)
            w.record(*row)


def make_latin1(path, cpg):
    """Latin-1 text and a Latin-1 field name, with a .cpg or with only the
    language driver byte (87, ISO-8859-1) to say so."""
    with pyshp.Writer(path, shapeType=pyshp.POINT, encoding="latin1") as w:
        w.field("NOME", "C", 20)
        w.field("AÇÃO", "N", 4, 0)
        for i, name in enumerate(["Alto da Nação", "Côte d'Ivoire", "plain"]):
            w.point(i, i)
            w.record(name, i)
    dbf = path[:-4] + ".dbf"
    with open(dbf, "r+b") as f:
        f.seek(29)
        f.write(bytes([0 if cpg else 87]))
    if cpg:
        with open(path[:-4] + ".cpg", "w") as f:
            f.write("ISO-8859-1")


def make_measures(path, kind):
    """The M types: PointM, PolyLineM, PolygonM, MultiPointM."""
    with pyshp.Writer(path, shapeType=kind) as w:
        w.field("ID", "N", 4, 0)
        if kind == pyshp.POINTM:
            w.pointm(1, 2, 3.5)
            w.pointm(4, 5, None)
        elif kind == pyshp.POLYLINEM:
            w.linem([[(0, 0, 1), (1, 1, 2)], [(3, 3, 3), (4, 4, None)]])
            w.linem([[(5, 5, 7), (6, 6, 8)]])
        elif kind == pyshp.POLYGONM:
            w.polym([[(x, y, i) for i, (x, y) in enumerate(OUTER)],
                     [(x, y, 10 + i) for i, (x, y) in enumerate(HOLE)]])
            w.polym([[(x, y, 2) for x, y in SECOND]])
        else:
            w.multipointm([(0, 0, 1), (1, 1, 2), (2, 2, 3)])
            w.multipointm([(5, 5, 9)])
        for i in range(len(w) if hasattr(w, "__len__") else 2):
            w.record(i)


def make_one_point_parts(path):
    """Polyline parts of a single point (GDAL: LINESTRING (1 1)) beside longer ones."""
    with pyshp.Writer(path, shapeType=pyshp.POLYLINE) as w:
        w.field("NAME", "C", 8)
        w.line([[(1, 1)], [(0, 0), (2, 2)]])
        w.record("first")
        w.line([[(5, 5)]])
        w.record("alone")
        w.line([[(3, 3), (4, 4)], [(6, 6)]])
        w.record("last")


FIXTURES = {
    "one_point_parts": make_one_point_parts,
    "polygons": make_polygons,
    "lines": make_lines,
    "values": make_values,
    "latin1_cpg": lambda p: make_latin1(p, True),
    "latin1_ldid": lambda p: make_latin1(p, False),
    "pointm": lambda p: make_measures(p, pyshp.POINTM),
    "polylinem": lambda p: make_measures(p, pyshp.POLYLINEM),
    "polygonm": lambda p: make_measures(p, pyshp.POLYGONM),
    "multipointm": lambda p: make_measures(p, pyshp.MULTIPOINTM),
}


def shapes_of(path):
    """Every record as pyshp reads it: type, parts, points, z, m, attributes."""
    out = []
    with pyshp.Reader(path, encoding=encoding_of(path)) as r:
        shapes = r.shapes()
        records = r.records() if len(r.fields) > 1 else [[] for _ in shapes]
        assert len(records) == len(shapes)
        for s, record in zip(shapes, records):
            out.append((s.shapeType, list(getattr(s, "parts", [])), [tuple(p) for p in s.points],
                        list(getattr(s, "z", [])), list(getattr(s, "m", [])), list(record)))
    return out


def encoding_of(path):
    """The text encoding as GDAL finds it (the .cpg, else Latin-1 for these files)."""
    cpg = os.path.splitext(path)[0] + ".cpg"
    if os.path.exists(cpg):
        with open(cpg) as f:
            return {"UTF-8": "utf-8", "1252": "cp1252"}.get(f.read().strip(), "latin1")
    return "latin1"


def fields_of(path):
    with pyshp.Reader(path, encoding=encoding_of(path)) as r:
        return r.fields[1:]


def read(path):
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    reader.Update()
    assert reader.GetErrorCode() == 0
    return reader


def write(data, path, **settings):
    writer = k.vtkShapefileWriter()
    writer.SetInputData(data)
    writer.SetFileName(path)
    writer.SetMArrayName("M")
    for name, value in settings.items():
        getattr(writer, "Set" + name)(value)
    assert writer.Write() == 1
    return writer


def ogr_features(path):
    """What ogrinfo -al shows of each feature, and its warnings."""
    result = subprocess.run(["ogrinfo", "-ro", "-al", "-q", path], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    features = []
    for line in result.stdout.splitlines():
        line = line.strip()
        if line.startswith("OGRFeature("):
            features.append([])
        elif features and line:
            features[-1].append(line)
    return features, result.stderr


def area_of(path):
    ds = ogr.Open(path)
    return sum(f.GetGeometryRef().GetArea() for f in ds.GetLayer(0) if f.GetGeometryRef())


@pytest.fixture(params=sorted(FIXTURES) + REAL, ids=lambda p: os.path.basename(p))
def source(request, folder):
    if request.param in FIXTURES:
        path = os.path.join(folder, request.param + ".shp")
        FIXTURES[request.param](path)
        return path
    return request.param


def test_read_write_read_keeps_records_parts_and_values(source, folder):
    reader = read(source)
    out = os.path.join(folder, "out.shp")
    writer = write(reader.GetOutput(), out)
    want = shapes_of(source)
    got = shapes_of(out)
    assert writer.GetNumberOfRecords() == len(want)
    assert same_records(got, want)
    # The same column definitions (names, type letters, widths, decimals).
    assert fields_of(out) == fields_of(source)
    # ogrinfo sees the same features, with no warnings.
    want_features, _ = ogr_features(source)
    got_features, warnings = ogr_features(out)
    assert warnings == ""
    assert len(got_features) == len(want_features)
    for g, w, shape in zip(got_features, want_features, want):
        if shape[0] != pyshp.NULL:
            assert g == w
    assert math.isclose(area_of(out), area_of(source), rel_tol=1e-12, abs_tol=1e-12)


def same_records(got, want):
    """Equal records; a null shape keeps its place and its row."""
    assert len(got) == len(want)
    for g, w in zip(got, want):
        if w[0] == pyshp.NULL:
            assert g[0] == pyshp.NULL
            assert g[5] == w[5]
        else:
            assert g == w
    return True


def test_convert_keeps_the_record_count(source, folder):
    out = os.path.join(folder, "converted.shp")
    result = subprocess.run([KARTOVEX, "convert", "-q", source, out], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    want = shapes_of(source)
    got = shapes_of(out)
    assert same_records(got, want)


def test_info_reports_records_parts_and_null_records(folder):
    path = os.path.join(folder, "polygons.shp")
    make_polygons(path)
    result = subprocess.run([KARTOVEX, "info", path, "--counts"], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert "Records:           4\n" in result.stdout
    assert "Null records:      2\n" in result.stdout
    assert "Parts:             5\n" in result.stdout


def test_latin1_text_reaches_vtk_as_utf8(folder):
    # Values and a non-ASCII column name, converted to .vtp and read by VTK.
    import vtk
    source = os.path.join(folder, "latin1.shp")
    make_latin1(source, cpg=False)
    out = os.path.join(folder, "latin1.vtp")
    result = subprocess.run([KARTOVEX, "convert", "-q", source, out], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(out)
    reader.Update()
    cells = reader.GetOutput().GetCellData()
    names = [cells.GetArrayName(i) for i in range(cells.GetNumberOfArrays())]
    assert "AÇÃO" in names
    text = cells.GetAbstractArray("NOME")
    assert [text.GetValue(i) for i in range(3)] == ["Alto da Nação", "Côte d'Ivoire", "plain"]


def test_records_a_filter_removed_leave_no_null_records(folder):
    # Without the first record's cells: the skipped null records come back at
    # their places, the removed record does not come back as a null one.
    import vtk
    source = os.path.join(folder, "polygons.shp")
    make_polygons(source)
    reader = read(source)
    numbers = reader.GetOutput().GetCellData().GetArray("vtkRecordNumber")
    keep = vtk.vtkIdList()
    for c in range(numbers.GetNumberOfTuples()):
        if numbers.GetValue(c) != 0:
            keep.InsertNextId(c)
    kept = vtk.vtkPolyData()
    kept.SetPoints(reader.GetOutput().GetPoints())
    kept.AllocateCopy(reader.GetOutput())
    kept.GetCellData().CopyAllocate(reader.GetOutput().GetCellData())
    for i in range(keep.GetNumberOfIds()):
        c = keep.GetId(i)
        cell = reader.GetOutput().GetCell(c)
        new = kept.InsertNextCell(cell.GetCellType(), cell.GetPointIds())
        kept.GetCellData().CopyData(reader.GetOutput().GetCellData(), c, new)
    out = os.path.join(folder, "kept.shp")
    write(kept, out)
    got = shapes_of(out)
    assert [g[0] for g in got] == [pyshp.NULL, pyshp.POLYGON, pyshp.NULL]
    assert got[1][5] == ["square", 3]


def measure_ranges(path):
    """The .shp's type, its header's Z and M ranges, and each record's type
    and M range (None for records without one), from the bytes."""
    import struct
    data = open(path, "rb").read()
    kind = struct.unpack("<i", data[32:36])[0]
    header = struct.unpack("<4d", data[68:100])
    records = []
    at = 100
    while at < len(data):
        words = struct.unpack(">i", data[at + 4:at + 8])[0]
        c = data[at + 8:at + 8 + 2 * words]
        at += 8 + 2 * words
        t = struct.unpack("<i", c[:4])[0]
        if t in (21, 11):
            records.append((t, None))
            continue
        if t in (28, 18):
            n = struct.unpack("<i", c[36:40])[0]
            o = 40 + 16 * n + (16 + 8 * n if t == 18 else 0)
        elif t in (23, 25, 13, 15):
            p, n = struct.unpack("<ii", c[36:44])
            o = 44 + 4 * p + 16 * n + (16 + 8 * n if t in (13, 15) else 0)
        else:
            records.append((t, None))
            continue
        records.append((t, struct.unpack("<2d", c[o:o + 16])))
    return kind, header, records


@pytest.mark.parametrize("name", ["pointm", "polylinem", "polygonm", "multipointm",
                                  os.path.join(SF, "storms_xyzm.shp")], ids=os.path.basename)
def test_measure_only_types_stay_measure_only_with_their_own_ranges(name, folder):
    source = name if os.path.isabs(name) else os.path.join(folder, name + ".shp")
    if not os.path.isabs(name):
        FIXTURES[name](source)
    out = os.path.join(folder, "out.shp")
    result = subprocess.run([KARTOVEX, "convert", "-q", source, out], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    peer = os.path.join(folder, "ogr.shp")
    gdal.VectorTranslate(peer, source)
    kind, (zmin, zmax, mmin, mmax), records = measure_ranges(out)
    want = shapes_of(source)
    # The type of the source, as ogr2ogr keeps it.
    assert kind == want[0][0] == measure_ranges(peer)[0]
    assert (zmin, zmax) == (0, 0)
    measures = [m for shape in want for m in shape[4] if m is not None]
    assert (mmin, mmax) == (min(measures), max(measures))
    for (t, own), shape in zip(records, want):
        assert t == shape[0]
        values = [m for m in shape[4] if m is not None]
        if own is not None and values:
            assert own == (min(values), max(values))
    # The same file size as ogr2ogr's: no z written.
    assert os.path.getsize(out) == os.path.getsize(peer)
    assert shapes_of(out) == want


PLAIN_VTK_READ = """
import sys, vtk
reader = vtk.vtkXMLPolyDataReader()
reader.SetFileName(sys.argv[1])
reader.Update()
print(reader.GetOutput().GetNumberOfCells())
"""


@pytest.mark.parametrize("name", ["values", "polylinem", "lines",
                                  os.path.join(SF, "nc.shp"), os.path.join(SF, "storms_xyzm.shp")],
                         ids=os.path.basename)
def test_shp_to_vtp_to_shp_keeps_measures_dates_and_column_definitions(name, folder):
    source = name if os.path.isabs(name) else os.path.join(folder, name + ".shp")
    if not os.path.isabs(name):
        FIXTURES[name](source)
    vtp = os.path.join(folder, "via.vtp")
    back = os.path.join(folder, "back.shp")
    for args in ((source, vtp), (vtp, back)):
        result = subprocess.run([KARTOVEX, "convert", "-q", *args], capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
    assert fields_of(back) == fields_of(source)
    assert same_records(shapes_of(back), shapes_of(source))
    # VTK without this library opens the .vtp without a word.
    plain = subprocess.run([sys.executable, "-c", PLAIN_VTK_READ, vtp], capture_output=True,
                           text=True, env={k: v for k, v in os.environ.items() if k != "PYTHONPATH"})
    assert plain.returncode == 0, plain.stderr
    assert "Could not locate key" not in plain.stderr
    assert plain.stderr == ""


def test_upper_case_side_files_are_read_and_written_as_gdal_does(folder):
    import shutil
    for ext in ("shp", "shx", "dbf", "prj"):
        shutil.copy(os.path.join(SF, "nc." + ext), os.path.join(folder, "NC." + ext.upper()))
    source = os.path.join(folder, "NC.SHP")
    source_ds = ogr.Open(source)  # the layer lives as long as its source
    layer = source_ds.GetLayer(0)
    columns = layer.GetLayerDefn().GetFieldCount()
    assert columns == 14
    reader = read(source)
    names = [reader.GetOutput().GetCellData().GetArrayName(i)
             for i in range(reader.GetOutput().GetCellData().GetNumberOfArrays())]
    assert len([n for n in names if n != "vtkRecordNumber"]) == columns
    assert reader.GetCoordinateSystem().GetESRIString()
    out = os.path.join(folder, "OUT.SHP")
    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(reader.GetOutputPort())
    writer.SetCoordinateSystem(reader.GetCoordinateSystem())
    writer.SetFileName(out)
    assert writer.Write() == 1
    assert sorted(n for n in os.listdir(folder) if n.startswith("OUT")) == \
        ["OUT.CPG", "OUT.DBF", "OUT.PRJ", "OUT.SHP", "OUT.SHX"]
    written_ds = ogr.Open(out)
    written = written_ds.GetLayer(0)
    assert written.GetLayerDefn().GetFieldCount() == columns
    assert written.GetSpatialRef().IsSame(layer.GetSpatialRef())
    assert shapes_of(out) == shapes_of(source)
