"""Points through the catalogue systems agree with PROJ's own EPSG systems, and
.prj texts as GDAL writes them resolve to their codes."""
import pytest
from osgeo import osr
from pyproj import Transformer

import vtkKartovexPython as k
from coordinate_points import esri_by_code, transform

POINTS = [(-93.0, 0.0), (-95.2, 30.5), (-90.6, 47.9)]


def esri_by_text(text):
    cs = k.vtkESRICoordinateSystem()
    cs.SetESRICoordinateSystemString(text)
    assert cs.Build() == 1
    return cs


@pytest.mark.parametrize("make", [lambda: esri_by_code(26915),
                                  lambda: esri_by_text(k.vtkUTMCoordinateSystem().GetESRIString())],
                         ids=["by code", "by UTM text"])
def test_utm_zone_15_round_trips_like_epsg_26915(make):
    geographic = esri_by_code(4269)
    utm = make()
    assert utm.GetESRICoordinateSystemId() == 26915
    projected = transform(geographic, utm, POINTS)
    expected = Transformer.from_crs("EPSG:4269", "EPSG:26915", always_xy=True)
    for (lon, lat), (x, y) in zip(POINTS, projected):
        ex, ey = expected.transform(lon, lat)
        assert x == pytest.approx(ex, abs=1e-6) and y == pytest.approx(ey, abs=1e-6)
    back = transform(utm, geographic, projected)
    for (lon, lat), (x, y) in zip(POINTS, back):
        assert x == pytest.approx(lon, abs=1e-9) and y == pytest.approx(lat, abs=1e-9)


def test_state_plane_feet_rows_work_in_us_feet_and_meter_rows_in_meters():
    # Louisiana South, NAD 1983: the meter and the feet twin, read by name.
    point = [(-91.1, 29.9)]
    geographic = esri_by_code(4269)
    for code, epsg in ((26982, "EPSG:26982"), (3452, "EPSG:3452")):
        text = esri_by_code(code).GetESRICoordinateSystemString()
        cs = esri_by_text(text)
        assert cs.GetESRICoordinateSystemId() == code
        (x, y), = transform(geographic, cs, point)
        ex, ey = Transformer.from_crs("EPSG:4269", epsg, always_xy=True).transform(*point[0])
        assert x == pytest.approx(ex, abs=1e-6) and y == pytest.approx(ey, abs=1e-6)


def test_guam_feet_lies_east_of_greenwich():
    # Guam (144.75 E, 13.47 N) sits at the zone's false origin.
    guam = esri_by_code(102766)
    (x, y), = transform(esri_by_code(4269), guam, [(144.7487507055556, 13.47246635277778)])
    assert x == pytest.approx(164041.6667, abs=0.01) and y == pytest.approx(164041.6667, abs=0.01)


@pytest.mark.parametrize("epsg", [4326, 4269, 26915, 26982, 3452, 2227, 3857, 31370, 28355, 32733])
def test_prj_text_written_by_gdal_resolves_to_its_code(epsg):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    srs.MorphToESRI()
    cs = k.vtkESRICoordinateSystem()
    cs.SetESRICoordinateSystemString(srs.ExportToWkt())
    built = cs.Build()
    assert cs.GetESRICoordinateSystemId() == epsg
    # WGS 84 / UTM zone 33S has a text but no definition row: PROJ's database
    # gives its definition.
    assert built == 1


def test_classes_are_in_the_module():
    assert k.vtkStatePlaneCoordinateSystem().GetZone() == 1702
    assert k.vtkESRICoordinateSystem().GetESRICoordinateSystemId() == 0
