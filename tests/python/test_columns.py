"""kartovex.columns and set_columns: attribute columns as numpy arrays, as
geopandas reads the same table (text decoded with the table's encoding,
NULLs as None, NaN and NaT), and numpy and pandas columns written back by
the dBASE and Shapefile writers with the field types GDAL then reads. Also:
``import kartovex`` imports none of numpy, geopandas, shapely, pyproj and pandas,
and a missing one is named with its Debian package."""
import datetime
import os
import subprocess
import sys

import numpy as np
import pytest
import vtk
from osgeo import ogr

from conftest import SAMPLES, assert_same_values, require

pd = require("pandas")
gpd = require("geopandas")
pyshp = require("shapefile")

import kartovex  # noqa: E402


def table(path):
    fields = vtk.vtkFieldData()
    assert kartovex.vtkDBaseReader.LoadTable(fields, str(path)) == 1
    return fields


def every_kind(path, encoding="utf-8"):
    """A table of every field type, NULLs in each, text of the encoding."""
    with pyshp.Writer(path, shapeType=pyshp.POINT, encoding=encoding) as w:
        w.field("NAME", "C", 20)
        w.field("COUNT", "N", 6, 0)
        w.field("WIDE", "N", 18, 0)
        w.field("BLANKS", "N", 9, 0)
        w.field("RATE", "N", 12, 4)
        w.field("FRAC", "F", 12, 5)
        w.field("WHEN", "D")
        w.field("OK", "L")
        rows = [("Alto da Nação", 1, 123456789012345678, 4, 1.2345, 0.5, "20090704", True),
                ("", 2, -5, None, None, None, None, None),
                ("Curaçao", 3, 7, 11, -3.5, -1.25, "20000229", False),
                ("plain", 4, 8, 12, 0.0, 2.0, "19000229", None)]
        for i, row in enumerate(rows):
            w.point(i, i)
            w.record(*row)
    with open(path[:-4] + ".cpg", "w") as cpg:
        cpg.write({"utf-8": "UTF-8", "latin1": "ISO-8859-1"}[encoding])


@pytest.mark.parametrize("encoding", ["utf-8", "latin1"])
def test_columns_are_what_geopandas_reads(encoding, tmp_path):
    path = str(tmp_path / "kinds.shp")
    every_kind(path, encoding)
    expected = gpd.read_file(path)
    reader = kartovex.vtkShapefileReader()
    reader.SetFileName(path)
    got = kartovex.columns(reader)
    assert list(got) == list(expected.columns[:-1]) + ["vtkRecordNumber"]
    # The same from the table alone, without the record numbers.
    alone = kartovex.columns(table(path[:-4] + ".dbf"))
    assert list(alone) == list(expected.columns[:-1])
    kinds = {name: values.dtype for name, values in alone.items()}
    assert kinds == {"NAME": object, "COUNT": np.int32, "WIDE": np.int64, "BLANKS": np.float64,
                     "RATE": np.float64, "FRAC": np.float64, "WHEN": np.dtype("datetime64[D]"),
                     "OK": object}
    for name, values in alone.items():
        np.testing.assert_array_equal(got[name], values)
        assert_same_values(pd.Series(values), expected[name], name)
    assert alone["NAME"].tolist() == ["Alto da Nação", None, "Curaçao", "plain"]
    assert alone["OK"].tolist() == [True, None, False, None]


DATES = [
    ((2009, 7, 4), "2009-07-04"),
    ((2000, 2, 29), "2000-02-29"),
    ((1900, 2, 29), None),  # not a leap year
    ((2009, 4, 31), None),
    ((2009, 13, 40), None),  # stored as it is by InsertDate
    ((0, 0, 0), None),  # the blank date
    ((1, 1, 1), "0001-01-01"),
    ((9999, 12, 31), "9999-12-31"),
]


