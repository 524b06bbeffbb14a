"""TIFF files written by GDAL as vtkTIFFReaderX / vtkGeoTIFFReader read them
(pixel for pixel against GDAL's own ReadAsArray, rows flipped), and files
written by vtkTIFFWriterX / vtkGeoTIFFWriter as GDAL reads them."""
import json
import os
import shutil
import subprocess
import tempfile

import numpy as np
import pytest
import vtk
from osgeo import gdal, osr
from vtkmodules.util.numpy_support import numpy_to_vtk, vtk_to_numpy

import vtkKartovexPython as k

gdal.UseExceptions()

TERRA = "/usr/lib/R/site-library/terra/ex"

GDAL_TYPES = {
    "uint8": gdal.GDT_Byte,
    "int16": gdal.GDT_Int16,
    "uint16": gdal.GDT_UInt16,
    "int32": gdal.GDT_Int32,
    "float32": gdal.GDT_Float32,
    "float64": gdal.GDT_Float64,
}
VTK_TYPES = {
    "uint8": vtk.VTK_UNSIGNED_CHAR,
    "int16": vtk.VTK_SHORT,
    "uint16": vtk.VTK_UNSIGNED_SHORT,
    "int32": vtk.VTK_INT,
    "float32": vtk.VTK_FLOAT,
    "float64": vtk.VTK_DOUBLE,
}

# name: (type, bands, width, height, creation options)
CASES = {
    "uint8_strips_none": ("uint8", 1, 37, 23, []),
    "uint8_rgb_pixel_lzw": ("uint8", 3, 40, 30, ["COMPRESS=LZW", "INTERLEAVE=PIXEL"]),
    "uint8_rgb_band_deflate": ("uint8", 3, 40, 30, ["COMPRESS=DEFLATE", "INTERLEAVE=BAND"]),
    "uint8_rgba_packbits": ("uint8", 4, 33, 17, ["COMPRESS=PACKBITS", "ALPHA=YES"]),
    "uint8_tiles_partial": ("uint8", 1, 100, 70, ["TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=16"]),
    "uint8_gray_jpeg": ("uint8", 1, 64, 48, ["COMPRESS=JPEG"]),
    "uint8_rgb_jpeg_ycbcr": ("uint8", 3, 64, 48, ["COMPRESS=JPEG", "PHOTOMETRIC=YCBCR"]),
    "uint8_rgb_jpeg_tiles": ("uint8", 3, 70, 50, ["COMPRESS=JPEG", "TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=32"]),
    "int16_deflate_pred2": ("int16", 1, 51, 29, ["COMPRESS=DEFLATE", "PREDICTOR=2"]),
    "int16_packbits": ("int16", 1, 51, 29, ["COMPRESS=PACKBITS"]),
    "uint16_rgb_band_lzw": ("uint16", 3, 31, 19, ["COMPRESS=LZW", "INTERLEAVE=BAND", "PREDICTOR=2"]),
    "uint16_tiles_zstd": ("uint16", 1, 90, 45, ["COMPRESS=ZSTD", "TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=32"]),
    "int32_lzw": ("int32", 1, 45, 21, ["COMPRESS=LZW"]),
    "int32_4band_band": ("int32", 4, 20, 11, ["INTERLEAVE=BAND"]),
    "float32_strips_none": ("float32", 1, 64, 33, []),
    "float32_deflate_pred3": ("float32", 1, 64, 33, ["COMPRESS=DEFLATE", "PREDICTOR=3"]),
    "float32_lzw_pred3_tiles": ("float32", 1, 70, 40, ["COMPRESS=LZW", "PREDICTOR=3", "TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=32"]),
    "float32_packbits": ("float32", 1, 29, 31, ["COMPRESS=PACKBITS"]),
    "float32_3band_zstd": ("float32", 3, 25, 13, ["COMPRESS=ZSTD", "INTERLEAVE=PIXEL"]),
    "float64_deflate_pred3": ("float64", 1, 40, 22, ["COMPRESS=DEFLATE", "PREDICTOR=3"]),
    "float64_band_tiles": ("float64", 3, 50, 40, ["INTERLEAVE=BAND", "TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"]),
}


