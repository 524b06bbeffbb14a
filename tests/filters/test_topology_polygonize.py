"""vtkTopologyReconstruction against shapely's polygonize (GEOS) on the same
lines: branching networks with dangles, bridges and touching holes, a grid of
300 x 300 faces, faces inside faces, and the boundaries of nc.shp,
olinda1.shp and NY8_utm18.shp as closed lines, as shared arcs and as
boundaries noded by shapely. Faces (repeated ones as often), their holes and
areas agree; outer rings are clockwise and holes counter-clockwise; free ends
are reported where the boundaries have them, and nowhere else."""
import os
import re
from collections import Counter, defaultdict

import numpy as np
import pytest
import vtk
from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union
from vtk.util import numpy_support

import vtkKartovexPython as k

SF = "/usr/lib/R/site-library/sf/shape"
NC = os.path.join(SF, "nc.shp")
OLINDA = os.path.join(SF, "olinda1.shp")
# spData's New York tracts: tracts inside tracts (a hole of one record is
# the outer ring of another), and rings that touch themselves: a spike out
# and back along one edge in record 172, rings through one place twice in
# records 209 and 223.
NY8 = "/usr/lib/R/site-library/spData/shapes/NY8_utm18.shp"
FREE_END = re.compile(r"Abnormal adjacent cells of cell id (\d+) at cell point = \((\d+)\)")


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


def reconstruct(data, capfd=None, free_ends=()):
    """Our faces as (outer ring, [hole rings]) coordinate lists, grouped by the
    face numbers of the output. With capfd, the places reported as free ends
    must be exactly free_ends (x, y pairs)."""
    topology = k.vtkTopologyReconstruction()
    topology.SetInputData(data)
    topology.Update()
    out = topology.GetOutput()
    xy = numpy_support.vtk_to_numpy(out.GetPoints().GetData())[:, :2]
    if capfd is not None:
        printed = capfd.readouterr().out
        reported = [tuple(map(float, xy[int(p)])) for _, p in FREE_END.findall(printed)]
        assert printed.count("Abnormal") == len(reported)
        assert sorted(reported) == sorted(free_ends), "free ends reported where there are none"
    polys = out.GetPolys()
    offsets = numpy_support.vtk_to_numpy(polys.GetOffsetsArray())
    connectivity = numpy_support.vtk_to_numpy(polys.GetConnectivityArray())
    numbers = numpy_support.vtk_to_numpy(out.GetCellData().GetArray("vtkRecordNumber"))
    faces = []
    for i in range(len(offsets) - 1):
        ring = xy[connectivity[offsets[i]:offsets[i + 1]]].tolist()
        if i == 0 or numbers[i] != numbers[i - 1]:
            assert numbers[i] == len(faces), "face numbers run from 0 in order"
            faces.append((ring, []))
        else:
            faces[-1][1].append(ring)
    return faces


def ring_key(coords):
    """A ring independent of its start and direction."""
    ring = [tuple(map(float, p)) for p in coords]
    if len(ring) > 1 and ring[0] == ring[-1]:
        ring = ring[:-1]
    start = min(range(len(ring)), key=lambda i: ring[i])
    forward = ring[start:] + ring[:start]
    backward = [forward[0]] + forward[1:][::-1]
    return tuple(min(forward, backward))


def signed_area(coords):
    xy = np.asarray(coords, dtype=float)
    x, y = xy[:, 0] - xy[0, 0], xy[:, 1] - xy[0, 1]
    return 0.5 * float(np.sum(x * np.roll(y, -1) - np.roll(x, -1) * y))


def shapely_faces(data):
    """polygonize on the same lines."""
    xy = numpy_support.vtk_to_numpy(data.GetPoints().GetData())[:, :2]
    cells = data.GetLines()
    offsets = numpy_support.vtk_to_numpy(cells.GetOffsetsArray())
    connectivity = numpy_support.vtk_to_numpy(cells.GetConnectivityArray())
    lines = [LineString(xy[connectivity[offsets[i]:offsets[i + 1]]])
             for i in range(len(offsets) - 1)]
    return list(polygonize(lines))


