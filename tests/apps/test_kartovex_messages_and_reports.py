"""`kartovex` messages a user can act on, `--from` for data without (or with a
wrong) coordinate system, and `--json` reports of convert and svg. GDAL,
pyshp and pyproj tell what the right answer is."""

import json
import math
import os
import re
import shutil
import subprocess
import time

import pytest
import shapefile  # pyshp
from osgeo import gdal, ogr, osr
from pyproj import Transformer

from conftest import SAMPLE_DIR, kartovex, run_on_terminal

SF = "/usr/lib/R/site-library/sf/shape"
OUTPUTS = (".shp", ".dgn", ".vtp", ".tif", ".tiff", ".vti", ".gpkg", ".geojson", ".fgb")


def copy_set(name, folder, source=SF):
    for ext in (".shp", ".shx", ".dbf", ".prj"):
        if os.path.exists(os.path.join(source, name + ext)):
            shutil.copy(os.path.join(source, name + ext), folder / (name + ext))
    return folder / (name + ".shp")


def points(path, coordinates, names=None):
    """A point Shapefile without .prj, one record per point."""
    with shapefile.Writer(str(path), shapeType=shapefile.POINT) as w:
        w.field("NAME", "C", 20)
        for i, (x, y) in enumerate(coordinates):
            w.point(x, y)
            w.record(names[i] if names else "p%d" % i)
    return str(path) + ".shp"


# --- A point outside the target's domain names its record, as GDAL does. ---

@pytest.mark.parametrize("centre", ["+lon_0=-170 +lat_0=0", "+lon_0=-167 +lat_0=2"])
def test_a_point_outside_the_domain_names_its_record_as_ogr2ogr_does(tmp_path, centre):
    source = copy_set("nc", tmp_path)
    target = "+proj=ortho " + centre
    peer = subprocess.run(["ogr2ogr", "-t_srs", target, str(tmp_path / "peer.shp"), str(source)],
                          capture_output=True, text=True)
    feature = int(re.search(r"Failed to reproject feature (\d+)", peer.stderr).group(1))
    named = "record %d (GDAL's feature %d)" % (feature + 1, feature)
    # Whole, streamed in pieces (the failing one need not be the first) and to .vtp.
    for out, extra in (("o.shp", []), ("p.shp", ["--pieces", "4"]), ("o.vtp", [])):
        result = kartovex("convert", source, tmp_path / out, "--to-proj", target, *extra)
        assert result.returncode == 1, result.stderr
        assert named in result.stderr, (out, result.stderr)
        assert not os.path.exists(tmp_path / out)


# --- convert's help and errors name every output it writes. ---

def test_convert_help_and_errors_list_every_output(tmp_path):
    shutil.copy(os.path.join(SAMPLE_DIR, "site.dgn"), tmp_path)
    shutil.copy(os.path.join(SAMPLE_DIR, "elevation.tif"), tmp_path)
    copy_set("parcels", tmp_path, SAMPLE_DIR)
    summary = kartovex("--help").stdout
    line = next(l for l in summary.splitlines() if l.strip().startswith("convert"))
    description = kartovex("convert", "--help").stdout.split("Usage:")[0]
    for text in (line, description):
        for ext in OUTPUTS:
            assert ext in text, (ext, text)
    for source, out in (("parcels.shp", "out.txt"), ("site.dgn", "out.png"),
                        ("elevation.tif", "out.shp"), ("parcels.shp", "out.tif")):
        result = kartovex("convert", tmp_path / source, tmp_path / out)
        assert result.returncode == 1
        for ext in OUTPUTS:
            assert ext in result.stderr, (source, out, ext, result.stderr)
        assert not os.path.exists(tmp_path / out)


# --- A .dbf with fewer rows than the .shp has records says so. ---

def test_a_table_with_fewer_rows_than_records_says_so(tmp_path):
    points(tmp_path / "few", [(i, i) for i in range(5)])
    points(tmp_path / "three", [(i, i) for i in range(3)])
    shutil.copy(tmp_path / "three.dbf", tmp_path / "few.dbf")
    words = "few.dbf has fewer rows (3) than %s has records (5)" % (tmp_path / "few.shp")
    for args in (["info"], ["convert", tmp_path / "o.shp"],
                 ["convert", tmp_path / "p.shp", "--pieces", "2"],
                 ["where", tmp_path / "w.shp", "NAME != x"]):
        result = kartovex(args[0], tmp_path / "few.shp", *args[1:])
        assert result.returncode == 1, (args, result.stderr)
        assert words in result.stderr, (args, result.stderr)
        assert "Number of cells" not in result.stderr
    assert not [p for p in os.listdir(tmp_path) if p.startswith(("o.", "p.", "w."))]


