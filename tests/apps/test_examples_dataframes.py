"""The examples of the kartovex package's numpy, geopandas and image-array
functions run as their docstrings show; what they write is checked with
GDAL, geopandas and gdaldem."""

import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal, ogr

from conftest import SAMPLE_DIR, SOURCE_DIR, run

gpd = pytest.importorskip("geopandas", reason="geopandas is not installed (python3-geopandas)")
gdal.UseExceptions()
EXAMPLES = os.path.join(SOURCE_DIR, "examples")


def example(name, *args):
    return run(["/usr/bin/python3", os.path.join(EXAMPLES, name)] + [str(a) for a in args])


def sample(name):
    return os.path.join(SAMPLE_DIR, name)


def test_columns_example_summarises_and_ranks(tmp_path):
    out = tmp_path / "ranked.shp"
    result = example("columns.py", sample("wells.shp"), out)
    assert result.returncode == 0, result.stderr
    source = gpd.read_file(sample("wells.shp"))
    assert "DEPTH_M    float64        0 missing, %s to %s" % (
        source["DEPTH_M"].min(), source["DEPTH_M"].max()) in result.stdout
    assert "DRILLED    datetime64[D]" in result.stdout
    ranked = gpd.read_file(out)
    assert ranked.drop(columns="RANK").equals(source)
    expected = source["PERMIT"].rank(ascending=False, method="first").astype(int)
    assert ranked["RANK"].tolist() == expected.tolist()


@pytest.mark.parametrize("name, measure", [("parcels.shp", "area"), ("roads.shp", "length")])
def test_geodataframe_example_reprojects_and_measures(name, measure, tmp_path):
    out = tmp_path / "utm.shp"
    result = example("geodataframe.py", sample(name), 32615, out)
    assert result.returncode == 0, result.stderr
    expected = gpd.read_file(sample(name)).to_crs(32615)
    written = gpd.read_file(out)
    assert written.crs == expected.crs
    assert len(written) == len(expected)
    for ours, theirs in zip(written.geometry, expected.geometry):
        assert ours.equals_exact(theirs, 1e-6)
    assert np.allclose(written["MEASURE"], getattr(expected, measure), rtol=1e-9)
    assert "wrote %s in WGS 84 / UTM zone 15N" % out in result.stdout


@pytest.mark.parametrize("path", [sample("elevation.tif"), "/usr/lib/R/site-library/terra/ex/elev.tif"])
def test_image_arrays_example_shades_as_gdaldem_does(path, tmp_path):
    if not os.path.exists(path):
        pytest.skip(path + " is not installed")
    out = tmp_path / "shade.tif"
    result = example("image_arrays.py", path, out)
    assert result.returncode == 0, result.stderr
    reference = tmp_path / "gdaldem.tif"
    subprocess.run(["gdaldem", "hillshade", "-q", "-az", "315", "-alt", "45", "-s", "111120",
                    path, str(reference)], check=True, timeout=120)
    source, shade, peer = gdal.Open(path), gdal.Open(str(out)), gdal.Open(str(reference))
    assert shade.GetGeoTransform() == source.GetGeoTransform()
    assert shade.GetSpatialRef().IsSame(source.GetSpatialRef())
    assert shade.GetRasterBand(1).GetNoDataValue() == 0
    ours, theirs = shade.ReadAsArray().astype(float), peer.ReadAsArray().astype(float)
    nodata = source.GetRasterBand(1).GetNoDataValue()
    heights = source.ReadAsArray()
    assert ((ours == 0) == ((heights == nodata) if nodata is not None else False)).all()
    # Central differences here, Horn's 3 x 3 kernel there: the same light, not the same numbers.
    inner = (ours > 0) & (theirs > 0)
    inner[0, :] = inner[-1, :] = inner[:, 0] = inner[:, -1] = False
    assert np.corrcoef(ours[inner], theirs[inner])[0, 1] > 0.85
    assert np.abs(ours[inner] - theirs[inner]).mean() < 5


@pytest.mark.parametrize("script, args", [
    ("columns.py", ["wells.shp", "out.shp"]),
    ("geodataframe.py", ["parcels.shp", "32615", "out.shp"]),
    ("image_arrays.py", ["elevation.tif", "out.tif"]),
])
def test_examples_fail_cleanly_on_a_missing_input(tmp_path, script, args):
    paths = [str(tmp_path / "missing" / args[0])] + [
        a if a.isdigit() else str(tmp_path / a) for a in args[1:]]
    result = example(script, *paths)
    assert result.returncode != 0
    assert "could not read" in result.stderr
    assert os.listdir(tmp_path) == []
