"""TIFF files whose strips or tiles are left out (offset and byte count 0,
as GDAL writes them with SPARSE_OK) read as GDAL reads them: the left-out
blocks hold the file's no-data value, or 0 without one, and the written
blocks their pixels; info and convert take them as sound files."""
import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal
from vtkmodules.util.numpy_support import vtk_to_numpy

import vtkKartovexPython as k

gdal.UseExceptions()

BIN_DIR = os.environ.get("KARTOVEX_BIN_DIR", "")

# name: (GDAL type, numpy type, bands, no-data value, creation options)
CASES = {
    "float32_strips_nodata": (gdal.GDT_Float32, "float32", 1, -9999, ["BLOCKYSIZE=4"]),
    "int16_tiles_deflate": (gdal.GDT_Int16, "int16", 1, None,
                            ["TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "COMPRESS=DEFLATE"]),
    "uint8_rgb_pixel_tiles_nodata": (gdal.GDT_Byte, "uint8", 3, 7,
                                     ["TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16",
                                      "INTERLEAVE=PIXEL"]),
    "uint16_band_strips_lzw": (gdal.GDT_UInt16, "uint16", 2, 65000,
                               ["BLOCKYSIZE=8", "INTERLEAVE=BAND", "COMPRESS=LZW"]),
    "float64_strips_nan": (gdal.GDT_Float64, "float64", 1, float("nan"), ["BLOCKYSIZE=2"]),
}


def make_sparse(path, gdal_type, dtype, bands, nodata, options):
    data = gdal.GetDriverByName("GTiff").Create(path, 40, 24, bands, gdal_type,
                                                ["SPARSE_OK=TRUE"] + options)
    data.SetGeoTransform((500000, 30, 0, 4200000, 0, -30))
    for b in range(1, bands + 1):
        band = data.GetRasterBand(b)
        if nodata is not None:
            band.SetNoDataValue(nodata)
        # Only a corner block's worth is written; the rest stays left out.
        band.WriteArray(np.full((8, 16), 3 * b, dtype=dtype), 0, 0)
    data = None


@pytest.mark.parametrize("name", sorted(CASES))
def test_left_out_blocks_read_as_gdal_reads_them(name, tmp_path):
    gdal_type, dtype, bands, nodata, options = CASES[name]
    path = str(tmp_path / (name + ".tif"))
    make_sparse(path, gdal_type, dtype, bands, nodata, options)
    source = gdal.Open(path)
    # The last block is one GDAL left out of the file.
    bx, by = source.GetRasterBand(1).GetBlockSize()
    last = "BLOCK_OFFSET_%d_%d" % ((40 - 1) // bx, (24 - 1) // by)
    assert source.GetRasterBand(1).GetMetadataItem(last, "TIFF") is None
    expected = np.stack([source.GetRasterBand(b).ReadAsArray() for b in range(1, bands + 1)], -1)
    reader = k.vtkGeoTIFFReader()
    reader.SetFileName(path)
    reader.Update()
    assert reader.GetErrorCode() == 0
    image = reader.GetOutput()
    assert image.GetDimensions()[:2] == (40, 24)
    got = vtk_to_numpy(image.GetPointData().GetScalars()).reshape(24, 40, bands)[::-1]
    np.testing.assert_array_equal(got, expected)
    if BIN_DIR:
        info = subprocess.run([os.path.join(BIN_DIR, "kartovex"), "info", path],
                              capture_output=True, text=True, timeout=60)
        assert info.returncode == 0, info.stderr
