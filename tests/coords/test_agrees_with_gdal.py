"""Reprojection agrees with GDAL: datum shifts between catalogue systems as
GDAL's CoordinateTransformation applies them, and .prj files of the
geographic, UTM and State Plane systems that GDAL reads as the systems they
are."""
import os
import tempfile

import pytest
from osgeo import ogr, osr
from pyproj import Transformer

import vtkKartovexPython as k
from coordinate_points import esri_by_code, transform
from vtkmodules.vtkCommonCore import vtkPoints
from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkPolyData

osr.UseExceptions()
ogr.UseExceptions()

# Points in and near the area of each target (longitude, latitude).
TARGETS = {
    27700: [(-0.1276, 51.5072), (-3.19, 55.95), (-1.5, 53.0)],   # British grid
    28992: [(4.9041, 52.3676), (5.5, 52.0), (6.5, 53.2)],        # RD New
    31467: [(13.405, 52.52), (9.0, 50.0), (10.5, 51.0)],         # DHDN zone 3
    2056: [(8.5417, 47.3769), (7.45, 46.95), (6.2, 46.2)],       # CH1903+
    4230: [(2.35, 48.85), (13.4, 52.5), (-3.7, 40.4)],           # ED50
    32725: [(-35.0, -8.0), (-36.5, -9.5)],                       # no definition row
    28355: [(147.0, -37.8), (145.0, -42.0)],
    31985: [(-34.9, -8.05), (-35.5, -7.1)],
    2163: [(-100.0, 45.0), (-90.0, 38.0), (-120.0, 47.0)],       # no text row
    3857: [(10.0, 50.0), (-93.0, 45.0)],
    26915: [(-93.0, 45.0), (-95.0, 30.0)],
    2264: [(-79.0, 35.5), (-77.0, 35.9)],                        # NAD 1983 feet
}


def gdal_srs(definition):
    srs = osr.SpatialReference()
    if isinstance(definition, int):
        srs.ImportFromEPSG(definition)
    else:
        srs.SetFromUserInput(definition)
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return srs


def gdal_transform(source, target, points):
    ct = osr.CoordinateTransformation(gdal_srs(source), gdal_srs(target))
    return [ct.TransformPoint(x, y)[:2] for x, y in points]


def max_difference(a, b):
    return max(max(abs(p[0] - q[0]), abs(p[1] - q[1])) for p, q in zip(a, b))


@pytest.mark.parametrize("source", [4326, 4269])
@pytest.mark.parametrize("target", sorted(TARGETS))
def test_catalogue_systems_reproject_as_gdal_does(source, target):
    points = TARGETS[target]
    if source != 4326:
        points = transform(esri_by_code(4326), esri_by_code(source), points)
    ours = transform(esri_by_code(source), esri_by_code(target), points)
    if target == 2163:
        # GDAL replaces EPSG's sphere-based 2163 by a NAD 1927 one of its own;
        # PROJ's EPSG system is the reference here.
        peer = Transformer.from_crs(source, target, always_xy=True)
        theirs = [peer.transform(x, y) for x, y in points]
    else:
        theirs = gdal_transform(source, target, points)
    tolerance = 1e-9 if target == 4230 else 1e-6
    assert max_difference(ours, theirs) < tolerance
    # And back.
    back = transform(esri_by_code(target), esri_by_code(source), ours)
    assert max_difference(back, points) < 1e-7


def test_datum_shifts_are_not_skipped():
    # ED50 lies about 100 m off WGS 84 in Paris: the shift must show.
    (lon, lat), = transform(esri_by_code(4326), esri_by_code(4230), [(2.35, 48.85)])
    assert abs(lon - 2.35) + abs(lat - 48.85) > 5e-4


def make_points(points):
    pts = vtkPoints()
    pts.SetDataTypeToDouble()
    verts = vtkCellArray()
    for i, (x, y) in enumerate(points):
        pts.InsertNextPoint(x, y, 0.0)
        verts.InsertNextCell(1)
        verts.InsertCellPoint(i)
    data = vtkPolyData()
    data.SetPoints(pts)
    data.SetVerts(verts)
    return data


def gdal_reads_back(system, points, folder):
    """Writes points in system as a Shapefile; GDAL reprojects the .prj's
    system to WGS 84. Returns GDAL's longitudes and latitudes."""
    path = os.path.join(folder, "points.shp")
    writer = k.vtkShapefileWriter()
    writer.SetFileName(path)
    writer.SetInputData(make_points(points))
    writer.SetCoordinateSystem(system)
    assert writer.Write() == 1
    ds = ogr.Open(path)
    layer = ds.GetLayer()
    srs = layer.GetSpatialRef()
    assert srs is not None
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    ct = osr.CoordinateTransformation(srs, gdal_srs(4326))
    return [ct.TransformPoint(*f.GetGeometryRef().GetPoint_2D(0))[:2] for f in layer]


