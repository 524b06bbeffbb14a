"""The raster, filter, DGN and SVG examples, and the main job's steps built on
them, run as their docstrings show; what they write is checked with GDAL/OGR,
shapely and xml.etree."""

import os
import subprocess
import xml.etree.ElementTree as ET

import numpy as np
import pytest
from osgeo import gdal, ogr
from shapely import wkt
from shapely.ops import unary_union

from conftest import BIN_DIR, SAMPLE_DIR, SOURCE_DIR, run

gdal.UseExceptions()
EXAMPLES = os.path.join(SOURCE_DIR, "examples")
SVG = "{http://www.w3.org/2000/svg}"


def example(name, *args):
    result = run(["/usr/bin/python3", os.path.join(EXAMPLES, name)] + [str(a) for a in args])
    return result


def sample(name):
    return os.path.join(SAMPLE_DIR, name)


def features(path, where=None):
    ds = ogr.Open(str(path))
    assert ds is not None, path
    layer = ds.GetLayer(0)
    if where:
        layer.SetAttributeFilter(where)
    found = []
    for f in layer:
        found.append((f.items(), wkt.loads(f.GetGeometryRef().ExportToWkt())))
    return found


def check_clip(source, mask, cut):
    """The cut image is the window of the source whose pixel centres lie in
    the mask's bounds, with the source's values, placement and system."""
    mask_ds = ogr.Open(str(mask))
    xmin, xmax, ymin, ymax = mask_ds.GetLayer(0).GetExtent()
    src, out = gdal.Open(str(source)), gdal.Open(str(cut))
    x0, dx, _, y0, _, dy = src.GetGeoTransform()
    cols = [c for c in range(src.RasterXSize) if xmin <= x0 + (c + 0.5) * dx <= xmax]
    rows = [r for r in range(src.RasterYSize) if ymin <= y0 + (r + 0.5) * dy <= ymax]
    assert (out.RasterXSize, out.RasterYSize) == (len(cols), len(rows))
    expected = src.ReadAsArray()[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]
    assert np.array_equal(out.ReadAsArray(), expected)
    assert out.GetGeoTransform() == pytest.approx(
        (x0 + cols[0] * dx, dx, 0, y0 + rows[0] * dy, 0, dy), abs=1e-12)
    assert out.GetSpatialRef().GetAuthorityCode(None) == "4326"
    assert out.GetMetadata("IMAGE_STRUCTURE")["COMPRESSION"] == "DEFLATE"


def check_filters(wells, parcels, owners, out_dir):
    """Wells within parcels as shapely finds them, the deep ones among them,
    and each parcel with its owner's record."""
    land = unary_union([g for _, g in features(parcels)])
    inside = sorted(a["NAME"] for a, g in features(wells) if land.contains(g))
    assert sorted(a["NAME"] for a, _ in features(out_dir / "wells_in_parcels.shp")) == inside
    deep = sorted(a["NAME"] for a, g in features(wells) if land.contains(g) and a["DEPTH_M"] > 30)
    assert sorted(a["NAME"] for a, _ in features(out_dir / "deep_wells.shp")) == deep
    assert 0 < len(deep) < len(inside)
    owners_ds = ogr.Open(str(owners))  # GDAL layers die with their data set
    table = {f.GetField("OWNER_ID"): f.items() for f in owners_ds.GetLayer(0)}
    joined = features(out_dir / "parcels_owners.shp")
    source = features(parcels)
    assert len(joined) == len(source)
    for (attrs, shape), (src_attrs, src_shape) in zip(joined, source):
        assert attrs["NAME"] == src_attrs["NAME"]
        assert attrs["OWNER"] == table[attrs["OWNER_ID"]]["OWNER"]
        assert attrs["SINCE"] == table[attrs["OWNER_ID"]]["SINCE"]
        assert shape.equals(src_shape)  # holes stay holes through the join


def check_map(svg, parcel_names):
    root = ET.parse(str(svg)).getroot()
    assert root.tag == SVG + "svg" and root.get("width") == "800px"
    assert len(list(root.iter(SVG + "polygon"))) == 8  # one per ring
    assert len(list(root.iter(SVG + "polyline"))) == 4  # one per road part
    assert [t.text for t in root.iter(SVG + "text")] == parcel_names


