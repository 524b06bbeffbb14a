"""kartovex.to_geodataframe and from_geodataframe: a Shapefile read by
vtkShapefileReader becomes the GeoDataFrame geopandas.read_file makes of it
(rows, geometries, values with their NULLs, dtypes, CRS), and a frame
written back through vtkShapefileWriter reads back the same. Real files of
R's packages, and fixtures made with pyshp for what they lack (holes and
islands, null shapes, dates, logicals, multipoints, z)."""
import os

import numpy as np
import pytest

from conftest import (REAL_SHAPEFILES, assert_frames_equal, assert_same_geometries, require,
                      short)

gpd = require("geopandas")
pd = require("pandas")
pyshp = require("shapefile")
shapely_geometry = pytest.importorskip("shapely.geometry")

import kartovex  # noqa: E402


def read(path):
    reader = kartovex.vtkShapefileReader()
    reader.SetFileName(str(path))
    reader.Update()
    assert reader.GetErrorCode() == 0, path
    return reader


def write(frame, path, remove_holes=False):
    data, system = kartovex.from_geodataframe(frame)
    writer = kartovex.vtkShapefileWriter()
    writer.SetInputData(data)
    writer.SetFileName(str(path))
    writer.SetCoordinateSystem(system)
    if remove_holes:
        writer.RemoveHolesOn()
    assert writer.Write() == 1
    return path


@pytest.mark.skipif(not REAL_SHAPEFILES, reason="R's sample Shapefiles are not installed")
@pytest.mark.parametrize("path", REAL_SHAPEFILES, ids=short)
def test_real_shapefiles_read_and_write_back_as_geopandas_reads_them(path, tmp_path):
    expected = gpd.read_file(path)
    frame = kartovex.to_geodataframe(read(path))
    assert_frames_equal(frame, expected)
    copy = write(frame, tmp_path / os.path.basename(path))
    assert_frames_equal(gpd.read_file(copy), expected)


def square(x, y, size, clockwise=True):
    ring = [(x, y), (x, y + size), (x + size, y + size), (x + size, y), (x, y)]
    return ring if clockwise else ring[::-1]


# Rings of one polygon record; whether GDAL builds what the Shapefile writer's
# grouping makes of them. Where it does not, GDAL builds an invalid polygon.
RINGS = [
    ("one ring", [square(0, 0, 10)], True),
    ("outer and hole", [square(0, 0, 10), square(2, 2, 6, False)], True),
    ("hole first", [square(2, 2, 6, False), square(0, 0, 10)], True),
    ("hole, island in it", [square(0, 0, 10), square(2, 2, 6, False), square(4, 4, 2)], True),
    ("two outers, a hole in the second",
     [square(0, 0, 10), square(20, 0, 10), square(22, 2, 6, False)], True),
    ("a clockwise ring inside another", [square(0, 0, 10), square(2, 2, 6)], True),
    # GDAL makes the lone counter-clockwise ring a hole of the one clockwise
    # ring, outside it; the grouping makes it a polygon of its own.
    ("counter-clockwise ring outside the outer", [square(0, 0, 10), square(20, 0, 5, False)],
     False),
    # Rings without the orientation convention: GDAL makes two overlapping
    # polygons; the grouping lets nesting decide (a hole).
    ("only counter-clockwise rings, nested",
     [square(0, 0, 10, False), square(2, 2, 6, False)], False),
]


