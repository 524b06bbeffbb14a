"""vtkVectorLayerReader and vtkVectorLayerWriter against osgeo.ogr, on
GeoPackage, GeoJSON and FlatGeobuf copies (made with ogr2ogr) of the real
Shapefiles of R's sf and spData packages and on a small typed fixture: the
reader's output equals what OGR reads, feature by feature and value by value;
what the writer writes reads back equal in OGR; and the round trips
.gpkg -> .shp -> .gpkg and .geojson -> .gpkg keep features, values (missing
ones too), types where the target has them, and the coordinate system."""
import math
import os
import subprocess

import pytest
from osgeo import ogr, osr

import vtkKartovexPython as k
from vector_layer_oracle import assert_features_equal, ogr_layer, ours_layer, parse_iso

ogr.UseExceptions()

SF = "/usr/lib/R/site-library/sf/shape"
SPDATA = "/usr/lib/R/site-library/spData/shapes"
SOURCES = {
    "nc": f"{SF}/nc.shp",
    "world": f"{SPDATA}/world.shp",
    "storms_xyzm": f"{SF}/storms_xyzm.shp",
    "boston_tracts": f"{SPDATA}/boston_tracts.shp",
}
FORMATS = {"GPKG": ".gpkg", "GeoJSON": ".geojson", "FlatGeobuf": ".fgb"}

# A layer of every field type, with missing values in each, and one of every
# geometry kind (z, m, holes, collections, curves, empty and missing
# geometry), as GDAL writes them in each format.
TYPED_FIELDS = [
    ("count", ogr.OFTInteger, ogr.OFSTNone),
    ("big", ogr.OFTInteger64, ogr.OFSTNone),
    ("ratio", ogr.OFTReal, ogr.OFSTNone),
    ("label", ogr.OFTString, ogr.OFSTNone),
    ("day", ogr.OFTDate, ogr.OFSTNone),
    ("stamp", ogr.OFTDateTime, ogr.OFSTNone),
    ("flag", ogr.OFTInteger, ogr.OFSTBoolean),
]
TYPED_ROWS = [
    (7, 2**40 + 3, 0.125, "Åsa, ½", (2024, 2, 29), (2024, 3, 1, 12, 30, 5.25, 104), 1),
    (None, -5, None, None, None, None, None),
    (-2147483647, None, -1e300, "x" * 300, (1900, 1, 1), (1999, 12, 31, 23, 59, 59, 100), 0),
    (0, 0, 3.5, "plain", None, (2000, 1, 1, 0, 0, 0, 0), None),
]
TYPED_GEOMETRIES = [
    "POINT ZM (1 2 3 4)",
    "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2)),((20 20,20 21,21 21,20 20)))",
    None,
    "GEOMETRYCOLLECTION (POINT (5 5),LINESTRING (0 0,1 1,2 0))",
]
POINT_GEOMETRIES = ["POINT (1 2)", "POINT (3 4)", None, "POINT (-1 0.5)"]


def make_typed(path, driver, geometries, geometry_type):
    ds = ogr.GetDriverByName(driver).CreateDataSource(str(path))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32633)
    layer = ds.CreateLayer("typed", srs, geometry_type)
    for name, ftype, sub in TYPED_FIELDS:
        field = ogr.FieldDefn(name, ftype)
        field.SetSubType(sub)
        layer.CreateField(field)
    for row, wkt in zip(TYPED_ROWS, geometries):
        f = ogr.Feature(layer.GetLayerDefn())
        for i, v in enumerate(row):
            if v is None:
                f.SetFieldNull(i)
            elif isinstance(v, tuple):
                f.SetField(i, *(list(v) + [0] * (7 - len(v))))
            else:
                f.SetField(i, v)
        if wkt:
            f.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
        layer.CreateFeature(f)
    ds = None


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("layers")
    made = {}
    for name, source in SOURCES.items():
        for driver, ext in FORMATS.items():
            path = folder / f"{name}{ext}"
            subprocess.run(["ogr2ogr", "-q", "-nlt", "PROMOTE_TO_MULTI", "-f", driver, str(path), source], check=True,
                           stderr=subprocess.DEVNULL)
            made[(name, driver)] = path
    for driver, ext in FORMATS.items():
        made[("typed", driver)] = folder / f"typed{ext}"
        make_typed(made[("typed", driver)], driver, TYPED_GEOMETRIES, ogr.wkbUnknown)
        made[("typed_points", driver)] = folder / f"typed_points{ext}"
        make_typed(made[("typed_points", driver)], driver, POINT_GEOMETRIES, ogr.wkbPoint)
    return made


