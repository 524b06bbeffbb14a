"""The kartovex commands on features, design files, images and SVG maps, run
on the sample data (and on small files the peers make at test time).

Expected values come from the peers: GDAL (osgeo.ogr / osgeo.gdal) and pyshp
read the inputs and what the tool writes, shapely decides the geometry,
Debian's VTK reads the VTK XML files and xml.etree the SVG documents.
"""

import json
import os
import xml.etree.ElementTree as ET

import numpy as np
import pytest
import shapefile  # pyshp
import vtk
from osgeo import gdal, ogr, osr
from shapely import wkt as shapely_wkt
from shapely.geometry import MultiPoint, Point
from shapely.ops import polygonize

from conftest import SAMPLE_DIR, kartovex
from test_kartovex_cli import run_on_terminal

gdal.UseExceptions()

COMMANDS = {
    "filter": ["IN", "MASK", "OUT", "--intersects", "--within", "--buffer", "--inside-out", "--json"],
    "where": ["IN", "OUT", "CONDITION", "--select", "--json"],
    "join": ["IN", "TABLE", "OUT", "--on", "--outer", "--json"],
    "hull": ["IN", "OUT", "--json"],
    "vertices": ["IN", "OUT", "--json"],
    "dedup": ["IN", "OUT", "--json"],
    "polygonize": ["IN", "OUT", "--json"],
    "svg": ["IN", "OUT", "--size", "--label"],
    "clip": ["IMAGE", "OUT", "--bounds", "--json"],
    "info": [".dgn", ".tif"],
    "convert": [".dgn", ".vti"],
}


def sample(name):
    return os.path.join(SAMPLE_DIR, name + ".shp")


def features(path):
    """(attributes, shapely geometry) of every feature GDAL reads in path."""
    ds = ogr.Open(str(path))
    assert ds is not None, path
    layer = ds.GetLayer(0)
    result = []
    for f in layer:
        g = f.GetGeometryRef()
        result.append((f.items(), shapely_wkt.loads(g.ExportToWkt()) if g else None))
    return result


def srs_code(path):
    ds = ogr.Open(str(path))
    srs = ds.GetLayer(0).GetSpatialRef()
    return srs.GetAuthorityCode(None) if srs else None


def geometry_type(path):
    ds = ogr.Open(str(path))
    return ds.GetLayer(0).GetGeomType()


def names(path):
    return sorted(a["NAME"] for a, _ in features(path))


def ok(*args):
    result = kartovex(*args)
    assert result.returncode == 0, result.stderr
    return result


def report(*args):
    return json.loads(ok(*args, "--json").stdout)


# ---------------------------------------------------------------- help

@pytest.mark.parametrize("command", sorted(COMMANDS))
def test_every_command_has_help(command):
    result = ok(command, "--help")
    for word in COMMANDS[command]:
        assert word in result.stdout
    assert "Example" in result.stdout
    assert command in ok("--help").stdout


# ---------------------------------------------------------------- filter

@pytest.mark.parametrize("layer, options, relation", [
    ("wells", ["--within"], lambda g, mask: any(g.within(m) for m in mask)),
    ("wells", ["--within", "--inside-out"], lambda g, mask: not any(g.within(m) for m in mask)),
    ("wells", ["--within", "--buffer", "0.0015"], lambda g, mask: any(g.distance(m) <= 0.0015 for m in mask)),
    ("roads", ["--intersects"], lambda g, mask: any(g.intersects(m) for m in mask)),
    ("roads", ["--intersects", "--inside-out"], lambda g, mask: not any(g.intersects(m) for m in mask)),
])
def test_filter_keeps_what_shapely_finds(layer, options, relation, out_dir):
    # The mask's rings are polygons of their own for the filter (a pond is a
    # polygon too), so shapely gets each ring of the parcels as a polygon.
    mask = []
    for _, geometry in features(sample("parcels")):
        for polygon in getattr(geometry, "geoms", [geometry]):
            mask.append(type(polygon)(polygon.exterior.coords))
            mask.extend(type(polygon)(ring.coords) for ring in polygon.interiors)
    expected = sorted(a["NAME"] for a, g in features(sample(layer)) if relation(g, mask))
    assert expected
    out = out_dir / "kept.shp"
    counts = report("filter", sample(layer), sample("parcels"), out, *options)
    assert names(out) == expected
    assert counts["records_out"] == len(expected) and counts["records_in"] == len(features(sample(layer)))
    assert srs_code(out) == "4326"


