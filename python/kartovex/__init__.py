"""vtkKartovex: geographic data in VTK pipelines.

The classes live in the compiled module kartovex.vtkKartovex; they are
re-exported here so that ``import kartovex`` gives them all. Beside them:

- columns(data), set_columns(data, values): attribute columns as numpy arrays;
- to_geodataframe(polydata), from_geodataframe(gdf): records as GeoDataFrame rows;
- image_to_array(image), array_to_image(array, transform, crs, nodata=None):
  images as arrays with GDAL's geotransform, the CRS and the no-data value.

geopandas, shapely and pyproj are imported only when a function needs them.
"""
import vtkmodules.vtkCommonCore  # noqa: F401  (base classes first)
from .vtkKartovex import *  # noqa: F401,F403
from ._tables import columns, set_columns  # noqa: F401
from ._features import to_geodataframe, from_geodataframe  # noqa: F401
from ._images import image_to_array, array_to_image  # noqa: F401