@pytest.fixture
def folder():
    path = tempfile.mkdtemp(prefix="kartovex-tiff-")
    yield path
    shutil.rmtree(path, ignore_errors=True)


def sample_values(dtype, bands, width, height, seed):
    rng = np.random.default_rng(seed)
    if dtype.startswith("float"):
        data = rng.normal(100.0, 50.0, (bands, height, width)).astype(dtype)
    else:
        info = np.iinfo(dtype)
        data = rng.integers(info.min, info.max, (bands, height, width), endpoint=True, dtype=dtype)
    return data


def smooth_values(bands, width, height):
    """8-bit images JPEG keeps close to: gentle gradients without edges."""
    y, x = np.mgrid[0:height, 0:width]
    return np.stack([((x * 2 + y) * 0.5 + 30 * b).astype("uint8") for b in range(bands)])


def make_gdal_tiff(path, dtype, bands, width, height, options, data):
    mem = gdal.GetDriverByName("MEM").Create("", width, height, bands, GDAL_TYPES[dtype])
    for b in range(bands):
        mem.GetRasterBand(b + 1).WriteArray(data[b])
    gdal.Translate(path, mem, creationOptions=options)


def read_ours(path, reader_class=k.vtkTIFFReaderX):
    reader = reader_class()
    reader.SetFileName(path)
    errors = []
    reader.AddObserver("ErrorEvent", lambda obj, event: errors.append(event))
    reader.Update()
    return reader, reader.GetOutput(), errors


def as_gdal_layout(image):
    """Our image as GDAL's (bands, rows top-down, columns) array."""
    nx, ny, _ = image.GetDimensions()
    values = vtk_to_numpy(image.GetPointData().GetScalars())
    comps = image.GetNumberOfScalarComponents()
    values = values.reshape(ny, nx, comps)[::-1]
    return np.moveaxis(values, -1, 0)


def gdal_array(path):
    a = gdal.Open(path).ReadAsArray()
    return a if a.ndim == 3 else a[np.newaxis]


@pytest.mark.parametrize("name", sorted(CASES))
def test_gdal_written_files_read_as_gdal_reads_them(folder, name, capfd):
    dtype, bands, width, height, options = CASES[name]
    jpeg = "COMPRESS=JPEG" in options
    data = smooth_values(bands, width, height) if jpeg else sample_values(dtype, bands, width, height, len(name))
    path = os.path.join(folder, name + ".tif")
    make_gdal_tiff(path, dtype, bands, width, height, options, data)
    capfd.readouterr()
    reader, image, errors = read_ours(path)
    assert not errors and reader.GetErrorCode() == 0
    # libtiff's remarks on GDAL's own tags stay with the reader: nothing printed.
    assert capfd.readouterr() == ("", "")
    assert image.GetDimensions() == (width, height, 1)
    assert image.GetScalarType() == VTK_TYPES[dtype]
    assert image.GetNumberOfScalarComponents() == bands
    ours = as_gdal_layout(image)
    theirs = gdal_array(path)
    assert ours.dtype == theirs.dtype
    assert np.array_equal(ours, theirs, equal_nan=True)


@pytest.mark.parametrize("colored", [False, True])
@pytest.mark.parametrize("bits", [8, 4])
def test_palette_files_read_as_their_colours(folder, colored, bits):
    width, height = 23, 9
    path = os.path.join(folder, "palette.tif")
    entries = 1 << bits
    table = gdal.ColorTable()
    for i in range(entries):
        table.SetColorEntry(i, (i * 16 % 256, i * 16 % 256 if not colored else 255 - i, i * 16 % 256, 255))
    mem = gdal.GetDriverByName("MEM").Create("", width, height, 1, gdal.GDT_Byte)
    indices = (np.arange(width * height).reshape(height, width) % entries).astype("uint8")
    mem.GetRasterBand(1).WriteArray(indices)
    mem.GetRasterBand(1).SetRasterColorTable(table)
    gdal.Translate(path, mem, creationOptions=["NBITS=%d" % bits] if bits < 8 else [])
    reader, image, errors = read_ours(path)
    assert not errors
    ours = as_gdal_layout(image)
    dataset = gdal.Open(path)
    ct = dataset.GetRasterBand(1).GetColorTable()
    lut = np.array([ct.GetColorEntry(i)[:3] for i in range(ct.GetCount())], dtype="uint8")
    expected = np.moveaxis(lut[gdal_array(path)[0]], -1, 0)
    if colored:
        assert image.GetNumberOfScalarComponents() == 3
        assert np.array_equal(ours, expected)
    else:
        assert image.GetNumberOfScalarComponents() == 1
        assert np.array_equal(ours[0], expected[0])


