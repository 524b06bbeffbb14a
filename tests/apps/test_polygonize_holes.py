"""`kartovex polygonize` on boundary lines made by ogr2ogr from nc, olinda1
and NY8_utm18, and on nested squares, against shapely.ops.polygonize on the
same lines: the same faces (repeated ones as often) with the same holes and
areas, outer rings clockwise and holes counter-clockwise in the file (so GDAL
reads them back as the same polygons), no warnings on a valid coverage, and
on one with rings that touch themselves a warning that counts them."""

import os
import subprocess
from collections import defaultdict

import pytest
import shapefile  # pyshp
from osgeo import ogr
from shapely import wkb
from shapely.geometry import LinearRing, LineString, Polygon
from shapely.ops import polygonize

from conftest import kartovex

ogr.UseExceptions()

SF = "/usr/lib/R/site-library/sf/shape"
NY8 = "/usr/lib/R/site-library/spData/shapes/NY8_utm18.shp"


def ring_key(coords):
    """A ring independent of its start and direction."""
    ring = [tuple(map(float, p[:2])) for p in coords]
    if ring[0] == ring[-1]:
        ring = ring[:-1]
    start = min(range(len(ring)), key=lambda i: ring[i])
    forward = ring[start:] + ring[:start]
    backward = [forward[0]] + forward[1:][::-1]
    return tuple(min(forward, backward))


def signed_area(points):
    x0, y0 = points[0]
    return 0.5 * sum((a[0] - x0) * (b[1] - y0) - (b[0] - x0) * (a[1] - y0)
                     for a, b in zip(points, points[1:] + points[:1]))


def geometries(path):
    ds = ogr.Open(str(path))
    return [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in ds.GetLayer(0)]


def polygonize_and_compare(lines_path, out, not_simple=0):
    """Faces as shapely's; not_simple: how many of the lines are rings that
    cross or touch themselves, which the one warning counts."""
    result = kartovex("polygonize", lines_path, out)
    assert result.returncode == 0, result.stderr
    warnings = [line for line in result.stderr.splitlines() if "warning" in line]
    assert warnings == ([] if not_simple == 0 else [
        f"kartovex: warning: {not_simple} rings that cross or touch themselves left out: "
        "they bound no valid polygon"]), result.stderr
    lines = []
    for g in geometries(lines_path):
        lines += list(getattr(g, "geoms", [g]))
    theirs = defaultdict(list)
    for p in polygonize(lines):
        theirs[ring_key(p.exterior.coords)].append(p)
    ours = defaultdict(list)
    for g in geometries(out):
        assert g.geom_type == "Polygon"
        ours[ring_key(g.exterior.coords)].append(g)
    assert {key: len(v) for key, v in ours.items()} == {key: len(v) for key, v in theirs.items()}
    for key, polygons in theirs.items():
        for got, polygon in zip(ours[key], polygons):
            assert sorted(ring_key(h.coords) for h in got.interiors) == \
                sorted(ring_key(h.coords) for h in polygon.interiors)
            assert got.area == pytest.approx(polygon.area, rel=1e-12, abs=1e-15)
            assert got.is_valid == polygon.is_valid
    # The file itself: the first ring of each record clockwise, the others
    # counter-clockwise, as the Shapefile rule reads outer rings and holes.
    with shapefile.Reader(str(out)) as reader:
        for shape in reader.shapes():
            parts = list(shape.parts) + [len(shape.points)]
            areas = [signed_area(shape.points[a:b - 1]) for a, b in zip(parts, parts[1:])]
            assert areas[0] < 0 and all(a > 0 for a in areas[1:]), areas
    return ours, theirs


@pytest.mark.parametrize("source", [os.path.join(SF, "nc.shp"), os.path.join(SF, "olinda1.shp"),
                                    NY8], ids=["nc", "olinda1", "NY8"])
def test_boundaries_of_a_coverage_give_shapelys_faces(source, tmp_path):
    if not os.path.exists(source):
        pytest.skip(source + " is not installed")
    lines = tmp_path / "lines.shp"
    subprocess.run(["ogr2ogr", "-nlt", "MULTILINESTRING", str(lines), source], check=True,
                   capture_output=True, timeout=120)
    # NY8's records 23 and 27 cross themselves, 172, 209 and 223 touch
    # themselves; nc's and olinda1's rings are all simple.
    not_simple = sum(not LinearRing(ring).is_simple
                     for g in geometries(lines) for ring in getattr(g, "geoms", [g]))
    ours, theirs = polygonize_and_compare(lines, tmp_path / "faces.shp", not_simple)
    assert len(ours) > 90
    if os.path.basename(source) != "nc.shp":
        # Polygons with holes: each hole's ring is cut out of the face
        # around it.
        assert any(p.interiors for faces in ours.values() for p in faces)


def test_faces_inside_faces_are_holes(tmp_path):
    # Squares of side 10, 6 and 2 inside one another, the middle one as a
    # network of two faces sharing an edge, and a square beside them.
    squares = [[(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)],
               [(5, 2), (8, 2), (8, 8), (5, 8)],
               [(5, 8), (2, 8), (2, 2), (5, 2)],
               [(5, 2), (5, 8)],
               [(3, 4), (4, 4), (4, 5), (3, 5), (3, 4)],
               [(20, 0), (21, 0), (21, 1), (20, 1), (20, 0)]]
    lines = tmp_path / "lines.shp"
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(str(lines))
    layer = ds.CreateLayer("lines", geom_type=ogr.wkbLineString)
    for coords in squares:
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(ogr.CreateGeometryFromWkt(LineString(coords).wkt))
        layer.CreateFeature(feature)
    ds = None
    out = tmp_path / "faces.shp"
    ours, _ = polygonize_and_compare(lines, out)
    assert sorted((round(p.area, 9), len(p.interiors))
                  for faces in ours.values() for p in faces) == \
        [(1.0, 0), (1.0, 0), (17.0, 1), (18.0, 0), (64.0, 1)]
    report = kartovex("polygonize", "--json", lines, tmp_path / "again.shp")
    assert '"records_out": 5' in report.stdout