def test_filter_keeps_records_whole_and_writes_an_empty_file_when_none_pass(out_dir):
    # Every parcel holds a well in one of its rings or parts: each record
    # comes out with all its rings (the pond stays a hole) and parts.
    out = out_dir / "parcels.shp"
    counts = report("filter", sample("parcels"), sample("wells"), out, "--intersects")
    assert counts["records_in"] == counts["records_out"] == 4
    for (a, g), (b, h) in zip(features(out), features(sample("parcels"))):
        assert a["NAME"] == b["NAME"] and g.equals(h) and g.wkt == h.wkt
    empty = out_dir / "none.shp"
    counts = report("filter", sample("parcels"), sample("wells"), empty, "--intersects", "--inside-out")
    assert counts["records_out"] == 0
    assert features(empty) == [] and geometry_type(empty) == ogr.wkbPolygon


# ---------------------------------------------------------------- where

WELLS = features(sample("wells"))


@pytest.mark.parametrize("conditions, keep", [
    (["DEPTH_M >= 40"], lambda a: a["DEPTH_M"] >= 40),
    (["DEPTH_M < 40", "PERMIT != 50311"], lambda a: a["DEPTH_M"] < 40 and a["PERMIT"] != 50311),
    (["NAME = 'North Well'"], lambda a: a["NAME"] == "North Well"),
    (["NAME>M"], lambda a: a["NAME"] > "M"),
    (["DRILLED > 1990-01-01"], lambda a: a["DRILLED"] > "1990/01/01"),
    (["DRILLED <= 19900101"], lambda a: a["DRILLED"] <= "1990/01/01"),
])
def test_where_keeps_the_records_meeting_every_condition(conditions, keep, out_dir):
    expected = sorted(a["NAME"] for a, _ in WELLS if keep(a))
    out = out_dir / "kept.shp"
    counts = report("where", sample("wells"), out, *conditions)
    assert names(out) == expected
    assert counts["records_out"] == len(expected)


def test_where_select_keeps_multi_part_records_whole(out_dir):
    # Every parcel passes: four records in, four records out, each with all
    # its rings, and only the selected columns.
    out = out_dir / "parcels.shp"
    counts = report("where", sample("parcels"), out, "AREA_HA > 0", "--select", "NAME,AREA_HA")
    assert counts["records_in"] == counts["records_out"] == 4
    got = features(out)
    assert [sorted(a) for a, _ in got] == [["AREA_HA", "NAME"]] * 4
    for (a, g), (b, h) in zip(got, features(sample("parcels"))):
        assert a["NAME"] == b["NAME"] and g.equals(h)


def test_where_without_a_match_writes_an_empty_layer(out_dir):
    out = out_dir / "none.shp"
    assert report("where", sample("roads"), out, "LANES > 100")["records_out"] == 0
    assert features(out) == [] and geometry_type(out) == ogr.wkbLineString


@pytest.mark.parametrize("args, message", [
    (["NOPE > 1"], "no column NOPE"),
    (["DEPTH_M"], "has no comparison"),
    (["DEPTH_M => 3"], "unknown comparison"),
    (["DEPTH_M > deep"], "is no number"),
    (["DRILLED > yesterday"], "holds dates"),
    (["= 3"], "names no field"),
    (["DEPTH_M > 1", "--select", "NAME,NOPE"], "--select: no column NOPE"),
])
def test_where_refuses_bad_conditions(args, message, out_dir):
    # Bad arguments: exit 2, nothing written.
    result = kartovex("where", sample("wells"), out_dir / "x.shp", *args)
    assert result.returncode == 2
    assert message in result.stderr
    assert os.listdir(out_dir) == []


# ---------------------------------------------------------------- join

@pytest.fixture
def owners(tmp_path):
    """A .dbf of owners: parcel owner 1340 twice, 1201 once, one owner of no parcel."""
    base = str(tmp_path / "owners")
    with shapefile.Writer(base, shapeType=shapefile.NULL) as w:
        w.field("ID", "N", size=6)
        w.field("OWNER", "C", size=20)
        for owner, name in [(1340, "Ann"), (1201, "Bo"), (1340, "Cy"), (9999, "Nobody")]:
            w.null()
            w.record(owner, name)
    os.remove(base + ".shp")
    os.remove(base + ".shx")
    return base + ".dbf"


