"""vtkTopologyReconstruction against shapely's polygonize (GEOS) on the same
lines: branching networks with dangles, bridges and touching holes, a grid of
300 x 300 faces, and the county boundaries of nc.shp as closed lines."""
import os

import numpy as np
import pytest
import vtk
from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize
from vtk.util import numpy_support

import vtkKartovexPython as k

NC = "/usr/lib/R/site-library/sf/shape/nc.shp"


def lines_data(xy, lines):
    """Poly data with double points xy and one line cell per id list."""
    pts = vtk.vtkPoints()
    pts.SetData(numpy_support.numpy_to_vtk(
        np.column_stack([np.asarray(xy, dtype=float), np.zeros(len(xy))]), deep=True))
    offsets = np.zeros(len(lines) + 1, dtype=np.int64)
    offsets[1:] = np.cumsum([len(line) for line in lines])
    connectivity = np.concatenate([np.asarray(line, dtype=np.int64) for line in lines])
    cells = vtk.vtkCellArray()
    cells.SetData(numpy_support.numpy_to_vtkIdTypeArray(offsets, deep=True),
                  numpy_support.numpy_to_vtkIdTypeArray(connectivity, deep=True))
    data = vtk.vtkPolyData()
    data.SetPoints(pts)
    data.SetLines(cells)
    return data


def reconstruct(data):
    """Our rings as coordinate lists."""
    topology = k.vtkTopologyReconstruction()
    topology.SetInputData(data)
    topology.Update()
    out = topology.GetOutput()
    xy = numpy_support.vtk_to_numpy(out.GetPoints().GetData())[:, :2]
    polys = out.GetPolys()
    offsets = numpy_support.vtk_to_numpy(polys.GetOffsetsArray())
    connectivity = numpy_support.vtk_to_numpy(polys.GetConnectivityArray())
    return [xy[connectivity[offsets[i]:offsets[i + 1]]].tolist() for i in range(len(offsets) - 1)]


def ring_key(coords):
    """A ring independent of its start and direction."""
    ring = [tuple(map(float, p)) for p in coords]
    if len(ring) > 1 and ring[0] == ring[-1]:
        ring = ring[:-1]
    start = min(range(len(ring)), key=lambda i: ring[i])
    forward = ring[start:] + ring[:start]
    backward = [forward[0]] + forward[1:][::-1]
    return tuple(min(forward, backward))


def shapely_faces(data):
    """polygonize on the same lines: shells, and the outlines of their holes."""
    xy = numpy_support.vtk_to_numpy(data.GetPoints().GetData())[:, :2]
    cells = data.GetLines()
    offsets = numpy_support.vtk_to_numpy(cells.GetOffsetsArray())
    connectivity = numpy_support.vtk_to_numpy(cells.GetConnectivityArray())
    lines = [LineString(xy[connectivity[offsets[i]:offsets[i + 1]]])
             for i in range(len(offsets) - 1)]
    return list(polygonize(lines))


def assert_same_faces(data, allow_holes=False):
    ours = reconstruct(data)
    theirs = shapely_faces(data)
    our_keys = {}
    for ring in ours:
        our_keys[ring_key(ring)] = Polygon(ring)
    assert len(our_keys) == len(ours), "a face came out twice"
    their_keys = {ring_key(p.exterior.coords): p for p in theirs}
    assert set(our_keys) == set(their_keys)
    hole_area = 0.0
    for key, polygon in their_keys.items():
        assert allow_holes or not polygon.interiors
        hole_area += sum(Polygon(hole).area for hole in polygon.interiors)
        assert our_keys[key].area == pytest.approx(Polygon(polygon.exterior).area, rel=1e-12)
    return ours, theirs, hole_area


def test_branching_networks_give_the_faces_of_polygonize():
    xy = [(0, 0), (4, 0), (4, 4), (0, 4), (2, 2),  # 0-4 square and its centre
          (6, 6),                                # 5 free end of a dangling line
          (5, 1), (7, 1), (6, 2),                # 6-8 triangle behind a bridge
          (1, 0.5), (3, 0.5),                    # 9-10 triangle touching corner 1 inside
          (10, 0), (14, 0), (14, 4), (10, 4),    # 11-14 square ring of two lines
          (11, 1), (13, 1), (13, 3), (11, 3)]    # 15-18 island inside it
    lines = [[0, 1], [1, 2], [2, 3], [3, 0], [0, 4], [4, 2], [1, 4], [4, 3],  # both diagonals
             [2, 5], [1, 6], [6, 7, 8, 6],
             [1, 9, 10, 1],
             [11, 12, 13], [13, 14, 11],
             [15, 16, 17, 18, 15]]
    ours, theirs, hole_area = assert_same_faces(lines_data(xy, lines), allow_holes=True)
    # Four triangles, the one touching corner 1, the one behind the bridge,
    # the square ring and its island.
    assert len(ours) == 8
    # GEOS cuts the touching triangle out of the lower triangle and the
    # island out of the square ring: faces of their own here.
    assert hole_area == pytest.approx(0.5 + 4.0)


def test_grid_of_300_by_300_faces():
    n = 300
    ids = np.arange((n + 1) * (n + 1)).reshape(n + 1, n + 1)
    gx, gy = np.meshgrid(np.arange(n + 1) * 0.5 + 1e5, np.arange(n + 1) * 0.25 - 40.0)
    xy = np.column_stack([gx.ravel(), gy.ravel()])
    horizontal = np.column_stack([ids[:, :-1].ravel(), ids[:, 1:].ravel()])
    vertical = np.column_stack([ids[:-1, :].ravel(), ids[1:, :].ravel()])
    lines = np.concatenate([horizontal, vertical])
    ours, theirs, _ = assert_same_faces(lines_data(xy, lines.tolist()))
    assert len(ours) == n * n
    assert sum(Polygon(r).area for r in ours) == pytest.approx(n * n * 0.125, rel=1e-12)


@pytest.mark.skipif(not os.path.exists(NC), reason="nc.shp is not installed")
def test_county_boundaries_as_lines():
    reader = k.vtkShapefileReader()
    reader.SetFileName(NC)
    reader.Update()
    counties = reader.GetOutput()
    xy = numpy_support.vtk_to_numpy(counties.GetPoints().GetData())[:, :2]
    polys = counties.GetPolys()
    offsets = numpy_support.vtk_to_numpy(polys.GetOffsetsArray())
    connectivity = numpy_support.vtk_to_numpy(polys.GetConnectivityArray())
    lines = []
    for i in range(len(offsets) - 1):
        ring = connectivity[offsets[i]:offsets[i + 1]].tolist()
        if tuple(xy[ring[0]]) != tuple(xy[ring[-1]]):
            ring.append(ring[0])
        lines.append(ring)
    assert len(lines) == 108
    ours, theirs, _ = assert_same_faces(lines_data(xy, lines))
    # Rings starting at one place join into networks there; GEOS and we
    # then trace the same faces.
    assert 100 <= len(ours) == len(theirs) <= 108
