"""The kartovex command-line tool on the sample data and on bad input.

Expected values come from peers, not from the library: pyshp reads the
sample files, pyproj reprojects their coordinates, GDAL (ogrinfo / osgeo.ogr)
and Debian's VTK read what the tool writes.
"""

import datetime
import json
import os
import shutil
import struct

import pytest
import shapefile  # pyshp
import vtk
from osgeo import ogr, osr
from pyproj import Transformer
from shapely.geometry import shape as to_shapely
from shapely.ops import transform as shapely_transform
from shapely.ops import unary_union

from conftest import SAMPLE_DIR, kartovex, run, run_on_terminal

UTM15N = 32615
SAMPLES = ("parcels", "roads", "wells")
TO_UTM = Transformer.from_crs(4326, UTM15N, always_xy=True)

# The library's names of the shape types of the sample files.
SHAPE_TYPE_NAMES = {shapefile.POINT: "point", shapefile.POLYLINE: "polyline",
                    shapefile.POLYGON: "polygon"}
# dBASE field type letters of the sample columns and the kinds the tool names.
COLUMN_KINDS = {"C": "text", "D": "date"}


def sample_path(name, ext=".shp"):
    return os.path.join(SAMPLE_DIR, name + ext)


def expected_info(name):
    """What `kartovex info` should report for a sample file, from pyshp."""
    with shapefile.Reader(sample_path(name)) as src:
        shapes = src.shapes()
        fields = src.fields[1:]
        bbox = src.bbox
        kind = SHAPE_TYPE_NAMES[src.shapeType]
        code = src.shapeType
    columns = []
    for fname, ftype, size, decimals in fields:
        if ftype == "N":
            ftype_kind = "real" if decimals else "integer"
        else:
            ftype_kind = COLUMN_KINDS[ftype]
        columns.append((fname, ftype_kind, ftype, size, decimals))
    # One cell per point record, polyline part and polygon ring.
    cells = sum(max(1, len(s.parts)) for s in shapes)
    return {
        "shape_type": kind,
        "shape_type_code": code,
        "records": len(shapes),
        "points": sum(len(s.points) for s in shapes),
        "cells": cells,
        "bounds": (bbox[0], bbox[2], bbox[1], bbox[3]),
        "columns": columns,
    }


def files_in(folder):
    return sorted(os.listdir(folder))


# ---------------------------------------------------------------- help, version

@pytest.mark.parametrize("args, expected", [
    (["--help"], ["info", "convert", "--version"]),
    (["info", "--help"], ["FILE", "--json", "--quiet"]),
    (["convert", "--help"], ["IN", "OUT", "--to", "--to-proj", "--holes", "--2d", "--quiet"]),
])
def test_help_of_the_tool_and_each_command(args, expected):
    result = kartovex(*args)
    assert result.returncode == 0, result.stderr
    for word in expected:
        assert word in result.stdout


def test_version_is_the_library_version():
    import vtkKartovexPython as k
    result = kartovex("--version")
    assert result.returncode == 0
    assert result.stdout.split() == ["kartovex", k.vtkKartovexVersion.GetVersion()]


@pytest.mark.parametrize("args", [
    [],                                        # no command
    ["frobnicate"],                            # unknown command
    ["info"],                                  # missing FILE
    ["convert", "a.shp"],                      # missing OUT
    ["convert", "a.shp", "b.shp", "--to", "x"],  # code not a number
    ["convert", "a.shp", "b.shp", "--to", "32615", "--to-proj", "+proj=longlat"],
])
def test_bad_arguments_fail_with_a_message(args):
    result = kartovex(*args)
    assert result.returncode != 0
    assert result.stderr.strip()
    assert result.stdout == "" or "Usage" in result.stdout


# ---------------------------------------------------------------- info

@pytest.mark.parametrize("name", SAMPLES)
def test_info_json_describes_each_sample(name):
    result = kartovex("info", sample_path(name), "--json", "--counts")
    assert result.returncode == 0, result.stderr
    info = json.loads(result.stdout)
    want = expected_info(name)
    assert info["format"] == "shapefile"
    for key in ("shape_type", "shape_type_code", "records", "points", "cells"):
        assert info[key] == want[key], key
    bounds = info["bounds"]
    assert [bounds[k] for k in ("xmin", "xmax", "ymin", "ymax")] == pytest.approx(want["bounds"])
    assert info["coordinate_system"]["name"] == "GCS_WGS_1984"
    assert info["coordinate_system"]["code"] == 4326
    got = [(c["name"], c["type"], c["field_type"], c["width"], c["decimals"]) for c in info["columns"]]
    assert got == want["columns"]


