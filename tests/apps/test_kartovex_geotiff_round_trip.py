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
    "/usr/lib/R/site-library/stars/tif/L7_ETMs.tif",
    "/usr/lib/R/site-library/stars/tif/olinda_dem_utm25s.tif",
    "/usr/lib/R/site-library/stars/tif/lc.tif",
    "/usr/lib/R/site-library/stars/tif/na.tif",
    "/usr/lib/R/site-library/spData/raster/elev.tif",
    "/usr/lib/R/site-library/spData/raster/grain.tif",
    os.path.join(SAMPLE_DIR, "elevation.tif"),
]

UTM25S = (288776.3, 28.5, 0, 9120761.0, 0, -28.5)
ALBERS = (3092415.0, 3000.0, 0, 59415.0, 0, -3000.0)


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
    # NAD83 / Conus Albers key by key under another name (as stars' lc.tif):
    # PROJ finds EPSG:5070 only as equal in meaning, so no code is made up.
    "albers_under_another_name": (gdal.GDT_Byte, 1, [], "renamed:5070", None, 0, None),
}

NUMPY = {gdal.GDT_Byte: np.uint8, gdal.GDT_UInt16: np.uint16, gdal.GDT_Int16: np.int16,
         gdal.GDT_Int32: np.int32, gdal.GDT_UInt32: np.uint32, gdal.GDT_Int64: np.int64,
         gdal.GDT_Float32: np.float32, gdal.GDT_Float64: np.float64}


def make_fixture(path, name):
    dtype, bands, options, system, nodata, entries, _ = FIXTURES[name]
    width, height = 23, 17
    ds = gdal.GetDriverByName("GTiff").Create(path, width, height, bands, dtype, options)
    if system is not None:
        code = int(str(system).split(":")[-1])
        ds.SetGeoTransform(UTM25S if code == 31985 else ALBERS if code == 5070
                           else (5.0, 0.01, 0, 50.0, 0, -0.01))
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(code)
        wkt = srs.ExportToWkt()
        if isinstance(system, str):
            # Without its authority nodes GDAL writes the system key by key.
            wkt = re.sub(r',AUTHORITY\["[^"]*","[^"]*"\]', "", wkt)
        if str(system).startswith("renamed:"):
            wkt = re.sub(r'^PROJCS\["[^"]*"', 'PROJCS["Albers Conical Equal Area"', wkt)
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


def class_tables(path):
    """Each band's category names and raster attribute table as GDAL reads them."""
    ds = gdal.Open(path)
    tables = []
    for i in range(ds.RasterCount):
        band = ds.GetRasterBand(i + 1)
        rat = band.GetDefaultRAT()
        rows = None
        if rat is not None:
            rows = [[rat.GetNameOfCol(c) for c in range(rat.GetColumnCount())]]
            rows += [[rat.GetValueAsString(r, c) for c in range(rat.GetColumnCount())]
                     for r in range(rat.GetRowCount())]
        tables.append((band.GetCategoryNames(), rows))
    return tables


def assert_gdal_sees_the_same(source, copy, epsg="as input"):
    assert class_tables(copy) == class_tables(source)
    a, b = info(source), info(copy)
    assert b["size"] == a["size"]
    assert len(b["bands"]) == len(a["bands"])
    for x, y in zip(a["bands"], b["bands"]):
        assert y["type"] == x["type"], x["band"]
        assert y["colorInterpretation"] == x["colorInterpretation"], x["band"]
        assert same_number(x.get("noDataValue"), y.get("noDataValue")), x["band"]
        assert y["checksum"] == x["checksum"], x["band"]
        # Band metadata (GDAL_METADATA, and GDAL's side file .aux.xml:
        # statistics, descriptions, scales) comes along.
        assert y.get("metadata", {}).get("") == x.get("metadata", {}).get(""), x["band"]
        for key in ("description", "offset", "scale", "unit"):
            assert y.get(key) == x.get(key), (x["band"], key)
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
    g, (width, height) = want["geoTransform"], want["size"]
    for key, gdal_key, (i, j) in (("upper_left", "upperLeft", (0, 0)),
                                  ("lower_left", "lowerLeft", (0, height)),
                                  ("upper_right", "upperRight", (width, 0)),
                                  ("lower_right", "lowerRight", (width, height)),
                                  ("center", "center", (width / 2, height / 2))):
        # Unrounded, the corners are those of gdalinfo's geotransform.
        exact = [g[0] + g[1] * i + g[2] * j, g[3] + g[4] * i + g[5] * j]
        assert got["corner_coordinates"][key] == pytest.approx(exact, rel=1e-12, abs=1e-9)
        # gdalinfo's JSON rounds them: to 7 decimals where they look like
        # degrees, to 3 (millimetres) elsewhere; info gives them unrounded.
        want_corner = corners[gdal_key]
        degrees = abs(want_corner[0]) < 181 and abs(want_corner[1]) < 91
        half_unit = 0.5e-7 if degrees else 0.5e-3
        assert got["corner_coordinates"][key] == pytest.approx(want_corner, abs=half_unit * 1.0001)
    code = epsg_of(want)
    assert (got["coordinate_system"] or {}).get("epsg") == (int(code) if code else None)
    wkt = want.get("coordinateSystem", {}).get("wkt")
    if wkt and not osr.SpatialReference(wkt).IsLocal():
        # The system's name as the file gives it (GDAL's reading of the keys).
        assert got["coordinate_system"]["name"] == osr.SpatialReference(wkt).GetName()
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