def test_raster_example_clips_the_geotiff_to_the_parcels(tmp_path):
    cut = tmp_path / "cut.tif"
    result = example("raster.py", sample("elevation.tif"), sample("parcels.shp"), cut)
    assert result.returncode == 0, result.stderr
    assert "60 x 44 pixels of short" in result.stdout
    check_clip(sample("elevation.tif"), sample("parcels.shp"), cut)
    assert (tmp_path / "cut.tfw").exists()


def test_filters_example_keeps_wells_in_parcels_and_joins_owners(tmp_path):
    result = example("filters.py", sample("wells.shp"), sample("parcels.shp"), sample("owners.dbf"),
                     tmp_path)
    assert result.returncode == 0, result.stderr
    check_filters(sample("wells.shp"), sample("parcels.shp"), sample("owners.dbf"), tmp_path)
    kept = ogr.Open(str(tmp_path / "wells_in_parcels.shp"))
    assert kept.GetLayer(0).GetSpatialRef().GetName() == "WGS 84"


def test_dgn_example_copies_one_level_as_ogr_reads_it(tmp_path):
    out = tmp_path / "roads.dgn"
    result = example("dgn.py", sample("site.dgn"), 3, out)
    assert result.returncode == 0, result.stderr
    levels = {}
    for attrs, _ in features(sample("site.dgn")):
        levels[attrs["Level"]] = levels.get(attrs["Level"], 0) + 1
    for level, count in levels.items():
        assert "  level %d: %d cells\n" % (level, count) in result.stdout
    expected = [list(g.coords) for _, g in features(sample("site.dgn"), "Level = 3")]
    written = features(out)
    assert [list(g.coords) for _, g in written] == expected
    assert {a["Type"] for a, _ in written} == {4}  # line strings


def test_svg_example_draws_parcels_roads_and_labels(tmp_path):
    out = tmp_path / "map.svg"
    result = example("svg.py", sample("parcels.shp"), sample("roads.shp"), out)
    assert result.returncode == 0, result.stderr
    check_map(out, ["Lakeside", "Heron Island", "Twin Lots", "Orchard"])
    assert os.listdir(tmp_path) == ["map.svg"]


@pytest.mark.parametrize("script, args", [
    ("raster.py", ["elevation.tif", "parcels.shp", "out.tif"]),
    ("filters.py", ["wells.shp", "parcels.shp", "owners.dbf", "out"]),
    ("dgn.py", ["site.dgn", "3", "out.dgn"]),
    ("svg.py", ["parcels.shp", "roads.shp", "out.svg"]),
])
def test_examples_fail_cleanly_on_a_missing_input(tmp_path, script, args):
    (tmp_path / "out").mkdir()
    paths = [str(tmp_path / a) if a in ("out.tif", "out", "out.dgn", "out.svg") else
             (a if a == "3" else sample(a)) for a in args]
    paths[0] = str(tmp_path / "missing" / args[0])
    result = example(script, *paths)
    assert result.returncode != 0
    assert "could not read" in result.stderr
    assert os.listdir(tmp_path) == ["out"] and os.listdir(tmp_path / "out") == []


def test_main_job_clips_filters_joins_and_draws(tmp_path):
    build_dir = os.path.dirname(BIN_DIR)
    result = run([os.path.join(EXAMPLES, "main_job.sh"), build_dir, str(tmp_path)])
    assert result.returncode == 0, result.stdout + result.stderr
    assert result.stderr == ""
    check_clip(sample("elevation.tif"), sample("parcels.shp"), tmp_path / "elevation_parcels.tif")
    check_filters(tmp_path / "wells_utm15n.shp", tmp_path / "parcels_utm15n.shp",
                  sample("owners.dbf"), tmp_path)
    check_map(tmp_path / "map.svg", ["Lakeside", "Heron Island", "Twin Lots", "Orchard"])
    for step in ("clipped to the parcels", "wells within the parcels", "SVG map"):
        assert step in result.stdout


def test_raster_example_leaves_the_no_data_value_out_of_the_range(tmp_path):
    # terra's elevation of Luxembourg marks the land outside it with -32768.
    terra = "/usr/lib/R/site-library/terra/ex"
    cut = tmp_path / "lux.tif"
    result = example("raster.py", os.path.join(terra, "elev.tif"), os.path.join(terra, "lux.shp"), cut)
    assert result.returncode == 0, result.stderr
    assert "values 141 to 547 (no-data value -32768 left out)" in result.stdout
    assert gdal.Open(str(cut)).GetRasterBand(1).GetNoDataValue() == -32768