CASES = [(n, d) for n in list(SOURCES) + ["typed", "typed_points"] for d in FORMATS]


def read(path, **settings):
    reader = k.vtkVectorLayerReader()
    reader.SetFileName(str(path))
    for key, value in settings.items():
        getattr(reader, "Set" + key)(value)
    reader.Update()
    assert reader.GetErrorCode() == 0
    return reader


def write(data, path, system, **settings):
    writer = k.vtkVectorLayerWriter()
    writer.SetInputData(data)
    writer.SetFileName(str(path))
    writer.SetCoordinateSystem(system)
    for key, value in settings.items():
        getattr(writer, "Set" + key)(value)
    assert writer.Write() == 1
    return writer


def same_srs(a, b):
    if a is None or b is None:
        return a is None and b is None
    return a.IsSame(b) == 1


@pytest.mark.parametrize("name,driver", CASES)
def test_reader_equals_ogr(files, name, driver):
    path = files[(name, driver)]
    expected = ogr_layer(path)
    reader = read(path)
    out = reader.GetOutput()
    assert_features_equal(expected["features"], ours_layer(out, expected["fields"]), str(path))
    assert reader.GetNumberOfFeatures() == len(expected["features"])
    # The M array, marked as measures without z where the layer has no z.
    m = out.GetPointData().GetArray("M")
    assert (m is not None) == expected["measured"]
    if m is not None:
        without_z = m.GetInformation().Get(k.vtkShapefileReader.WITHOUT_Z())
        assert bool(without_z) == (ogr.GT_HasM(expected["type"]) and not ogr.GT_HasZ(expected["type"]))
    # Field types on the arrays; the system is the layer's.
    cd = out.GetCellData()
    for field, type_name, _ in expected["fields"]:
        info = cd.GetAbstractArray(field).GetInformation()
        assert info.Get(k.vtkVectorLayerReader.FIELD_TYPE_NAME()) == type_name
    assert reader.GetCoordinateSystem().Build() == (expected["srs"] is not None)


def test_missing_values_are_kept_as_the_shapefile_path_keeps_them(files):
    """NaN for numbers (an integer column holding one is real, one without
    stays integer), the blank date, -1 for booleans, the empty text; a
    feature without geometry keeps its row in the field data; each array
    carries its dBASE field definition."""
    out = read(files[("typed_points", "GPKG")]).GetOutput()
    cd = out.GetCellData()
    kinds = {n: cd.GetAbstractArray(n).GetClassName() for n, _, _ in TYPED_FIELDS}
    assert kinds == {"count": "vtkDoubleArray", "big": "vtkDoubleArray", "ratio": "vtkDoubleArray",
                     "label": "vtkStrArray", "day": "vtkDateArray", "stamp": "vtkStrArray",
                     "flag": "vtkSignedCharArray"}
    # Cells of rows 0, 1 and 3; row 2 has no geometry.
    count = cd.GetArray("count")
    assert [count.GetValue(0), math.isnan(count.GetValue(1)), count.GetValue(2)] == [7, True, 0]
    assert [cd.GetArray("flag").GetValue(c) for c in range(3)] == [1, -1, -1]
    assert cd.GetAbstractArray("label").GetString(1) == ""
    assert [cd.GetArray("day").GetComponent(1, c) for c in range(3)] == [0, 0, 0]
    fd = out.GetFieldData()
    assert fd.GetArray("vtkNullRecordNumber").GetValue(0) == 2
    assert fd.GetArray("vtkNullRecord:count").GetValue(0) == -2147483647
    letters = {n: chr(cd.GetAbstractArray(n).GetInformation().Get(k.vtkDBaseReader.FIELD_TYPE()))
               for n, _, _ in TYPED_FIELDS}
    assert letters == {"count": "N", "big": "N", "ratio": "N", "label": "C", "day": "D",
                       "stamp": "C", "flag": "L"}
    boston = read(files[("boston_tracts", "GPKG")]).GetOutput().GetCellData()
    assert boston.GetAbstractArray("units").GetClassName() == "vtkIntArray"
    assert boston.GetAbstractArray("median").GetClassName() == "vtkDoubleArray"


