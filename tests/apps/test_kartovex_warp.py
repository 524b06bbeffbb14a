"""`kartovex warp` against `gdalwarp` with the same options (-t_srs, -r, -te,
-tr, -ts): the same grid and pixels in files GDAL reads in the same system;
--json; an image without a coordinate system warped with --from, refused
without it; command lines that cannot work refused before anything is
written."""
import json
import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal, osr

from conftest import kartovex, run_on_terminal

gdal.UseExceptions()

ELEV = "/usr/lib/R/site-library/terra/ex/elev.tif"
OLINDA = "/usr/lib/R/site-library/stars/tif/olinda_dem_utm25s.tif"


def read(path):
    ds = gdal.Open(path)
    return ds, ds.ReadAsArray(), ds.GetGeoTransform()


# (ours, gdalwarp's) options of the same warp.
CASES = [
    ("default_near", ELEV, ["--to", "EPSG:3857"], ["-t_srs", "EPSG:3857"]),
    ("utm_cubic_bounds_resolution", ELEV,
     ["--to", "32632", "--resampling", "cubic", "--bounds", "270000", "320000", "5480000", "5560000",
      "--resolution", "500", "400"],
     ["-t_srs", "EPSG:32632", "-r", "cubic", "-te", "270000", "5480000", "320000", "5560000",
      "-tr", "500", "400"]),
    ("wkt_bilinear_size", OLINDA,
     ["--to", osr.SRS_WKT_WGS84_LAT_LONG, "--resampling", "bilinear", "--size", "150", "0"],
     ["-t_srs", "EPSG:4326", "-r", "bilinear", "-ts", "150", "0"]),
]


