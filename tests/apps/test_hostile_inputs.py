"""Commands on inputs a careless or hostile user gives: each ends within
seconds with a clear exit status, writes nothing it should not and leaves an
earlier output as it was.

Fixtures: terra's elev.tif and images and Shapefiles made here with GDAL."""
import json
import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal

from conftest import KARTOVEX

gdal.UseExceptions()

TERRA = "/usr/lib/R/site-library/terra/ex"
ELEV = os.path.join(TERRA, "elev.tif")


def run(*args):
    return subprocess.run([KARTOVEX] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=60)


@pytest.mark.parametrize("bounds", [["6.2", "5.8", "49.6", "49.9"], ["5.8", "6.2", "49.9", "49.6"]],
                         ids=["x-reversed", "y-reversed"])
def test_clip_refuses_a_reversed_box(bounds, out_dir):
    out = out_dir / "clip.tif"
    out.write_text("earlier output")
    result = run("clip", ELEV, out, "--bounds", *bounds)
    assert result.returncode == 2, result.stderr
    assert "XMIN <= XMAX and YMIN <= YMAX" in result.stderr
    assert sorted(os.listdir(out_dir)) == ["clip.tif"]
    assert out.read_text() == "earlier output"


LUX = os.path.join(TERRA, "lux")
UNREADABLE = "neither the catalogue nor PROJ can read its text"


def lux_with_prj(folder, text):
    import shutil
    for ext in (".shp", ".shx", ".dbf"):
        shutil.copy(LUX + ext, os.path.join(str(folder), "lux" + ext))
    with open(os.path.join(str(folder), "lux.prj"), "w") as f:
        f.write(text)
    return os.path.join(str(folder), "lux.shp")


GARBAGE_PRJ = {
    # Its name "x" lies inside a catalogue row; GDAL says "too many nesting levels".
    "nested": 'PROJCS["x",' * 2000,
    "no-flattening": 'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0]],'
                     'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]',
}


@pytest.mark.parametrize("name", sorted(GARBAGE_PRJ))
def test_a_prj_nobody_can_read_claims_no_system_and_is_told_once(name, tmp_path, out_dir):
    source = lux_with_prj(tmp_path, GARBAGE_PRJ[name])
    info = run("info", source)
    assert info.returncode == 0, info.stderr
    assert info.stderr.count(UNREADABLE) == 1, info.stderr
    assert "4326" not in info.stdout and "4055" not in info.stdout
    out = out_dir / "out.shp"
    converted = run("convert", source, out, "--pieces", "3")
    assert converted.returncode == 0, converted.stderr
    assert converted.stderr.count("warning") == 1, converted.stderr
    assert converted.stderr.count(UNREADABLE) == 1, converted.stderr
    prj = out_dir / "out.prj"
    assert not prj.exists() or prj.read_text().strip() == ""
    # A system the data does not have cannot be reprojected from.
    moved = run("convert", source, out_dir / "utm.shp", "--to", "32632")
    assert moved.returncode == 1
    assert not (out_dir / "utm.shp").exists()


def test_the_writer_copies_an_unreadable_text_only_when_asked(tmp_path, out_dir):
    import vtkKartovexPython as kx
    text = GARBAGE_PRJ["no-flattening"]
    source = lux_with_prj(tmp_path, text)
    reader = kx.vtkShapefileReader()
    reader.SetFileName(source)
    reader.GlobalWarningDisplayOff()
    reader.Update()
    assert reader.GetCoordinateSystem().GetESRICoordinateSystemId() == -999
    for copy in (0, 1):
        writer = kx.vtkShapefileWriter()
        writer.SetInputConnection(reader.GetOutputPort())
        writer.SetCoordinateSystem(reader.GetCoordinateSystem())
        writer.SetCopyUnreadableProjection(copy)
        out = out_dir / ("copy%d.shp" % copy)
        writer.SetFileName(str(out))
        assert writer.Write() == 1
        prj = out_dir / ("copy%d.prj" % copy)
        written = prj.read_text().strip() if prj.exists() else ""
        assert written == (text if copy else "")


def test_a_code_that_is_no_coordinate_system_fails_before_anything_is_written(out_dir):
    # EPSG 32700 is PROJ's "UTM grid system (southern hemisphere)".
    result = run("convert", LUX + ".shp", out_dir / "out.shp", "--to", "32700")
    assert result.returncode == 1
    assert "is no coordinate system PROJ can project with" in result.stderr
    assert os.listdir(out_dir) == []


