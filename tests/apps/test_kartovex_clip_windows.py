"""`kartovex clip` against `gdal_translate -projwin`: the same pixels on five
windows (strips and tiles, a box past the image's edge filled with the
no-data value), the pixels whose centres lie in the box where GDAL's
rounding differs, rotated images refused as GDAL refuses them, and a clip
of a huge image that reads only the strips of its box."""
import json
import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal, osr

from conftest import KARTOVEX, kartovex

gdal.UseExceptions()

GT = (477000.0, 10.0, 0.0, 4981000.0, 0.0, -10.0)


@pytest.fixture
def images(tmp_path):
    """A 300 x 200 Float32 image in strips (Deflate) and the same tiled
    (LZW), in UTM 15N, with -9999 as no-data."""
    values = (np.arange(300 * 200, dtype=np.float32).reshape(200, 300) * 0.25) - 100
    paths = {}
    for name, options in (("strips", ["COMPRESS=DEFLATE"]),
                          ("tiles", ["COMPRESS=LZW", "TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=32"])):
        path = str(tmp_path / (name + ".tif"))
        ds = gdal.GetDriverByName("GTiff").Create(path, 300, 200, 1, gdal.GDT_Float32, options)
        ds.SetGeoTransform(GT)
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(32615)
        ds.SetProjection(srs.ExportToWkt())
        band = ds.GetRasterBand(1)
        band.SetNoDataValue(-9999)
        band.WriteArray(values)
        ds = None
        paths[name] = path
    return paths


# xmin, xmax, ymin, ymax: box edges on pixel edges or less than half a pixel
# past them (there GDAL's rounding and the centre rule agree), one pixel, the
# whole image, and a box over the top-left corner.
WINDOWS = [
    ("strips", (477500.0, 478500.0, 4979000.0, 4980000.0)),
    ("tiles", (477503.0, 478803.0, 4979197.0, 4980397.0)),
    ("tiles", (478000.0, 478010.0, 4980000.0, 4980010.0)),
    ("strips", (477000.0, 480000.0, 4979000.0, 4981000.0)),
    ("tiles", (476900.0, 477300.0, 4980700.0, 4981150.0)),
]


@pytest.mark.parametrize("name, box", WINDOWS)
def test_clip_keeps_the_pixels_gdal_translate_keeps(images, name, box, tmp_path):
    xmin, xmax, ymin, ymax = box
    ours, theirs = tmp_path / "ours.tif", tmp_path / "theirs.tif"
    result = kartovex("clip", "-q", images[name], ours, "--bounds", *box)
    assert result.returncode == 0, result.stderr
    gdal.Translate(str(theirs), images[name], projWin=[xmin, ymax, xmax, ymin])
    a, b = gdal.Open(str(ours)), gdal.Open(str(theirs))
    assert (a.RasterXSize, a.RasterYSize) == (b.RasterXSize, b.RasterYSize)
    assert a.GetGeoTransform() == pytest.approx(b.GetGeoTransform())
    assert np.array_equal(a.ReadAsArray(), b.ReadAsArray())
    assert a.GetRasterBand(1).GetNoDataValue() == -9999
    assert osr.SpatialReference(a.GetProjection()).GetAuthorityCode(None) == "32615"


@pytest.mark.parametrize("box", [
    (477508.0, 478296.0, 4979301.0, 4980096.0),
    (477006.0, 477016.0, 4980984.0, 4980996.0),
    (479000.5, 479999.9, 4979000.1, 4979009.9),
])
def test_clip_keeps_the_pixels_whose_centres_lie_in_the_box(images, box, tmp_path):
    xmin, xmax, ymin, ymax = box
    out = tmp_path / "ours.tif"
    result = kartovex("clip", "-q", images["tiles"], out, "--bounds", *box)
    assert result.returncode == 0, result.stderr
    whole = gdal.Open(images["tiles"]).ReadAsArray()
    x = GT[0] + GT[1] * (np.arange(300) + 0.5)
    y = GT[3] + GT[5] * (np.arange(200) + 0.5)
    columns = np.flatnonzero((x >= xmin) & (x <= xmax))
    rows = np.flatnonzero((y >= ymin) & (y <= ymax))
    cut = gdal.Open(str(out))
    assert np.array_equal(cut.ReadAsArray(), whole[rows[0]:rows[-1] + 1, columns[0]:columns[-1] + 1])
    assert cut.GetGeoTransform()[0] == pytest.approx(x[columns[0]] - 5)
    assert cut.GetGeoTransform()[3] == pytest.approx(y[rows[0]] + 5)