@pytest.mark.parametrize("outer", [False, True])
def test_join_adds_the_rows_of_each_key(owners, outer, out_dir):
    parcels = features(sample("parcels"))
    out = out_dir / "joined.shp"
    counts = report("join", sample("parcels"), owners, out, "--on", "OWNER_ID=ID",
                    *(["--outer"] if outer else []))
    got = features(out)
    rows = {1340: ["Ann", "Cy"], 1201: ["Bo"]}
    expected = []
    for a, g in parcels:
        for owner in rows.get(a["OWNER_ID"], [""] if outer else []):
            expected.append((a["NAME"], owner, g))
    assert [(a["NAME"], a["OWNER"] or "") for a, _ in got] == [(n, o) for n, o, _ in expected]
    # A record of two parts joined to two rows makes two records of two parts.
    for (_, g), (_, _, h) in zip(got, expected):
        assert g.equals(h)
    assert counts["records_out"] == len(expected)


def test_join_on_a_shapefile_table_renames_taken_columns(out_dir):
    out = out_dir / "self.shp"
    ok("join", sample("wells"), sample("wells"), out, "--on", "NAME")
    got = features(out)
    assert len(got) == len(WELLS)
    assert all(a["PERMIT"] == a["PERMIT_2"] and a["DEPTH_M"] == a["DEPTH_M_2"] for a, _ in got)


@pytest.mark.parametrize("on, message", [
    ("NOPE", "has no column NOPE"),
    ("OWNER_ID=NOPE", "has no column NOPE"),
    ("=ID", "--on needs"),
])
def test_join_refuses_unknown_keys(owners, on, message, out_dir):
    result = kartovex("join", sample("parcels"), owners, out_dir / "x.shp", "--on", on)
    assert result.returncode == 1 and message in result.stderr


# ---------------------------------------------------------------- hull, vertices, dedup, polygonize

def test_hull_is_shapelys_convex_hull(out_dir):
    points = MultiPoint([g for _, g in WELLS])
    out = out_dir / "hull.shp"
    counts = report("hull", sample("wells"), out)
    (_, hull), = features(out)
    assert hull.equals(points.convex_hull)
    assert counts["records_out"] == 1


def test_vertices_gives_each_point_with_its_first_record(out_dir):
    roads = features(sample("roads"))
    out = out_dir / "points.shp"
    ok("vertices", sample("roads"), out)
    got = features(out)
    expected = []
    for a, g in roads:
        for line in getattr(g, "geoms", [g]):
            expected.extend((a["NAME"], xy) for xy in line.coords)
    assert [(a["NAME"], (g.x, g.y)) for a, g in got] == expected
    assert geometry_type(out) == ogr.wkbPoint


def test_dedup_drops_repeated_records(tmp_path, out_dir):
    base = str(tmp_path / "twice")
    with shapefile.Writer(base, shapeType=shapefile.POLYLINE) as w:
        w.field("ID", "N", size=4)
        for i, line in enumerate([[(0, 0), (1, 1)], [(0, 0), (1, 1)], [(1, 1), (0, 0)], [(0, 0), (1, 1)]]):
            w.line([line])
            w.record(i)
    out = out_dir / "once.vtp"
    counts = report("dedup", base + ".shp", out)
    assert counts["records_in"] == 4 and counts["records_out"] == 2
    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(str(out))
    reader.Update()
    ids = reader.GetOutput().GetCellData().GetArray("ID")
    assert [ids.GetValue(i) for i in range(ids.GetNumberOfTuples())] == [0, 2]


def test_dedup_keeps_a_file_without_repeats_record_for_record(out_dir):
    out = out_dir / "parcels.shp"
    counts = report("dedup", sample("parcels"), out)
    assert counts["records_in"] == counts["records_out"] == 4
    assert [g.wkt for _, g in features(out)] == [g.wkt for _, g in features(sample("parcels"))]