def assert_same_faces(data, capfd=None, free_ends=()):
    """Our faces equal shapely's: the same outer rings, each as often (lines
    that repeat a ring give its face once for each), the same holes, the same
    areas; outer rings clockwise, holes counter-clockwise. Returns ours,
    theirs and the area of shapely's holes."""
    ours = reconstruct(data, capfd, free_ends)
    theirs = shapely_faces(data)
    our_faces = defaultdict(list)
    for outer, holes in ours:
        our_faces[ring_key(outer)].append((outer, holes))
    their_faces = defaultdict(list)
    for polygon in theirs:
        their_faces[ring_key(polygon.exterior.coords)].append(polygon)
    assert Counter({key: len(v) for key, v in our_faces.items()}) == \
        Counter({key: len(v) for key, v in their_faces.items()})
    hole_area = 0.0
    for key, polygons in their_faces.items():
        for (outer, holes), polygon in zip(our_faces[key], polygons):
            assert signed_area(outer) < 0, "outer rings are clockwise"
            assert all(signed_area(h) > 0 for h in holes), "holes are counter-clockwise"
            assert sorted(ring_key(h) for h in holes) == \
                sorted(ring_key(h.coords) for h in polygon.interiors)
            hole_area += sum(Polygon(h).area for h in polygon.interiors)
            assert Polygon(outer, holes).area == \
                pytest.approx(polygon.area, rel=1e-12, abs=1e-15)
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
    ours, theirs, hole_area = assert_same_faces(lines_data(xy, lines))
    # Four triangles, the one touching corner 1, the one behind the bridge,
    # the square ring and its island.
    assert len(ours) == 8
    # The touching triangle is cut out of the lower triangle and the island
    # out of the square ring, and both are faces of their own too.
    assert hole_area == pytest.approx(0.5 + 4.0)
    assert sorted(len(holes) for _, holes in ours) == [0] * 6 + [1, 1]


@pytest.mark.parametrize("xy, lines", [
    # A bow tie, and a ring touching itself at a vertex, as closed lines.
    ([(0, 0), (2, 2), (2, 0), (0, 2)], [[0, 1, 2, 3, 0]]),
    ([(0, 0), (4, 0), (4, 4), (2, 0), (0, 4)], [[0, 1, 2, 3, 4, 0]]),
    # A square whose arc from (4, 0) to (0, 4) crosses its left side: of
    # the rings traced, the one that crosses itself is no face.
    ([(0, 0), (4, 0), (4, 4), (0, 4), (-1, 2)], [[0, 1], [1, 2], [2, 3], [3, 0], [1, 4, 3]]),
    # Beside a plain triangle, a ring folding back over its own edge.
    ([(0, 0), (1, 0), (0, 1), (5, 0), (7, 0), (6, 0), (6, 1)], [[0, 1, 2, 0], [3, 4, 5, 6, 3]]),
])
def test_rings_crossing_or_touching_themselves_are_no_faces(xy, lines):
    ours, theirs, _ = assert_same_faces(lines_data(xy, lines))
    assert len(ours) == len(theirs)


SQUARE_AND_ISLAND = [(0, 0), (4, 0), (4, 4), (0, 4), (1, 1), (2, 1), (2, 2), (1, 2)]


@pytest.mark.parametrize("xy, lines, free_end, faces", [
    # A square of shared edges with a spike out of its corner (4, 0): the
    # spike's tip is the one free end, reported once; the square is a face.
    ([(0, 0), (4, 0), (4, 4), (0, 4), (6, -2)], [[0, 1], [1, 2], [2, 3], [3, 0], [1, 4]],
     4, 1),
    # An island's ring twice, from different points (a tract's hole and the
    # outer ring of the tract inside it): the island comes twice, and twice
    # as a hole of the square.
    (SQUARE_AND_ISLAND, [[0, 1, 2, 3, 0], [4, 5, 6, 7, 4], [6, 7, 4, 5, 6]], None, 3),
    # The same from one point: a node of four ends, as GEOS sees it too.
    (SQUARE_AND_ISLAND, [[0, 1, 2, 3, 0], [4, 5, 6, 7, 4], [4, 5, 6, 7, 4]], None, 1),
])
def test_spikes_and_repeated_rings(xy, lines, free_end, faces, capfd):
    capfd.readouterr()
    free_ends = [tuple(map(float, xy[free_end]))] if free_end is not None else []
    ours, theirs, _ = assert_same_faces(lines_data(xy, lines), capfd, free_ends)
    assert len(ours) == len(theirs) == faces


def test_islands_in_a_ring_of_many_points():
    # A circle of 200 points holding two islands; a third island lies in
    # the circle's box but outside it, by one of its corners.
    angles = np.linspace(0, 2 * np.pi, 200, endpoint=False)
    xy = [(10 * np.cos(a), 10 * np.sin(a)) for a in angles]
    lines = [list(range(200)) + [0]]
    for x0, y0 in [(-3, -3), (2, 2), (8.5, 8.5)]:
        start = len(xy)
        xy += [(x0, y0), (x0 + 1, y0), (x0 + 1, y0 + 1), (x0, y0 + 1)]
        lines.append([start, start + 1, start + 2, start + 3, start])
    ours, theirs, hole_area = assert_same_faces(lines_data(xy, lines))
    assert len(ours) == 4
    assert hole_area == pytest.approx(2.0)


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
    assert sum(Polygon(outer, holes).area for outer, holes in ours) == \
        pytest.approx(n * n * 0.125, rel=1e-12)