def geographic(datum):
    cs = k.vtkGeographicCoordinateSystem()
    if datum == "NAD27":
        cs.SetDatumToNAD27()
    return cs


def utm(zone, north, datum):
    cs = k.vtkUTMCoordinateSystem()
    cs.SetZone(zone)
    cs.SetNorth(1 if north else 0)
    if datum == "NAD27":
        cs.SetDatumToNAD27()
    elif datum != "NAD83":
        cs.SetProperty("+datum", datum)
    return cs


@pytest.mark.parametrize("label, make, epsg, lonlat", [
    ("geographic NAD 1983", lambda: geographic("NAD83"), 4269, [(-93.0, 45.0), (-120.5, 38.25)]),
    ("geographic NAD 1927", lambda: geographic("NAD27"), 4267, [(-93.0, 45.0), (-100.25, 40.5)]),
    ("UTM 10 north NAD 1983", lambda: utm(10, True, "NAD83"), 26910, [(-123.0, 45.0), (-121.5, 38.0)]),
    ("UTM 15 north NAD 1983", lambda: utm(15, True, "NAD83"), 26915, [(-93.0, 45.0), (-94.5, 30.0)]),
    ("UTM 10 north NAD 1927", lambda: utm(10, True, "NAD27"), 26710, [(-123.0, 45.0)]),
    ("UTM 33 south WGS 84", lambda: utm(33, False, "WGS84"), 32733, [(15.0, -10.0), (13.5, -30.0)]),
    ("State Plane 1702 feet", lambda: k.vtkStatePlaneCoordinateSystem(), 3452, [(-91.1, 29.9)]),
])
def test_gdal_reads_our_prj_as_its_own_epsg_system(label, make, epsg, lonlat):
    system = make()
    # The points in the system, as PROJ places them for the EPSG system.
    to_system = Transformer.from_crs(4326, epsg, always_xy=True)
    points = [to_system.transform(x, y) for x, y in lonlat]
    with tempfile.TemporaryDirectory(prefix="kartovex-gdal-") as folder:
        theirs = gdal_reads_back(system, points, folder)
    expected = gdal_transform(epsg, 4326, points)
    assert max_difference(theirs, expected) < 1e-7, label
    # Our own reprojection of the points agrees too.
    ours = transform(system, esri_by_code(4326), points)
    assert max_difference(ours, expected) < 1e-7, label


def test_utm_zone_15_text_is_the_catalogue_row():
    assert k.vtkUTMCoordinateSystem().GetESRIString() == esri_by_code(26915).GetESRIString()
    assert utm(33, False, "WGS84").GetESRIString() == esri_by_code(32733).GetESRIString()
    gcs = geographic("NAD27").GetESRIString()
    assert "6378206.4,294.9786982]" in gcs and 'UNIT["Degree",0.0174532925199433]' in gcs


def test_codes_without_rows_build_from_proj():
    south = esri_by_code(32725)
    assert south.GetESRICoordinateSystemString().startswith('PROJCS["WGS_1984_UTM_Zone_25S"')
    atlas = esri_by_code(2163)
    srs = osr.SpatialReference()
    srs.ImportFromWkt(atlas.GetESRICoordinateSystemString())
    assert srs.GetAttrValue("PROJECTION") == "Lambert_Azimuthal_Equal_Area"


def test_a_text_the_catalogue_does_not_name_builds_through_proj():
    # GDAL's OGC text of a system ESRI names otherwise; and a custom grid.
    for definition, epsg in [(31985, 31985), ("+proj=tmerc +lon_0=-93.25 +lat_0=44.5 +k=1 "
                                               "+x_0=1000 +y_0=2000 +datum=NAD83 +units=m", None)]:
        srs = gdal_srs(definition)
        cs = k.vtkESRICoordinateSystem()
        cs.SetESRICoordinateSystemString(srs.ExportToWkt())
        assert cs.Build() == 1
        assert cs.GetESRICoordinateSystemId() == (epsg if epsg else -999)
        points = [(-93.0, 45.0)] if epsg is None else [(-34.9, -8.05)]
        ours = transform(esri_by_code(4326), cs, points)
        theirs = gdal_transform(4326, srs.ExportToWkt(), points)
        assert max_difference(ours, theirs) < 1e-6
