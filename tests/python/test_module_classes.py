"""Every class of the Python module, walked one by one: its help text, its
settable properties, and what Python code does with it (subclasses,
observers, VTK's own classes downstream)."""
import math
import os
import subprocess
import sys

import pytest
import vtk

import kartovex
import vtkKartovexPython as k

SOURCE = os.environ["KARTOVEX_SOURCE_DIR"]
ROADS = os.path.join(SOURCE, "examples", "data", "roads.shp")

# Pairs whose Get does not return what Set was given, by design.
ASYMMETRIC = {
    # Setting the text clears the code so the next Build finds it by name.
    ("vtkESRICoordinateSystem", "ESRICoordinateSystemId"),
}
# Settings that change no result and so leave the modification time alone.
UNMODIFIED = {
    # Only cuts strings inserted later; the array's values stay as they are.
    ("vtkStrArray", "MaximumStringLength"),
}


def kit_classes():
    with open(os.environ["KARTOVEX_KIT_CLASSES"]) as listing:
        return [line.strip() for line in listing if line.strip()]


CLASSES = kit_classes()


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    if isinstance(a, tuple) and isinstance(b, tuple):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def other_value(obj, name, value):
    """A value different from value that the property accepts."""
    low = getattr(obj, "Get%sMinValue" % name, None)
    high = getattr(obj, "Get%sMaxValue" % name, None)
    low = low() if low else None
    high = high() if high else None
    if isinstance(value, bool):
        return not value
    if isinstance(value, int):
        new = value + 1
        if high is not None and new > high:
            new = value - 1
        if low is not None and new < low:
            return None
        return new
    if isinstance(value, float):
        if math.isnan(value):
            return 1.5
        new = value + 0.5
        if high is not None and new > high:
            new = value - 0.5
        if low is not None and new < low:
            return None
        return new
    if isinstance(value, str) or value is None:
        return "kartovex-probe"
    if isinstance(value, tuple) and value and all(isinstance(v, (int, float)) for v in value):
        return tuple(v + 1 for v in value)
    return None


def simple_properties(cls):
    """Names X with GetX and SetX declared by the class itself."""
    own = vars(cls)
    for attr in sorted(own):
        if attr.startswith("Get") and ("Set" + attr[3:]) in own:
            yield attr[3:]


@pytest.mark.parametrize("name", CLASSES)
def test_help_names_description_and_superclass(name):
    cls = getattr(k, name)
    assert cls is getattr(kartovex, name)
    doc = cls.__doc__ or ""
    head = doc.split("\n", 1)[0]
    assert head.startswith(name + " - "), head
    assert len(head) > len(name) + 8 and "no description" not in head, head
    assert "Superclass: %s" % cls.__mro__[1].__name__ in doc


@pytest.mark.parametrize("name", CLASSES)
def test_every_property_sets_gets_and_marks_modified(name):
    obj = getattr(k, name)()
    checked = 0
    for prop in simple_properties(type(obj)):
        if (name, prop) in ASYMMETRIC:
            continue
        getter = getattr(obj, "Get" + prop)
        setter = getattr(obj, "Set" + prop)
        try:
            value = getter()
        except TypeError:
            continue  # a getter that takes arguments (an index, an output)
        if isinstance(value, vtk.vtkObjectBase):
            continue
        new = other_value(obj, prop, value)
        if new is None:
            continue
        before = obj.GetMTime()
        try:
            setter(*new) if isinstance(new, tuple) else setter(new)
        except TypeError:
            continue  # a setter of another shape (e.g. an array with its size)
        got = getter()
        assert same(got, new), "%s.Set%s(%r) then Get gives %r" % (name, prop, new, got)
        assert (name, prop) in UNMODIFIED or obj.GetMTime() > before, "%s.Set%s does not mark the object modified" % (name, prop)
        checked += 1
    # Printing the settings works after any of them changed.
    assert name in str(obj)


def test_python_subclass_runs_in_a_pipeline():
    class CountingReader(k.vtkShapefileReader):
        def __init__(self):
            self.reads = 0

    reader = CountingReader()
    reader.SetFileName(ROADS)
    reader.AddObserver("EndEvent", lambda caller, event: setattr(caller, "reads", caller.reads + 1))
    lengths = vtk.vtkCellSizeFilter()  # a vtkmodules class downstream of ours
    lengths.SetInputConnection(reader.GetOutputPort())
    lengths.Update()
    assert isinstance(reader, k.vtkShapefileReader) and reader.IsA("vtkShapefileReader")
    assert reader.reads == 1
    out = lengths.GetOutput()
    assert out.GetNumberOfCells() == reader.GetOutput().GetNumberOfCells() > 0
    assert out.GetCellData().GetArray("Length").GetRange()[1] > 0


def test_observers_write_through_the_monitor():
    script = r"""
import sys, vtk, vtkKartovexPython as k
monitor = k.vtkMonitor()
vtk.vtkOutputWindow.SetInstance(monitor)
reader = k.vtkShapefileReader()
reader.SetFileName(sys.argv[1])
monitor.AddInstance(reader, "roads")
reader.AddObserver("EndEvent", lambda c, e: monitor.DisplayText("observer saw %d cells\n"
                   % c.GetOutput().GetNumberOfCells()))
reader.Update()
"""
    done = subprocess.run([sys.executable, "-c", script, ROADS], capture_output=True,
                          text=True, timeout=120, env=os.environ)
    assert done.returncode == 0, done.stderr
    assert "observer saw" in done.stdout
    assert "roads" in done.stdout


@pytest.mark.parametrize("first", ["vtkKartovexPython", "kartovex", "vtk"])
def test_every_class_works_whichever_module_comes_first(first):
    # A fresh interpreter per order: ours before or after VTK's own modules,
    # every class made and handed to a VTK class (and VTK's own SVG exporter
    # beside ours).
    script = r"""
import importlib, sys
first = sys.argv[1]
importlib.import_module(first)
import vtk, kartovex, vtkKartovexPython as k
names = [line.strip() for line in open(sys.argv[2]) if line.strip()]
for name in names:
    obj = getattr(k, name)()
    assert obj.IsA(name) and getattr(kartovex, name) is getattr(k, name), name
    holder = vtk.vtkCollection()
    holder.AddItem(obj)
    assert holder.GetItemAsObject(0).GetClassName() == name
assert vtk.vtkSVGExporter().GetClassName() == "vtkSVGExporter"
print(len(names))
"""
    done = subprocess.run([sys.executable, "-c", script, first, os.environ["KARTOVEX_KIT_CLASSES"]],
                          capture_output=True, text=True, timeout=120, env=os.environ)
    assert done.returncode == 0, done.stderr
    assert int(done.stdout.split()[-1]) == len(CLASSES) == 35
