"""vtkSpatialFilter on real data, from Python, against shapely (GEOS): the
counties of North Carolina (sf's nc.shp) and the storm tracks of sf's
storms_xyz.shp, both read with vtkShapefileReader; the peer reads the same
files through OGR."""
import os

import numpy
import pytest
from osgeo import ogr
from shapely import wkb
from shapely.geometry import Point, Polygon
from shapely.ops import transform
from shapely.prepared import prep

import vtkKartovexPython as k

SHAPES = "/usr/lib/R/site-library/sf/shape"
NC = os.path.join(SHAPES, "nc.shp")
STORMS = os.path.join(SHAPES, "storms_xyz.shp")

pytestmark = pytest.mark.skipif(
    not (os.path.exists(NC) and os.path.exists(STORMS)), reason="sf sample data not installed")


def ogr_geometries(path, points_type):
    """The file's geometries, with x and y rounded to the reader's point type
    (so that both sides test the same coordinates)."""
    source = ogr.Open(path)
    geometries = [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in source.GetLayer(0)]
    if points_type == "float":
        geometries = [transform(lambda x, y, z=None: (numpy.float32(x), numpy.float32(y)), g)
                      for g in geometries]
    return geometries


def read(path):
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    reader.Update()
    return reader.GetOutput()


def run(data, mask, relation, buffer=0.0, mask_index=0):
    f = k.vtkSpatialFilter()
    f.SetInputData(data)
    f.SetMask(mask)
    getattr(f, "SetFilterTypeTo" + relation)()
    f.SetBuffer(buffer)
    f.SetMaskIndex(mask_index)
    f.Update()
    return f.GetOutput()


def cell_keys(data):
    """Each output cell by its first point (x, y), in output order."""
    keys = []
    for i in range(data.GetNumberOfCells()):
        ids = data.GetCell(i).GetPointIds()
        x, y, _ = data.GetPoint(ids.GetId(0))
        keys.append((x, y))
    return keys


@pytest.fixture(scope="module")
def scene():
    counties = read(NC)
    storms = read(STORMS)
    vertices = k.vtkExtractVertices()
    vertices.SetInputData(storms)
    vertices.PassCellDataOn()
    vertices.Update()
    # The peer: one polygon per ring, as the reader makes one cell per ring
    # (the counties have no holes).
    rings = []
    for g in ogr_geometries(NC, counties.GetPoints().GetData().GetDataTypeAsString()):
        for part in getattr(g, "geoms", [g]):
            assert not part.interiors
            rings.append(Polygon(part.exterior))
    tracks = ogr_geometries(STORMS, storms.GetPoints().GetData().GetDataTypeAsString())
    assert counties.GetNumberOfCells() == len(rings)
    assert storms.GetNumberOfCells() == len(tracks)
    return counties, storms, vertices.GetOutput(), rings, tracks


def test_storm_points_in_counties(scene):
    counties, storms, points, rings, tracks = scene
    prepared = [prep(r) for r in rings]
    coords = [tuple(map(float, c[:2])) for t in tracks for c in t.coords]
    assert points.GetNumberOfPoints() == len(coords)
    cases = [
        # relation, buffer, peer predicate of a point
        ("Intersects", 0.0, lambda p: any(r.intersects(p) for r in prepared)),
        ("Within", 0.0, lambda p: any(r.contains_properly(p) for r in prepared)),
        ("Within", 3.0, lambda p: any(r.distance(p) <= 3.0 for r in rings)),
    ]
    for relation, buffer, peer in cases:
        expected = [c for c in coords if peer(Point(c))]
        for mask_index in (0, 1):
            got = cell_keys(run(points, counties, relation, buffer, mask_index))
            assert got == expected, (relation, buffer, mask_index)
    assert len(expected) > 20
    # The passed cell data carries the storm records, one tuple per vertex.
    assert points.GetCellData().GetNumberOfTuples() == points.GetNumberOfPoints()


def test_storm_tracks_and_counties(scene):
    counties, storms, points, rings, tracks = scene
    prepared = [prep(r) for r in rings]
    expected = [tuple(map(float, t.coords[0][:2])) for t in tracks if any(r.intersects(t) for r in prepared)]
    assert expected
    assert cell_keys(run(storms, counties, "Intersects")) == expected
    # Counties crossed by a storm track: the tracks as the mask.
    expected = [tuple(map(float, r.exterior.coords[0])) for r in rings if any(r.intersects(t) for t in tracks)]
    assert len(expected) > 5
    assert cell_keys(run(counties, storms, "Intersects")) == expected