@pytest.mark.parametrize("name,driver", CASES)
def test_writer_reads_back_equal_in_ogr(files, tmp_path, name, driver):
    source = files[(name, driver)]
    expected = ogr_layer(source)
    reader = read(source)
    target = tmp_path / ("copy" + FORMATS[driver])
    writer = write(reader.GetOutput(), target, reader.GetCoordinateSystem())
    assert writer.GetNumberOfFeatures() == len(expected["features"])
    got = ogr_layer(target)
    assert got["fields"] == expected["fields"]
    assert_features_equal(expected["features"], dict(enumerate(got["features"])), str(target))
    assert same_srs(got["srs"], expected["srs"])


def test_layers_by_name_and_index_and_a_further_layer(files, tmp_path):
    """The writer adds a layer to an existing GeoPackage (all or nothing);
    the reader lists the layers and takes one by name or index."""
    target = tmp_path / "both.gpkg"
    nc = read(files[("nc", "GPKG")])
    world = read(files[("world", "GPKG")])
    write(nc.GetOutput(), target, nc.GetCoordinateSystem(), LayerName="counties")
    write(world.GetOutput(), target, world.GetCoordinateSystem(), LayerName="countries", AddLayer=1)
    reader = k.vtkVectorLayerReader()
    reader.SetFileName(str(target))
    reader.UpdateInformation()
    assert [reader.GetLayerName(i) for i in range(reader.GetNumberOfLayers())] == ["counties", "countries"]
    by_name = read(target, LayerName="countries")
    by_index = read(target, LayerIndex=1)
    assert by_name.GetNumberOfFeatures() == by_index.GetNumberOfFeatures() == 177
    # A layer that is not there fails, naming the layers.
    bad = k.vtkVectorLayerReader()
    bad.SetFileName(str(target))
    bad.SetLayerName("rivers")
    bad.Update()
    assert bad.GetErrorCode() != 0
    # A failed write leaves the file as it was.
    before = target.read_bytes()
    failing = k.vtkVectorLayerWriter()
    failing.SetInputData(nc.GetOutput())
    failing.SetFileName(str(target))
    failing.SetDriverName("NoSuchDriver")
    assert failing.Write() == 0
    assert target.read_bytes() == before
    assert sorted(os.listdir(tmp_path)) == ["both.gpkg"]


