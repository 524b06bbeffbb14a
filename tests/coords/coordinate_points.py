"""Points through the library's coordinate system transform, for the tests
that compare it with GDAL and PROJ."""
import vtkKartovexPython as k
from vtkmodules.vtkCommonCore import vtkPoints


def esri_by_code(code):
    cs = k.vtkESRICoordinateSystem()
    cs.SetESRICoordinateSystemId(code)
    assert cs.Build() == 1, code
    return cs


def transform(reference, target, points):
    """(x, y) pairs from reference to target; every point must come through."""
    t = k.vtkCoordinateSystemTransform()
    t.SetReferenceCoordinateSystem(reference)
    t.SetTargetCoordinateSystem(target)
    source = vtkPoints()
    source.SetDataTypeToDouble()
    for x, y in points:
        source.InsertNextPoint(x, y, 0.0)
    out = vtkPoints()
    out.SetDataTypeToDouble()
    t.TransformPoints(source, out)
    assert out.GetNumberOfPoints() == len(points)
    return [out.GetPoint(i)[:2] for i in range(out.GetNumberOfPoints())]
