"""`kartovex convert` of GeoTIFFs to GeoTIFF as gdalinfo sees input and output:
the real GeoTIFFs of the tests' data and GDAL-made files of every sample type,
colour model, palette and no-data value agree on size, bands, types, no-data,
colour interpretation, palette, band metadata, geotransform, coordinate system
(the same EPSG ID) and per-band checksums; and `kartovex info` shows what gdalinfo
shows."""
import os
import re

import numpy as np
import pytest
from osgeo import gdal, osr

from conftest import SAMPLE_DIR, kartovex

gdal.UseExceptions()

REAL = [
    "/usr/lib/R/site-library/terra/ex/elev.tif",
    "/usr/lib/R/site-library/terra/ex/meuse.tif",
    "/usr/lib/R/site-library/terra/ex/logo.tif",
    "/usr/lib/R/site-library/sf/tif/geomatrix.tif",
    os.path.join(SAMPLE_DIR, "elevation.tif"),
]

UTM25S = (288776.3, 28.5, 0, 9120761.0, 0, -28.5)


def palette(entries):
    table = gdal.ColorTable()
    for i in range(entries):
        table.SetColorEntry(i, (i * 37 % 256, 255 - i % 256, i * 11 % 256, 255))
    return table


# name: GDAL data type, bands, creation options, EPSG code (or a WKT), no-data,
# colour table entries, colour interpretations to set.
FIXTURES = {
    "six_bands_utm25s": (gdal.GDT_Byte, 6, ["INTERLEAVE=PIXEL"], 31985, None, 0, None),
    "rgb": (gdal.GDT_Byte, 3, ["PHOTOMETRIC=RGB", "COMPRESS=LZW"], 4326, None, 0, None),
    "rgba": (gdal.GDT_Byte, 4, ["PHOTOMETRIC=RGB", "ALPHA=YES"], 4326, None, 0, None),
    "gray_alpha": (gdal.GDT_Byte, 2, ["ALPHA=YES"], 32615, None, 0, None),
    "three_gray_bands": (gdal.GDT_Byte, 3, ["PHOTOMETRIC=MINISBLACK"], 32615, None, 0, None),
    "rgb_and_two_more": (gdal.GDT_UInt16, 5, ["PHOTOMETRIC=RGB"], 32615, None, 0, None),
    "land_cover_palette": (gdal.GDT_Byte, 1, ["COMPRESS=DEFLATE"], 4326, 0, 256, None),
    "uint16_palette": (gdal.GDT_UInt16, 1, [], 4326, None, 65536, None),
    "four_bit_palette": (gdal.GDT_Byte, 1, ["NBITS=4", "COMPRESS=LZW"], 4326, None, 16, None),
    "one_bit_palette": (gdal.GDT_Byte, 1, ["NBITS=1"], 32615, None, 2, None),
    # GDAL gives 1-bit gray a black and white palette of its own.
    "one_bit_gray": (gdal.GDT_Byte, 1, ["NBITS=1"], 32615, None, 0, None),
    "two_bit_gray": (gdal.GDT_Byte, 1, ["NBITS=2", "COMPRESS=DEFLATE"], 4326, None, 0, None),
    # Neither placement nor coordinate system: the copy gets none either.
    "unplaced": (gdal.GDT_UInt16, 1, [], None, None, 0, None),
    "int8": (gdal.GDT_Byte, 1, ["PIXELTYPE=SIGNEDBYTE"], 32615, -128, 0, None),
    "int16_tiled_nodata": (gdal.GDT_Int16, 1, ["TILED=YES", "COMPRESS=DEFLATE"], 4326, -32768, 0, None),
    "uint16": (gdal.GDT_UInt16, 1, [], 32615, 65535, 0, None),
    "int32": (gdal.GDT_Int32, 1, ["COMPRESS=LZW"], 31985, -2147483648, 0, None),
    "uint32": (gdal.GDT_UInt32, 2, [], 32615, 4294967295, 0, None),
    "int64": (gdal.GDT_Int64, 1, [], 32615, None, 0, None),
    "float32_nan": (gdal.GDT_Float32, 1, ["COMPRESS=DEFLATE", "PREDICTOR=3"], 4326, float("nan"), 0, None),
    "float64_dem": (gdal.GDT_Float64, 1, ["COMPRESS=DEFLATE"], 31985, -9999.0, 0, None),
    "float64_bands": (gdal.GDT_Float64, 3, ["INTERLEAVE=BAND"], 3857, 1e-300, 0, None),
    # A projected system GDAL writes key by key (no code), as SIRGAS 2000 /
    # UTM zone 25S, which PROJ identifies as a single EPSG system.
    "user_defined_utm25s": (gdal.GDT_Float32, 1, [], "user:31985", None, 0, None),
}