def palette_file(path, bits):
    table = gdal.ColorTable()
    for i in range(1 << bits):
        table.SetColorEntry(i, (i * 16 % 256, 255 - i, 0, 255))
    mem = gdal.GetDriverByName("MEM").Create("", 8, 4, 1, gdal.GDT_Byte)
    mem.GetRasterBand(1).SetRasterColorTable(table)
    gdal.Translate(path, mem, creationOptions=["NBITS=%d" % bits] if bits < 8 else [])


@pytest.mark.parametrize("name", sorted(CASES) + ["palette_8", "palette_4"])
def test_the_information_step_describes_the_file_as_gdalinfo_does(folder, name):
    # Without decoding a pixel: band count and type, compression, interleave,
    # tiling, each band's colour interpretation and the colour table.
    path = os.path.join(folder, name + ".tif")
    if name.startswith("palette"):
        palette_file(path, int(name[-1]))
        options = []
    else:
        dtype, bands, width, height, options = CASES[name]
        # Colour bands named as such: GDAL records MEM's "Undefined" bands in
        # its own metadata over an RGB file's colour model.
        mem = gdal.GetDriverByName("MEM").Create("", width, height, bands, GDAL_TYPES[dtype])
        data = smooth_values(bands, width, height) if dtype == "uint8" else \
            sample_values(dtype, bands, width, height, 1)
        for b in range(bands):
            mem.GetRasterBand(b + 1).WriteArray(data[b])
            if dtype == "uint8" and bands >= 3:
                mem.GetRasterBand(b + 1).SetColorInterpretation(
                    [gdal.GCI_RedBand, gdal.GCI_GreenBand, gdal.GCI_BlueBand, gdal.GCI_AlphaBand][b])
        gdal.Translate(path, mem, creationOptions=options)
    want = gdalinfo(path)
    structure = want["metadata"].get("IMAGE_STRUCTURE", {})
    reader = k.vtkTIFFReaderX()
    assert reader.GetNumberOfBands() == 0
    reader.SetFileName(path)
    reader.UpdateInformation()
    assert reader.GetNumberOfBands() == len(want["bands"])
    assert {reader.GetBandTypeName()} == {b["type"] for b in want["bands"]}
    # GDAL names JPEG-compressed YCbCr "YCbCr JPEG"; the file's compression is JPEG.
    assert reader.GetCompressionName() == \
        structure.get("COMPRESSION", "NONE").replace("YCbCr JPEG", "JPEG")
    assert reader.GetInterleaveName() == structure.get("INTERLEAVE", "BAND")
    assert reader.GetTiled() == ("TILED=YES" in options)
    assert [reader.GetColorInterpretation(b) for b in range(len(want["bands"]) + 1)] == \
        [b["colorInterpretation"] for b in want["bands"]] + [None]
    assert reader.GetNumberOfColorTableEntries() == \
        want["bands"][0].get("colorTable", {}).get("count", 0)


# The north-up real GeoTIFFs of the R packages (terra's, stars' and spData's).
REAL = [os.path.join(TERRA, name) for name in ("elev.tif", "meuse.tif", "logo.tif")] + [
    "/usr/lib/R/site-library/stars/tif/L7_ETMs.tif",
    "/usr/lib/R/site-library/stars/tif/olinda_dem_utm25s.tif",
    "/usr/lib/R/site-library/stars/tif/lc.tif",
    "/usr/lib/R/site-library/stars/tif/na.tif",
    "/usr/lib/R/site-library/spData/raster/elev.tif",
    "/usr/lib/R/site-library/spData/raster/grain.tif",
]


