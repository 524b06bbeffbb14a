"""The Python module: every registered class is there under its own name, in
the library's class order, and its objects work with Debian's vtk package."""
import os

import pytest
import vtk

import vtkKartovexPython as k


def kit_classes():
    with open(os.environ["KARTOVEX_KIT_CLASSES"]) as listing:
        return [line.strip() for line in listing if line.strip()]


def test_every_class_present_in_library_order():
    expected = kit_classes()
    assert expected, "no classes listed"
    wrapped = [name for name, value in vars(k).items() if isinstance(value, type)]
    assert wrapped == expected
    for name in expected:
        obj = getattr(k, name)()
        assert obj.GetClassName() == name
        assert obj.IsA(name)


def test_objects_join_vtk_field_data():
    names = k.vtkStrArray()
    names.SetName("NAME")
    names.InsertNextStringValue("Ghent")
    names.InsertNextStringValue("a much longer place name")
    field = vtk.vtkFieldData()
    field.AddArray(names)
    back = field.GetAbstractArray("NAME")
    assert back.IsA("vtkStrArray")
    assert back.GetString(0) == "Ghent"
    assert back.GetString(1) == "a much longer place name"
    assert back.GetNumberOfComponents() == 32

    twin = back.NewInstance()
    assert twin.GetClassName() == "vtkStrArray"
    twin.DeepCopy(back)
    assert twin.GetString(1) == "a much longer place name"

    cells = vtk.vtkCellData()
    cells.AddArray(names)
    copy = vtk.vtkCellData()
    copy.CopyAllocate(cells, 2)
    copy.CopyData(cells, 1, 0)
    assert copy.GetAbstractArray("NAME").GetClassName() == "vtkStrArray"
    assert copy.GetAbstractArray("NAME").GetString(0) == "a much longer place name"


def test_version_and_dates():
    assert k.vtkKartovexVersion().GetVersion() == "0.8.0"
    assert k.vtkKartovexVersion.GetMajorVersion() == 0
    date = k.vtkDate()
    date.SetDate(7, 4, 2009)
    assert date.GetDateString1() == "7-4-2009"
    assert date.GetDateString2() == "20090704"
    dates = k.vtkDateArray()
    dates.InsertNextDate(date)
    assert dates.GetDate(0).GetYear() == 2009
    assert isinstance(dates, vtk.vtkShortArray)


def test_monitor_watches_a_vtk_algorithm(capfd):
    source = vtk.vtkSphereSource()
    monitor = k.vtkMonitor()
    monitor.AddInstance(source, "Sphere")
    source.Update()
    out = capfd.readouterr().out
    assert out.startswith("Sphere:")
    assert "[####################] done!" in out
    assert "**** NumberOfPoints: %d NumberOfCells: %d\n" % (
        source.GetOutput().GetNumberOfPoints(), source.GetOutput().GetNumberOfCells()) in out


if __name__ == "__main__":
    pytest.main([__file__])