def test_info_text_shows_the_same_facts():
    result = kartovex("info", sample_path("parcels"), "--counts")
    assert result.returncode == 0, result.stderr
    want = expected_info("parcels")
    lines = dict(line.split(":", 1) for line in result.stdout.splitlines() if not line.startswith("  "))
    lines = {k.strip(): v.strip() for k, v in lines.items()}
    assert lines["Shape type"] == "polygon (code 5)"
    assert lines["Records"] == str(want["records"])
    assert lines["Points"] == str(want["points"])
    assert lines["Cells"] == str(want["cells"])
    assert lines["Coordinate system"] == "GCS_WGS_1984 (code 4326)"
    assert lines["Bounds"].startswith("x -93.28 .. -93.254, y 44.96 .. 44.978")
    columns = [line.split() for line in result.stdout.splitlines() if line.startswith("  ")]
    assert [c[:2] for c in columns] == [["NAME", "text"], ["OWNER_ID", "integer"],
                                        ["AREA_HA", "real"], ["SURVEYED", "date"]]
    # Type letter and width of every column, decimals of the numeric ones.
    layout = []
    for name, _, letter, size, decimals in want["columns"]:
        line = [letter, "width", str(size)]
        layout.append(line + ["decimals", str(decimals)] if letter in "NF" else line)
    assert [c[2:] for c in columns] == layout
    assert "done!" not in result.stdout  # no progress when stdout is not a terminal


def test_info_on_a_lone_dbf_and_on_a_shapefile_without_prj_or_dbf(sample):
    result = kartovex("info", sample / "wells.dbf", "--json")
    assert result.returncode == 0, result.stderr
    table = json.loads(result.stdout)
    assert table["format"] == "dbase"
    assert table["records"] == 5
    assert [(c["name"], c["type"]) for c in table["columns"]] == [
        ("NAME", "text"), ("PERMIT", "integer"), ("DEPTH_M", "real"), ("DRILLED", "date")]
    # Kind, width and decimals as GDAL reads them from the same table (GDAL
    # gives dates its own width of 10; dBASE stores them in 8).
    ds, layer = ogr_layer(sample / "wells.dbf")
    defn = layer.GetLayerDefn()
    ogr_kinds = {"String": "text", "Integer": "integer", "Integer64": "integer", "Real": "real",
                 "Date": "date"}
    ogr_layout = []
    for i in range(defn.GetFieldCount()):
        f = defn.GetFieldDefn(i)
        kind = ogr_kinds[f.GetTypeName()]
        ogr_layout.append((f.GetName(), kind, 8 if kind == "date" else f.GetWidth(), f.GetPrecision()))
    del ds
    assert [(c["name"], c["type"], c["width"], c["decimals"]) for c in table["columns"]] == ogr_layout

    os.remove(sample / "wells.prj")
    os.remove(sample / "wells.dbf")
    result = kartovex("info", sample / "wells.shp", "--json", "--counts")
    assert result.returncode == 0, result.stderr
    info = json.loads(result.stdout)
    assert info["coordinate_system"] is None
    assert info["columns"] is None
    assert info["records"] == 5 and info["points"] == 5  # records come from the .shp
    text = kartovex("info", sample / "wells.shp").stdout
    assert "Coordinate system: none" in text


def test_info_lists_skipped_and_repeated_columns_in_file_order(tmp_path):
    # A repeated name gets an unnamed array; the columns must still line up
    # with the file's.
    base = str(tmp_path / "t")
    with shapefile.Writer(base, shapeType=shapefile.POINT) as w:
        w.field("NAME", "C", size=5)
        w.field("OK", "L")
        w.field("COUNT", "N", size=3)
        w.field("NAME", "C", size=7)
        w.field("WHEN", "D")
        w.point(1, 2)
        w.record("a", True, 3, "bb", datetime.date(2020, 1, 2))
    for path in (base + ".dbf", base + ".shp"):
        result = kartovex("info", path, "--json")
        assert result.returncode == 0, result.stderr
        columns = [(c["name"], c["type"], c["field_type"], c["width"], c["decimals"])
                   for c in json.loads(result.stdout)["columns"]]
        assert columns == [("NAME", "text", "C", 5, 0), ("OK", "logical", "L", 1, 0),
                           ("COUNT", "integer", "N", 3, 0), ("NAME", "text", "C", 7, 0),
                           ("WHEN", "date", "D", 8, 0)]