def test_polygonize_rebuilds_the_faces_shapely_finds(tmp_path, out_dir):
    # Two squares sharing an edge, as five arcs between the three-way nodes.
    arcs = [[(0, 0), (1, 0)], [(1, 0), (2, 0), (2, 1), (1, 1)], [(1, 1), (0, 1), (0, 0)],
            [(1, 0), (1, 1)]]
    base = str(tmp_path / "arcs")
    with shapefile.Writer(base, shapeType=shapefile.POLYLINE) as w:
        w.field("ID", "N", size=4)
        for i, arc in enumerate(arcs):
            w.line([arc])
            w.record(i)
    out = out_dir / "faces.shp"
    result = kartovex("polygonize", base + ".shp", out, "--json")
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["records_out"] == 2
    faces = sorted(features(out), key=lambda f: f[1].centroid.x)
    want = sorted(polygonize([shapely_wkt.loads("LINESTRING (%s)" % ", ".join("%g %g" % p for p in a))
                              for a in arcs]), key=lambda p: p.centroid.x)
    assert [g.normalize().wkt for _, g in faces] == [p.normalize().wkt for p in want]


def test_polygonize_notes_go_to_stderr_and_json_stays_json(out_dir):
    # The roads cross and end freely: the ring rebuilding notes the line ends
    # that meet no other (all 8 of the 4 lines' ends; the inner points of a
    # line are no odd points), and chains too short to be rings are left out
    # (a ring of two points would break VTK's own cell map).
    out = out_dir / "rings.vtp"
    result = kartovex("polygonize", sample("roads"), out, "--json")
    assert result.returncode == 0, result.stderr
    counts = json.loads(result.stdout)
    lines = result.stderr.strip().splitlines()
    assert len(lines) == 2
    assert any(line.startswith("kartovex: warning: 8 points are not shared by exactly two line ends")
               for line in lines)
    assert any("open chains of fewer than three points left out" in line for line in lines)
    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(str(out))
    reader.Update()
    polys = reader.GetOutput().GetPolys()
    assert polys.GetNumberOfCells() == counts["cells_out"] > 0
    assert polys.GetNumberOfConnectivityIds() >= 3 * polys.GetNumberOfCells()


# ---------------------------------------------------------------- svg

SVG = "{http://www.w3.org/2000/svg}"


def test_svg_draws_each_cell_and_one_label_per_record(out_dir):
    out = out_dir / "parcels.svg"
    ok("svg", sample("parcels"), out, "--size", "400", "300", "--label", "NAME")
    root = ET.parse(out).getroot()
    assert (root.get("width"), root.get("height")) == ("400px", "300px")
    rings = sum(len(getattr(g, "geoms", [g])) + sum(len(p.interiors) for p in getattr(g, "geoms", [g]))
                for _, g in features(sample("parcels")))
    polygons = root.findall(".//%spolygon" % SVG)
    assert len(polygons) == rings
    for polygon in polygons:
        for xy in polygon.get("points").split():
            x, y = map(float, xy.split(","))
            assert 0 <= x <= 400 and 0 <= y <= 300
    texts = [t.text.strip() for t in root.iter("%stext" % SVG)]
    assert sorted(texts) == names(sample("parcels"))


@pytest.mark.parametrize("layer, element, count", [
    ("roads", "polyline", 4), ("wells", "circle", 5)])
def test_svg_of_lines_and_points(layer, element, count, out_dir):
    out = out_dir / (layer + ".svg")
    ok("svg", sample(layer), out, "-q")
    root = ET.parse(out).getroot()
    assert (root.get("width"), root.get("height")) == ("800px", "600px")
    assert len(root.findall(".//%s%s" % (SVG, element))) == count


# ---------------------------------------------------------------- design files

@pytest.fixture
def gdal_dgn(tmp_path):
    """A design file GDAL writes: three line strings on levels 3, 3, 7 with colors 1, 2, 5."""
    path = str(tmp_path / "levels.dgn")
    ds = ogr.GetDriverByName("DGN").CreateDataSource(path)
    layer = ds.CreateLayer("elements")
    for i, (level, color) in enumerate([(3, 1), (3, 2), (7, 5)]):
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("Level", level)
        f.SetField("ColorIndex", color)
        f.SetGeometry(ogr.CreateGeometryFromWkt("LINESTRING (%d 0, %d 10, %d 20)" % (i, i + 1, i + 3)))
        layer.CreateFeature(f)
    ds = None
    return path