NUMPY = {gdal.GDT_Byte: np.uint8, gdal.GDT_UInt16: np.uint16, gdal.GDT_Int16: np.int16,
         gdal.GDT_Int32: np.int32, gdal.GDT_UInt32: np.uint32, gdal.GDT_Int64: np.int64,
         gdal.GDT_Float32: np.float32, gdal.GDT_Float64: np.float64}


def make_fixture(path, name):
    dtype, bands, options, system, nodata, entries, _ = FIXTURES[name]
    width, height = 23, 17
    ds = gdal.GetDriverByName("GTiff").Create(path, width, height, bands, dtype, options)
    if system is not None:
        ds.SetGeoTransform(UTM25S if system in (31985, "user:31985") else (5.0, 0.01, 0, 50.0, 0, -0.01))
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(31985 if system == "user:31985" else system)
        wkt = srs.ExportToWkt()
        if system == "user:31985":
            # Without its authority nodes GDAL writes the system key by key.
            wkt = re.sub(r',AUTHORITY\["[^"]*","[^"]*"\]', "", wkt)
        ds.SetProjection(wkt)
    rows = np.arange(width * height).reshape(height, width)
    for b in range(bands):
        band = ds.GetRasterBand(b + 1)
        values = (rows * (b + 3)) % 251
        if dtype in (gdal.GDT_Float32, gdal.GDT_Float64):
            values = values * 0.37 - 20
        elif dtype == gdal.GDT_Int64:
            values = values * 10**12
        elif "PIXELTYPE=SIGNEDBYTE" in options:
            values = values % 200 - 100
        if entries:
            values = values % min(entries, 256)
        for option in options:
            if option.startswith("NBITS="):
                values = values % (1 << int(option[6:]))
        data = values.astype(np.int8 if "PIXELTYPE=SIGNEDBYTE" in options else NUMPY[dtype])
        if nodata is not None:
            band.SetNoDataValue(nodata)
            data.flat[::7] = nodata
        # Signed bytes go to GDAL as the bytes they are.
        band.WriteArray(data.view(np.uint8) if data.dtype == np.int8 else data)
        if entries:
            band.SetColorTable(palette(min(entries, 256)))
    ds = None


def info(path):
    # gdalinfo's own failures (no corner coordinates of a local system) are no
    # failures of the file.
    gdal.DontUseExceptions()
    gdal.PushErrorHandler("CPLQuietErrorHandler")
    try:
        return gdal.Info(path, format="json", options=["-checksum"])
    finally:
        gdal.PopErrorHandler()
        gdal.UseExceptions()


def epsg_of(document):
    wkt = document.get("coordinateSystem", {}).get("wkt", "")
    return osr.SpatialReference(wkt).GetAuthorityCode(None) if wkt else None


def same_number(a, b):
    if a is None or b is None:
        return a is None and b is None
    if isinstance(a, str) or isinstance(b, str):
        return str(a).lower() == str(b).lower()
    return a == pytest.approx(b, rel=1e-15)