def set_field_type(dbf, column, letter):
    """Sets the type letter in the descriptor of the column-th field of a .dbf."""
    with open(dbf, "r+b") as f:
        f.seek(32 + 32 * column + 11)
        f.write(letter.encode())


@pytest.mark.parametrize("target, column, letter", [
    ("wells.shp", 1, "I"),   # beside a Shapefile
    ("wells.dbf", 0, "Z"),   # a lone table
])
def test_a_column_of_unknown_type_is_skipped_with_a_warning(target, column, letter, sample,
                                                            out_dir):
    # The table reader reports such a column as an error, skips it and reads
    # on; the tool goes on as well. GDAL reads the same table whole.
    dbf = sample / "wells.dbf"
    set_field_type(dbf, column, letter)
    ds, layer = ogr_layer(dbf)
    assert layer.GetFeatureCount() == 5
    del ds
    names = ["NAME", "PERMIT", "DEPTH_M", "DRILLED"]
    kinds = ["text", "integer", "real", "date"]
    kinds[column] = "skipped"
    warning = "kartovex: warning: %s: column %s has the unknown type '%s'; column skipped" % (
        dbf, names[column], letter)
    for options in ([], ["--json"]):
        result = kartovex("info", sample / target, *options)
        assert result.returncode == 0, result.stderr
        assert result.stderr.splitlines() == [warning]
    info = json.loads(result.stdout)
    assert info["records"] == 5
    assert [(c["name"], c["type"]) for c in info["columns"]] == list(zip(names, kinds))
    assert info["columns"][column]["field_type"] == letter
    if target.endswith(".shp"):
        result = kartovex("convert", sample / target, out_dir / "w.shp")
        assert result.returncode == 0, result.stderr
        assert result.stderr.splitlines() == [warning]
        ds, layer = ogr_layer(out_dir / "w.shp")
        defn = layer.GetLayerDefn()
        assert [defn.GetFieldDefn(i).GetName() for i in range(defn.GetFieldCount())] == \
            [n for i, n in enumerate(names) if i != column]
        assert layer.GetFeatureCount() == 5


@pytest.mark.parametrize("names, output", [
    # File names of the Shapefile, and the name it is converted to.
    ({"shp": "ROADS.SHP", "shx": "ROADS.SHX", "dbf": "ROADS.DBF", "prj": "ROADS.PRJ"}, "OUT.SHP"),
    ({"shp": "roads.shp", "shx": "roads.shx", "dbf": "roads.DBF", "prj": "roads.PRJ"}, "out.shp"),
    ({"shp": "roads.SHP", "shx": "roads.shx", "dbf": "roads.dbf", "prj": "roads.PRJ"}, "out.shp"),
])
def test_side_files_are_found_in_any_letter_case_and_written_in_the_shps(
        names, output, tmp_path, out_dir):
    folder = tmp_path / "case"
    folder.mkdir()
    for ext, name in names.items():
        shutil.copy(sample_path("roads", "." + ext.lower()), folder / name)
    shp = folder / names["shp"]
    ds, layer = ogr_layer(shp)  # GDAL finds the attributes and the system
    columns = layer.GetLayerDefn().GetFieldCount()
    assert columns == len(expected_info("roads")["columns"])
    assert layer.GetSpatialRef() is not None
    del ds
    info = kartovex("info", shp)
    assert info.returncode == 0, info.stderr
    assert info.stderr == ""
    lines = info.stdout.splitlines()
    assert "Columns:           none (no .dbf)" not in lines
    assert "Coordinate system: none" not in lines
    target = out_dir / output
    convert = kartovex("convert", shp, target)
    assert convert.returncode == 0, convert.stderr
    assert convert.stderr == ""
    upper = output.endswith(".SHP")
    written = sorted(p.name for p in out_dir.iterdir() if p.name.startswith(output[:-4]))
    assert written == sorted([output] + [output[:-4] + (e.upper() if upper else e)
                                         for e in (".shx", ".dbf", ".prj", ".cpg")])
    ds, layer = ogr_layer(target)
    assert layer.GetLayerDefn().GetFieldCount() == columns
    assert layer.GetSpatialRef() is not None
    assert layer.GetFeatureCount() == len(shapefile.Reader(str(shp)).shapes())