def test_info_of_a_design_file_matches_ogr(gdal_dgn):
    info = report("info", gdal_dgn)
    items = [a for a, _ in features(gdal_dgn)]
    levels, colors = {}, {}
    for a in items:
        levels[str(a["Level"])] = levels.get(str(a["Level"]), 0) + 1
        colors[str(a["ColorIndex"])] = colors.get(str(a["ColorIndex"]), 0) + 1
    assert info["format"] == "dgn" and info["dimension"] == 2
    assert info["levels"] == levels and info["colors"] == colors
    assert info["element_types"]["line_string"] == len(items) == info["cells"]
    ds = ogr.Open(gdal_dgn)
    xmin, xmax, ymin, ymax = ds.GetLayer(0).GetExtent()
    assert info["extent"] == pytest.approx({"xmin": xmin, "xmax": xmax, "ymin": ymin, "ymax": ymax})
    text = ok("info", gdal_dgn).stdout
    assert "Levels:            3 (2), 7 (1)" in text and "Colors:            1 (1), 2 (1), 5 (1)" in text


def test_convert_to_a_design_file_and_back(out_dir):
    # In metres (UTM) the seed's working units keep the roads to a centimetre.
    utm = out_dir / "roads_utm.shp"
    ok("convert", sample("roads"), utm, "--to", "32615", "-q")
    dgn = out_dir / "roads.dgn"
    result = ok("convert", utm, dgn)
    assert "keeps no coordinate system" in result.stderr
    lines = [g for _, g in features(utm)]
    parts = [part for g in lines for part in getattr(g, "geoms", [g])]
    got = [g for _, g in features(dgn)]
    assert len(got) == len(parts)
    for g, h in zip(got, parts):
        assert np.allclose(np.array(g.coords), np.array(h.coords), atol=0.01)
    back = out_dir / "back.shp"
    ok("convert", dgn, back)
    assert [len(g.coords) for _, g in features(back)] == [len(p.coords) for p in parts]
    vtp = out_dir / "back.vtp"
    ok("convert", dgn, vtp, "-q")
    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(str(vtp))
    reader.Update()
    assert reader.GetOutput().GetNumberOfLines() == len(parts)


def test_convert_reports_the_resolution_a_design_file_keeps(out_dir):
    result = ok("convert", sample("roads"), out_dir / "degrees.dgn")
    assert "resolution 5e-10 Degree (10 sub units per master unit, 200000000 resolution units " \
           "per sub unit)" in result.stdout


def test_vtp_converts_back_to_a_shapefile_with_its_system(out_dir):
    vtp = out_dir / "wells.vtp"
    ok("convert", sample("wells"), vtp, "-q")
    shp = out_dir / "wells.shp"
    ok("convert", vtp, shp, "--to", "32615", "-q")
    assert srs_code(shp) == "32615"
    assert names(shp) == names(sample("wells"))


# ---------------------------------------------------------------- images

@pytest.fixture
def geotiffs(tmp_path):
    """Two GeoTIFFs GDAL writes: a 40 x 30 Int16 grid in UTM 15N (Deflate)
    and a tiled 20 x 10 RGB image in WGS 84 (LZW)."""
    dem = str(tmp_path / "dem.tif")
    ds = gdal.GetDriverByName("GTiff").Create(dem, 40, 30, 1, gdal.GDT_Int16, ["COMPRESS=DEFLATE"])
    ds.SetGeoTransform([477000, 100, 0, 4981000, 0, -100])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32615)
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).WriteArray(np.arange(1200, dtype=np.int16).reshape(30, 40))
    ds = None
    rgb = str(tmp_path / "rgb.tif")
    ds = gdal.GetDriverByName("GTiff").Create(rgb, 20, 10, 3, gdal.GDT_Byte,
                                              ["COMPRESS=LZW", "TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"])
    ds.SetGeoTransform([-93.28, 0.001, 0, 44.98, 0, -0.001])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    ds.SetProjection(srs.ExportToWkt())
    for b in range(3):
        ds.GetRasterBand(b + 1).WriteArray(np.full((10, 20), 50 * b, dtype=np.uint8))
    ds = None
    return {"dem": dem, "rgb": rgb}


@pytest.mark.parametrize("name", ["dem", "rgb"])
def test_info_of_a_geotiff_matches_gdalinfo(geotiffs, name):
    path = geotiffs[name]
    want = gdal.Info(path, format="json")
    info = report("info", path)
    assert info["size"] == want["size"]
    assert [(b["type"], b["color_interpretation"]) for b in info["bands"]] == \
        [(b["type"], b["colorInterpretation"]) for b in want["bands"]]
    assert info["compression"] == want["metadata"]["IMAGE_STRUCTURE"]["COMPRESSION"]
    assert info["interleave"] == want["metadata"]["IMAGE_STRUCTURE"]["INTERLEAVE"]
    assert info["geo_transform"] == pytest.approx(want["geoTransform"])
    assert info["coordinate_system"]["epsg"] == want["stac"]["proj:epsg"]
    text = ok("info", path).stdout
    assert "Size is %d, %d" % tuple(want["size"]) in text
    assert "Pixel Size = (" in text and "EPSG:%d" % want["stac"]["proj:epsg"] in text