# Real images (stars' 6-band Landsat scene and float DEM, whose origin and
# pixel size are no round numbers): columns and rows from, to of the box,
# whose edges lie 0.3 pixels inside those pixel edges.
REAL_WINDOWS = [
    ("/usr/lib/R/site-library/stars/tif/L7_ETMs.tif", (10, 60), (20, 90)),
    ("/usr/lib/R/site-library/stars/tif/L7_ETMs.tif", (300, 349), (0, 352)),
    ("/usr/lib/R/site-library/stars/tif/olinda_dem_utm25s.tif", (0, 40), (50, 111)),
    ("/usr/lib/R/site-library/stars/tif/olinda_dem_utm25s.tif", (37, 38), (71, 72)),
]


@pytest.mark.parametrize("path, columns, rows", REAL_WINDOWS,
                         ids=lambda v: os.path.basename(v) if isinstance(v, str) else "-".join(map(str, v)))
def test_clip_of_real_images_keeps_the_pixels_gdal_translate_keeps(path, columns, rows, tmp_path):
    g = gdal.Open(path).GetGeoTransform()
    xmin, xmax = (g[0] + g[1] * (c + 0.3) for c in columns)
    ymax, ymin = (g[3] + g[5] * (r + 0.3) for r in rows)
    ours, theirs = tmp_path / "ours.tif", tmp_path / "theirs.tif"
    result = kartovex("clip", "-q", path, ours, "--bounds", *map(repr, (xmin, xmax, ymin, ymax)))
    assert result.returncode == 0, result.stderr
    gdal.Translate(str(theirs), path, projWin=[xmin, ymax, xmax, ymin])
    a, b = gdal.Open(str(ours)), gdal.Open(str(theirs))
    assert (a.RasterXSize, a.RasterYSize, a.RasterCount) == (b.RasterXSize, b.RasterYSize, b.RasterCount)
    assert (a.RasterXSize, a.RasterYSize) == (columns[1] - columns[0], rows[1] - rows[0])
    assert a.GetGeoTransform() == pytest.approx(b.GetGeoTransform(), rel=1e-12)
    assert np.array_equal(a.ReadAsArray(), b.ReadAsArray())
    for i in range(1, a.RasterCount + 1):
        x, y = a.GetRasterBand(i), b.GetRasterBand(i)
        assert (x.DataType, x.GetColorInterpretation()) == (y.DataType, y.GetColorInterpretation())
    assert osr.SpatialReference(a.GetProjection()).IsSame(osr.SpatialReference(b.GetProjection()))


def test_clip_refuses_a_rotated_image_as_gdal_does(tmp_path):
    path = "/usr/lib/R/site-library/sf/tif/geomatrix.tif"
    box = ("1840950", "1841000", "1143900", "1143990")
    result = kartovex("clip", path, tmp_path / "out.tif", "--bounds", *box)
    assert result.returncode == 1
    assert "rotated or sheared" in result.stderr
    assert os.listdir(tmp_path) == []
    with pytest.raises(RuntimeError, match="rotated"):
        gdal.Translate(str(tmp_path / "theirs.tif"), path, projWin=[1840950, 1143990, 1841000, 1143900])


def test_clip_of_a_huge_image_reads_only_the_strips_of_its_box(tmp_path):
    # 25000 x 25000 Float32 (2.5 GB decoded), a few MB of Deflate strips.
    path = str(tmp_path / "huge.tif")
    ds = gdal.GetDriverByName("GTiff").Create(path, 25000, 25000, 1, gdal.GDT_Float32, ["COMPRESS=DEFLATE"])
    ds.SetGeoTransform((0, 1, 0, 25000, 0, -1))
    ds = None
    assert os.path.getsize(path) < 10 * 2**20
    out = tmp_path / "cut.tif"
    child = subprocess.Popen([KARTOVEX, "clip", "--json", path, str(out), "--bounds", "12000", "12018",
                              "9000", "9018"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    assert os.WEXITSTATUS(status) == 0, child.stderr.read()
    assert json.loads(child.stdout.read())["size_out"] == [18, 18]
    child.stdout.close()
    child.stderr.close()
    # The whole image would take 2.5 GB; the box's strips take almost nothing.
    assert usage.ru_maxrss < 400 * 1024


def test_clip_leaves_the_whole_image_statistics_out_as_gdal_translate_does(tmp_path):
    # terra's logo carries GDAL metadata: statistics of each band.
    path = "/usr/lib/R/site-library/terra/ex/logo.tif"
    ours, theirs = tmp_path / "ours.tif", tmp_path / "theirs.tif"
    result = kartovex("clip", "-q", path, ours, "--bounds", "10", "50", "20", "60")
    assert result.returncode == 0, result.stderr
    gdal.Translate(str(theirs), path, projWin=[10, 60, 50, 20])
    assert gdal.Open(path).GetRasterBand(1).GetMetadata()
    for band in (1, 2, 3):
        assert gdal.Open(str(ours)).GetRasterBand(band).GetMetadata() == \
            gdal.Open(str(theirs)).GetRasterBand(band).GetMetadata() == {}
    assert np.array_equal(gdal.Open(str(ours)).ReadAsArray(), gdal.Open(str(theirs)).ReadAsArray())