@pytest.mark.parametrize("name,source,ours,theirs", CASES, ids=[c[0] for c in CASES])
def test_warp_writes_gdalwarps_image(name, source, ours, theirs, tmp_path):
    out = tmp_path / "ours.tif"
    result = kartovex("warp", source, out, "-q", *ours)
    assert result.returncode == 0, result.stderr
    assert result.stdout == ""
    expected = tmp_path / "gdal.tif"
    subprocess.run(["gdalwarp", "-q", "-ovr", "NONE"] + theirs + [source, str(expected)], check=True)
    ds, values, gt = read(str(out))
    eds, evalues, egt = read(str(expected))
    assert (ds.RasterXSize, ds.RasterYSize) == (eds.RasterXSize, eds.RasterYSize)
    np.testing.assert_allclose(gt, egt, rtol=1e-9, atol=1e-9 * abs(egt[1]))
    np.testing.assert_array_equal(values, evalues)
    assert ds.GetRasterBand(1).GetNoDataValue() == eds.GetRasterBand(1).GetNoDataValue()
    srs = ds.GetSpatialRef()
    assert srs.IsSame(eds.GetSpatialRef(), ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES"])
    srs.AutoIdentifyEPSG()
    assert srs.GetAuthorityCode(None) == eds.GetSpatialRef().GetAuthorityCode(None)


def test_json_report_and_summary(tmp_path):
    result = kartovex("warp", ELEV, tmp_path / "a.tif", "--to", "EPSG:3857", "--json")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    ds, _, gt = read(str(tmp_path / "a.tif"))
    assert report["command"] == "warp"
    assert report["size_in"] == [95, 90]
    assert report["size_out"] == [ds.RasterXSize, ds.RasterYSize]
    assert report["geotransform"] == pytest.approx(list(gt), rel=1e-12)
    assert report["coordinate_system"]["epsg"] == 3857
    assert report["resampling"] == "near"
    summary = kartovex("warp", ELEV, tmp_path / "b.vti", "--to", "EPSG:3857")
    assert summary.returncode == 0, summary.stderr
    assert summary.stdout.startswith("Wrote ")
    assert "%d x %d pixels" % (ds.RasterXSize, ds.RasterYSize) in summary.stdout


def test_image_without_system_needs_from(tmp_path):
    # elev.tif's pixels with its placement but no coordinate system keys.
    bare = str(tmp_path / "bare.tif")
    src = gdal.Open(ELEV)
    ds = gdal.GetDriverByName("GTiff").Create(bare, src.RasterXSize, src.RasterYSize, 1, gdal.GDT_Int16)
    ds.SetGeoTransform(src.GetGeoTransform())
    ds.GetRasterBand(1).WriteArray(src.ReadAsArray())
    ds = None
    refused = kartovex("warp", bare, tmp_path / "r.tif", "--to", "EPSG:3857")
    assert refused.returncode == 1
    assert "--from" in refused.stderr
    assert not os.path.exists(tmp_path / "r.tif")
    done = kartovex("warp", bare, tmp_path / "w.tif", "--to", "EPSG:3857", "--from", "EPSG:4326", "-q")
    assert done.returncode == 0, done.stderr
    reference = kartovex("warp", ELEV, tmp_path / "e.tif", "--to", "EPSG:3857", "-q")
    assert reference.returncode == 0
    np.testing.assert_array_equal(read(str(tmp_path / "w.tif"))[1], read(str(tmp_path / "e.tif"))[1][...])


@pytest.mark.parametrize("args,status,words", [
    (["--to", "EPSG:3857", "--resolution", "100", "100", "--size", "10", "10"], 2, "excludes"),
    (["--to", "EPSG:3857", "--resampling", "lanczos"], 2, "lanczos"),
    (["--to", "EPSG:3857", "--bounds", "10", "0", "0", "10"], 2, "XMIN < XMAX"),
    (["--to", "EPSG:3857", "--size", "0", "0"], 2, "not both 0"),
    (["--to", "nonsense-system"], 1, "nonsense-system"),
    (["--to", "EPSG:3857", "--resolution", "1e-9", "1e-9"], 1, "pixels"),
], ids=["resolution_and_size", "unknown_kernel", "reversed_bounds", "empty_size", "bad_system",
        "too_many_pixels"])
def test_refused_command_lines(args, status, words, tmp_path):
    out = tmp_path / "out.tif"
    result = kartovex("warp", ELEV, out, *args)
    assert result.returncode == status, result.stderr
    assert words in result.stderr
    assert not os.path.exists(out)


def test_output_may_not_replace_input(tmp_path):
    copy = tmp_path / "elev.tif"
    copy.write_bytes(open(ELEV, "rb").read())
    before = copy.read_bytes()
    result = kartovex("warp", copy, copy, "--to", "EPSG:3857")
    assert result.returncode == 1
    assert copy.read_bytes() == before


def test_python_example_writes_gdalwarps_image(tmp_path):
    from conftest import SAMPLE_DIR, SOURCE_DIR, run
    source = os.path.join(SAMPLE_DIR, "elevation.tif")
    out = tmp_path / "utm.tif"
    result = run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "examples", "warp.py"), source, "32615",
                  str(out), "bilinear"])
    assert result.returncode == 0, result.stderr
    assert "in WGS_1984_UTM_Zone_15N (bilinear)" in result.stdout
    expected = tmp_path / "gdal.tif"
    subprocess.run(["gdalwarp", "-q", "-t_srs", "EPSG:32615", "-r", "bilinear", source, str(expected)],
                   check=True)
    ds, values, gt = read(str(out))
    eds, evalues, egt = read(str(expected))
    np.testing.assert_allclose(gt, egt, rtol=1e-9)
    np.testing.assert_array_equal(values, evalues)
    srs = ds.GetSpatialRef()
    srs.AutoIdentifyEPSG()
    assert srs.GetAuthorityCode(None) == "32615"
    missing = run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "examples", "warp.py"),
                   str(tmp_path / "missing.tif"), "32615", str(tmp_path / "never.tif")])
    assert missing.returncode != 0 and "could not read" in missing.stderr
    assert not os.path.exists(tmp_path / "never.tif")


def test_progress_on_a_terminal(tmp_path):
    status, shown, errors = run_on_terminal("warp", ELEV, tmp_path / "p.tif", "--to", "EPSG:3857")
    assert status == 0, errors
    assert "Reprojecting" in shown and "Wrote " in shown
    quiet = kartovex("warp", ELEV, tmp_path / "q.tif", "--to", "EPSG:3857", "--json")
    assert "Reprojecting" not in quiet.stdout
