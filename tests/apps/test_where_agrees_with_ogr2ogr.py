"""`kartovex where` against `ogr2ogr -where` on the same file, for every
operator: on nc.shp, and on a file with missing numbers, texts and dates,
where a missing value meets no condition, != included. Values that are no
dates are refused as bad arguments."""

import os
import subprocess

import pytest
from osgeo import ogr

from conftest import kartovex

ogr.UseExceptions()

NC = "/usr/lib/R/site-library/sf/shape/nc.shp"
# spData's Boston tracts: an integer column (median) with blanks.
BOSTON = "/usr/lib/R/site-library/spData/shapes/boston_tracts.shp"
OPERATORS = ["=", "!=", "<", "<=", ">", ">="]

# (N integer, R real, T text, D date); None is a NULL, "" a text OGR reads
# as NULL.
ROWS = [
    (1, 1.5, "a", (2000, 1, 2)),
    (None, None, None, None),
    (3, -2.0, "c", (1999, 12, 31)),
    (0, 0.0, "", (2000, 1, 2)),
    (2, 1.5, "b", None),
    (None, 7.25, "a", (2001, 6, 30)),
]


@pytest.fixture(scope="module")
def nulls(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("where") / "nulls.shp")
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
    layer = ds.CreateLayer("nulls", geom_type=ogr.wkbPoint)
    for name, kind in [("N", ogr.OFTInteger), ("R", ogr.OFTReal), ("T", ogr.OFTString),
                       ("D", ogr.OFTDate)]:
        layer.CreateField(ogr.FieldDefn(name, kind))
    for fid, (n, r, t, d) in enumerate(ROWS):
        feature = ogr.Feature(layer.GetLayerDefn())
        for name, value in (("N", n), ("R", r), ("T", t)):
            if value is not None:
                feature.SetField(name, value)
        if d is not None:
            feature.SetField("D", d[0], d[1], d[2], 0, 0, 0, 0)
        # The point's x is the row number, to tell the written features.
        feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({fid} 0)"))
        layer.CreateFeature(feature)
    ds = None
    return path


def kept(path):
    """The features of path, as the WKT of their geometries, sorted."""
    ds = ogr.Open(str(path))
    return sorted(f.GetGeometryRef().ExportToWkt() for f in ds.GetLayer(0))


def ours(source, condition, out):
    result = kartovex("where", "-q", source, out, condition)
    assert result.returncode == 0, result.stderr
    return kept(out)


# OGR's date comparison stops at a NULL date with "Failed to parse date";
# as text in the form YYYY/MM/DD dates compare in date order, and a NULL
# still meets no condition.
DATE = "CAST(D AS CHARACTER(10))"


def theirs(source, where, out):
    subprocess.run(["ogr2ogr", "-where", where, str(out), source], capture_output=True,
                   check=True, timeout=120)
    return kept(out)


def agree(source, ours_condition, ogr_where, tmp_path):
    got = ours(source, ours_condition, tmp_path / "ours.shp")
    expected = theirs(source, ogr_where, tmp_path / "theirs.shp")
    assert got == expected, (ours_condition, ogr_where)
    return got


@pytest.mark.parametrize("op", OPERATORS)
def test_missing_values_meet_no_condition_as_in_ogr2ogr(nulls, op, tmp_path):
    sql = "<>" if op == "!=" else op
    cases = [(f"N {op} 1", f"N {sql} 1"), (f"N {op} 2", f"N {sql} 2"),
             (f"R {op} 1.5", f"R {sql} 1.5"), (f"R {op} 0", f"R {sql} 0"),
             (f"T {op} a", f"T {sql} 'a'"), (f"T {op} b", f"T {sql} 'b'"),
             (f"T {op} ''", f"T {sql} ''"),
             (f"D {op} 2000-01-02", f"{DATE} {sql} '2000/01/02'"),
             (f"D {op} 2000/01/01", f"{DATE} {sql} '2000/01/01'")]
    for condition, where in cases:
        got = [ogr.CreateGeometryFromWkt(w).GetX() for w in agree(nulls, condition, where, tmp_path)]
        column = "NRTD".index(condition[0])
        missing = [float(i) for i, row in enumerate(ROWS) if row[column] in (None, "")]
        assert not set(got) & set(missing), condition


@pytest.mark.skipif(not os.path.exists(NC), reason="nc.shp is not installed")
@pytest.mark.parametrize("op", OPERATORS)
def test_nc_agrees_with_ogr2ogr(op, tmp_path):
    sql = "<>" if op == "!=" else op
    counts = set()
    for condition, where in [(f"BIR74 {op} 3000", f"BIR74 {sql} 3000"),
                             (f"AREA {op} 0.118", f"AREA {sql} 0.118"),
                             (f"FIPS {op} 37101", f"FIPS {sql} '37101'"),
                             (f"NAME {op} Wake", f"NAME {sql} 'Wake'")]:
        if condition.startswith("NAME") and op not in ("=", "!="):
            continue  # OGR orders text ignoring letter case; ours is byte-wise
        counts.add(len(agree(NC, condition, where, tmp_path)))
    assert counts - {0, 100}, "every condition kept all counties or none"


@pytest.mark.skipif(not os.path.exists(BOSTON), reason="boston_tracts.shp is not installed")
@pytest.mark.parametrize("op", OPERATORS)
def test_boston_tracts_blank_medians_agree_with_ogr2ogr(op, tmp_path):
    sql = "<>" if op == "!=" else op
    kept_counts = [len(agree(BOSTON, f"median {op} {value}", f"median {sql} {value}", tmp_path))
                   for value in (20000, 25000)]
    # 17 of the 506 tracts have no median: none of them passes any operator.
    assert all(count < 506 - 16 for count in kept_counts)


@pytest.mark.parametrize("condition", ["D > 1974-13-45", "D = 2001-02-29", "D < 0000-01-01",
                                       "D != 20001301", "D >= yesterday"])
def test_a_value_that_is_no_date_is_refused(nulls, condition, tmp_path):
    result = kartovex("where", nulls, tmp_path / "out.shp", condition)
    assert result.returncode == 2
    assert "is no date" in result.stderr
    assert os.listdir(tmp_path) == []
