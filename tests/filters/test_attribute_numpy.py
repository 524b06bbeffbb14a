"""vtkAttributeFilter and vtkAttributeJoin on columns made from numpy arrays
(numpy_support), every numeric dtype: integers and reals compare as numbers,
int8 (a vtkCharArray) as text."""
import numpy as np
import pytest
import vtk
from vtkmodules.util import numpy_support

import vtkKartovexPython as k

DTYPES = [np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64,
          np.float32, np.float64]


def vertices(columns):
    rows = len(next(iter(columns.values())))
    data = vtk.vtkPolyData()
    points = vtk.vtkPoints()
    cells = vtk.vtkCellArray()
    for i in range(rows):
        cells.InsertNextCell(1)
        cells.InsertCellPoint(points.InsertNextPoint(i, 0, 0))
    data.SetPoints(points)
    data.SetVerts(cells)
    for name, values in columns.items():
        array = numpy_support.numpy_to_vtk(values, deep=1)
        array.SetName(name)
        data.GetCellData().AddArray(array)
    return data


def passing(data, field, code, value):
    f = k.vtkAttributeFilter()
    f.SetInputData(data)
    f.AddQuery(field, code, value)
    f.Update()
    out = f.GetOutput()
    return [int(out.GetPoint(i)[0]) for i in range(out.GetNumberOfPoints())]


@pytest.mark.parametrize("dtype", DTYPES)
def test_numpy_numbers(dtype):
    data = vertices({"V": np.array([1, 2, 3], dtype=dtype)})
    assert passing(data, "V", 5, 2.5) == [0, 1]
    assert passing(data, "V", 1, 2.5) == []
    assert passing(data, "V", 1, 2) == [1]
    assert passing(data, "V", 3, "1") == [1, 2]

    secondary = vertices({"V": np.array([3, 3, 1], dtype=dtype),
                          "W": np.array([30.5, 31.5, 10.5])})
    j = k.vtkAttributeJoin()
    j.SetPrimaryInput(data)
    j.SetSecondaryInput(secondary)
    j.SetJoinField("V")
    j.Update()
    w = numpy_support.vtk_to_numpy(j.GetOutput().GetCellData().GetArray("W"))
    assert list(w) == [10.5, 30.5, 31.5]


def test_numpy_int8_is_text():
    data = vertices({"C": np.array([ord("A"), ord("B"), 0], dtype=np.int8)})
    assert data.GetCellData().GetAbstractArray("C").GetClassName() == "vtkCharArray"
    assert passing(data, "C", 1, "B") == [1]
    # The zero byte is the empty text, a missing value: it passes nothing.
    assert passing(data, "C", 1, "") == []
    assert passing(data, "C", 2, "") == [0, 1]


def test_integer_keys_of_different_dtypes_join():
    primary = vertices({"K": np.array([5, -1, 7], dtype=np.int32)})
    secondary = vertices({"K": np.array([7, 5, 5], dtype=np.int64),
                          "S": np.array([0, 1, 2], dtype=np.int64)})
    j = k.vtkAttributeJoin()
    j.SetPrimaryInput(primary)
    j.SetSecondaryInput(secondary)
    j.SetJoinField("K")
    j.SetJoinTypeToOuter()
    j.Update()
    cd = j.GetOutput().GetCellData()
    assert list(numpy_support.vtk_to_numpy(cd.GetArray("K"))) == [5, 5, -1, 7]
    assert list(numpy_support.vtk_to_numpy(cd.GetArray("S"))) == [1, 2, 0, 0]
