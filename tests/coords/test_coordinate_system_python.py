"""The coordinate systems and the reprojection transform from Python, in
pipelines made of Debian's own VTK classes."""
import math

import pytest
import vtkKartovexPython as k
from vtkmodules.vtkCommonCore import vtkPoints, vtkCommand
from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkPolyData
from vtkmodules.vtkFiltersGeneral import vtkTransformFilter


def test_classes_are_in_the_module():
    for name in ("vtkCoordinateSystem", "vtkGeographicCoordinateSystem",
                 "vtkUTMCoordinateSystem", "vtkCoordinateSystemTransform"):
        obj = getattr(k, name)()
        assert obj.GetClassName() == name
    assert k.vtkUTMCoordinateSystem().IsA("vtkCoordinateSystem")


def test_properties_build_and_errors():
    cs = k.vtkCoordinateSystem()
    assert cs.Build() == 0
    assert cs.GetErrorCode() == -1
    assert cs.GetErrorStatus() == "no arguments in initialization list"
    assert cs.GetInternalCS() is None
    assert cs.GetId() == -1
    cs.SetPropertyString("+init=esri:4326 +proj=longlat +datum=WGS84 +no_defs")
    assert cs.GetProperty("+proj") == "longlat"
    assert cs.GetProperty("+no_defs") is None
    assert cs.Build() == 1
    assert cs.GetErrorCode() == 0
    assert cs.GetId() == 4326
    assert "Property: +init = esri:4326" in str(cs)


def test_esri_texts():
    gcs = k.vtkGeographicCoordinateSystem()
    assert gcs.GetESRIString().startswith('GEOGCS["GCS_North_American_1983"')
    utm = k.vtkUTMCoordinateSystem()
    utm.SetZone(16)
    utm.SetDatumToNAD27()
    text = utm.GetESRIString()
    assert text.startswith('PROJCS["NAD_1927_UTM_Zone_16N",GEOGCS["GCS_North_American_1927"')
    assert 'PARAMETER["Central_Meridian",-87.0]' in text
    utm.NorthOff()
    assert 'PARAMETER["False_Northing",10000000.0]' in utm.GetESRIString()
    assert "Hemisphere : South" in str(utm)


def test_transform_through_a_vtk_filter():
    transform = k.vtkCoordinateSystemTransform()
    transform.SetReferenceCoordinateSystem(k.vtkGeographicCoordinateSystem())
    transform.SetTargetCoordinateSystem(k.vtkUTMCoordinateSystem())

    x, y, z = transform.TransformPoint(-93.0, 0.0, 7.0)
    assert x == pytest.approx(500000.0, abs=1e-6)
    assert y == pytest.approx(0.0, abs=1e-6)
    assert z == 7.0

    points = vtkPoints()
    points.SetDataTypeToDouble()
    points.InsertNextPoint(-93.0, 45.0, 1.0)
    points.InsertNextPoint(-93.0, 0.0, 2.0)
    verts = vtkCellArray()
    for i in range(2):
        verts.InsertNextCell(1)
        verts.InsertCellPoint(i)
    poly = vtkPolyData()
    poly.SetPoints(points)
    poly.SetVerts(verts)

    f = vtkTransformFilter()
    f.SetInputData(poly)
    f.SetTransform(transform)
    f.Update()
    out = f.GetOutput()
    assert out.GetNumberOfPoints() == 2
    px, py, pz = out.GetPoint(0)
    assert px == pytest.approx(500000.0, abs=1e-6)
    assert py == pytest.approx(4982950.400106853, abs=1e-6)
    assert pz == 1.0


def test_failed_points_are_reported():
    transform = k.vtkCoordinateSystemTransform()
    transform.SetReferenceCoordinateSystem(k.vtkGeographicCoordinateSystem())
    transform.SetTargetCoordinateSystem(k.vtkUTMCoordinateSystem())
    messages = []
    transform.AddObserver(vtkCommand.ErrorEvent, lambda obj, event: messages.append(event))
    inside, outside = vtkPoints(), vtkPoints()
    inside.InsertNextPoint(-93.0, 95.0, 0.0)
    transform.TransformPoints(inside, outside)
    assert outside.GetNumberOfPoints() == 0
    assert messages == ["ErrorEvent"]
    x, y, z = transform.TransformPoint(-93.0, 95.0, 0.0)
    assert math.isnan(x) and math.isnan(y)