def test_dates_are_days_and_invalid_ones_nat():
    dates = kartovex.vtkDateArray()
    date = kartovex.vtkDate()
    for (year, month, day), _ in DATES:
        date.SetDate(month, day, year)
        dates.InsertDate(dates.GetNumberOfTuples(), date)
    fields = vtk.vtkFieldData()
    dates.SetName("D")
    fields.AddArray(dates)
    got = kartovex.columns(fields)["D"]
    expected = np.array([text or "NaT" for _, text in DATES], dtype="datetime64[D]")
    np.testing.assert_array_equal(got, expected)
    # And back: every valid date again, the others blank.
    kartovex.set_columns(fields, {"D": got})
    back = fields.GetAbstractArray("D")
    assert back.IsA("vtkDateArray")
    for i, ((year, month, day), text) in enumerate(DATES):
        stored = back.GetTuple3(i)
        assert stored == ((year, month, day) if text else (0, 0, 0)), DATES[i]


def test_text_ends_at_its_width_or_first_zero_and_keeps_undecodable_bytes(tmp_path):
    names = kartovex.vtkStrArray()
    names.SetName("NAME")
    for text in ["12345678", "", "ab", "a much longer place name"]:
        names.InsertNextStringValue(text)
    names.InsertStringValue(2, "x")  # replaces ab entirely
    fields = vtk.vtkFieldData()
    fields.AddArray(names)
    assert kartovex.columns(fields)["NAME"].tolist() == ["12345678", None, "x",
                                                       "a much longer place name"]
    # A Latin-1 value in a table said to be UTF-8 keeps its bytes through
    # columns() and set_columns() to the written table.
    dbf = tmp_path / "odd.dbf"
    with open(tmp_path / "odd.cpg", "w") as cpg:
        cpg.write("UTF-8")
    with open(dbf, "wb") as out, pyshp.Writer(dbf=out, encoding="latin1") as w:
        w.field("NAME", "C", 10)
        w.record("Nação")
    odd = table(dbf)
    values = kartovex.columns(odd)
    kartovex.set_columns(odd, values)
    assert kartovex.vtkDBaseWriter.SaveTable(odd, str(tmp_path / "copy.dbf")) == 1
    with open(dbf, "rb") as a, open(tmp_path / "copy.dbf", "rb") as b:
        assert "Nação".encode("latin1") in a.read() and "Nação".encode("latin1") in b.read()


def test_set_columns_gives_the_writers_the_field_types_gdal_reads(tmp_path):
    reader = kartovex.vtkShapefileReader()
    reader.SetFileName(os.path.join(SAMPLES, "wells.shp"))
    reader.Update()
    wells = vtk.vtkPolyData()
    wells.DeepCopy(reader.GetOutput())
    n = wells.GetNumberOfCells()
    depth = kartovex.columns(wells)["DEPTH_M"]
    place = list(kartovex.columns(wells)).index("DEPTH_M")
    kartovex.set_columns(wells, {
        "DEPTH_M": depth * 2,  # replaces the column in its place, definition kept
        "LABEL": ["well %d" % i if i % 2 else None for i in range(n)],
        "BIG": np.arange(n, dtype=np.int64) + 2**40,
        "SMALL": np.arange(n, dtype=np.uint8),  # numbers, not text
        "SHARE": np.linspace(0, 1, n),
        "SEEN": [datetime.date(2020, 1, i + 1) if i else None for i in range(n)],
        "STAMP": pd.Series(pd.to_datetime(["2021-05-06"] * n)),
        "DRY": [bool(i % 2) if i else None for i in range(n)],
        "VISITS": pd.array([i if i % 3 else None for i in range(n)], dtype="Int64"),
    })
    assert list(kartovex.columns(wells)).index("DEPTH_M") == place
    writer = kartovex.vtkShapefileWriter()
    writer.SetInputData(wells)
    writer.SetFileName(str(tmp_path / "wells.shp"))
    assert writer.Write() == 1
    ds = ogr.Open(str(tmp_path / "wells.shp"))
    layer = ds.GetLayer(0)
    defn = layer.GetLayerDefn()
    types = {defn.GetFieldDefn(i).GetName(): defn.GetFieldDefn(i).GetTypeName()
             for i in range(defn.GetFieldCount())}
    assert {name: types[name] for name in
            ("LABEL", "BIG", "SMALL", "SHARE", "SEEN", "STAMP", "DRY", "VISITS")} == {
        "LABEL": "String", "BIG": "Integer64", "SMALL": "Integer64", "SHARE": "Real",
        "SEEN": "Date", "STAMP": "Date", "DRY": "String", "VISITS": "Real"}
    source = ogr.Open(os.path.join(SAMPLES, "wells.shp"))
    before = source.GetLayer(0).GetLayerDefn()
    kept = before.GetFieldDefn(before.GetFieldIndex("DEPTH_M"))
    after = defn.GetFieldDefn(defn.GetFieldIndex("DEPTH_M"))
    assert (after.GetWidth(), after.GetPrecision()) == (kept.GetWidth(), kept.GetPrecision())
    back = gpd.read_file(tmp_path / "wells.shp")
    assert back["DEPTH_M"].tolist() == (depth * 2).tolist()
    assert back["LABEL"].isna().tolist() == [i % 2 == 0 for i in range(n)]
    assert back["BIG"].tolist() == (np.arange(n) + 2**40).tolist()
    assert back["SEEN"].isna().tolist()[:2] == [True, False]
    assert back["DRY"].tolist()[1:] == ["T" if i % 2 else "F" for i in range(1, n)]
    assert back["VISITS"].isna().tolist() == [i % 3 == 0 for i in range(n)]


