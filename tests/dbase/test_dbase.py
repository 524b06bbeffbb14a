"""The dBASE reader and writer from Python: a table saved and loaded again,
the field-name query, and failures reported as 0."""
import os

import vtk
import vtkKartovexPython as k


def make_table():
    table = vtk.vtkFieldData()
    names = k.vtkStrArray()
    names.SetName("NAME")
    ids = vtk.vtkLongLongArray()
    ids.SetName("ID")
    dates = k.vtkDateArray()
    dates.SetName("WHEN")
    day = k.vtkDate()
    for name, ident, (y, m, d) in (("Main Street", 12345678901, (2009, 7, 4)),
                                  ("x", -3, (2000, 2, 29))):
        names.InsertNextStringValue(name)
        ids.InsertNextValue(ident)
        day.SetDate(m, d, y)
        dates.InsertNextDate(day)
    for array in (names, ids, dates):
        table.AddArray(array)
    return table


def test_classes_are_in_the_module():
    assert k.vtkDBaseReader().IsA("vtkObject")
    assert k.vtkDBaseWriter().GetIntFieldWidth() == 16
    assert k.vtkDBaseWriter().GetDecimalPlaces() == 3


def test_save_and_load_round_trip(tmp_path):
    path = str(tmp_path / "t.dbf")
    assert k.vtkDBaseWriter.SaveTable(make_table(), path) == 1
    back = vtk.vtkFieldData()
    assert k.vtkDBaseReader.LoadTable(back, path) == 1
    assert back.GetNumberOfArrays() == 3
    names = back.GetAbstractArray("NAME")
    assert names.IsA("vtkStrArray")
    assert [names.GetString(i) for i in range(2)] == ["Main Street", "x"]
    ids = back.GetAbstractArray("ID")
    assert ids.IsA("vtkLongLongArray")
    assert [ids.GetValue(i) for i in range(2)] == [12345678901, -3]
    dates = back.GetAbstractArray("WHEN")
    assert dates.IsA("vtkDateArray")
    assert dates.GetDate(1).GetDateString2() == "20000229"

    field_names = k.vtkStrArray()
    assert k.vtkDBaseReader.GetFieldNames(field_names, path) == 1
    assert [field_names.GetString(i) for i in range(3)] == ["NAME", "ID", "WHEN"]

    reader = k.vtkDBaseReader()
    reader.SetFileName(path)
    rows = vtk.vtkFieldData()
    assert reader.Initialize(rows) == 1
    assert reader.GetNumberOfTuples() == 2
    assert reader.GetTuple(1, rows) == 1
    assert rows.GetAbstractArray("NAME").GetString(0) == "x"


def test_failures_return_zero(tmp_path):
    missing = str(tmp_path / "missing.dbf")
    assert k.vtkDBaseReader.LoadTable(vtk.vtkFieldData(), missing) == 0
    assert not os.path.exists(missing)
    writer = k.vtkDBaseWriter()
    writer.SetFileName(str(tmp_path / "no" / "such" / "t.dbf"))
    writer.GlobalWarningDisplayOff()
    assert writer.Initialize(make_table()) == 0
    assert writer.WriteNextTuple() == 0


def test_reader_and_writer_hold_the_table_they_are_given(tmp_path):
    # A temporary table is freed right after the call unless the object
    # holds it; the next call would then use freed memory.
    path = str(tmp_path / "t.dbf")
    writer = k.vtkDBaseWriter()
    writer.SetFileName(path)
    assert writer.Initialize(make_table()) == 1
    assert [writer.WriteNextTuple() for _ in range(3)] == [1, 1, 0]
    writer.Finalize()
    reader = k.vtkDBaseReader()
    reader.SetFileName(path)
    assert reader.Initialize(vtk.vtkFieldData()) == 1
    assert reader.GetNumberOfTuples() == 2
    assert reader.GetFieldType(1) == "N" and reader.GetFieldLength(1) == 16
    # The column definitions ride on the arrays under public keys.
    table = vtk.vtkFieldData()
    assert k.vtkDBaseReader.LoadTable(table, path) == 1
    info = table.GetAbstractArray("ID").GetInformation()
    assert chr(info.Get(k.vtkDBaseReader.FIELD_TYPE())) == "N"
    assert info.Get(k.vtkDBaseReader.FIELD_LENGTH()) == 16
    assert open(str(tmp_path / "t.cpg")).read() == "UTF-8"
