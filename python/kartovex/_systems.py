"""Coordinate systems between the library and pyproj."""
from . import vtkKartovex as _k
from ._imports import need


def to_pyproj(system, function):
    """The pyproj CRS of system: a vtkCoordinateSystem (through the
    well-known text of its build; None when it does not build), None, or
    anything pyproj.CRS.from_user_input reads."""
    if system is None:
        return None
    pyproj = need("pyproj", function)
    if isinstance(system, _k.vtkCoordinateSystem):
        text = system.GetWellKnownText()
        return pyproj.CRS.from_wkt(text) if text else None
    return pyproj.CRS.from_user_input(system)


def from_pyproj(crs, function):
    """A vtkESRICoordinateSystem for the writers: built from the EPSG code
    the CRS is (name and meaning), else from its ESRI well-known text, so
    that the Shapefile writer's .prj and the GeoTIFF writer's keys say the
    same system. None for no CRS; a vtkCoordinateSystem is taken as it is."""
    if crs is None or isinstance(crs, _k.vtkCoordinateSystem):
        return crs
    pyproj = need("pyproj", function)
    crs = pyproj.CRS.from_user_input(crs)
    system = _k.vtkESRICoordinateSystem()
    authority = crs.to_authority(min_confidence=100)
    if authority and authority[0] == "EPSG" and authority[1].isdigit():
        system.SetESRICoordinateSystemId(int(authority[1]))
        if system.Build():
            return system
        system = _k.vtkESRICoordinateSystem()
    text = crs.to_wkt("WKT1_ESRI")
    if not text:
        raise ValueError("the coordinate system has no ESRI well-known text: %s" % crs.name)
    system.SetESRICoordinateSystemString(text)
    system.Build()
    return system