def shapefile_rings(path):
    """The points and the rings (closed point id lists) of a polygon Shapefile."""
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    reader.Update()
    polygons = reader.GetOutput()
    xy = numpy_support.vtk_to_numpy(polygons.GetPoints().GetData())[:, :2]
    polys = polygons.GetPolys()
    offsets = numpy_support.vtk_to_numpy(polys.GetOffsetsArray())
    connectivity = numpy_support.vtk_to_numpy(polys.GetConnectivityArray())
    rings = []
    for i in range(len(offsets) - 1):
        ring = connectivity[offsets[i]:offsets[i + 1]].tolist()
        if tuple(xy[ring[0]]) != tuple(xy[ring[-1]]):
            ring.append(ring[0])
        rings.append(ring)
    return xy, rings


def shared_arcs(xy, rings):
    """The rings' edges, each shared edge once, as two-point lines: the
    boundaries as arcs meeting at nodes."""
    seen = set()
    lines = []
    for ring in rings:
        for a, b in zip(ring[:-1], ring[1:]):
            key = tuple(sorted((tuple(xy[a]), tuple(xy[b]))))
            if key[0] != key[1] and key not in seen:
                seen.add(key)
                lines.append([a, b])
    return lines


def spike_tips(xy, rings):
    """The places where a ring turns straight back along the edge it came by:
    once the ring is cut into shared edges, the free end of that edge."""
    tips = []
    for ring in rings:
        places = []
        for p in (tuple(map(float, xy[i])) for i in ring[:-1]):
            if not places or places[-1] != p:
                places.append(p)
        if len(places) > 1 and places[0] == places[-1]:
            places.pop()
        n = len(places)
        tips += [places[i] for i in range(n) if n > 2 and places[i - 1] == places[(i + 1) % n]]
    return tips


def noded_boundaries(xy, rings):
    """The rings noded and merged by shapely (GEOS), as lines over their own
    points: arcs between the places where boundaries meet or cross."""
    merged = unary_union([LineString(xy[ring]) for ring in rings])
    points, lines = [], []
    for line in getattr(merged, "geoms", [merged]):
        coords = [c[:2] for c in line.coords]
        lines.append(list(range(len(points), len(points) + len(coords))))
        points += coords
    return lines_data(points, lines)


@pytest.fixture(params=[NC, OLINDA, NY8], ids=["nc", "olinda1", "NY8"])
def boundaries(request, capfd):
    """(path, points, closed rings) of a polygon Shapefile of R's sf or spData."""
    if not os.path.exists(request.param):
        pytest.skip(request.param + " is not installed")
    xy, rings = shapefile_rings(request.param)
    capfd.readouterr()
    return request.param, xy, rings


def test_polygon_boundaries_as_closed_lines(boundaries, capfd):
    path, xy, rings = boundaries
    ours, theirs, hole_area = assert_same_faces(lines_data(xy, rings), capfd)
    # Rings starting at one place join into networks there; GEOS and we
    # then trace the same faces.
    assert len(ours) == len(theirs) > 0.8 * len(rings)
    if path != NC:
        # Polygons with holes: each hole's ring is a face of its own and a
        # hole of the face around it (in NY8 also the outer ring of the
        # tract inside, so that face and its hole come twice).
        assert hole_area > 0


def test_polygon_boundaries_as_shared_arcs(boundaries, capfd):
    path, xy, rings = boundaries
    tips = spike_tips(xy, rings)
    ours, theirs, hole_area = assert_same_faces(
        lines_data(xy, shared_arcs(xy, rings)), capfd, tips)
    assert len(ours) >= 0.9 * len({ring_key(xy[r].tolist()) for r in rings})
    if path == NY8:
        # The spike of record 172 is the one free end; the tracts inside
        # tracts are holes once each.
        assert len(tips) == 1 and hole_area > 0


def test_polygon_boundaries_noded_by_shapely(boundaries, capfd):
    path, xy, rings = boundaries
    ours, theirs, hole_area = assert_same_faces(
        noded_boundaries(xy, rings), capfd, spike_tips(xy, rings))
    if path == NY8:
        # Noded, the crossing records 23 and 27 give faces of their own.
        assert (len(ours), sum(len(holes) for _, holes in ours)) == (298, 6)
        assert hole_area > 0
