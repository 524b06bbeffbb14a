"""vtkImageReprojection against gdalwarp with the same target grid, on the
real GeoTIFFs of the sample data (terra's elev.tif to web Mercator and to UTM
zone 32, stars' L7_ETMs and olinda_dem from UTM 25S to WGS 84) and on small
images of every sample type: gdalwarp's default grid; nearest gives
gdalwarp's pixels; bilinear and cubic (also down-sampled, with widened
kernels) agree within one unit of an integer type on at most 0.1% of the
pixels (1e-4 of the values for floats); no-data where gdalwarp has it. The
output written with vtkGeoTIFFWriter reads in GDAL at the same place in the
same system."""
import os
import subprocess

import numpy as np
import pytest
from osgeo import gdal, osr
from vtkmodules.util.numpy_support import vtk_to_numpy

import vtkKartovexPython as k

gdal.UseExceptions()

TERRA = "/usr/lib/R/site-library/terra/ex"
STARS = "/usr/lib/R/site-library/stars/tif"
ELEV = os.path.join(TERRA, "elev.tif")
L7 = os.path.join(STARS, "L7_ETMs.tif")
OLINDA = os.path.join(STARS, "olinda_dem_utm25s.tif")
MODES = {"near": 0, "bilinear": 1, "cubic": 2}


def system(code):
    """The library's system of an EPSG code (built from the code itself)."""
    srs = osr.SpatialReference()
    srs.SetFromUserInput(code)
    cs = k.vtkCoordinateSystem()
    cs.SetPropertyString(srs.ExportToProj4())
    cs.SetAuthoritySource(code)
    return cs


def ours(path, to, r, te=None, tr=None, ts=None):
    reader = k.vtkGeoTIFFReader()
    reader.SetFileName(path)
    warp = k.vtkImageReprojection()
    warp.SetInputConnection(reader.GetOutputPort())
    warp.SetSourceCoordinateSystem(reader.GetCoordinateSystem())
    warp.SetTargetCoordinateSystem(system(to))
    warp.SetResamplingMode(MODES[r])
    if te:
        warp.SetOutputBounds(te[0], te[2], te[1], te[3])
    if tr:
        warp.SetOutputSpacing(*tr)
    if ts:
        warp.SetOutputDimensions(*ts)
    warp.Update()
    image = warp.GetOutput()
    nx, ny, _ = image.GetDimensions()
    scalars = image.GetPointData().GetScalars()
    values = vtk_to_numpy(scalars).reshape(ny, nx, -1)[::-1]
    return warp, image, np.moveaxis(values, -1, 0)


def theirs(path, to, r, out, te=None, tr=None, ts=None):
    # Full resolution, as the library reads it (L7_ETMs has overviews).
    args = ["gdalwarp", "-q", "-overwrite", "-ovr", "NONE", "-t_srs", to, "-r", r]
    if te:
        args += ["-te"] + [repr(v) for v in te]
    if tr:
        args += ["-tr"] + [repr(v) for v in tr]
    if ts:
        args += ["-ts"] + [str(v) for v in ts]
    subprocess.run(args + [path, out], check=True)
    ds = gdal.Open(out)
    values = ds.ReadAsArray()
    if values.ndim == 2:
        values = values[None]
    return ds.GetGeoTransform(), (ds.RasterXSize, ds.RasterYSize), \
        ds.GetRasterBand(1).GetNoDataValue(), values


def compare(a, b, nodata, r, dtype):
    """Pixels of ours (a) against gdalwarp's (b)."""
    assert a.shape == b.shape
    if nodata is not None:
        valid_a = ~((a == nodata) | (np.isnan(a) & np.isnan(nodata)))
        valid_b = ~((b == nodata) | (np.isnan(b) & np.isnan(nodata)))
        np.testing.assert_array_equal(valid_a, valid_b)
    if r == "near":
        np.testing.assert_array_equal(a, b)
        return
    diff = np.abs(a.astype(float) - b.astype(float))
    if nodata is not None:
        diff = diff[valid_a]
    if np.issubdtype(dtype, np.integer):
        assert np.max(diff, initial=0) <= 1
        # Rounding apart on a few pixels at most.
        assert np.mean(diff > 0) <= 0.001
    else:
        assert np.nanmax(diff, initial=0) <= 1e-4 * max(1.0, np.nanmax(np.abs(b)))


REAL = [
    ("elev_3857", ELEV, "EPSG:3857"),
    ("elev_utm32", ELEV, "EPSG:32632"),
    ("l7_4326", L7, "EPSG:4326"),
    ("olinda_4326", OLINDA, "EPSG:4326"),
]


@pytest.mark.parametrize("name,path,to", REAL, ids=[c[0] for c in REAL])
def test_default_grid_and_pixels_are_gdalwarps(name, path, to, tmp_path):
    for r in MODES:
        warp, image, values = ours(path, to, r)
        gt, size, nodata, expected = theirs(path, to, r, str(tmp_path / "g.tif"))
        assert image.GetDimensions()[:2] == size
        np.testing.assert_allclose(warp.GetOutputGeoTransform(), gt, rtol=1e-9, atol=1e-9 * abs(gt[1]))
        # The image's own placement: origin at the centre of the bottom-left pixel.
        origin = image.GetOrigin()
        assert origin[0] == pytest.approx(gt[0] + gt[1] / 2, rel=1e-12)
        assert origin[1] == pytest.approx(gt[3] + gt[5] * (size[1] - 0.5), rel=1e-12)
        compare(values, expected, nodata, r, values.dtype)


