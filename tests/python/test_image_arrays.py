"""kartovex.image_to_array and array_to_image: a GeoTIFF read by
vtkGeoTIFFReader is the (bands, rows, columns) array GDAL's ReadAsArray
gives, with GDAL's geotransform, no-data value and CRS; an array written
back through vtkGeoTIFFWriter reads back the same in GDAL and rasterio."""
import os

import numpy as np
import pytest
import vtk
from osgeo import gdal

from conftest import REAL_GEOTIFFS, SAMPLES, require, short

pyproj = require("pyproj")
rasterio = require("rasterio")

import kartovex  # noqa: E402

gdal.UseExceptions()


def read(path):
    reader = kartovex.vtkGeoTIFFReader()
    reader.SetFileName(str(path))
    reader.ExpandPaletteOff()  # palette images as their indices, as GDAL gives them
    reader.Update()
    assert reader.GetErrorCode() == 0, path
    return reader


def write(image, system, path):
    writer = kartovex.vtkGeoTIFFWriter()
    writer.SetInputData(image)
    writer.SetCoordinateSystem(system)
    writer.SetFileName(str(path))
    writer.Write()
    assert writer.GetErrorCode() == 0, path
    return path


def gdal_view(path):
    """(array, geotransform, CRS, no-data) as GDAL reads the file, in the
    order image_to_array gives them."""
    ds = gdal.Open(str(path))
    array = ds.ReadAsArray()
    wkt = ds.GetProjection()
    return (array if array.ndim == 3 else array[np.newaxis], ds.GetGeoTransform(),
            pyproj.CRS.from_wkt(wkt) if wkt else None, ds.GetRasterBand(1).GetNoDataValue())


def same_nodata(a, b):
    return a == b or (a is not None and b is not None and np.isnan(a) and np.isnan(b))


def assert_as_gdal_reads(ours, path):
    array, transform, crs, nodata = ours
    expected, gt, expected_crs, expected_nodata = gdal_view(path)
    assert array.dtype == expected.dtype and array.shape == expected.shape
    assert np.array_equal(array, expected, equal_nan=True)
    assert transform == gt
    assert same_nodata(nodata, expected_nodata)
    if crs is None:
        # A system the library's coordinate systems do not hold (an
        # engineering one, terra's logo.tif).
        assert expected_crs is None or not (expected_crs.is_geographic or
                                            expected_crs.is_projected)
    else:
        assert crs == expected_crs


@pytest.mark.skipif(not REAL_GEOTIFFS, reason="R's sample GeoTIFFs are not installed")
@pytest.mark.parametrize("path", REAL_GEOTIFFS, ids=short)
def test_real_geotiffs_are_the_arrays_gdal_reads_and_write_back_so(path, tmp_path):
    ours = kartovex.image_to_array(read(path))
    assert_as_gdal_reads(ours, path)
    image, system = kartovex.array_to_image(*ours)
    copy = write(image, system, tmp_path / "copy.tif")
    again = gdal_view(copy)
    assert np.array_equal(again[0], ours[0], equal_nan=True)
    assert again[1] == ours[1]
    assert same_nodata(again[3], ours[3])
    if ours[2] is not None:
        assert again[2] == ours[2]


def test_a_cut_image_is_placed_where_it_now_lies():
    # The corner the file states holds only while the image stays in place.
    reader = read(os.path.join(SAMPLES, "elevation.tif"))
    cut = vtk.vtkExtractVOI()
    cut.SetInputConnection(reader.GetOutputPort())
    cut.SetVOI(5, 24, 10, 29, 0, 0)  # VTK rows run upwards from the bottom row
    cut.Update()
    array, transform, crs, _ = kartovex.image_to_array(cut.GetOutput(), reader.GetCoordinateSystem())
    full, gt, full_crs, _ = gdal_view(os.path.join(SAMPLES, "elevation.tif"))
    rows = full.shape[1]
    top = rows - 1 - 29
    assert np.array_equal(array, full[:, top:top + 20, 5:25])
    assert transform == pytest.approx((gt[0] + 5 * gt[1], gt[1], 0, gt[3] + top * gt[5], 0, gt[5]),
                                      rel=0, abs=1e-12)
    assert crs == full_crs


def test_huge_pixels_keep_their_exact_corner(tmp_path):
    # A corner plus half a pixel rounds away from the corner with pixels this size.
    transform = (1e18 + 64, 1e18, 0.0, 3e18, 0.0, -1e18)
    array = np.arange(6, dtype=np.uint16).reshape(1, 2, 3)
    image, system = kartovex.array_to_image(array, transform, "EPSG:3857", nodata=5)
    path = write(image, system, tmp_path / "huge.tif")
    assert gdal_view(path)[1] == transform
    ours = kartovex.image_to_array(read(path))
    assert ours[1] == transform and ours[3] == 5.0
    assert_as_gdal_reads(ours, path)


TRANSFORMS = [
    ("north up", (478000.0, 10.0, 0.0, 4978030.0, 0.0, -10.0)),
    ("rotated", (478000.0, 8.0, 6.0, 4978030.0, 6.0, -8.0)),
    ("south up", (478000.0, 10.0, 0.0, 4977990.0, 0.0, 10.0)),
]


@pytest.mark.parametrize("name, transform", TRANSFORMS, ids=[t[0] for t in TRANSFORMS])
@pytest.mark.parametrize("dtype", [np.uint8, np.int8, np.int16, np.float32, np.float64])
def test_arrays_written_read_back_in_rasterio(name, transform, dtype, tmp_path):
    values = (np.arange(2 * 3 * 4) - 7).astype(dtype).reshape(2, 3, 4)
    image, system = kartovex.array_to_image(values, rasterio.Affine.from_gdal(*transform),
                                            pyproj.CRS.from_epsg(32615), nodata=3)
    path = write(image, system, tmp_path / "grid.tif")
    with rasterio.open(path) as ds:
        assert np.array_equal(ds.read(), values)
        assert ds.transform.to_gdal() == pytest.approx(transform, rel=1e-15, abs=1e-9)
        assert ds.crs.to_epsg() == 32615
        assert ds.nodata == 3
    back = kartovex.image_to_array(read(path))
    assert np.array_equal(back[0], values)
    assert back[1] == pytest.approx(transform, rel=1e-15, abs=1e-9)


def test_a_plain_array_has_no_placement(tmp_path):
    image, system = kartovex.array_to_image(np.ones((2, 3), dtype=np.float32), None, None)
    assert system is None
    path = write(image, system, tmp_path / "plain.tif")
    ds = gdal.Open(str(path))
    assert ds.GetProjection() == "" and ds.GetGeoTransform(can_return_null=True) is None
    array, transform, crs, nodata = kartovex.image_to_array(read(path))
    assert array.shape == (1, 2, 3) and transform is None and crs is None and nodata is None