def test_pieces_are_feature_ranges(files):
    """Pieces 0..n-1 hold the layer's features in order, each range
    floor(p F / n) .. floor((p + 1) F / n) - 1, record numbers counted in the
    whole layer, arrays of one kind and width in every piece."""
    path = files[("world", "FlatGeobuf")]
    whole = read(path).GetOutput()
    numbers = []
    points = 0
    widths = set()
    for piece in range(3):
        reader = k.vtkVectorLayerReader()
        reader.SetFileName(str(path))
        reader.UpdatePiece(piece, 3, 0)
        out = reader.GetOutput()
        rec = out.GetCellData().GetArray("vtkRecordNumber")
        got = sorted({int(rec.GetValue(c)) for c in range(out.GetNumberOfCells())})
        assert got == list(range(177 * piece // 3, 177 * (piece + 1) // 3))
        numbers += got
        points += out.GetNumberOfPoints()
        # Text arrays of one width in every piece, so that pieces join.
        widths.add(out.GetCellData().GetAbstractArray("name_long").GetNumberOfComponents())
    assert numbers == list(range(177)) and points == whole.GetNumberOfPoints()
    assert len(widths) == 1
    # An integer column missing a value in one piece only is real in both.
    kinds = []
    for piece in range(2):
        reader = k.vtkVectorLayerReader()
        reader.SetFileName(str(files[("typed_points", "GPKG")]))
        reader.UpdatePiece(piece, 2, 0)
        kinds.append(reader.GetOutput().GetCellData().GetAbstractArray("count").GetClassName())
    assert kinds == ["vtkDoubleArray", "vtkDoubleArray"]


def shapefile_round_trip(path, tmp_path):
    """path -> .shp through the library's Shapefile writer and reader."""
    reader = read(path)
    shp = tmp_path / "mid.shp"
    writer = k.vtkShapefileWriter()
    writer.SetInputData(reader.GetOutput())
    writer.SetFileName(str(shp))
    writer.SetCoordinateSystem(reader.GetCoordinateSystem())
    writer.SetMArrayName("M")
    assert writer.Write() == 1
    back = k.vtkShapefileReader()
    back.SetFileName(str(shp))
    back.Update()
    assert back.GetErrorCode() == 0
    return back.GetOutput(), back.GetCoordinateSystem()


# Types a Shapefile cannot hold, and what they come back as.
# (An integer too wide for GDAL's 9 digits of Integer is a wider dBASE field,
# Integer64 to GDAL too.)
SHAPEFILE_TYPES = {"DateTime": "String", "Integer64": ("Integer64", "Integer"),
                   "Integer": ("Integer", "Integer64")}


@pytest.mark.parametrize("name", list(SOURCES) + ["typed_points"])
@pytest.mark.parametrize("road", ["gpkg-shp-gpkg", "geojson-gpkg"])
def test_round_trips(files, tmp_path, name, road):
    source = files[(name, "GPKG" if road.startswith("gpkg") else "GeoJSON")]
    expected = ogr_layer(source)
    if road == "gpkg-shp-gpkg":
        data, system = shapefile_round_trip(source, tmp_path)
    else:
        reader = read(source)
        data, system = reader.GetOutput(), reader.GetCoordinateSystem()
    target = tmp_path / "end.gpkg"
    write(data, target, system)
    got = ogr_layer(target)
    assert [f for f, _, _ in got["fields"]] == [f for f, _, _ in expected["fields"]]
    for (_, want, _), (_, have, _) in zip(expected["fields"], got["fields"]):
        allowed = SHAPEFILE_TYPES.get(want, want) if road == "gpkg-shp-gpkg" else want
        assert have in ((allowed,) if isinstance(allowed, str) else allowed), (want, have)
    features = []
    for parts, values in got["features"]:
        # A date-time through a Shapefile is its ISO text.
        fixed = []
        for (_, want, _), v in zip(expected["fields"], values):
            if want == "DateTime" and isinstance(v, str):
                v = parse_iso(v, True)
            fixed.append(v)
        features.append((parts, fixed))
    want = expected["features"]
    if road == "gpkg-shp-gpkg":
        # A dBASE text field holds 254 bytes at most.
        want = [(p, [v[:254] if isinstance(v, str) else v for v in values]) for p, values in want]
    assert_features_equal(want, dict(enumerate(features)), f"{name} {road}")
    assert same_srs(got["srs"], expected["srs"])


def test_a_large_geopackage_read_on_several_threads_is_read_in_order(tmp_path):
    """Large GeoPackage layers are read in ranges of feature ids on several
    threads: the features (with gaps in their ids, and missing values) come
    in the layer's order, whole and by pieces, as OGR reads them."""
    csv = tmp_path / "many.csv"
    with open(csv, "w") as stream:
        stream.write("x,y,n,s\n")
        for i in range(250000):
            stream.write(f"{i * 0.001:.3f},{i % 997},{'' if i % 101 == 0 else i},t{i % 13}\n")
    gpkg = tmp_path / "many.gpkg"
    subprocess.run(["ogr2ogr", "-q", "-f", "GPKG", str(gpkg), str(csv), "-nln", "many",
                    "-oo", "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y",
                    "-oo", "AUTODETECT_TYPE=YES"], check=True)
    subprocess.run(["ogrinfo", "-q", str(gpkg), "-dialect", "SQLITE",
                    "-sql", "DELETE FROM many WHERE fid % 1000 = 7"], check=True,
                   stdout=subprocess.DEVNULL)
    ds = ogr.Open(str(gpkg))
    layer = ds.GetLayer(0)
    want_x = [f.GetGeometryRef().GetX() for f in layer]
    layer.ResetReading()
    want_n = [f.GetField("n") if f.IsFieldSetAndNotNull("n") else None for f in layer]
    for pieces in (1, 2):
        got_x, got_n, numbers = [], [], []
        for piece in range(pieces):
            reader = k.vtkVectorLayerReader()
            reader.SetFileName(str(gpkg))
            reader.UpdatePiece(piece, pieces, 0)
            out = reader.GetOutput()
            n = out.GetCellData().GetArray("n")
            rec = out.GetCellData().GetArray("vtkRecordNumber")
            for c in range(out.GetNumberOfCells()):
                got_x.append(out.GetPoint(out.GetCell(c).GetPointId(0))[0])
                value = n.GetValue(c)
                got_n.append(None if math.isnan(value) else int(value))
                numbers.append(rec.GetValue(c))
        assert numbers == list(range(len(want_x)))
        assert got_x == want_x and got_n == want_n
