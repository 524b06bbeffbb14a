"""vtkAttributeJoin against Python's sqlite3 on random keys with duplicates on
both sides (SELECT ... FROM p [LEFT] JOIN s ON ... ORDER BY p.rowid, s.rowid),
and a real-data join: the counties of R's nc Shapefile against a dBASE table
that OGR makes from a CSV of the same counties."""
import csv
import math
import os
import random
import sqlite3
import subprocess

import pytest
import vtk

import vtkKartovexPython as k

NC = "/usr/lib/R/site-library/sf/shape/nc.shp"


def vertices(columns, rows):
    """Poly data of `rows` vertex cells whose cell data holds `columns`."""
    data = vtk.vtkPolyData()
    points = vtk.vtkPoints()
    cells = vtk.vtkCellArray()
    for i in range(rows):
        cells.InsertNextCell(1)
        cells.InsertCellPoint(points.InsertNextPoint(i, 0, 0))
    data.SetPoints(points)
    data.SetVerts(cells)
    for column in columns:
        data.GetCellData().AddArray(column)
    return data


def int_column(name, values):
    column = vtk.vtkIntArray()
    column.SetName(name)
    for v in values:
        column.InsertNextValue(v)
    return column


def str_column(name, values, width):
    column = k.vtkStrArray()
    column.ReallocateArray(width)
    column.SetName(name)
    for v in values:
        column.InsertNextStringValue(v)
    return column


def values(data, name):
    column = data.GetCellData().GetAbstractArray(name)
    if column.IsA("vtkStrArray"):
        return [column.GetString(i) for i in range(column.GetNumberOfTuples())]
    return [column.GetValue(i) for i in range(column.GetNumberOfTuples())]


def join(primary, secondary, field, outer):
    j = k.vtkAttributeJoin()
    j.SetPrimaryInput(primary)
    j.SetSecondaryInput(secondary)
    j.SetJoinField(field)
    if outer:
        j.SetJoinTypeToOuter()
    j.Update()
    return j.GetOutput()


@pytest.mark.parametrize("kind", ["integer", "text"])
@pytest.mark.parametrize("outer", [False, True])
def test_join_equals_sqlite(kind, outer):
    draw = random.Random(14 + outer)
    db = sqlite3.connect(":memory:")
    for round_ in range(5):
        n, m = draw.randint(0, 300), draw.randint(0, 300)
        keys = draw.randint(1, 60)
        pk = [draw.randint(0, keys) for _ in range(n)]
        sk = [draw.randint(0, keys) for _ in range(m)]
        if kind == "text":
            pk = [f"key {v}" * (1 + v % 3) for v in pk]
            sk = [f"key {v}" * (1 + v % 3) for v in sk]
            pcol, scol = str_column("K", pk, 8), str_column("K", sk, 64)
        else:
            pcol, scol = int_column("K", pk), int_column("K", sk)
        sval = [draw.randint(1, 10**6) for _ in range(m)]
        primary = vertices([int_column("PROW", range(1, n + 1)), pcol], n)
        secondary = vertices([scol, int_column("SROW", range(1, m + 1)),
                              int_column("VAL", sval)], m)

        db.execute("DROP TABLE IF EXISTS p")
        db.execute("DROP TABLE IF EXISTS s")
        db.execute("CREATE TABLE p (k)")
        db.execute("CREATE TABLE s (k, val)")
        db.executemany("INSERT INTO p VALUES (?)", [(v,) for v in pk])
        db.executemany("INSERT INTO s VALUES (?, ?)", list(zip(sk, sval)))
        kind_of_join = "LEFT JOIN" if outer else "JOIN"
        expected = db.execute(
            f"SELECT p.rowid, s.rowid, s.val FROM p {kind_of_join} s ON p.k = s.k "
            "ORDER BY p.rowid, s.rowid").fetchall()

        out = join(primary, secondary, "K", outer)
        got = list(zip(values(out, "PROW"), values(out, "SROW"), values(out, "VAL")))
        # Missing integers are 0 in the output, NULL in SQL.
        assert got == [(p, s or 0, v or 0) for p, s, v in expected], round_
        assert values(out, "K") == [pk[p - 1] for p, _, _ in expected]
        assert out.GetNumberOfPoints() == len(expected)


