"""vtkKartovex: geographic data in VTK pipelines.

The classes live in the compiled module kartovex.vtkKartovex; they are
re-exported here so that ``import kartovex`` gives them all. Beside them:

- columns(data), set_columns(data, values): attribute columns as numpy arrays;
- to_geodataframe(polydata), from_geodataframe(gdf): records as GeoDataFrame rows;
- image_to_array(image), array_to_image(array, transform, crs, nodata=None):
  images as arrays with GDAL's geotransform, the CRS and the no-data value.

Their modules (and numpy with them) are imported when a function is first
named; geopandas, shapely and pyproj only when a function needs them.
"""
import vtkmodules.vtkCommonCore  # noqa: F401  (base classes first)
from .vtkKartovex import *  # noqa: F401,F403

# The functions and the module of the package that holds each.
_FUNCTIONS = {
    "columns": "_tables", "set_columns": "_tables",
    "to_geodataframe": "_features", "from_geodataframe": "_features",
    "image_to_array": "_images", "array_to_image": "_images",
}


def __getattr__(name):
    module = _FUNCTIONS.get(name)
    if module is None:
        raise AttributeError("module 'kartovex' has no attribute %r" % name)
    from ._imports import need
    need("numpy", name)
    import importlib
    function = getattr(importlib.import_module("." + module, __name__), name)
    globals()[name] = function
    return function


def __dir__():
    return sorted(set(globals()) | set(_FUNCTIONS))
