"""vtkAttributeFilter on a Shapefile written by OGR, read with the library's
own reader, against OGR's SetAttributeFilter on the same file: numbers, text
and dates agree on every operator, missing values (NULLs) included; the cases
where the two differ by design (letter case) are listed in DIFFERENCES."""
import random

import pytest
import vtk
from osgeo import ogr

import vtkKartovexPython as k

ogr.UseExceptions()

# Operator codes of vtkAttributeFilter as OGR SQL on the field.
SQL = {1: "=", 2: "<>", 3: ">", 4: ">=", 5: "<", 6: "<="}

# Rows with NULLs and mixed case, then random rows of plain values.
FIXED = [
    (1, 2.5, "Oslo", (2009, 7, 4)),
    (2, 1234567.0, "Ma", (2010, 1, 1)),
    (3, -0.5, "M", (2008, 12, 31)),
    (None, None, None, None),
    (0, 0.0, "", (2009, 1, 1)),
    (7, 1e-3, "oslo", None),
]


def random_rows(count):
    draw = random.Random(14)
    rows = []
    for _ in range(count):
        name = "".join(draw.choice("ABMOSZ") for _ in range(draw.randint(1, 4)))
        date = (draw.randint(2007, 2011), draw.randint(1, 12), draw.randint(1, 28))
        rows.append((draw.randint(-5, 5), draw.choice([2.5, -0.5, 0.001, 1234567.0, 3.0]), name, date))
    return rows


@pytest.fixture(scope="module")
def shapefile(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("attribute") / "places.shp")
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
    layer = ds.CreateLayer("places", geom_type=ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("POP", ogr.OFTInteger))
    area = ogr.FieldDefn("AREA", ogr.OFTReal)
    area.SetWidth(19)
    area.SetPrecision(6)
    layer.CreateField(area)
    name = ogr.FieldDefn("NAME", ogr.OFTString)
    name.SetWidth(16)
    layer.CreateField(name)
    layer.CreateField(ogr.FieldDefn("WHEN", ogr.OFTDate))
    for fid, (pop, area_value, text, date) in enumerate(FIXED + random_rows(60)):
        feature = ogr.Feature(layer.GetLayerDefn())
        if pop is not None:
            feature.SetField("POP", pop)
        if area_value is not None:
            feature.SetField("AREA", area_value)
        if text is not None:
            feature.SetField("NAME", text)
        if date is not None:
            feature.SetField("WHEN", date[0], date[1], date[2], 0, 0, 0, 0)
        # The point's x is the record number, to tell the output's cells.
        feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({fid} 0)"))
        layer.CreateFeature(feature)
    ds = None
    return path


@pytest.fixture(scope="module")
def poly(shapefile):
    reader = k.vtkShapefileReader()
    reader.SetFileName(shapefile)
    reader.Update()
    return reader.GetOutput()


def ours(poly, field, code, value):
    f = k.vtkAttributeFilter()
    f.SetInputData(poly)
    f.AddQuery(field, code, value)
    f.Update()
    out = f.GetOutput()
    return [int(out.GetPoint(i)[0]) for i in range(out.GetNumberOfPoints())]


def ogr_fids(shapefile, where):
    ds = ogr.Open(shapefile)
    layer = ds.GetLayer()
    layer.SetAttributeFilter(where)
    return [feature.GetFID() for feature in layer]


def ogr_where(field, code, value):
    if field == "WHEN":
        # Blank dates stop OGR's date comparison with an error; as text in
        # the form YYYY/MM/DD they compare in date order and NULL passes nothing.
        text = f"{value[:4]}/{value[4:6]}/{value[6:]}"
        return f"CAST(WHEN AS CHARACTER(10)) {SQL[code]} '{text}'"
    if isinstance(value, str):
        return f"{field} {SQL[code]} '{value}'"
    return f"{field} {SQL[code]} {value!r}"


CASES = [("POP", v) for v in (2.5, 3, 0, -5)] + \
        [("AREA", v) for v in (1234567.0, -0.5, 0.001, 2.5)] + \
        [("NAME", v) for v in ("M", "MO", "ZZ", "A")] + \
        [("WHEN", v) for v in ("20090101", "20081231", "20100615")]


# Rows with lower-case letters in NAME: OGR orders them ignoring case (see
# DIFFERENCES).
CASE_ROWS = {i for i, row in enumerate(FIXED) if row[2] and row[2] != row[2].upper()}


@pytest.mark.parametrize("field,value", CASES)
def test_agrees_with_ogr(shapefile, poly, field, value):
    # Every row, the NULLs of row 3 and the empty text of row 4 included.
    proper = False
    for code in range(1, 7):
        skip = CASE_ROWS if field == "NAME" else set()
        got = [c for c in ours(poly, field, code, value) if c not in skip]
        expected = [c for c in ogr_fids(shapefile, ogr_where(field, code, value)) if c not in skip]
        assert got == expected, (field, code, value)
        assert 3 not in got, "a NULL passed"
        proper = proper or 0 < len(expected) < 60
    assert proper, "every operator kept all rows or none"


# (field, code, value, ours, OGR's, why they differ); only the fixed rows 0-5
# are shown, the random rows agree.
DIFFERENCES = [
    ("NAME", 1, "oslo", [5], [0, 5], "OGR compares text ignoring case"),
    ("NAME", 3, "Z", [5], [], "ours is byte-wise: lower case sorts after 'Z'"),
]


# NULLs (row 3) and the empty text (row 4, NULL to OGR) pass no operator,
# "differs" included, as in OGR.
NULL_CASES = [("NAME", 5, "Ma", [2]), ("NAME", 1, "", []), ("NAME", 2, "", [0, 1, 2, 5]),
              ("NAME", 2, "Ma", [0, 2, 5]), ("POP", 2, 1, [1, 2, 4, 5]),
              ("AREA", 2, 2.5, [1, 2, 4, 5]), ("WHEN", 2, "20090101", [0, 1, 2])]


@pytest.mark.parametrize("field,code,value,expected", NULL_CASES)
def test_nulls_pass_no_operator(shapefile, poly, field, code, value, expected):
    fixed = range(len(FIXED))
    assert [c for c in ours(poly, field, code, value) if c in fixed] == expected
    assert [c for c in ogr_fids(shapefile, ogr_where(field, code, value)) if c in fixed] == expected


@pytest.mark.parametrize("field,code,value,expected,ogr_expected,why", DIFFERENCES)
def test_differences_from_ogr(shapefile, poly, field, code, value, expected, ogr_expected, why):
    fixed = range(len(FIXED))
    assert [c for c in ours(poly, field, code, value) if c in fixed] == expected, why
    assert [c for c in ogr_fids(shapefile, ogr_where(field, code, value)) if c in fixed] == \
        ogr_expected, why


def test_missing_field_is_an_error_as_in_ogr(shapefile, poly):
    f = k.vtkAttributeFilter()
    errors = []
    f.AddObserver("ErrorEvent", lambda obj, event: errors.append(event))
    f.SetInputData(poly)
    f.AddQuery("NOPE", 1, 1)
    f.Update()
    assert f.GetOutput().GetNumberOfCells() == 0
    assert f.GetErrorCode() != 0
    assert len(errors) == 1
    with pytest.raises(RuntimeError):
        ogr_fids(shapefile, "NOPE = 1")
