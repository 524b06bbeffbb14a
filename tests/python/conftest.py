"""What the tests of the kartovex package's numpy, geopandas and image-array
functions share: the real sample data of R's packages (absent files are
skipped), a folder per test, and comparisons with geopandas and GDAL."""
import glob
import os

import numpy as np
import pytest

SITE = "/usr/lib/R/site-library"
SOURCE = os.environ.get("KARTOVEX_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SAMPLES = os.path.join(SOURCE, "examples", "data")

# Every Shapefile and GeoTIFF that R's sf, terra, stars, spData and maptools
# packages ship, as the other tests find them.
REAL_SHAPEFILES = sorted(glob.glob(os.path.join(SITE, "*", "*", "*.shp")))
REAL_GEOTIFFS = sorted(glob.glob(os.path.join(SITE, "*", "*", "*.tif")))


def short(path):
    return os.path.relpath(path, SITE) if path.startswith(SITE) else os.path.basename(path)


def require(module):
    """The module, or a skip naming the Debian package that holds it."""
    package = {"geopandas": "python3-geopandas", "rasterio": "python3-rasterio",
               "pandas": "python3-pandas", "shapely": "python3-shapely",
               "pyproj": "python3-pyproj", "shapefile": "python3-pyshp"}[module]
    return pytest.importorskip(module, reason="%s is not installed (%s)" % (module, package))


def canonical(geometry):
    """A geometry's parts and rings as coordinate tuples, polygons in sorted
    order and holes sorted within them: equal for the same rings grouped
    the same way, whatever the order of the parts (shapely's equals cannot
    judge invalid polygons, which real files hold)."""
    if geometry is None:
        return None
    kind = geometry.geom_type

    def polygon(p):
        return (tuple(p.exterior.coords), tuple(sorted(tuple(r.coords) for r in p.interiors)))

    if kind == "Polygon":
        return kind, polygon(geometry)
    if kind == "MultiPolygon":
        return kind, tuple(sorted(polygon(p) for p in geometry.geoms))
    if kind.startswith("Multi"):
        return kind, tuple(tuple(p.coords) for p in geometry.geoms)
    return kind, tuple(geometry.coords)


def assert_same_geometries(ours, theirs):
    assert len(ours) == len(theirs)
    for i, (a, b) in enumerate(zip(ours, theirs)):
        assert canonical(a) == canonical(b), "row %d: %s / %s" % (i, a, b)
        if a is not None:
            assert a.has_z == b.has_z, i
            if a.is_valid and b.is_valid:
                assert a.equals(b), i


def assert_same_crs(ours, theirs):
    """Equal CRSs; or, where the library names a .prj text by its catalogue
    code and GDAL keeps the text's unknown datum, the same name and the same
    coordinates."""
    if ours == theirs:
        return
    assert ours is not None and theirs is not None, (ours, theirs)
    assert ours.name == theirs.name, (ours.name, theirs.name)
    import pyproj
    west, south, east, north = ours.area_of_use.bounds if ours.area_of_use else (-10, -10, 10, 10)
    lon = np.linspace(west, east, 5)
    lat = np.linspace(max(south, -80), min(north, 80), 5)
    to_ours = pyproj.Transformer.from_crs("EPSG:4326", ours, always_xy=True)
    x, y = to_ours.transform(lon, lat)
    x2, y2 = pyproj.Transformer.from_crs(ours, theirs, always_xy=True).transform(x, y)
    assert np.allclose(x, x2, atol=1e-6) and np.allclose(y, y2, atol=1e-6)


def assert_same_values(ours, theirs, name):
    """One column of ours equals geopandas' column: missing values in the
    same rows, the others equal. geopandas reads dates as text and logical
    fields as T and F, which are mapped here."""
    import pandas as pd
    a, b = ours.reset_index(drop=True), theirs.reset_index(drop=True)
    assert a.isna().tolist() == b.isna().tolist(), name
    a, b = a[~a.isna()], b[~b.isna()]
    if np.issubdtype(a.dtype, np.datetime64):
        b = pd.to_datetime(b)
    elif a.dtype == object and len(a) and isinstance(a.iloc[0], bool):
        b = b.map({"T": True, "F": False})
    if a.dtype.kind in "iuf" and b.dtype.kind in "iuf":
        assert np.array_equal(a.to_numpy(float), b.to_numpy(float)), name
    else:
        assert a.tolist() == b.tolist(), name


def assert_frames_equal(ours, theirs):
    assert list(ours.columns) == list(theirs.columns)
    assert len(ours) == len(theirs)
    for name in theirs.columns:
        if name == theirs.geometry.name:
            continue
        if theirs[name].dtype.kind in "iuf":
            assert ours[name].dtype == theirs[name].dtype, name
        assert_same_values(ours[name], theirs[name], name)
    assert_same_geometries(list(ours.geometry), list(theirs.geometry))
    assert_same_crs(ours.crs, theirs.crs)