# --- Outputs without attributes have no column; no coordinate system, no .prj. ---

def test_outputs_without_attributes_have_no_vtkid_column_and_no_empty_prj(tmp_path):
    shutil.copy(os.path.join(SAMPLE_DIR, "site.dgn"), tmp_path)
    source = copy_set("nc", tmp_path)
    (tmp_path / "stale.prj").write_text("PROJCS[\"old\"]")  # a .prj of an earlier write
    runs = [
        ("convert", tmp_path / "site.dgn", tmp_path / "stale.shp", 12, False),
        ("polygonize", tmp_path / "stale.shp", tmp_path / "faces.shp", None, False),
        ("hull", source, tmp_path / "hull.shp", 1, True),
    ]
    for command, source_path, out, count, has_system in runs:
        result = kartovex(command, source_path, out, "-q")
        assert result.returncode == 0, result.stderr
        dataset = ogr.Open(str(out))
        layer = dataset.GetLayer(0)
        definition = layer.GetLayerDefn()
        assert definition.GetFieldCount() == 0, [definition.GetFieldDefn(i).GetName()
                                                 for i in range(definition.GetFieldCount())]
        if count is not None:
            assert layer.GetFeatureCount() == count
        assert len(shapefile.Reader(str(out)).fields) == 1  # the deletion flag only
        prj = os.path.splitext(str(out))[0] + ".prj"
        assert os.path.exists(prj) == has_system, command
        if has_system:
            assert os.path.getsize(prj) > 1
    # A Shapefile without .prj, streamed in pieces or whole, and to .vtp and back.
    bare = points(tmp_path / "bare", [(1, 2), (3, 4)])
    (tmp_path / "again.prj").write_text("PROJCS[\"old\"]")
    for out, extra in (("again.shp", ["--pieces", "2"]), ("whole.shp", []), ("bare.vtp", [])):
        result = kartovex("convert", bare, tmp_path / out, "-q", *extra)
        assert result.returncode == 0, result.stderr
    result = kartovex("convert", tmp_path / "bare.vtp", tmp_path / "back.shp", "-q")
    assert result.returncode == 0, result.stderr
    for stem in ("again", "whole", "back"):
        assert (tmp_path / (stem + ".shp")).exists()
        assert not (tmp_path / (stem + ".prj")).exists(), stem


# --- Progress on a terminal: about ten redraws a second, no sizes of writers. ---