def test_terra_samples_keep_their_types_values_and_placement():
    for path in REAL:
        # Palette images (lc.tif) as their indices, as GDAL gives them.
        reader = k.vtkGeoTIFFReader()
        reader.SetFileName(path)
        reader.ExpandPaletteOff()
        errors = []
        reader.AddObserver("ErrorEvent", lambda obj, event: errors.append(event))
        reader.Update()
        image = reader.GetOutput()
        assert not errors
        ds = gdal.Open(path)
        assert np.array_equal(as_gdal_layout(image), gdal_array(path), equal_nan=True)
        gt = ds.GetGeoTransform()
        # Pixel centres: the bottom-left pixel's centre is the origin.
        assert image.GetSpacing()[:2] == pytest.approx((gt[1], -gt[5]), rel=1e-12)
        assert image.GetOrigin()[0] == pytest.approx(gt[0] + gt[1] / 2, abs=1e-9)
        assert image.GetOrigin()[1] == pytest.approx(gt[3] + gt[5] * (ds.RasterYSize - 0.5), abs=1e-9)
    # elev.tif holds int16 with -32768 as no-data; it must not become gray.
    _, image, _ = read_ours(os.path.join(TERRA, "elev.tif"))
    assert image.GetScalarType() == vtk.VTK_SHORT
    assert vtk_to_numpy(image.GetPointData().GetScalars()).min() == -32768


