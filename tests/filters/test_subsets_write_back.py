"""A subset made by vtkAttributeFilter or vtkSpatialFilter from a Shapefile
with null shapes is written back by vtkShapefileWriter as just the records
the filter kept, as OGR's attribute and spatial filters select them: the
null records it left out do not come back as blank records."""
import pytest
import vtk
from osgeo import ogr

import vtkKartovexPython as k

ogr.UseExceptions()

# Records 1 and 3 have no shape; record i's point is (i, 0).
NULL_SHAPES = {1, 3}
RECORDS = 6


@pytest.fixture(scope="module")
def shapefile(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("subsets") / "places.shp")
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
    layer = ds.CreateLayer("places", geom_type=ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("POP", ogr.OFTInteger))
    for i in range(RECORDS):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("POP", i)
        if i not in NULL_SHAPES:
            feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({i} 0)"))
        layer.CreateFeature(feature)
    ds = None
    return path


MASK_WKT = "POLYGON ((-0.5 -1,-0.5 1,3.5 1,3.5 -1,-0.5 -1))"


def mask():
    data = vtk.vtkPolyData()
    points = vtk.vtkPoints()
    for x, y in [(-0.5, -1), (-0.5, 1), (3.5, 1), (3.5, -1)]:
        points.InsertNextPoint(x, y, 0)
    data.SetPoints(points)
    polys = vtk.vtkCellArray()
    polys.InsertNextCell(4, [0, 1, 2, 3])
    data.SetPolys(polys)
    return data


def attribute(code, value):
    def make():
        f = k.vtkAttributeFilter()
        f.AddQuery("POP", code, value)
        return f
    return make


def spatial(inside_out):
    def make():
        f = k.vtkSpatialFilter()
        f.SetMask(mask())
        f.SetFilterTypeToIntersects()
        f.SetInsideOut(inside_out)
        return f
    return make


def records(path):
    ds = ogr.Open(path)  # the layer lives as long as its data source
    layer = ds.GetLayer()
    return [(f.GetField("POP"), f.GetGeometryRef().ExportToWkt() if f.GetGeometryRef() else None)
            for f in layer]


def ogr_selection(path, where=None, inside_out=None):
    ds = ogr.Open(path)
    layer = ds.GetLayer()
    if where:
        layer.SetAttributeFilter(where)
    chosen = [(f.GetField("POP"), f.GetGeometryRef().ExportToWkt() if f.GetGeometryRef() else None)
              for f in layer]
    if inside_out is not None:
        layer.SetAttributeFilter(None)
        layer.SetSpatialFilter(ogr.CreateGeometryFromWkt(MASK_WKT))
        meeting = {f.GetFID() for f in layer}
        layer.SetSpatialFilter(None)
        chosen = [(f.GetField("POP"), f.GetGeometryRef().ExportToWkt() if f.GetGeometryRef() else None)
                  for f in layer if (f.GetFID() in meeting) != inside_out]
    return chosen


# (filter, the OGR selection it must equal)
CASES = [
    ("POP >= 4", attribute(4, 4), {"where": "POP >= 4"}),
    ("POP <= 1 (a null record passes)", attribute(6, 1), {"where": "POP <= 1"}),
    ("POP = 3 (only a null record passes)", attribute(1, 3), {"where": "POP = 3"}),
    ("meets the mask", spatial(0), {"inside_out": False}),
    ("does not meet the mask", spatial(1), {"inside_out": True}),
]


@pytest.mark.parametrize("name,make,selection", CASES, ids=[c[0] for c in CASES])
def test_a_subset_is_written_as_its_records(shapefile, tmp_path, name, make, selection):
    reader = k.vtkShapefileReader()
    reader.SetFileName(shapefile)
    f = make()
    f.SetInputConnection(reader.GetOutputPort())
    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(f.GetOutputPort())
    out = str(tmp_path / "subset.shp")
    writer.SetFileName(out)
    assert writer.Write() == 1
    expected = ogr_selection(shapefile, **selection)
    assert expected, "the case selects nothing"
    assert records(out) == expected