def assert_gdal_sees_the_same(source, copy, epsg="as input"):
    a, b = info(source), info(copy)
    assert b["size"] == a["size"]
    assert len(b["bands"]) == len(a["bands"])
    for x, y in zip(a["bands"], b["bands"]):
        assert y["type"] == x["type"], x["band"]
        assert y["colorInterpretation"] == x["colorInterpretation"], x["band"]
        assert same_number(x.get("noDataValue"), y.get("noDataValue")), x["band"]
        assert y["checksum"] == x["checksum"], x["band"]
        # Band metadata (GDAL_METADATA: statistics, descriptions) comes along.
        assert y.get("metadata", {}).get("") == x.get("metadata", {}).get(""), x["band"]
        assert ("colorTable" in y) == ("colorTable" in x)
        if "colorTable" in x:
            assert y["colorTable"]["count"] == x["colorTable"]["count"]
            assert y["colorTable"]["entries"] == x["colorTable"]["entries"]
    assert ("geoTransform" in b) == ("geoTransform" in a)
    if "geoTransform" in a:
        assert b["geoTransform"] == pytest.approx(a["geoTransform"], rel=1e-12, abs=1e-9)
    assert epsg_of(b) == (epsg_of(a) if epsg == "as input" else epsg)
    if "coordinateSystem" in a and a["coordinateSystem"].get("wkt"):
        got = osr.SpatialReference(b["coordinateSystem"]["wkt"])
        assert got.IsSame(osr.SpatialReference(a["coordinateSystem"]["wkt"]),
                          ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT"])


@pytest.mark.parametrize("path", REAL, ids=os.path.basename)
def test_real_geotiffs_convert_as_gdal_sees_them(path, tmp_path):
    out = tmp_path / "copy.tif"
    result = kartovex("convert", "-q", path, out)
    assert result.returncode == 0, result.stderr
    assert_gdal_sees_the_same(path, str(out))


@pytest.mark.parametrize("name", sorted(FIXTURES))
def test_gdal_made_geotiffs_convert_as_gdal_sees_them(name, tmp_path):
    source = str(tmp_path / (name + ".tif"))
    make_fixture(source, name)
    out = tmp_path / "copy.tif"
    result = kartovex("convert", "-q", source, out)
    assert result.returncode == 0, result.stderr
    # A system without a code that PROJ identifies as one EPSG system gets it.
    assert_gdal_sees_the_same(source, str(out), "31985" if name == "user_defined_utm25s" else "as input")


def assert_info_shows_what_gdalinfo_shows(path):
    import json
    want = info(path)
    result = kartovex("info", "--json", path)
    assert result.returncode == 0, result.stderr
    got = json.loads(result.stdout)
    assert got["size"] == want["size"]
    assert len(got["bands"]) == len(want["bands"])
    for x, y in zip(want["bands"], got["bands"]):
        signed = x.get("metadata", {}).get("IMAGE_STRUCTURE", {}).get("PIXELTYPE") == "SIGNEDBYTE"
        # GDAL 3.6 calls signed bytes Byte, with a PIXELTYPE item; later ones Int8.
        assert y["type"] == ("Int8" if signed else x["type"])
        assert y["color_interpretation"] == x["colorInterpretation"]
        assert same_number(x.get("noDataValue"), y["no_data"])
        assert y.get("color_table_entries") == x.get("colorTable", {}).get("count")
    assert got["geo_transform"] == pytest.approx(want["geoTransform"], rel=1e-12, abs=1e-9)
    corners = want["cornerCoordinates"]
    for key, gdal_key in (("upper_left", "upperLeft"), ("lower_left", "lowerLeft"),
                          ("upper_right", "upperRight"), ("lower_right", "lowerRight"),
                          ("center", "center")):
        # gdalinfo rounds them to 7 decimals.
        assert got["corner_coordinates"][key] == pytest.approx(corners[gdal_key], abs=1e-7)
    code = epsg_of(want)
    assert (got["coordinate_system"] or {}).get("epsg") == (int(code) if code else None)
    text = kartovex("info", path).stdout
    assert "Corner Coordinates:" in text and "Upper Left  (" in text
    for b in got["bands"]:
        assert "Band %d Type=%s, ColorInterp=%s" % (b["band"], b["type"], b["color_interpretation"]) in text
    if "noDataValue" in want["bands"][0]:
        assert "NoData Value=" in text
    if "colorTable" in want["bands"][0]:
        assert "Color Table (RGB with %d entries)" % want["bands"][0]["colorTable"]["count"] in text


@pytest.mark.parametrize("path", REAL, ids=os.path.basename)
def test_info_of_real_geotiffs_shows_what_gdalinfo_shows(path):
    assert_info_shows_what_gdalinfo_shows(path)


# GDAL shows 1-bit gray as a palette of black and white; info says Gray.
@pytest.mark.parametrize("name", sorted(set(FIXTURES) - {"user_defined_utm25s", "unplaced", "one_bit_gray"}))
def test_info_of_gdal_made_geotiffs_shows_what_gdalinfo_shows(name, tmp_path):
    source = str(tmp_path / (name + ".tif"))
    make_fixture(source, name)
    assert_info_shows_what_gdalinfo_shows(source)


@pytest.mark.parametrize("name", ["land_cover_palette", "six_bands_utm25s", "float64_dem", "rgba"])
def test_geotiffs_through_vti_come_back_as_gdal_saw_them(name, tmp_path):
    source = str(tmp_path / (name + ".tif"))
    make_fixture(source, name)
    vti, back = tmp_path / "step.vti", tmp_path / "back.tif"
    for a, b in ((source, vti), (vti, back)):
        result = kartovex("convert", "-q", a, b)
        assert result.returncode == 0, result.stderr
    assert_gdal_sees_the_same(source, str(back))