@pytest.mark.parametrize("middle", [".vti", ".tiff"])
def test_convert_images_keeps_pixels_placement_and_system(geotiffs, middle, out_dir):
    src = geotiffs["dem"]
    step = out_dir / ("dem" + middle)
    ok("convert", src, step, "-q")
    back = out_dir / "back.tif"
    ok("convert", step, back, "-q")
    a, b = gdal.Open(src), gdal.Open(str(back))
    assert np.array_equal(a.ReadAsArray(), b.ReadAsArray())
    assert b.GetGeoTransform() == pytest.approx(a.GetGeoTransform())
    assert osr.SpatialReference(b.GetProjection()).IsSame(osr.SpatialReference(a.GetProjection()))


def test_vti_of_an_image_reads_in_vtk(geotiffs, out_dir):
    vti = out_dir / "rgb.vti"
    ok("convert", geotiffs["rgb"], vti, "-q")
    reader = vtk.vtkXMLImageDataReader()
    reader.SetFileName(str(vti))
    reader.Update()
    image = reader.GetOutput()
    assert image.GetDimensions() == (20, 10, 1)
    assert image.GetPointData().GetScalars().GetNumberOfComponents() == 3
    assert image.GetOrigin()[:2] == pytest.approx((-93.2795, 44.9705))


@pytest.mark.parametrize("out_ext", [".tif", ".vti"])
def test_clip_keeps_the_pixels_whose_centres_are_in_the_box(geotiffs, out_ext, out_dir):
    out = out_dir / ("part" + out_ext)
    counts = report("clip", geotiffs["dem"], out, "--bounds", "478000", "479000", "4978500", "4979500")
    assert counts["size_out"] == [10, 10]
    # Pixel centres 478050 .. 478950 east, 4979450 .. 4978550 north.
    whole = gdal.Open(geotiffs["dem"]).ReadAsArray()
    if out_ext == ".tif":
        part = gdal.Open(str(out))
        assert np.array_equal(part.ReadAsArray(), whole[15:25, 10:20])
        assert part.GetGeoTransform() == pytest.approx((478000, 100, 0, 4979500, 0, -100))
        assert osr.SpatialReference(part.GetProjection()).GetAuthorityCode(None) == "32615"
    else:
        reader = vtk.vtkXMLImageDataReader()
        reader.SetFileName(str(out))
        reader.Update()
        assert reader.GetOutput().GetDimensions() == (10, 10, 1)
        assert reader.GetOutput().GetOrigin()[:2] == pytest.approx((478050, 4978550))


def test_clip_with_negative_bounds_in_degrees(geotiffs, out_dir):
    out = out_dir / "part.tif"
    counts = report("clip", geotiffs["rgb"], out, "--bounds", "-93.275", "-93.27", "44.972", "44.975")
    assert counts["size_out"] == [5, 3]
    assert gdal.Open(str(out)).GetGeoTransform() == pytest.approx((-93.275, 0.001, 0, 44.975, 0, -0.001))


# ---------------------------------------------------------------- bad input, progress