@pytest.mark.parametrize("values, error", [
    ({"A": [1, 2]}, ValueError),  # one value per cell
    ({"A": ["text", 3] + [None] * 3}, TypeError),  # no field type for mixed values
    ({"A": np.zeros((5, 2))}, ValueError),
])
def test_set_columns_refuses_what_no_column_holds_and_changes_nothing(values, error):
    reader = kartovex.vtkShapefileReader()
    reader.SetFileName(os.path.join(SAMPLES, "wells.shp"))
    reader.Update()
    wells = reader.GetOutput()
    before = list(kartovex.columns(wells))
    assert wells.GetNumberOfCells() == 5
    with pytest.raises(error):
        kartovex.set_columns(wells, dict(values, OK=np.arange(5)))
    assert list(kartovex.columns(wells)) == before


def test_point_data_columns_hold_the_measures(tmp_path):
    path = str(tmp_path / "m.shp")
    with pyshp.Writer(path, shapeType=pyshp.POLYLINEM) as w:
        w.field("ID", "N", 4, 0)
        w.linem([[(0, 0, 1.5), (1, 1, None), (2, 2, 3.5)]])
        w.record(1)
    reader = kartovex.vtkShapefileReader()
    reader.SetFileName(path)
    m = kartovex.columns(reader, points=True)["M"]
    assert m[0] == 1.5 and m[2] == 3.5 and m[1] < -1e38  # the format's no-data measure


LIGHT = r"""
import sys, kartovex
heavy = [m for m in ("numpy", "geopandas", "shapely", "pyproj", "pandas") if m in sys.modules]
assert not heavy, heavy
"""

# Calls that need one optional package, made where it cannot be imported.
MISSING = [
    ("numpy", "kartovex.columns", "python3-numpy"),
    ("geopandas", "kartovex.to_geodataframe(kartovex.vtkPolyData())", "python3-geopandas"),
    ("shapely", "kartovex.from_geodataframe(None)", "python3-shapely"),
    ("pyproj", "kartovex.image_to_array(image, kartovex.vtkCoordinateSystem())", "python3-pyproj"),
    ("pyproj", "kartovex.array_to_image([[1]], (0, 1, 0, 0, 0, -1), 'EPSG:4326')",
     "python3-pyproj"),
]


def run(code):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=120, env=os.environ)


def test_importing_kartovex_imports_no_optional_package():
    done = run(LIGHT)
    assert done.returncode == 0, done.stderr


@pytest.mark.parametrize("module, call, package", MISSING, ids=[m[1].split("(")[0] for m in MISSING])
def test_a_missing_package_is_named_with_its_debian_package(module, call, package):
    code = r"""
import sys
class Absent:
    def find_spec(self, name, path=None, target=None):
        if name == %r or name.startswith(%r + "."):
            raise ImportError("No module named " + name)
sys.meta_path.insert(0, Absent())
import vtk, kartovex
image = vtk.vtkImageData()
image.SetDimensions(1, 1, 1)
image.AllocateScalars(vtk.VTK_FLOAT, 1)
kartovex.vtkPolyData = vtk.vtkPolyData
try:
    %s
except ImportError as error:
    print(error)
""" % (module, module, call)
    done = run(code)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip().endswith(
        "needs %s: install the Debian package %s" % (module, package)), done.stdout
