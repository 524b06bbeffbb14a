"""The optional packages of the kartovex functions, imported only when a
function that needs one is called, so that ``import kartovex`` stays light."""
import importlib

# Where Debian ships each package.
DEBIAN_PACKAGES = {
    "geopandas": "python3-geopandas",
    "shapely": "python3-shapely",
    "pyproj": "python3-pyproj",
    "pandas": "python3-pandas",
    "numpy": "python3-numpy",
}


def need(module, function):
    """The module, or an ImportError naming the Debian package that holds it."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        top = module.split(".")[0]
        package = DEBIAN_PACKAGES.get(top, "python3-" + top)
        raise ImportError("kartovex.%s needs %s: install the Debian package %s"
                          % (function, top, package), name=top) from error