@pytest.mark.parametrize("name, rings, gdal_agrees", RINGS, ids=[r[0] for r in RINGS])
def test_polygon_rings_group_as_the_writer_groups_them(name, rings, gdal_agrees, tmp_path):
    path = str(tmp_path / "rings.shp")
    with pyshp.Writer(path, shapeType=pyshp.POLYGON) as w:
        w.field("NAME", "C", 40)
        w.poly(rings)
        w.record(name)
    ours = kartovex.to_geodataframe(read(path))
    assert len(ours) == 1
    # The writer's own grouping, as GDAL reads the records it writes of the
    # rings without their record number.
    data = read(path).GetOutput()
    data.GetCellData().RemoveArray("vtkRecordNumber")
    writer = kartovex.vtkShapefileWriter()
    writer.SetInputData(data)
    writer.SetFileName(str(tmp_path / "grouped.shp"))
    writer.RemoveHolesOn()
    assert writer.Write() == 1
    grouped = [p for g in gpd.read_file(tmp_path / "grouped.shp").geometry
               for p in getattr(g, "geoms", [g])]
    parts = list(getattr(ours.geometry[0], "geoms", [ours.geometry[0]]))
    assert len(parts) == len(grouped)
    assert all(any(p.equals(q) for q in grouped) for p in parts)
    theirs = gpd.read_file(path)
    if gdal_agrees:
        assert_frames_equal(ours, theirs)
    else:
        assert ours.geometry[0].is_valid and not theirs.geometry[0].is_valid


def points_with_nulls(path):
    """Points and null shapes (first, inside, last) with every kind of value,
    missing ones included, and a record marked deleted."""
    with pyshp.Writer(path, shapeType=pyshp.POINT) as w:
        w.field("NAME", "C", 12)
        w.field("COUNT", "N", 6, 0)
        w.field("BIG", "N", 18, 0)
        w.field("RATE", "N", 10, 4)
        w.field("WHEN", "D")
        w.field("OK", "L")
        rows = [(None, ("first null", 1, 5, 0.5, "20090704", True)),
                ((1, 2), ("Curaçao", None, 123456789012345678, None, None, None)),
                ((3, 4), ("", 7, -12345678901234567, -3.25, "19991231", False)),
                (None, ("inner null", 2, 6, None, "20000229", None)),
                ((5, 6), ("deleted", 9, 9, 9.0, "20200101", True)),
                ((7, 8), ("kept", 3, 7, 1.0, "19000229", True)),
                (None, ("last null", None, 8, 2.5, None, False))]
        for shape, record in rows:
            if shape is None:
                w.null()
            else:
                w.point(*shape)
            w.record(*record)
    with open(path[:-4] + ".cpg", "w") as cpg:
        cpg.write("UTF-8")
    # Mark the fifth record deleted, as QGIS leaves it until the file is packed.
    with open(path[:-4] + ".dbf", "r+b") as dbf:
        header = dbf.read(12)
        start = int.from_bytes(header[8:10], "little")
        length = int.from_bytes(header[10:12], "little")
        dbf.seek(start + 4 * length)
        dbf.write(b"*")


def lines_z(path):
    with pyshp.Writer(path, shapeType=pyshp.POLYLINEZ) as w:
        w.field("ID", "N", 4, 0)
        w.linez([[(0, 0, 1), (1, 1, 2)], [(5, 5, 3), (6, 5, 4), (7, 7, 5)]])
        w.record(1)
        w.null()
        w.record(2)
        w.linez([[(9, 9, 1), (8, 8, 1)]])
        w.record(3)


def multipoints(path):
    """Multipoints, one of a single point (GDAL: still a MULTIPOINT)."""
    with pyshp.Writer(path, shapeType=pyshp.MULTIPOINT) as w:
        w.field("ID", "N", 4, 0)
        w.multipoint([(0, 0), (1, 1), (2, 2)])
        w.record(1)
        w.multipoint([(5, 5)])
        w.record(2)


def polygons_z(path):
    with pyshp.Writer(path, shapeType=pyshp.POLYGONZ) as w:
        w.field("ID", "N", 4, 0)
        w.polyz([[(x, y, 3) for x, y in square(0, 0, 10)],
                 [(x, y, 4) for x, y in square(2, 2, 6, False)],
                 [(x, y, 5) for x, y in square(20, 0, 4)]])
        w.record(1)