@pytest.mark.parametrize("args, message", [
    (["filter", "{wells}", "{parcels}", "{out}/a.shp"], "give one of --intersects and --within"),
    (["filter", "{wells}", "{parcels}", "{out}/a.shp", "--intersects", "--buffer", "1"], "--buffer applies to --within"),
    (["filter", "{wells}", "{parcels}", "{out}/a.gpkg", "--within"], "OUT must end in .shp"),
    (["hull", "{out}/missing.shp", "{out}/a.shp"], "no such file"),
    (["vertices", "{wells}", "{wells}"], "is the input"),
    (["dedup", "{out}", "{out}/a.shp"], "the input must end in .shp"),
    (["svg", "{wells}", "{out}/a.png"], "OUT must end in .svg"),
    (["svg", "{wells}", "{out}/a.svg", "--label", "NOPE"], "no column NOPE"),
    (["svg", "{wells}", "{out}/a.svg", "--size", "0", "10"], "--size needs"),
    (["clip", "{out}/missing.tif", "{out}/a.tif", "--bounds", "0", "1", "0", "1"], "no such file"),
    (["clip", "{wells}", "{out}/a.tif", "--bounds", "0", "1", "0", "1"], "must end in .tif"),
    (["convert", "{wells}", "{out}/a.tif"], "OUT must end in"),
    (["info", "{out}/broken.dgn"], "could not read {out}/broken.dgn"),
])
def test_bad_input_fails_with_a_message_and_writes_nothing(args, message, out_dir):
    (out_dir / "broken.dgn").write_bytes(b"\x08\x09\xfe\x02" + b"\x00" * 10)
    before = sorted(os.listdir(out_dir))
    paths = {"wells": sample("wells"), "parcels": sample("parcels"), "out": str(out_dir)}
    result = kartovex(*[a.format(**paths) for a in args])
    assert result.returncode == 1, result.stdout
    assert message.format(**paths) in result.stderr
    assert sorted(os.listdir(out_dir)) == before


@pytest.mark.parametrize("args", [
    ["clip", "a.tif", "b.tif"],                      # no --bounds
    ["clip", "a.tif", "b.tif", "--bounds", "1", "2"],  # too few numbers
    ["join", "a.shp", "t.dbf", "o.shp"],              # no --on
    ["filter", "a.shp", "m.shp", "o.shp", "--within", "--intersects"],
])
def test_argument_errors_are_told_by_the_parser(args):
    result = kartovex(*args)
    assert result.returncode == 2
    assert result.stderr.strip()


def test_a_feature_command_shows_progress_on_a_terminal(out_dir):
    code, shown, errors = run_on_terminal("filter", sample("wells"), sample("parcels"),
                                          out_dir / "w.shp", "--within")
    assert code == 0, errors
    assert "done!" in shown and "Filtering by" in shown and "Wrote " in shown
    code, shown, _ = run_on_terminal("filter", sample("wells"), sample("parcels"),
                                     out_dir / "w2.shp", "--within", "--json")
    assert code == 0 and json.loads(shown)["records_out"] > 0


# ---------------------------------------------------------------- bundled image and drawing

def test_the_bundled_geotiff_and_drawing_as_gdal_sees_them(out_dir):
    # The sample script's elevation GeoTIFF and DGN drawing, through info,
    # clip and convert, against GDAL's own reading of the same files.
    tif = os.path.join(SAMPLE_DIR, "elevation.tif")
    dgn = os.path.join(SAMPLE_DIR, "site.dgn")
    image = gdal.Open(tif)
    info = report("info", tif)
    assert info["size"] == [image.RasterXSize, image.RasterYSize]
    assert info["geo_transform"] == pytest.approx(list(image.GetGeoTransform()), abs=1e-12)
    assert info["coordinate_system"]["epsg"] == 4326

    gt = image.GetGeoTransform()
    xmin, ymax = gt[0] + 10 * gt[1], gt[3] + 5 * gt[5]
    xmax, ymin = xmin + 20 * gt[1], ymax + 15 * gt[5]
    clipped = out_dir / "cut.tif"
    ok("clip", tif, clipped, "--bounds", repr(xmin), repr(xmax), repr(ymin), repr(ymax))
    cut = gdal.Open(str(clipped))
    rows, cols = cut.RasterYSize, cut.RasterXSize
    assert 0 < rows <= 16 and 0 < cols <= 21
    # The cut's pixels are the source's at the same place.
    cgt = cut.GetGeoTransform()
    col0 = round((cgt[0] - gt[0]) / gt[1])
    row0 = round((cgt[3] - gt[3]) / gt[5])
    np.testing.assert_array_equal(cut.ReadAsArray(),
                                  image.ReadAsArray()[row0:row0 + rows, col0:col0 + cols])

    drawing = report("info", dgn)
    source = ogr.Open(dgn)  # kept: the layer lives only as long as its data source
    layer = source.GetLayer(0)
    levels = {}
    for f in layer:
        if f.GetGeometryRef() is not None:
            levels[str(f.GetField("Level"))] = levels.get(str(f.GetField("Level")), 0) + 1
    assert drawing["levels"] == levels
    as_shp = out_dir / "site.shp"
    ok("convert", dgn, as_shp)
    assert len(features(as_shp)) == sum(levels.values())