# (name, path, to, -te, -tr, -ts); the first and fifth down-sample.
GRIDS = [
    ("elev_te_tr_down", ELEV, "EPSG:3857", (640000.0, 6400000.0, 760000.0, 6480000.0), (3000.0, 3000.0), None),
    ("elev_te_ts", ELEV, "EPSG:3857", (650000.0, 6410000.0, 740000.0, 6470000.0), None, (300, 200)),
    ("elev_tr", ELEV, "EPSG:32632", None, (500.0, 250.0), None),
    ("olinda_te", OLINDA, "EPSG:4326", (-34.9, -8.03, -34.85, -7.96), None, None),
    ("l7_ts_width_down", L7, "EPSG:4326", None, None, (100, 0)),
    ("l7_ts_height", L7, "EPSG:4326", None, None, (0, 500)),
]


@pytest.mark.parametrize("name,path,to,te,tr,ts", GRIDS, ids=[c[0] for c in GRIDS])
def test_given_grids_match_gdalwarp(name, path, to, te, tr, ts, tmp_path):
    for r in MODES:
        warp, image, values = ours(path, to, r, te, tr, ts)
        gt, size, nodata, expected = theirs(path, to, r, str(tmp_path / "g.tif"), te, tr, ts)
        assert image.GetDimensions()[:2] == size
        np.testing.assert_allclose(warp.GetOutputGeoTransform(), gt, rtol=1e-9, atol=1e-9 * abs(gt[1]))
        compare(values, expected, nodata, r, values.dtype)


# (numpy type, GDAL type, bands, no-data)
TYPES = [
    ("uint8", gdal.GDT_Byte, 1, None),
    ("uint8", gdal.GDT_Byte, 3, 0),
    ("int16", gdal.GDT_Int16, 1, -32768),
    ("uint16", gdal.GDT_UInt16, 2, None),
    ("int32", gdal.GDT_Int32, 1, -99999),
    ("uint32", gdal.GDT_UInt32, 1, 4000000000),
    ("int64", gdal.GDT_Int64, 1, -1),
    ("float32", gdal.GDT_Float32, 1, -9999.0),
    ("float32", gdal.GDT_Float32, 1, float("nan")),
    ("float64", gdal.GDT_Float64, 2, None),
]


@pytest.mark.parametrize("dtype,gtype,bands,nodata", TYPES,
                         ids=[f"{t[0]}x{t[2]}-{t[3]}" for t in TYPES])
def test_every_sample_type_and_band(dtype, gtype, bands, nodata, tmp_path):
    # 60 x 45 pixels of 250 m in UTM 33N with a no-data block (where the
    # type has one); values spread over the type's range.
    rng = np.random.default_rng(7)
    if np.issubdtype(np.dtype(dtype), np.integer):
        info = np.iinfo(dtype)
        data = rng.integers(max(info.min, -100000), min(info.max, 3000000000), (bands, 45, 60),
                            endpoint=True).astype(dtype)
    else:
        data = rng.normal(300, 80, (bands, 45, 60)).astype(dtype)
    if nodata is not None:
        data[:, 20:26, 30:35] = nodata
    path = str(tmp_path / "source.tif")
    ds = gdal.GetDriverByName("GTiff").Create(path, 60, 45, bands, gtype)
    ds.SetGeoTransform((500000, 250, 0, 5200000, 0, -250))
    ds.SetProjection(_wkt(32633))
    for b in range(bands):
        band = ds.GetRasterBand(b + 1)
        band.WriteArray(data[b])
        if nodata is not None:
            band.SetNoDataValue(nodata)
    ds = None
    for r in MODES:
        _, image, values = ours(path, "EPSG:4326", r)
        assert values.dtype == np.dtype(dtype)
        assert values.shape[0] == bands
        _, size, expected_nodata, expected = theirs(path, "EPSG:4326", r, str(tmp_path / "g.tif"))
        assert image.GetDimensions()[:2] == size
        compare(values, expected, expected_nodata, r, values.dtype)
        declared = image.GetFieldData().GetArray("NoDataValue")
        if nodata is None:
            assert declared is None
        else:
            assert declared.GetValue(0) == pytest.approx(nodata, nan_ok=True)


def _wkt(code):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(code)
    return srs.ExportToWkt()


@pytest.mark.parametrize("path,to", [(ELEV, "EPSG:3857"), (ELEV, "EPSG:32632"), (L7, "EPSG:4326")],
                         ids=["elev_3857", "elev_utm32", "l7_4326"])
def test_written_output_reads_in_gdal_at_the_same_place_and_system(path, to, tmp_path):
    warp, image, values = ours(path, to, "bilinear")
    out = str(tmp_path / "warped.tif")
    writer = k.vtkGeoTIFFWriter()
    writer.SetInputConnection(warp.GetOutputPort())
    writer.SetCoordinateSystem(warp.GetOutputCoordinateSystem())
    writer.SetFileName(out)
    writer.Write()
    assert writer.GetErrorCode() == 0
    ds = gdal.Open(out)
    assert (ds.RasterXSize, ds.RasterYSize, ds.RasterCount) == image.GetDimensions()[:2] + (values.shape[0],)
    assert ds.GetGeoTransform() == pytest.approx(warp.GetOutputGeoTransform(), rel=1e-12)
    srs = ds.GetSpatialRef()
    expected = osr.SpatialReference()
    expected.SetFromUserInput(to)
    assert srs.IsSame(expected, ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES"])
    srs.AutoIdentifyEPSG()
    assert "EPSG:" + srs.GetAuthorityCode(None) == to
    read = ds.ReadAsArray()
    np.testing.assert_array_equal(read.reshape(values.shape), values)
    source = gdal.Open(path)
    source_nodata = source.GetRasterBand(1).GetNoDataValue()
    assert ds.GetRasterBand(1).GetNoDataValue() == source_nodata