def gdalinfo(path):
    run = subprocess.run(["gdalinfo", "-json", "-checksum", "-mdd", "all", path],
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert "ERROR" not in run.stderr and "Warning" not in run.stderr, run.stderr
    return json.loads(run.stdout)


def vtk_image(values, origin=(0.0, 0.0), spacing=(1.0, 1.0)):
    """values: (rows bottom-up, columns, components)."""
    ny, nx, comps = values.shape
    image = vtk.vtkImageData()
    image.SetDimensions(nx, ny, 1)
    image.SetOrigin(origin[0], origin[1], 0)
    image.SetSpacing(spacing[0], spacing[1], 1)
    array = numpy_to_vtk(values.reshape(-1, comps).copy(), deep=1)
    image.GetPointData().SetScalars(array)
    return image


WRITES = {
    # name: (numpy type, components, compression, gdal type, COMPRESSION as gdalinfo shows it)
    "uchar_gray_packbits": ("uint8", 1, 1, "Byte", "PACKBITS"),
    "uchar_rgb_lzw": ("uint8", 3, 4, "Byte", "LZW"),
    "uchar_rgba_deflate": ("uint8", 4, 3, "Byte", "DEFLATE"),
    "uchar_rgb_jpeg": ("uint8", 3, 2, "Byte", "YCbCr JPEG"),
    "uchar_gray_jpeg": ("uint8", 1, 2, "Byte", "JPEG"),
    "char_none": ("int8", 1, 0, "Byte", None),  # GDAL 3.6: Byte with PIXELTYPE=SIGNEDBYTE
    "short_deflate": ("int16", 1, 3, "Int16", "DEFLATE"),
    "ushort_rgb_lzw": ("uint16", 3, 4, "UInt16", "LZW"),
    "float_deflate": ("float32", 1, 3, "Float32", "DEFLATE"),
    "float_two_lzw": ("float32", 2, 4, "Float32", "LZW"),
    "float_none": ("float32", 1, 0, "Float32", None),
}


@pytest.mark.parametrize("name", sorted(WRITES))
def test_written_files_as_gdal_reads_them(folder, name):
    dtype, comps, compression, gdal_type, gdal_compression = WRITES[name]
    jpeg = compression == 2
    nx, ny = 100, 50
    if jpeg:
        values = np.moveaxis(smooth_values(comps, nx, ny), 0, -1)[::-1].copy()
    else:
        values = np.moveaxis(sample_values(dtype, comps, nx, ny, 7), 0, -1)
    image = vtk_image(values, origin=(500015.0, 4198515.0), spacing=(30.0, 30.0))
    before = vtk_to_numpy(image.GetPointData().GetScalars()).copy()
    utm = k.vtkUTMCoordinateSystem()
    utm.SetZone(32)
    writer = k.vtkGeoTIFFWriter()
    writer.SetInputData(image)
    writer.SetFileName(os.path.join(folder, name + ".tif"))
    writer.SetCompression(compression)
    writer.SetCoordinateSystem(utm)
    errors, warnings = [], []
    writer.AddObserver("ErrorEvent", lambda o, e: errors.append(e))
    writer.AddObserver("WarningEvent", lambda o, e: warnings.append(e))
    writer.Write()
    assert not errors and writer.GetErrorCode() == 0
    # The caller's image is untouched (libtiff's predictor works in place).
    assert np.array_equal(vtk_to_numpy(image.GetPointData().GetScalars()), before)
    assert writer.GetCompression() == compression
    path = os.path.join(folder, name + ".tif")
    info = gdalinfo(path)
    assert info["size"] == [nx, ny]
    assert all(band["type"] == gdal_type for band in info["bands"])
    assert len(info["bands"]) == comps
    structure = info["metadata"].get("IMAGE_STRUCTURE", {})
    assert structure.get("COMPRESSION") == gdal_compression
    if dtype == "int8":
        assert info["bands"][0]["metadata"]["IMAGE_STRUCTURE"]["PIXELTYPE"] == "SIGNEDBYTE"
    assert info["metadata"][""]["AREA_OR_POINT"] == "Area"
    assert info["geoTransform"] == pytest.approx([500000.0, 30.0, 0.0, 4200000.0, 0.0, -30.0])
    srs = osr.SpatialReference()
    srs.ImportFromWkt(info["coordinateSystem"]["wkt"])
    assert srs.GetUTMZone() == 32
    assert all("checksum" in band for band in info["bands"])
    theirs = gdal_array(path)
    if dtype == "int8":
        theirs = theirs.view("int8")
    expected = np.moveaxis(values, -1, 0)[:, ::-1]
    if jpeg:
        assert np.abs(theirs.astype(int) - expected.astype(int)).max() <= 8
    else:
        assert np.array_equal(theirs, expected)
    with open(os.path.join(folder, name + ".tfw")) as world:
        assert world.read() == "30\n0\n0\n-30\n500015\n4199985\n"


def test_jpeg_for_other_images_falls_back_to_none_with_a_warning(folder):
    image = vtk_image(np.zeros((8, 8, 4), dtype="uint8"))
    writer = k.vtkTIFFWriterX()
    writer.SetInputData(image)
    path = os.path.join(folder, "rgba.tif")
    writer.SetFileName(path)
    writer.SetCompressionToJPEG()
    warnings = []
    writer.AddObserver("WarningEvent", lambda o, e: warnings.append(e))
    writer.Write()
    assert warnings and writer.GetErrorCode() == 0
    info = gdalinfo(path)
    assert "COMPRESSION" not in info["metadata"].get("IMAGE_STRUCTURE", {})
    assert len(info["bands"]) == 4


def test_round_trip_keeps_pixels_placement_and_coordinate_system(folder):
    for source in REAL:
        name = os.path.basename(os.path.dirname(source)) + "_" + os.path.basename(source)
        reader, image, errors = read_ours(source, k.vtkGeoTIFFReader)
        assert not errors
        target = os.path.join(folder, name)
        writer = k.vtkGeoTIFFWriter()
        writer.SetInputConnection(reader.GetOutputPort())
        writer.SetCoordinateSystem(reader.GetCoordinateSystem())
        writer.SetFileName(target)
        writer.SetCompressionToDeflate()
        writer.Write()
        assert writer.GetErrorCode() == 0
        again, copy, errors = read_ours(target, k.vtkGeoTIFFReader)
        assert not errors
        assert np.array_equal(as_gdal_layout(copy), as_gdal_layout(image), equal_nan=True)
        assert copy.GetOrigin() == pytest.approx(image.GetOrigin(), abs=1e-9)
        assert copy.GetSpacing() == pytest.approx(image.GetSpacing(), rel=1e-12)
        a, b = gdal.Open(source), gdal.Open(target)
        assert b.GetGeoTransform() == pytest.approx(a.GetGeoTransform(), abs=1e-9)
        srs_a, srs_b = osr.SpatialReference(), osr.SpatialReference()
        srs_a.ImportFromWkt(a.GetProjection())
        srs_b.ImportFromWkt(b.GetProjection())
        assert srs_a.IsSame(srs_b, ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES"]) or \
            srs_a.ExportToProj4() == srs_b.ExportToProj4()
        for key in ("+proj", "+lat_0", "+lon_0", "+ellps", "+datum", "+zone"):
            assert again.GetCoordinateSystem().GetProperty(key) == \
                reader.GetCoordinateSystem().GetProperty(key)


def make_placed(path, geotransform, epsg=None, point=False, size=(10, 6)):
    mem = gdal.GetDriverByName("MEM").Create("", size[0], size[1], 1, gdal.GDT_Byte)
    mem.SetGeoTransform(geotransform)
    if epsg:
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(epsg)
        mem.SetProjection(srs.ExportToWkt())
    if point:
        mem.SetMetadataItem("AREA_OR_POINT", "Point")
    gdal.Translate(path, mem)


def test_each_read_starts_from_a_clean_coordinate_system_and_placement(folder):
    utm = os.path.join(folder, "utm.tif")
    geographic = os.path.join(folder, "geographic.tif")
    plain = os.path.join(folder, "plain.tif")
    make_placed(utm, (500000, 30, 0, 4200000, 0, -30), epsg=32633)
    make_placed(geographic, (5, 0.5, 0, 50, 0, -0.5), epsg=4326)
    mem = gdal.GetDriverByName("MEM").Create("", 4, 3, 1, gdal.GDT_Byte)
    gdal.GetDriverByName("GTiff").CreateCopy(plain, mem)
    reader = k.vtkGeoTIFFReader()
    reader.SetFileName(utm)
    reader.Update()
    assert reader.GetCoordinateSystem().GetProperty("+zone") == "33"
    reader.SetFileName(geographic)
    reader.Update()
    system = reader.GetCoordinateSystem()
    assert system.GetProperty("+zone") is None and system.GetProperty("+lon_0") is None
    assert reader.GetOutput().GetOrigin()[:2] == pytest.approx((5.25, 50 - 0.5 * 5.5))
    reader.SetFileName(plain)
    reader.Update()
    assert reader.GetErrorCode() == 0
    assert reader.GetCoordinateSystem().GetProperty("+proj") is None
    assert reader.GetOutput().GetOrigin() == (0, 0, 0)
    assert reader.GetOutput().GetSpacing()[:2] == (1, 1)


def test_pixel_is_point_and_rotated_files_are_placed_as_gdal_places_them(folder):
    point = os.path.join(folder, "point.tif")
    make_placed(point, (1000, 10, 0, 2000, 0, -10), epsg=32633, point=True)
    gt = gdal.Open(point).GetGeoTransform()
    reader, image, errors = read_ours(point, k.vtkGeoTIFFReader)
    assert not errors
    assert image.GetOrigin()[:2] == pytest.approx((gt[0] + gt[1] / 2, gt[3] + gt[5] * 5.5))

    rotated = os.path.join(folder, "rotated.tif")
    make_placed(rotated, (1000, 8, 6, 2000, 6, -8), epsg=32633)
    gt = gdal.Open(rotated).GetGeoTransform()
    reader = k.vtkGeoTIFFReader()
    reader.SetFileName(rotated)
    warnings = []
    reader.AddObserver("WarningEvent", lambda o, e: warnings.append(e))
    reader.Update()
    image = reader.GetOutput()
    assert warnings
    assert image.GetSpacing()[:2] == pytest.approx((10, 10))
    # Every pixel centre lands where GDAL's geotransform puts it.
    for i, j in ((0, 0), (9, 0), (0, 5), (9, 5), (3, 2)):
        world = [0.0, 0.0, 0.0]
        image.TransformIndexToPhysicalPoint(i, 5 - j, 0, world)
        x = gt[0] + gt[1] * (i + 0.5) + gt[2] * (j + 0.5)
        y = gt[3] + gt[4] * (i + 0.5) + gt[5] * (j + 0.5)
        assert world[:2] == pytest.approx((x, y))
    # Written again, GDAL finds the same geotransform.
    copy = os.path.join(folder, "rotated-copy.tif")
    writer = k.vtkGeoTIFFWriter()
    writer.SetInputConnection(reader.GetOutputPort())
    writer.SetFileName(copy)
    writer.Write()
    assert gdal.Open(copy).GetGeoTransform() == pytest.approx(gt)


def test_world_file_places_a_plain_tiff(folder):
    path = os.path.join(folder, "scene.tif")
    mem = gdal.GetDriverByName("MEM").Create("", 100, 50, 1, gdal.GDT_Byte)
    gdal.GetDriverByName("GTiff").CreateCopy(path, mem)
    with open(os.path.join(folder, "scene.tfw"), "w") as world:
        world.write("30\n0\n0\n-30\n500015\n4199985\n")
    reader, image, errors = read_ours(path, k.vtkGeoTIFFReader)
    assert image.GetSpacing()[:2] == (30, 30)
    assert image.GetOrigin()[:2] == (500015, 4198515)
    with open(os.path.join(folder, "scene.tfw"), "w") as world:
        world.write("30\n0\n0\n-30\n500015\n")
    reader.Modified()
    reader.Update()
    assert reader.GetOutput().GetOrigin()[:2] == (0, 0)


def test_failed_write_keeps_the_earlier_file(folder):
    path = os.path.join(folder, "keep.tif")
    first = vtk_image(np.full((4, 5, 1), 7, dtype="uint8"))
    writer = k.vtkTIFFWriterX()
    writer.SetInputData(first)
    writer.SetFileName(path)
    writer.Write()
    with open(path, "rb") as f:
        earlier = f.read()
    # Samples of bits: no TIFF sample type holds them.
    bad = vtk.vtkImageData()
    bad.SetDimensions(5, 4, 1)
    bits = vtk.vtkBitArray()
    bits.SetNumberOfTuples(20)
    bad.GetPointData().SetScalars(bits)
    writer.SetInputData(bad)
    errors = []
    writer.AddObserver("ErrorEvent", lambda o, e: errors.append(e))
    writer.Write()
    assert errors and writer.GetErrorCode() != 0
    with open(path, "rb") as f:
        assert f.read() == earlier
    assert sorted(os.listdir(folder)) == ["keep.tif"]


def test_no_data_and_palette_indices_reach_python(folder):
    reader = k.vtkGeoTIFFReader()
    reader.SetFileName(os.path.join(TERRA, "elev.tif"))
    reader.Update()
    assert reader.GetHasNoDataValue() == 1 and reader.GetNoDataValue() == -32768
    image = reader.GetOutput()
    assert image.GetFieldData().GetArray("NoDataValue").GetValue(0) == -32768
    scalars = image.GetPointData().GetScalars()
    assert scalars.GetInformation().Get(k.vtkTIFFReaderX.NO_DATA_VALUE()) == -32768

    path = os.path.join(folder, "classes.tif")
    ds = gdal.GetDriverByName("GTiff").Create(path, 6, 4, 1, gdal.GDT_Byte)
    table = gdal.ColorTable()
    for i in range(256):
        table.SetColorEntry(i, (i, 0, 255 - i, 255))
    ds.GetRasterBand(1).SetColorTable(table)
    classes = (np.arange(24, dtype=np.uint8) * 9).reshape(4, 6)
    ds.GetRasterBand(1).WriteArray(classes)
    ds = None
    reader = k.vtkTIFFReaderX()
    reader.SetFileName(path)
    reader.ExpandPaletteOff()
    reader.Update()
    image = reader.GetOutput()
    assert np.array_equal(vtk_to_numpy(image.GetPointData().GetScalars()).reshape(4, 6)[::-1], classes)
    colours = vtk_to_numpy(image.GetFieldData().GetArray("ColorMap"))
    assert colours.shape == (256, 3) and list(colours[9]) == [9 * 257, 0, (255 - 9) * 257]
    reader.ExpandPaletteOn()
    reader.Update()
    assert reader.GetOutput().GetNumberOfScalarComponents() == 3