def test_convert_between_tiffs_writes_the_whole_image(tmp_path, out_dir):
    # (Its peak memory, a band's and not the image's, is measured by
    # bench/raster/streaming_convert.cxx.)
    # 400 MB of pixels in a file of a few kilobytes: tiles left out but one.
    source = str(tmp_path / "large.tif")
    data = gdal.GetDriverByName("GTiff").Create(source, 20000, 20000, 1, gdal.GDT_Byte,
                                                ["SPARSE_OK=TRUE", "TILED=YES", "COMPRESS=DEFLATE"])
    data.SetGeoTransform((500000, 30, 0, 4200000, 0, -30))
    data.GetRasterBand(1).WriteArray(np.arange(256 * 256, dtype="uint32").reshape(256, 256)
                                     .astype("uint8"), 19744, 19744)
    data = None
    out = out_dir / "copy.tif"
    result = run("convert", source, out, "-q")
    assert result.returncode == 0, result.stderr
    written = gdal.Open(str(out))
    assert (written.RasterXSize, written.RasterYSize) == (20000, 20000)
    assert written.GetGeoTransform() == (500000, 30, 0, 4200000, 0, -30)
    band = written.GetRasterBand(1)
    original = gdal.Open(source)
    expected = original.GetRasterBand(1)
    for x, y in [(19744, 19744), (0, 0), (19000, 9000)]:
        np.testing.assert_array_equal(band.ReadAsArray(x, y, 256, 256),
                                      expected.ReadAsArray(x, y, 256, 256))


def test_a_vti_larger_than_the_memory_is_refused_before_reading(tmp_path, out_dir):
    source = str(tmp_path / "huge.tif")
    data = gdal.GetDriverByName("GTiff").Create(source, 200000, 200000, 1, gdal.GDT_Float64,
                                                ["SPARSE_OK=TRUE", "TILED=YES", "COMPRESS=DEFLATE",
                                                 "BIGTIFF=YES"])
    data = None
    result = run("convert", source, out_dir / "huge.vti")
    assert result.returncode == 1
    assert "MiB in memory at once, more than the" in result.stderr
    assert os.listdir(out_dir) == []



HUGE_CORNER = [9120760.75, 1e18, 0.0, 4000000.25, 0.0, -1e18]


def gdalinfo_transform(path):
    # gdalinfo itself: GDAL's Python Info raises on the PROJ messages it
    # prints for a file without a geodetic system.
    result = subprocess.run(["gdalinfo", "-json", str(path)], capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)["geoTransform"]


def huge_pixel_tiff(tmp_path):
    """A GDAL-made GeoTIFF whose pixels are 1e18 units: its corner is more
    exact than a pixel's centre can be in a double."""
    plain = gdal.GetDriverByName("MEM").Create("", 4, 3, 1, gdal.GDT_Byte)
    plain.SetGeoTransform(HUGE_CORNER)
    plain.GetRasterBand(1).WriteArray(np.arange(12, dtype="uint8").reshape(3, 4))
    source = str(tmp_path / "huge_pixels.tif")
    gdal.Translate(source, plain, format="GTiff")
    assert gdalinfo_transform(source) == HUGE_CORNER
    return source


@pytest.mark.parametrize("route", [["copy.tif"], ["copy.vti", "copy.tif"]],
                         ids=["tif", "through-vti"])
def test_huge_pixels_keep_the_exact_corner_through_convert(route, tmp_path, out_dir):
    current = huge_pixel_tiff(tmp_path)
    for name in route:
        result = run("convert", current, out_dir / name, "-q")
        assert result.returncode == 0, result.stderr
        current = str(out_dir / name)
    assert gdalinfo_transform(current) == HUGE_CORNER


def test_a_clip_of_huge_pixels_is_placed_by_its_own_first_pixel(tmp_path, out_dir):
    source = huge_pixel_tiff(tmp_path)
    # Pixel centres lie at 0.5e18, 1.5e18, ... east and -0.5e18, -1.5e18, ...
    # south of the corner: the box holds columns 1 and 2 of rows 1 and 2.
    out = out_dir / "part.tif"
    result = run("clip", source, out, "--bounds", "1.2e18", "2.8e18", "-2.8e18", "-1.2e18", "-q")
    assert result.returncode == 0, result.stderr
    written = gdal.Open(str(out))
    assert (written.RasterXSize, written.RasterYSize) == (2, 2)
    transform = written.GetGeoTransform()
    assert transform[1] == 1e18 and transform[5] == -1e18
    # One pixel in from the stated corner, to within the rounding of a double.
    assert transform[0] == pytest.approx(HUGE_CORNER[0] + 1e18, abs=1e4)
    assert transform[3] == pytest.approx(HUGE_CORNER[3] - 1e18, abs=1e4)
    np.testing.assert_array_equal(written.GetRasterBand(1).ReadAsArray(), [[5, 6], [9, 10]])
