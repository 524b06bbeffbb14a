"""Every State Plane zone of the zone tables, on NAD 1927 and NAD 1983, in feet
and in meters: a Shapefile written with vtkStatePlaneCoordinateSystem is where
GDAL puts it. A point near the middle of the zone is projected with the zone's
published definition (the zone table's text with +units=us-ft or m) and
written with the system; then
  - GDAL, reading the .prj the writer made, puts it back on the zone's datum
    (EPSG:4267 or 4269) within BOUND of where it came from,
  - our transform to the geographic system of that datum does the same,
  - so does the system our own reading of that .prj gives (the name lookup of
    vtkESRICoordinateSystem, as vtkShapefileReader reads it),
  - for the first zone of each state on NAD 1983 in feet, GDAL's reprojection
    of the .prj to EPSG:4326 and ours to the catalogue's 4326 agree within
    BOUND (the same datum transformation).
The few zones that differ are listed in KNOWN with what makes them differ;
the test fails when another zone differs or a listed one no longer does."""
import math
import os
import re
import sys
import tempfile

import pytest
from osgeo import osr
from pyproj import Transformer

import vtkKartovexPython as k
from vtkmodules.vtkCommonCore import vtkPoints
from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkPolyData

sys.path.insert(0, os.path.join(os.environ.get("KARTOVEX_SOURCE_DIR", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")), "tools"))
import catalogue_tables as data  # noqa: E402

osr.UseExceptions()

# Largest distance on the ground, in meters, between two placements of a point.
BOUND = 0.002

# (datum, units, zone) -> {check: why it differs}.
MICHIGAN = ("the nad27 zone uses Michigan's enlarged Clarke 1866 ellipsoid "
            "(a=6378450.047); ESRI's rows 26788-26790 of the zone's name use the plain one, "
            "6-7 m apart; EPSG's current systems 6966, 6201, 6202 have no row of that name")
RHODE_ISLAND = ("the nad27 scale factor is .99999375 (1 - 1/160000); ESRI's and "
                "EPSG's 32030 round it to 0.9999938, 5 mm apart at the zone's middle")
KNOWN = {
    (27, "ft", 2111): {"prj": MICHIGAN, "read": MICHIGAN},
    (27, "ft", 2112): {"prj": MICHIGAN, "read": MICHIGAN},
    (27, "ft", 2113): {"prj": MICHIGAN, "read": MICHIGAN},
    (27, "ft", 3800): {"prj": RHODE_ISLAND, "read": RHODE_ISLAND},
}


def zone_table(datum):
    return data.code_rows("StatePlaneZonesNAD%d.inc" % datum)


def degrees(value):
    """A PROJ angle (-85d50, 57, 41d5'30.5) in decimal degrees."""
    m = re.match(r"^(-?)(\d+(?:\.\d*)?)(?:d(\d+(?:\.\d*)?)?)?(?:'(\d+(?:\.\d*)?))?", value)
    sign = -1 if m[1] else 1
    return sign * (float(m[2]) + float(m[3] or 0) / 60 + float(m[4] or 0) / 3600)


def middle(text):
    """Longitude and latitude near the middle of a zone, from its definition."""
    p = dict(w.split("=", 1) for w in text.split() if "=" in w)
    lon = degrees(p.get("lon_0", p.get("lonc", "0")))
    if p["proj"] == "lcc":
        lat = (degrees(p["lat_1"]) + degrees(p["lat_2"])) / 2
    elif p["proj"] == "tmerc":
        lat = degrees(p["lat_0"]) + 1  # the origin lies south of the zone
    else:
        lat = degrees(p["lat_0"])
    return lon, lat


def srs(definition):
    s = osr.SpatialReference()
    if isinstance(definition, int):
        s.ImportFromEPSG(definition)
    else:
        s.SetFromUserInput(definition)
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return s


def meters(a, b):
    lat = math.radians((a[1] + b[1]) / 2)
    return math.hypot((a[0] - b[0]) * 111320 * math.cos(lat), (a[1] - b[1]) * 110574)


def state_plane(datum, units, zone):
    cs = k.vtkStatePlaneCoordinateSystem()
    if datum == 27:
        cs.SetDatumToNAD27()
    if units == "m":
        cs.SetUnitsToMeters()
    cs.SetZone(zone)
    assert cs.GetErrorCode() == 0, (datum, units, zone, cs.GetErrorStatus())
    return cs


def ours(reference, target, x, y):
    t = k.vtkCoordinateSystemTransform()
    t.SetReferenceCoordinateSystem(reference)
    t.SetTargetCoordinateSystem(target)
    source = vtkPoints()
    source.SetDataTypeToDouble()
    source.InsertNextPoint(x, y, 0.0)
    out = vtkPoints()
    out.SetDataTypeToDouble()
    t.TransformPoints(source, out)
    return out.GetPoint(0)[:2]


def write_point(path, system, x, y):
    pts = vtkPoints()
    pts.SetDataTypeToDouble()
    pts.InsertNextPoint(x, y, 0.0)
    verts = vtkCellArray()
    verts.InsertNextCell(1)
    verts.InsertCellPoint(0)
    poly = vtkPolyData()
    poly.SetPoints(pts)
    poly.SetVerts(verts)
    writer = k.vtkShapefileWriter()
    writer.SetFileName(path)
    writer.SetInputData(poly)
    writer.SetCoordinateSystem(system)
    assert writer.Write() == 1, path


@pytest.mark.parametrize("datum, units", [(27, "ft"), (27, "m"), (83, "ft"), (83, "m")])
def test_every_zone_is_where_gdal_puts_it(datum, units):
    on_datum = srs(4267 if datum == 27 else 4269)
    our_geographic = k.vtkGeographicCoordinateSystem()
    if datum == 27:
        our_geographic.SetDatumToNAD27()
    wgs84 = srs(4326)
    our_wgs84 = k.vtkESRICoordinateSystem()
    our_wgs84.SetESRICoordinateSystemId(4326)
    assert our_wgs84.Build() == 1

    zones = zone_table(datum)
    assert len(zones) == (134 if datum == 27 else 123)
    differ = {}
    with tempfile.TemporaryDirectory(prefix="kartovex-stateplane-") as folder:
        for zone, text in zones:
            # The published definition as a bare projection (no search of
            # PROJ's database), from degrees to the zone's unit.
            published = Transformer.from_pipeline(
                "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step " +
                " ".join("+" + w for w in text.split()) +
                (" +units=us-ft" if units == "ft" else " +units=m"))
            lonlat = middle(text)
            x, y = published.transform(*lonlat)

            system = state_plane(datum, units, zone)
            path = os.path.join(folder, "z%d.shp" % zone)
            write_point(path, system, x, y)
            # The .prj as GDAL reads it (the Shapefile driver's own reading
            # adds a search for a matching EPSG code, 50 ms a file).
            with open(path[:-4] + ".prj", encoding="ascii") as f:
                text_of_prj = f.read()
            prj = srs(text_of_prj)
            read_back = k.vtkESRICoordinateSystem()
            read_back.SetESRICoordinateSystemString(text_of_prj.strip())
            assert read_back.Build() == 1, (datum, units, zone)

            gaps = {
                "prj": meters(osr.CoordinateTransformation(prj, on_datum)
                              .TransformPoint(x, y)[:2], lonlat),
                "ours": meters(ours(system, our_geographic, x, y), lonlat),
                "read": meters(ours(read_back, our_geographic, x, y), lonlat),
            }
            if datum == 83 and units == "ft" and zone % 100 <= 1:
                # The first zone of each state: GDAL's datum transformation
                # from the .prj to WGS 84 is ours (the search for it takes
                # 100 ms a zone on NAD 1927, so once for the datum's rows).
                gaps["4326"] = meters(
                    osr.CoordinateTransformation(prj, wgs84).TransformPoint(x, y)[:2],
                    ours(system, our_wgs84, x, y))
            for check, gap in gaps.items():
                if not gap <= BOUND:
                    differ.setdefault((datum, units, zone), {})[check] = gap

    known = {key: set(checks) for key, checks in KNOWN.items() if key[:2] == (datum, units)}
    found = {key: set(checks) for key, checks in differ.items()}
    assert found == known, "zones whose placements differ by more than %g m: %s" % (
        BOUND, {key: {c: round(g, 4) for c, g in checks.items()} for key, checks in differ.items()})