def through_vti(source, tmp_path):
    """source converted to VTK's image file and back to GeoTIFF."""
    vti, back = tmp_path / "step.vti", tmp_path / "back.tif"
    for a, b in ((source, vti), (vti, back)):
        result = kartovex("convert", "-q", a, b)
        assert result.returncode == 0, result.stderr
    return str(back)


@pytest.mark.parametrize("name", ["land_cover_palette", "six_bands_utm25s", "float64_dem", "rgba"])
def test_geotiffs_through_vti_come_back_as_gdal_saw_them(name, tmp_path):
    source = str(tmp_path / (name + ".tif"))
    make_fixture(source, name)
    assert_gdal_sees_the_same(source, through_vti(source, tmp_path))


def test_gdal_side_files_of_geotiffs_come_along(tmp_path):
    source = str(tmp_path / "survey.tif")
    make_fixture(source, "float64_bands")
    ds = gdal.Open(source, gdal.GA_Update)
    ds.SetMetadataItem("SOURCE", "sonar")
    ds.GetRasterBand(1).SetMetadataItem("UNITS", "m")
    ds = None
    # What GDAL learns of a file it only reads goes to survey.tif.aux.xml,
    # and shows over the file's own items.
    ds = gdal.Open(source)
    ds.SetMetadataItem("SURVEYOR", "R & D <north>")
    ds.GetRasterBand(1).SetMetadataItem("UNITS", "ft")
    ds.GetRasterBand(1).ComputeStatistics(False)
    ds.GetRasterBand(2).SetDescription("depth")
    ds.GetRasterBand(3).SetScale(0.5)
    ds.GetRasterBand(3).SetUnitType("m")
    # Class names, which only the side file holds (GDAL writes them there).
    ds.GetRasterBand(2).SetCategoryNames(["sand & silt", "<clay>"])
    rat = gdal.RasterAttributeTable()
    rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
    rat.CreateColumn("Class", gdal.GFT_String, gdal.GFU_Name)
    for row, (value, name) in enumerate([(0, "Open Water"), (11, "Forest \"old\"")]):
        rat.SetValueAsInt(row, 0, value)
        rat.SetValueAsString(row, 1, name)
    ds.GetRasterBand(3).SetDefaultRAT(rat)
    ds = None
    assert os.path.exists(source + ".aux.xml")
    assert "STATISTICS_MEAN" in info(source)["bands"][0]["metadata"][""]
    assert class_tables(source)[2][1][2] == ["11", 'Forest "old"']
    out = tmp_path / "copy.tif"
    result = kartovex("convert", "-q", source, out)
    assert result.returncode == 0, result.stderr
    assert_gdal_sees_the_same(source, str(out))
    assert class_tables(str(out))[1][0] == ["sand & silt", "<clay>"]
    assert info(str(out))["metadata"][""] == info(source)["metadata"][""]
    assert info(str(out))["bands"][0]["metadata"][""]["UNITS"] == "ft"
    # A window keeps the items but not the statistics of the whole image.
    clipped = tmp_path / "window.tif"
    result = kartovex("clip", "-q", source, clipped, "--bounds", "5.05", "5.15", "49.9", "49.98")
    assert result.returncode == 0, result.stderr
    band = info(str(clipped))["bands"][0]["metadata"][""]
    assert band["UNITS"] == "ft" and not any(k.startswith("STATISTICS_") for k in band)
    assert info(str(clipped))["bands"][1]["description"] == "depth"
    assert class_tables(str(clipped)) == class_tables(source)
    # Through VTK's image files and back, the side file's parts come along.
    assert_gdal_sees_the_same(source, through_vti(source, tmp_path))


def test_a_side_file_left_from_an_earlier_image_goes(tmp_path):
    source, out = str(tmp_path / "plain.tif"), str(tmp_path / "copy.tif")
    make_fixture(source, "int16_tiled_nodata")
    with open(out + ".aux.xml", "w") as f:
        f.write('<PAMDataset><PAMRasterBand band="1"><Description>old</Description>'
                '<CategoryNames><Category>old</Category></CategoryNames></PAMRasterBand></PAMDataset>')
    result = kartovex("convert", "-q", source, out)
    assert result.returncode == 0, result.stderr
    assert not os.path.exists(out + ".aux.xml")
    assert_gdal_sees_the_same(source, out)


@pytest.mark.parametrize("side", ["<PAMDataset><PAMRasterBand band=", "\x00\xff" * 40, ""])
def test_unreadable_gdal_side_files_are_left_aside(side, tmp_path):
    source = str(tmp_path / "survey.tif")
    make_fixture(source, "int16_tiled_nodata")
    ds = gdal.Open(source, gdal.GA_Update)
    ds.GetRasterBand(1).SetMetadataItem("UNITS", "m")
    ds = None
    with open(source + ".aux.xml", "w", encoding="latin-1") as f:
        f.write(side)
    out = tmp_path / "copy.tif"
    result = kartovex("convert", source, out)
    assert result.returncode == 0, result.stderr
    if side:
        assert "survey.tif.aux.xml" in result.stderr
    assert info(str(out))["bands"][0]["metadata"][""] == {"UNITS": "m"}
    assert_gdal_sees_the_same(source, str(out))