@pytest.mark.parametrize("make", [points_with_nulls, lines_z, multipoints, polygons_z],
                         ids=lambda f: f.__name__)
def test_fixtures_read_and_write_back_as_geopandas_reads_them(make, tmp_path):
    path = str(tmp_path / "fixture.shp")
    make(path)
    expected = gpd.read_file(path)
    frame = kartovex.to_geodataframe(read(path))
    assert_frames_equal(frame, expected)
    copy = write(frame, tmp_path / "copy.shp")
    assert_frames_equal(gpd.read_file(copy), expected)


def test_null_records_are_rows_without_geometry_in_their_places(tmp_path):
    path = str(tmp_path / "points.shp")
    points_with_nulls(path)
    frame = kartovex.to_geodataframe(read(path))
    assert frame["NAME"].tolist() == ["first null", "Curaçao", None, "inner null", "kept",
                                      "last null"]
    assert [g is None for g in frame.geometry] == [True, False, False, True, False, True]
    assert frame["COUNT"].isna().tolist() == [False, True, False, False, False, True]
    assert str(frame["WHEN"].dtype) == "datetime64[ns]"
    # 29 February 1900 is no date.
    assert frame["WHEN"].isna().tolist() == [False, True, False, False, True, True]
    assert frame["OK"].tolist() == [True, None, False, None, True, False]
    assert frame["BIG"].dtype == np.int64 and frame["BIG"][1] == 123456789012345678
    assert frame["COUNT"].dtype == np.float64  # a NULL among integers, as pandas holds them


def test_frames_made_by_hand_are_written_as_the_format_wants_them(tmp_path):
    outer_ccw = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]
    hole_cw = [(2, 2), (2, 8), (8, 8), (8, 2), (2, 2)]
    frame = gpd.GeoDataFrame({
        "name": ["yard", "twin lots", None, "gone"],
        "owners": pd.array([2, None, 1, 5], dtype="Int64"),
        "area": [1.5, np.nan, 3.25, 0.0],
        "fenced": pd.array([True, None, False, True], dtype="boolean"),
        "since": pd.to_datetime(["2015-03-02", None, "1994-06-30", "2020-08-12"]),
    }, geometry=[
        shapely_geometry.Polygon(outer_ccw, [hole_cw]),
        shapely_geometry.MultiPolygon([shapely_geometry.Polygon(square(20, 0, 5)),
                                       shapely_geometry.Polygon(square(30, 0, 5))]),
        shapely_geometry.Polygon(square(40, 0, 3)),
        None,
    ], crs="EPSG:32615")
    path = write(frame, tmp_path / "yard.shp")
    back = gpd.read_file(path)
    assert back.crs == frame.crs
    assert back["name"].isna().tolist() == [False, False, True, False]
    assert back["owners"].isna().tolist() == [False, True, False, False]
    assert back["owners"].dropna().tolist() == [2, 1, 5]
    assert back["fenced"].tolist()[:1] + back["fenced"].tolist()[2:] == ["T", "F", "T"]
    assert back["since"].isna().tolist() == [False, True, False, False]
    assert back["since"].dropna().tolist() == ["2015-03-02", "1994-06-30", "2020-08-12"]
    assert_same_geometries(list(back.geometry)[3:], [None])
    for ours, written in zip(frame.geometry[:3], back.geometry[:3]):
        assert ours.equals(written)
    # Boundaries clockwise, holes counter-clockwise: GDAL keeps the hole.
    assert len(back.geometry[0].interiors) == 1
    assert back.geometry[0].exterior.is_ccw is False


def test_geometry_collections_have_no_record():
    frame = gpd.GeoDataFrame(geometry=[shapely_geometry.GeometryCollection(
        [shapely_geometry.Point(0, 0), shapely_geometry.LineString([(0, 0), (1, 1)])])])
    with pytest.raises(ValueError, match="GeometryCollection"):
        kartovex.from_geodataframe(frame)