@pytest.fixture(scope="module")
def nc_tables(tmp_path_factory):
    """The nc Shapefile as read by the library, and a dBASE table made by
    ogr2ogr from a CSV of its counties: shuffled, ten left out, five twice,
    one unknown county."""
    if not os.path.exists(NC):
        pytest.skip("R's sf sample data is not installed")
    reader = k.vtkShapefileReader()
    reader.SetFileName(NC)
    reader.Update()
    nc = reader.GetOutput()
    names = values(nc, "NAME")
    fips = values(nc, "FIPS")
    counties = sorted(set(zip(names, fips)))
    draw = random.Random(100)
    draw.shuffle(counties)
    rows = counties[10:] + counties[10:15] + [("Nowhere", "99999")]
    draw.shuffle(rows)
    table = [(name, code, rank, round(rank / 7.0, 4)) for rank, (name, code) in enumerate(rows, 1)]

    work = tmp_path_factory.mktemp("nc")
    with open(work / "counties.csv", "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["NAME", "FIPS", "RANK", "DENSITY"])
        writer.writerows(table)
    (work / "counties.csvt").write_text('"String(24)","String(5)","Integer","Real(12.4)"\n')
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", str(work / "out"), str(work / "counties.csv")],
                   check=True)
    field_data = vtk.vtkFieldData()
    assert k.vtkDBaseReader.LoadTable(field_data, str(work / "out" / "counties.dbf")) == 1
    rows_read = field_data.GetAbstractArray("NAME").GetNumberOfTuples()
    assert rows_read == len(table)
    columns = [field_data.GetAbstractArray(i) for i in range(field_data.GetNumberOfArrays())]
    return nc, vertices(columns, rows_read), table


@pytest.mark.parametrize("field", ["NAME", "FIPS"])
@pytest.mark.parametrize("outer", [False, True])
def test_nc_counties_join_csv_table(nc_tables, field, outer):
    nc, counties, table = nc_tables
    other = "FIPS" if field == "NAME" else "NAME"
    key_of = {"NAME": 0, "FIPS": 1}[field]
    # The key columns are stored at different widths in the two tables.
    assert nc.GetCellData().GetAbstractArray(field).GetNumberOfComponents() != \
        counties.GetCellData().GetAbstractArray(field).GetNumberOfComponents()

    expected = []
    for cell, key in enumerate(values(nc, field)):
        matches = [row for row in table if row[key_of] == key]
        expected += [(cell, row) for row in matches] or ([(cell, None)] if outer else [])

    out = join(nc, counties, field, outer)
    assert out.GetNumberOfCells() == len(expected)
    names = out.GetCellData()
    assert names.GetAbstractArray(other + "_2").IsA("vtkStrArray")
    assert names.GetAbstractArray(field + "_2") is None
    got = list(zip(values(out, field), values(out, other + "_2"), values(out, "RANK"),
                   values(out, "DENSITY"), values(out, "CNTY_ID")))
    nc_ids = values(nc, "CNTY_ID")
    nc_keys = values(nc, field)
    for (key, joined_other, rank, density, cnty), (cell, row) in zip(got, expected):
        assert key == nc_keys[cell] and cnty == nc_ids[cell]
        if row is None:
            assert (joined_other, rank) == ("", 0) and math.isnan(density)
        else:
            assert (joined_other, rank, density) == (row[1 - key_of], row[2], row[3])
    # Every cell keeps its own ring: the output's points are the nc cells' points.
    first = next(cell for cell, _ in expected)
    assert out.GetCell(0).GetNumberOfPoints() == nc.GetCell(first).GetNumberOfPoints()
