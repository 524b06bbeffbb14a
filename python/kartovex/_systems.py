"""Coordinate systems between the library and pyproj."""
import warnings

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
    """A vtkCoordinateSystem for the writers, of PROJ's parameters of the
    CRS and built from the CRS itself: from its EPSG (else ESRI) code when
    it is that system (name and meaning), else from its well-known text, as
    the GeoTIFF reader builds the systems it reads, so that the Shapefile
    writer's .prj and the GeoTIFF writer's keys name the same system. None
    for no CRS; a vtkCoordinateSystem is taken as it is."""
    if crs is None or isinstance(crs, _k.vtkCoordinateSystem):
        return crs
    pyproj = need("pyproj", function)
    crs = pyproj.CRS.from_user_input(crs)
    with warnings.catch_warnings():
        # The parameters alone lose names and datums: the source keeps them.
        warnings.simplefilter("ignore", UserWarning)
        parameters = crs.to_proj4()
    if not parameters:
        raise ValueError("%s has no PROJ parameters, which a vtkCoordinateSystem holds" % crs.name)
    authority = crs.to_authority(min_confidence=100)
    if authority and authority[0] in ("EPSG", "ESRI"):
        source = "%s:%s" % authority
    else:
        source = crs.to_wkt()
    system = _k.vtkCoordinateSystem()
    system.SetPropertyString(parameters)
    system.SetAuthoritySource(source)
    if not system.Build():
        raise ValueError("the coordinate system %s does not build: %s"
                         % (crs.name, system.GetErrorStatus()))
    return system