@pytest.mark.parametrize("case", ["multipoint", "empty", "null_records"])
def test_info_tells_the_files_own_shape_type_and_records(tmp_path, case):
    # The header's type and the .shp's records, as pyshp reads them back,
    # whatever cells they make: one point per multipoint record makes vertex
    # cells of one point, an empty file makes no cells at all.
    base = str(tmp_path / case)
    shape_type = shapefile.POLYGON if case == "empty" else shapefile.MULTIPOINT
    with shapefile.Writer(base, shapeType=shape_type) as w:
        w.field("ID", "N", size=4)
        if case != "empty":
            for i in range(3):
                if case == "null_records" and i == 1:
                    w.null()
                else:
                    w.multipoint([(i, i + 1)])
                w.record(i)
    with shapefile.Reader(base) as src:
        want_type, want_records = src.shapeType, len(src)
    info = json.loads(kartovex("info", base + ".shp", "--json", "--counts").stdout)
    assert info["shape_type_code"] == want_type
    assert info["shape_type"] == {shapefile.MULTIPOINT: "multipoint", shapefile.POLYGON: "polygon"}[want_type]
    assert info["records"] == want_records == (0 if case == "empty" else 3)
    assert info["cells"] == {"multipoint": 3, "empty": 0, "null_records": 2}[case]
    text = kartovex("info", base + ".shp").stdout
    assert "Shape type:        %s (code %d)\n" % (info["shape_type"], want_type) in text
    assert "Records:           %d\n" % want_records in text


def make_lines_with_nulls(base, garbage):
    """Four polyline records, the second and fourth null; with garbage, every
    other record's content after its shape type overwritten with 0xFF bytes
    (a box of NaNs, -1 parts and points), the headers and the .shx sound."""
    with shapefile.Writer(base, shapeType=shapefile.POLYLINE) as w:
        w.field("ID", "N", size=4)
        for i in range(4):
            if i % 2:
                w.null()
            else:
                w.line([[(i, 0), (i + 1, 5)], [(i, 7), (i + 2, 9), (i + 3, 10)]])
            w.record(i)
    if garbage:
        with open(base + ".shx", "rb") as f:
            index = f.read()[100:]
        with open(base + ".shp", "r+b") as f:
            for k in range(0, len(index), 8):
                offset, words = struct.unpack(">ii", index[k:k + 8])
                if words > 2:
                    f.seek(2 * offset + 8 + 4)
                    f.write(b"\xff" * (2 * words - 4))
    with shapefile.Reader(base) as src:
        return list(src.bbox)


@pytest.mark.parametrize("garbage", [False, True], ids=["sound", "garbage_contents"])
def test_info_reads_the_headers_and_the_index_only_unless_asked_to_count(tmp_path, garbage):
    # Records, null records (index entries of 2 words) and the extent come
    # from the headers and the .shx: record contents are not read.
    base = str(tmp_path / "lines")
    bbox = make_lines_with_nulls(base, garbage)
    result = kartovex("info", base + ".shp", "--json")
    assert result.returncode == 0, result.stderr
    info = json.loads(result.stdout)
    assert (info["records"], info["null_records"], info["deleted_records"]) == (4, 2, 0)
    assert [info["bounds"][k] for k in ("xmin", "ymin", "xmax", "ymax")] == bbox
    assert not {"parts", "points", "cells"} & set(info)
    text = kartovex("info", base + ".shp").stdout
    assert "Null records:      2\n" in text and "Points:" not in text
    # --counts decodes: the parts and points of the records, or the damage.
    counted = kartovex("info", base + ".shp", "--json", "--counts")
    if garbage:
        assert counted.returncode == 1
        assert "Damaged record 1" in counted.stderr
    else:
        assert counted.returncode == 0, counted.stderr
        want = json.loads(counted.stdout)
        assert (want["parts"], want["points"]) == (4, 10)
        assert {k: v for k, v in want.items() if k not in ("parts", "points", "cells")} == info