def big_points(path, n):
    with shapefile.Writer(str(path), shapeType=shapefile.POINT) as w:
        w.field("ID", "N", 8)
        for i in range(n):
            w.point(i % 1000, i // 1000)
            w.record(i)


def test_progress_redraws_about_ten_times_a_second(tmp_path):
    big_points(tmp_path / "big", 60000)
    for out, extra in (("out.shp", ["--pieces", "12"]), ("out.vtp", [])):
        start = time.monotonic()
        status, output, _ = run_on_terminal("convert", tmp_path / "big.shp", tmp_path / out, *extra)
        seconds = time.monotonic() - start
        assert status == 0, output
        # A redraw starts with a carriage return (a terminal ends lines with
        # "\r\n"); each step may draw its first and its full bar besides.
        redraws = len(re.findall(r"\r(?!\n)", output))
        steps = set(re.findall(r"\r([^\r\n\[]+):\[", output))
        assert len(steps) == 2, steps  # reading and writing
        assert output.count("**** Process Time:") > (12 if extra else 1)
        assert redraws <= 2 * len(steps) + 10 * seconds + 2, (redraws, seconds)
        assert "NumberOfPoints: 0 NumberOfCells: 0" not in output
        assert "Wrote " + str(tmp_path / out) in output


# --- svg keeps edge points and labels inside the picture. ---

def test_svg_keeps_a_margin_for_edge_points_and_labels(tmp_path):
    # Points on the four corners and the middle of the extent, as baltim's
    # outermost houses are.
    source = points(tmp_path / "corners", [(0, 0), (100, 0), (0, 50), (100, 50), (50, 25)],
                    ["SW corner", "SE corner", "NW corner", "NE corner", "middle"])
    for size in ((400, 300), (300, 400)):
        out = tmp_path / ("map%d.svg" % size[0])
        result = kartovex("svg", source, out, "--size", *size, "--label", "NAME", "-q")
        assert result.returncode == 0, result.stderr
        text = out.read_text()
        width, height = size
        radius = 0.01 * math.hypot(width, height) / math.sqrt(2)  # r="1%"
        circles = [(float(x), float(y)) for x, y in
                   re.findall(r'<circle[^>]* cx="([-\d.]+)" cy="([-\d.]+) "', text)]
        assert len(circles) == 5
        for x, y in circles:
            assert radius <= x <= width - radius and radius <= y <= height - radius, (x, y)
        labels = re.findall(r'<text x="([-\d.]+)" y="([-\d.]+)"[^>]*>([^<]*)</text>', text)
        assert len(labels) == 5
        for x, y, label in labels:
            # 12-pixel text: about 0.6 of its size a character, its height above the point.
            assert float(x) >= 0 and float(x) + 0.6 * 12 * len(label) <= width, (x, label)
            assert float(y) - 12 >= 0 and float(y) <= height, (y, label)


# --- --from names the coordinate system of convert's, filter's and clip's input. ---

AUCKLAND = [(174.76, -36.85), (174.70, -36.90), (174.80, -36.95), (174.90, -36.80)]


def test_convert_from_reprojects_data_without_prj_as_pyproj_does(tmp_path):
    source = points(tmp_path / "auckland", AUCKLAND)
    result = kartovex("convert", source, tmp_path / "no.shp", "--to", 32760)
    assert result.returncode == 1
    assert "--from" in result.stderr
    to_utm = Transformer.from_crs(4326, 32760, always_xy=True)
    expected = [to_utm.transform(x, y) for x, y in AUCKLAND]
    wkt = osr.SpatialReference()
    wkt.ImportFromEPSG(4326)
    # As ogr2ogr's -s_srs: OGC's WKT 2 and PROJJSON too (the data's longitude first).
    ogc = osr.SpatialReference()
    ogc.ImportFromEPSG(4326)
    wkt2 = ogc.ExportToWkt(["FORMAT=WKT2_2019"])
    projjson = ogc.ExportToPROJJSON()
    wkt.MorphToESRI()
    for given in ("4326", "EPSG:4326", "+proj=longlat +datum=WGS84", wkt.ExportToWkt(), wkt2,
                  projjson):
        for out in ("utm.shp", "utm.vtp"):
            result = kartovex("convert", source, tmp_path / out, "--from", given, "--to", 32760,
                              "--json")
            assert result.returncode == 0, (given, result.stderr)
            report = json.loads(result.stdout)
            assert report["coordinate_system"]["code"] == 32760
            if out.endswith(".shp"):
                got = [p.points[0] for p in shapefile.Reader(str(tmp_path / out)).shapes()]
                for (x, y), (ex, ey) in zip(got, expected):
                    assert abs(x - ex) < 1e-3 and abs(y - ey) < 1e-3, given


def test_from_overrides_a_prj_as_ogr2ogr_s_srs_does(tmp_path):
    source = copy_set("nc", tmp_path)  # its .prj says NAD27
    result = kartovex("convert", source, tmp_path / "ours.shp", "--from", "4326", "--to", 32617,
                      "-q")
    assert result.returncode == 0, result.stderr
    subprocess.run(["ogr2ogr", "-s_srs", "EPSG:4326", "-t_srs", "EPSG:32617",
                    str(tmp_path / "peer.shp"), str(source)], check=True, capture_output=True)
    ours = shapefile.Reader(str(tmp_path / "ours.shp")).shapes()
    peer = shapefile.Reader(str(tmp_path / "peer.shp")).shapes()
    assert len(ours) == len(peer) == 100
    worst = max(math.dist(a, b) for s, t in zip(ours, peer) for a, b in zip(s.points, t.points))
    assert worst < 1e-3


def test_filter_and_clip_take_from(tmp_path):
    source = points(tmp_path / "auckland", AUCKLAND)
    with shapefile.Writer(str(tmp_path / "mask"), shapeType=shapefile.POLYGON) as w:
        w.field("ID", "N", 4)
        w.poly([[(174.6, -37.0), (174.6, -36.7), (174.85, -36.7), (174.85, -37.0), (174.6, -37.0)]])
        w.record(1)
    result = kartovex("filter", source, tmp_path / "mask.shp", tmp_path / "kept.shp", "--within",
                      "--from", "EPSG:4326", "-q")
    assert result.returncode == 0, result.stderr
    dataset = ogr.Open(str(tmp_path / "kept.shp"))
    layer = dataset.GetLayer(0)
    assert layer.GetFeatureCount() == 3
    srs = layer.GetSpatialRef()
    srs.AutoIdentifyEPSG()
    assert srs.GetAuthorityCode(None) == "4326"
    result = kartovex("filter", source, tmp_path / "mask.shp", tmp_path / "bad.shp", "--within",
                      "--from", "+proj=nonsense")
    assert result.returncode == 1 and not os.path.exists(tmp_path / "bad.shp")

    # An image without a coordinate system, placed in UTM 15N metres.
    image = gdal.GetDriverByName("GTiff").Create(str(tmp_path / "bare.tif"), 20, 10, 1, gdal.GDT_Byte)
    image.SetGeoTransform((478000, 10, 0, 4979000, 0, -10))
    image.GetRasterBand(1).Fill(7)
    image = None
    result = kartovex("clip", tmp_path / "bare.tif", tmp_path / "part.tif", "--bounds", 478000,
                      478100, 4978950, 4979000, "--from", "32615", "-q")
    assert result.returncode == 0, result.stderr
    part = gdal.Open(str(tmp_path / "part.tif"))
    srs = osr.SpatialReference(wkt=part.GetProjection())
    srs.AutoIdentifyEPSG()
    assert srs.GetAuthorityCode(None) == "32615"
    assert (part.RasterXSize, part.RasterYSize) == (10, 5)


# --- --json of convert and svg: what was written, as info --json says it. ---

def test_convert_and_svg_json_report_what_was_written(tmp_path):
    source = copy_set("nc", tmp_path)
    shutil.copy(os.path.join(SAMPLE_DIR, "site.dgn"), tmp_path)
    cases = [
        ("convert", source, "utm.shp", ["--to", "32617"], "shapefile"),
        ("convert", source, "same.vtp", [], "vtp"),
        ("convert", tmp_path / "site.dgn", "site.shp", [], "shapefile"),
        ("convert", source, "lines.dgn", [], "dgn"),
        ("svg", source, "map.svg", ["--size", "400", "300"], "svg"),
    ]
    for command, input_path, out, extra, format_name in cases:
        result = kartovex(command, input_path, tmp_path / out, "--json", *extra)
        assert result.returncode == 0, result.stderr
        report = json.loads(result.stdout)
        assert report["command"] == command and report["format"] == format_name
        assert report["output"] == str(tmp_path / out)
        for file in report["files"]:
            assert os.path.isfile(file), file
        if format_name == "shapefile":
            info = json.loads(kartovex("info", tmp_path / out, "--json", "--counts").stdout)
            stem = str(tmp_path / os.path.splitext(out)[0])
            expected = [stem + e for e in (".shp", ".shx", ".dbf", ".prj", ".cpg")
                        if os.path.exists(stem + e)]
            assert report["files"] == expected
            for key in ("records", "parts", "points", "coordinate_system"):
                assert report[key] == info[key], key
            for key in ("xmin", "xmax", "ymin", "ymax"):
                assert report["bounds"][key] == pytest.approx(info["bounds"][key], abs=1e-6)
        else:
            assert report["files"] == [str(tmp_path / out)]
        if input_path == source:
            assert (report["records"], report["parts"]) == (100, 108)
        if format_name == "dgn":
            assert report["resolution"] in result.stderr + kartovex(
                command, input_path, tmp_path / ("again" + out), *extra).stdout
    # An image: its size, bands, system and extent as GDAL reads the output.
    result = kartovex("convert", os.path.join(SAMPLE_DIR, "elevation.tif"), tmp_path / "e.tif",
                      "--json")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    written = gdal.Open(str(tmp_path / "e.tif"))
    g = written.GetGeoTransform()
    assert report["files"] == [str(tmp_path / "e.tif"), str(tmp_path / "e.tfw")]
    assert report["size"] == [written.RasterXSize, written.RasterYSize]
    assert report["bands"] == written.RasterCount
    assert report["bounds"]["xmin"] == pytest.approx(g[0])
    assert report["bounds"]["ymax"] == pytest.approx(g[3])
    assert report["bounds"]["xmax"] == pytest.approx(g[0] + g[1] * written.RasterXSize)
    assert report["bounds"]["ymin"] == pytest.approx(g[3] + g[5] * written.RasterYSize)
    info = json.loads(kartovex("info", tmp_path / "e.tif", "--json").stdout)
    assert report["coordinate_system"] == info["coordinate_system"]
    assert report["coordinate_system"]["epsg"] == 4326