@pytest.fixture
def pointz_file(tmp_path):
    """Two PointZ records with M values: (1, 2, z 30, m 5) and (3, 4, z -7, m 6)."""
    base = str(tmp_path / "pz")
    with shapefile.Writer(base, shapeType=shapefile.POINTZ) as w:
        w.field("ID", "N", size=4)
        for i, (x, y, z, m) in enumerate([(1, 2, 30, 5), (3, 4, -7, 6)]):
            w.pointz(x, y, z, m)
            w.record(i)
    return base + ".shp"


def test_info_json_of_a_pointz_file_has_z_bounds(pointz_file):
    info = json.loads(kartovex("info", pointz_file, "--json").stdout)
    assert info["shape_type"] == "point_z" and info["shape_type_code"] == 11
    assert info["bounds"] == {"xmin": 1, "xmax": 3, "ymin": 2, "ymax": 4, "zmin": -7, "zmax": 30}


# ---------------------------------------------------------------- convert

def ogr_layer(path):
    ds = ogr.Open(str(path))
    assert ds is not None, path
    return ds, ds.GetLayer(0)


def assert_crs_is(layer, epsg):
    expected = osr.SpatialReference()
    expected.ImportFromEPSG(epsg)
    srs = layer.GetSpatialRef()
    assert srs is not None
    assert srs.IsSame(expected, ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES"]) or \
        srs.AutoIdentifyEPSG() == 0 and srs.GetAuthorityCode(None) == str(epsg)


def source_geometries_in_utm(name):
    """NAME -> shapely geometry of the sample feature, reprojected with pyproj."""
    with shapefile.Reader(sample_path(name)) as src:
        return {rec["NAME"]: shapely_transform(TO_UTM.transform, to_shapely(shp.__geo_interface__))
                for shp, rec in zip(src.shapes(), src.records())}


def test_ogrinfo_sees_the_target_crs_of_a_converted_shapefile(out_dir):
    out = out_dir / "parcels_utm.shp"
    result = kartovex("convert", sample_path("parcels"), out, "--to", UTM15N, "--holes")
    assert result.returncode == 0, result.stderr
    assert "Wrote " + str(out) in result.stdout
    listing = run(["ogrinfo", "-so", "-al", str(out)])
    assert listing.returncode == 0, listing.stderr
    assert "WGS 84 / UTM zone 15N" in listing.stdout or "WGS_1984_UTM_Zone_15N" in listing.stdout
    assert "Geometry: Polygon" in listing.stdout


@pytest.mark.parametrize("name, options", [
    ("parcels", ["--holes"]),
    ("roads", []),
    ("wells", []),
])
def test_convert_reprojects_geometry_and_keeps_attributes(name, options, out_dir):
    out = out_dir / (name + ".shp")
    result = kartovex("convert", sample_path(name), out, "--to", UTM15N, *options)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert files_in(out_dir) == sorted(name + ext for ext in (".cpg", ".dbf", ".prj", ".shp", ".shx"))

    ds, layer = ogr_layer(out)
    assert_crs_is(layer, UTM15N)
    expected = source_geometries_in_utm(name)
    with shapefile.Reader(sample_path(name)) as src:
        source_rows = {r["NAME"]: r for r in src.records()}
    got = {}
    for feature in layer:
        row = source_rows[feature.GetField("NAME")]
        for field, value in row.as_dict().items():
            if isinstance(value, datetime.date):
                assert feature.GetFieldAsDateTime(field)[:3] == [value.year, value.month, value.day]
            elif isinstance(value, float):
                assert feature.GetField(field) == pytest.approx(value)
            else:
                assert feature.GetField(field) == value, field
        geometry = to_shapely(json.loads(feature.GetGeometryRef().ExportToJson()))
        got.setdefault(row["NAME"], []).append(geometry)
    assert set(got) == set(expected)
    for key, parts in got.items():
        union = unary_union(parts)
        if union.geom_type.endswith("Polygon"):
            # Holes stay holes: the areas agree to the square centimetre.
            assert union.symmetric_difference(expected[key]).area < 1e-4, key
        else:
            assert union.hausdorff_distance(expected[key]) < 1e-3, key


def test_convert_without_reprojection_keeps_coordinates_and_prj(out_dir):
    out = out_dir / "roads.shp"
    result = kartovex("convert", sample_path("roads"), out)
    assert result.returncode == 0, result.stderr
    with shapefile.Reader(sample_path("roads")) as src, shapefile.Reader(str(out)) as dst:
        assert [p for s in dst.shapes() for p in s.points] == \
            [p for s in src.shapes() for p in s.points]
    with open(out_dir / "roads.prj") as prj:
        assert "GCS_WGS_1984" in prj.read()


def test_polygons_of_several_rings_stay_one_record_each(out_dir, sample):
    result = kartovex("convert", sample_path("parcels"), out_dir / "p.shp")
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    want = expected_info("parcels")
    assert f"{want['records']} records, {want['cells']} parts" in result.stdout
    with shapefile.Reader(sample_path("parcels")) as src, \
            shapefile.Reader(str(out_dir / "p.shp")) as dst:
        assert len(dst) == len(src)
        for a, b in zip(src.shapeRecords(), dst.shapeRecords()):
            assert list(b.shape.parts) == list(a.shape.parts)
            assert b.shape.points == a.shape.points
            assert list(b.record) == list(a.record)
    # Without its .dbf too: the record numbers come from the .shp.
    os.remove(sample / "parcels.dbf")
    result = kartovex("convert", sample / "parcels.shp", out_dir / "bare.shp")
    assert result.returncode == 0 and result.stderr == ""
    with shapefile.Reader(str(out_dir / "bare.shp")) as bare:
        assert len(bare) == want["records"]


def test_convert_to_vtp_reads_back_in_vtk_with_attributes(out_dir):
    out = out_dir / "parcels.vtp"
    result = kartovex("convert", sample_path("parcels"), out, "--to", UTM15N)
    assert result.returncode == 0, result.stderr
    assert files_in(out_dir) == ["parcels.vtp"]

    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(str(out))
    reader.Update()
    data = reader.GetOutput()
    want = expected_info("parcels")
    assert data.GetNumberOfPoints() == want["points"]
    assert data.GetNumberOfPolys() == want["cells"]

    cells = data.GetCellData()
    names = [cells.GetArrayName(i) for i in range(cells.GetNumberOfArrays())]
    # The record each ring came from rides along.
    assert names == ["NAME", "OWNER_ID", "AREA_HA", "SURVEYED", "vtkRecordNumber"]
    with shapefile.Reader(sample_path("parcels")) as src:
        want_numbers = [i for i, s in enumerate(src.shapes()) for _ in s.parts]
    numbers = cells.GetArray("vtkRecordNumber")
    assert [int(numbers.GetValue(i)) for i in range(numbers.GetNumberOfTuples())] == want_numbers
    name = cells.GetAbstractArray("NAME")
    assert name.IsA("vtkStringArray")
    assert name.GetValue(0) == "Lakeside"
    assert cells.GetArray("OWNER_ID").GetDataType() == vtk.VTK_INT
    assert cells.GetArray("OWNER_ID").GetValue(0) == 1201
    assert cells.GetArray("AREA_HA").GetValue(0) == pytest.approx(11.937)
    assert cells.GetAbstractArray("SURVEYED").GetValue(0) == "2019-05-14"
    crs = data.GetFieldData().GetAbstractArray("CoordinateSystem")
    assert "WGS_1984_UTM_Zone_15N" in crs.GetValue(0)

    with shapefile.Reader(sample_path("parcels")) as src:
        lon, lat = src.shape(0).points[0]
    assert data.GetPoint(0)[:2] == pytest.approx(TO_UTM.transform(lon, lat), abs=1e-3)


def test_convert_to_a_proj_text(out_dir):
    proj = "+proj=utm +zone=15 +datum=WGS84 +units=m"
    out = out_dir / "wells.vtp"
    result = kartovex("convert", sample_path("wells"), out, "--to-proj", proj)
    assert result.returncode == 0, result.stderr
    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(str(out))
    reader.Update()
    with shapefile.Reader(sample_path("wells")) as src:
        points = [s.points[0] for s in src.shapes()]
    for i, (lon, lat) in enumerate(points):
        assert reader.GetOutput().GetPoint(i)[:2] == pytest.approx(TO_UTM.transform(lon, lat), abs=1e-3)

    # A PROJ text gets PROJ's ESRI form as its .prj.
    result = kartovex("convert", sample_path("wells"), out_dir / "wells.shp", "--to-proj", proj)
    assert result.returncode == 0, result.stderr
    assert "warning" not in result.stderr
    assert (out_dir / "wells.prj").read_text().startswith('PROJCS["')


def test_2d_drops_z_and_m(pointz_file, out_dir):
    assert kartovex("convert", pointz_file, out_dir / "kept.shp").returncode == 0
    assert kartovex("convert", pointz_file, out_dir / "flat.shp", "--2d").returncode == 0
    with shapefile.Reader(str(out_dir / "kept.shp")) as kept:
        assert kept.shapeType == shapefile.POINTZ
        assert [s.z[0] for s in kept.shapes()] == [30, -7]
        assert [s.m[0] for s in kept.shapes()] == [5, 6]
    with shapefile.Reader(str(out_dir / "flat.shp")) as flat:
        assert flat.shapeType == shapefile.POINT
        assert [tuple(s.points[0]) for s in flat.shapes()] == [(1, 2), (3, 4)]


def test_progress_only_on_a_terminal_and_not_with_quiet(out_dir):
    def on_terminal(*args):
        code, shown, _ = run_on_terminal(*args)
        return code, shown

    code, shown = on_terminal("convert", sample_path("parcels"), out_dir / "a.vtp", "--to", UTM15N)
    assert code == 0
    assert "done!" in shown and "**** Process Time:" in shown
    assert "Wrote " in shown
    code, quiet = on_terminal("convert", sample_path("parcels"), out_dir / "b.vtp", "--quiet")
    assert code == 0
    assert quiet.strip() == ""
    piped = kartovex("convert", sample_path("parcels"), out_dir / "c.vtp")
    assert piped.returncode == 0 and "done!" not in piped.stdout
    # JSON stays JSON on a terminal too.
    code, described = on_terminal("info", sample_path("parcels"), "--json", "--counts")
    assert code == 0
    assert json.loads(described)["cells"] == expected_info("parcels")["cells"]


@pytest.mark.parametrize("case", ["damaged_shp", "unwritable_out", "unknown_column_type"])
def test_messages_on_a_terminal_are_shown_once_on_stderr(case, sample, out_dir):
    # The monitor draws the bars; each library message reaches the user once,
    # as the tool's own line on standard error, without VTK's source file
    # and object prefix, and a failed step does not end its bar in "done!".
    source, target = sample / "roads.shp", out_dir / "roads.shp"
    if case == "damaged_shp":
        message, step = damage_file_code(sample), "Reading "
    elif case == "unwritable_out":
        target = out_dir / "no" / "such" / "roads.shp"
        message, step = "could not open " + str(target), "Writing "
    else:
        set_field_type(sample / "roads.dbf", 0, "I")
        message, step = "column NAME has the unknown type 'I'; column skipped", None
    code, shown, errors = run_on_terminal("convert", source, target)
    lines = errors.splitlines()
    assert len(lines) == 1 and message in lines[0], errors
    assert lines[0].startswith("kartovex: warning: " if step is None else "kartovex: ")
    for text in (shown, errors):
        assert ".cxx" not in text and "ERROR:" not in text and "0x" not in text
    assert message not in shown
    if step is None:
        assert code == 0
        assert "done!" in shown and "**** Errors: 0 Warnings: 0" in shown
    else:
        assert code != 0
        failed = shown[shown.index(step):]
        assert " failed\r\n" in failed and "done!" not in failed
        assert "**** Errors: 1 " in failed  # the monitor still counts it
        assert files_in(out_dir) == []


# ---------------------------------------------------------------- failures

def damage_file_code(folder):
    with open(folder / "roads.shp", "r+b") as f:
        f.write(b"\x00\x00\x00\x01")
    return "does not appear to be a valid shapefile"


def damage_truncate_record(folder):
    size = os.path.getsize(folder / "roads.shp")
    with open(folder / "roads.shp", "r+b") as f:
        f.truncate(size - 20)
    return ""


def damage_huge_counts(folder):
    # First record: absurd numbers of parts and points.
    with open(folder / "roads.shp", "r+b") as f:
        f.seek(100 + 8 + 36)
        f.write(b"\xff\xff\xff\x7f\xff\xff\xff\x7f")
    return ""


@pytest.mark.parametrize("damage", [damage_file_code, damage_truncate_record, damage_huge_counts])
@pytest.mark.parametrize("command", [["info"], ["info", "--json"], ["info", "--counts"],
                                     ["info", "--counts", "--json"], ["convert"]])
def test_damaged_shapefile_fails_cleanly(damage, command, sample, out_dir):
    expected = damage(sample)
    args = [command[0], sample / "roads.shp"]
    if command[0] == "convert":
        args.append(out_dir / "roads.shp")
    result = kartovex(*args, *command[1:])
    if damage is damage_huge_counts and command[0] == "info" and "--counts" not in command:
        # Only a record's content is damaged: info reads no content without
        # --counts, and the headers and the index are sound.
        assert result.returncode == 0, result.stderr
        assert result.stderr == ""
        return
    assert result.returncode != 0
    assert result.stderr.startswith("kartovex: ")
    assert expected in result.stderr
    assert result.stdout == ""
    assert files_in(out_dir) == []


def truncate_dbf_header(path):
    with open(path, "r+b") as f:
        f.truncate(10)


def overstate_dbf_header_length(path):
    with open(path, "r+b") as f:
        f.seek(8)
        f.write((65000).to_bytes(2, "little"))


def replace_dbf_by_a_folder(path):
    # There but unreadable: the attributes must not be dropped in silence.
    os.remove(path)
    os.mkdir(path)


@pytest.mark.parametrize("damage", [truncate_dbf_header, overstate_dbf_header_length,
                                    replace_dbf_by_a_folder])
@pytest.mark.parametrize("command", [["info", "wells.dbf"], ["info", "wells.shp", "--json"],
                                     ["convert", "wells.shp", "{out}/wells.vtp"]])
def test_damaged_dbf_fails_cleanly(damage, command, sample, out_dir):
    damage(sample / "wells.dbf")
    args = [str(sample / command[1])] + [a.format(out=out_dir) for a in command[2:]]
    result = kartovex(command[0], *args)
    assert result.returncode != 0
    assert result.stderr.startswith("kartovex: ")
    assert "wells.dbf" in result.stderr
    assert len(result.stderr.splitlines()) == 1  # one clear message
    assert result.stdout == ""
    assert files_in(out_dir) == []


@pytest.mark.parametrize("args, message", [
    (["info", "{missing}"], "missing.shp"),
    (["info", "{missing_dbf}"], "missing.dbf"),
    (["info", "{sample}/parcels.prj"], "neither a Shapefile"),
    (["convert", "{missing}", "{out}/x.shp"], "missing.shp"),
    (["convert", "{parcels}", "{out}/x.shp", "--to", "99999"],
     "unknown coordinate system code 99999"),
    (["convert", "{parcels}", "{out}/x.vtp", "--to", "-4"], "unknown coordinate system code -4"),
    (["convert", "{parcels}", "{out}/x.shp", "--to-proj", "+proj=nonsense"], "cannot use the PROJ text"),
    (["convert", "{noprj}", "{out}/x.shp", "--to", "32615"], "has no .prj"),
    (["convert", "{parcels}", "{out}/x.txt"], "must end in .shp"),
    (["convert", "{parcels}", "{out}/x.vtp", "--holes"], "Shapefile output only"),
    (["convert", "{parcels}", "{out}/no/such/dir/x.shp"], "x.shp"),
    (["convert", "{parcels}", "{out}/no/such/dir/x.vtp"], "x.vtp"),
])
def test_failures_give_a_clear_message_and_leave_no_files(args, message, sample, out_dir):
    os.remove(sample / "roads.prj")
    names = {"missing": sample / "missing.shp", "missing_dbf": sample / "missing.dbf",
             "sample": sample, "parcels": sample / "parcels.shp", "noprj": sample / "roads.shp",
             "out": out_dir}
    before = files_in(sample)
    result = kartovex(*[a.format(**names) for a in args])
    assert result.returncode != 0
    assert result.stderr.startswith("kartovex: ")
    assert message in result.stderr
    assert files_in(out_dir) == []
    assert files_in(sample) == before


def test_a_code_without_esri_text_still_converts_to_vtp(out_dir):
    result = kartovex("convert", sample_path("wells"), out_dir / "w.vtp", "--to", "2163")
    assert result.returncode == 0, result.stderr
    assert files_in(out_dir) == ["w.vtp"]
