"""Attribute columns as numpy arrays: columns() reads the arrays of field
data (a reader's cell data, point data, or a dBASE table), set_columns()
writes arrays in the classes the dBASE and Shapefile writers take."""
import datetime

import numpy as np
from vtkmodules.util import numpy_support
from vtkmodules.vtkCommonCore import (
    vtkAbstractArray, vtkDataArray, vtkDoubleArray, vtkFloatArray, vtkIntArray,
    vtkLongLongArray, vtkSignedCharArray, vtkStringArray)
from vtkmodules.vtkCommonDataModel import vtkDataObject, vtkDataSet, vtkFieldData, vtkTable
from vtkmodules.vtkCommonExecutionModel import vtkAlgorithm

from . import vtkKartovex as _k

# The value kinds of a column, as set_columns() decides them.
TEXT, DATE, LOGICAL, INTEGER, REAL = "text", "date", "logical", "integer", "real"

# The dBASE field types each kind may keep when a column is replaced.
_KEEPS_DEFINITION = {TEXT: "C", DATE: "D", LOGICAL: "L", INTEGER: "N", REAL: "NF"}


def table_of(data, points=False):
    """The field data that holds the columns of data: data itself when it
    is field data, else the cell (or point) data of a data set, the rows of
    a table, or those of an algorithm's first output."""
    if isinstance(data, vtkAlgorithm):
        data.Update()
        data = data.GetOutputDataObject(0)
    if isinstance(data, vtkFieldData):
        return data
    if isinstance(data, vtkDataSet):
        return data.GetPointData() if points else data.GetCellData()
    if isinstance(data, vtkTable):
        return data.GetRowData()
    if isinstance(data, vtkDataObject):
        return data.GetFieldData()
    raise TypeError("expected field data, a data set or an algorithm, not %s"
                    % type(data).__name__)


def column_name(array, place):
    """The name of the column at place: the array's own, or vtkfieldI for an
    unnamed one, as vtkDBaseWriter names it."""
    return array.GetName() or "vtkfield%d" % place


def field_type(array):
    """The dBASE type letter a column array carries, or None."""
    info = array.GetInformation()
    key = _k.vtkDBaseReader.FIELD_TYPE()
    return chr(info.Get(key)) if info.Has(key) else None


def field_definition(array):
    """(type letter, length, decimals) the array carries, or None."""
    info = array.GetInformation()
    keys = (_k.vtkDBaseReader.FIELD_TYPE(), _k.vtkDBaseReader.FIELD_LENGTH(),
            _k.vtkDBaseReader.FIELD_DECIMALS())
    if not all(info.Has(key) for key in keys):
        return None
    return chr(info.Get(keys[0])), info.Get(keys[1]), info.Get(keys[2])


def set_field_definition(array, definition):
    kind, length, decimals = definition
    info = array.GetInformation()
    info.Set(_k.vtkDBaseReader.FIELD_TYPE(), ord(kind))
    info.Set(_k.vtkDBaseReader.FIELD_LENGTH(), int(length))
    info.Set(_k.vtkDBaseReader.FIELD_DECIMALS(), int(decimals))


def array_values(array):
    """The values of one column array as numpy: text as str (None for an
    empty value, the dBASE blank), dates as datetime64[D] (NaT for the blank
    date), logicals as True/False/None, numbers in their own dtype."""
    n = array.GetNumberOfTuples()
    if array.IsA("vtkStrArray"):
        return _text_values(array, n)
    if array.IsA("vtkDateArray"):
        return _date_values(array, n)
    if isinstance(array, vtkDataArray):
        values = numpy_support.vtk_to_numpy(array).copy() if n else np.empty(
            (0,), numpy_support.get_numpy_array_type(array.GetDataType()))
        if array.GetNumberOfComponents() > 1:
            values = values.reshape(n, array.GetNumberOfComponents())
        if field_type(array) == "L":
            out = np.full(n, None, dtype=object)
            out[values == 1] = True
            out[values == 0] = False
            return out
        return values
    if isinstance(array, vtkStringArray):
        out = np.empty(n, dtype=object)
        for i in range(n):
            out[i] = array.GetValue(i) or None
        return out
    raise TypeError("column %r: %s holds no values numpy can take"
                    % (array.GetName(), array.GetClassName()))


def _text_values(array, n):
    width = array.GetNumberOfComponents()
    out = np.full(n, None, dtype=object)
    if n == 0 or width == 0:
        return out
    codes = numpy_support.vtk_to_numpy(array).reshape(n, width)
    # Each tuple is one string, zero-filled after its end.
    raw = np.ascontiguousarray(codes).view("S%d" % width).reshape(n)
    for i, value in enumerate(raw):
        value = value.split(b"\0", 1)[0]
        if value:
            # Bytes that were no valid text of the table's encoding stay as
            # they were, so that set_columns() writes them back unchanged.
            out[i] = value.decode("utf-8", "surrogateescape")
    return out


def _date_values(array, n):
    if n == 0:
        return np.empty(0, dtype="datetime64[D]")
    ymd = numpy_support.vtk_to_numpy(array).reshape(n, 3).astype(np.int64)
    year, month, day = ymd[:, 0], ymd[:, 1], ymd[:, 2]
    valid = (month >= 1) & (month <= 12) & (day >= 1) & (day <= 31)
    months = (np.where(valid, year, 1970) - 1970).astype("datetime64[Y]") + \
        (np.where(valid, month, 1) - 1).astype("timedelta64[M]")
    dates = months.astype("datetime64[D]") + (np.where(valid, day, 1) - 1).astype("timedelta64[D]")
    # A day past the end of its month runs into the next one: not a date.
    valid &= dates.astype("datetime64[M]") == months
    dates[~valid] = np.datetime64("NaT")
    return dates


def columns(data, points=False):
    """The columns of data as a dict of numpy arrays, in column order.

    data is field data (a dBASE table), a data set (its cell data, or its
    point data with points=True) or an algorithm such as a reader (its
    output). Numbers come in their own dtype with NaN for missing values,
    text as str with None for missing ones, dates as datetime64[D] with NaT,
    logicals as True, False or None. An unnamed array is named vtkfieldI
    after its place I."""
    table = table_of(data, points)
    out = {}
    for place in range(table.GetNumberOfArrays()):
        array = table.GetAbstractArray(place)
        name = column_name(array, place)
        if name in out:
            name = "vtkfield%d" % place
        out[name] = array_values(array)
    return out


def _pandas_values(values):
    """numpy values of a pandas column with missing values of its own kind
    (nullable integers, booleans and strings, timestamps)."""
    dtype = getattr(values, "dtype", None)
    if dtype is None or isinstance(dtype, np.dtype) or not hasattr(values, "to_numpy"):
        return values
    kind = getattr(dtype, "kind", "O")
    if kind in "iu":
        if values.isna().any():
            return values.to_numpy(dtype="float64", na_value=np.nan)
        return values.to_numpy(dtype="int64")
    if kind == "f":
        return values.to_numpy(dtype="float64", na_value=np.nan)
    if kind == "M":
        # A time zone says nothing a dBASE date keeps.
        return values.dt.tz_localize(None).to_numpy(dtype="datetime64[ns]")
    return values.to_numpy(dtype=object, na_value=None)


def _missing(value):
    if value is None or type(value).__name__ == "NAType":  # pandas.NA
        return True
    try:
        return bool(value != value)  # NaN, NaT
    except (TypeError, ValueError):
        return False


def classify(values):
    """(kind, numpy values) of a column given as a sequence."""
    values = _pandas_values(values)
    values = np.asarray(values)
    if values.ndim != 1:
        raise ValueError("a column holds one value per row, not an array of shape %s"
                         % (values.shape,))
    kind = values.dtype.kind
    if kind == "b":
        return LOGICAL, values.astype(object)
    if kind in "iu":
        return _integers(values)
    if kind == "f":
        return REAL, values
    if kind == "M":
        return DATE, values.astype("datetime64[D]")
    if kind in "US":
        return TEXT, values.astype(object)
    if kind != "O":
        raise TypeError("cannot write a column of %s" % values.dtype)
    present = [v for v in values if not _missing(v)]
    if not present:
        return TEXT, np.full(len(values), None, dtype=object)
    if all(isinstance(v, (bool, np.bool_)) for v in present):
        return LOGICAL, values
    if all(isinstance(v, (str, bytes)) for v in present):
        return TEXT, values
    if all(isinstance(v, (datetime.date, np.datetime64)) for v in present):
        return DATE, np.array([np.datetime64("NaT") if _missing(v) else np.datetime64(v, "D")
                               for v in values], dtype="datetime64[D]")
    if all(isinstance(v, (int, np.integer)) and not isinstance(v, (bool, np.bool_))
           for v in present):
        if len(present) == len(values):
            return _integers(np.array(values.tolist()))
        return REAL, np.array([np.nan if _missing(v) else float(v) for v in values])
    if all(isinstance(v, (int, float, np.integer, np.floating)) for v in present):
        return REAL, np.array([np.nan if _missing(v) else float(v) for v in values])
    kinds = sorted({type(v).__name__ for v in present})
    raise TypeError("a column of %s values has no dBASE field type" % " and ".join(kinds))


def _integers(values):
    """Integers as int32 when they all fit 32 bits (a vtkIntArray), else int64
    (a vtkLongLongArray); beyond 64 bits as reals."""
    if values.dtype == object:  # Python integers beyond 64 bits
        return REAL, values.astype(np.float64)
    if values.size == 0 or (values.min() >= -2**31 and values.max() < 2**31):
        return INTEGER, values.astype(np.int32)
    if values.dtype.kind == "u" and values.max() > 2**63 - 1:
        return REAL, values.astype(np.float64)
    return INTEGER, values.astype(np.int64)


def _encoded(values):
    return [b"" if _missing(v) else (v if isinstance(v, bytes) else str(v).encode(
        "utf-8", "surrogateescape")) for v in values]


def text_width(values):
    """The vtkStrArray width of text values: the longest in UTF-8, plus one."""
    return max([len(v) for v in _encoded(values)] + [1]) + 1


def make_array(kind, values, name, width=None):
    """A new column array of values (numpy, as classify() gives them)."""
    n = len(values)
    if kind == TEXT:
        array = _k.vtkStrArray()
        encoded = _encoded(values)
        width = width or text_width(values)
        array.SetNumberOfComponents(width)
        array.SetNumberOfTuples(n)
        if n:
            codes = np.array(encoded, dtype="S%d" % width).view(np.int8).reshape(n, width)
            numpy_support.vtk_to_numpy(array).reshape(n, width)[:] = codes
    elif kind == DATE:
        array = _k.vtkDateArray()
        array.SetNumberOfComponents(3)
        array.SetNumberOfTuples(n)
        if n:
            days = values.astype("datetime64[D]")
            years = days.astype("datetime64[Y]")
            months = days.astype("datetime64[M]")
            ymd = np.stack([years.astype(np.int64) + 1970,
                            (months - years.astype("datetime64[M]")).astype(np.int64) + 1,
                            (days - months.astype("datetime64[D]")).astype(np.int64) + 1], axis=1)
            # The blank date for missing ones and for years no dBASE date holds.
            ymd[np.isnat(days) | (ymd[:, 0] < 0) | (ymd[:, 0] > 9999)] = 0
            numpy_support.vtk_to_numpy(array).reshape(n, 3)[:] = ymd
    elif kind == LOGICAL:
        array = vtkSignedCharArray()
        array.SetNumberOfTuples(n)
        codes = np.array([-1 if _missing(v) else (1 if v else 0) for v in values], dtype=np.int8)
        if n:
            numpy_support.vtk_to_numpy(array)[:] = codes
        set_field_definition(array, ("L", 1, 0))
    elif kind == INTEGER:
        values = np.asarray(values)
        array = vtkIntArray() if values.dtype.itemsize <= 4 else vtkLongLongArray()
        array.SetNumberOfTuples(n)
        if n:
            numpy_support.vtk_to_numpy(array)[:] = values
    elif kind == REAL:
        values = np.asarray(values)
        array = vtkFloatArray() if values.dtype == np.float32 else vtkDoubleArray()
        array.SetNumberOfTuples(n)
        if n:
            numpy_support.vtk_to_numpy(array)[:] = values
    else:
        raise ValueError("unknown column kind %r" % kind)
    array.SetName(name)
    return array


def keep_definition(array, old, kind):
    """Give array the field definition of the column it replaces when that
    definition still fits its values (a read column written back as it was)."""
    definition = field_definition(old) if old is not None else None
    if definition is None or definition[0] not in _KEEPS_DEFINITION[kind]:
        return
    if kind == INTEGER and definition[2] != 0:
        return
    if kind == REAL and definition[0] == "N" and definition[2] == 0:
        return
    set_field_definition(array, definition)


def set_columns(data, values, points=False):
    """Write the columns of values (a dict of name to sequence, such as
    columns() gives) into the field data of data (as columns() finds it:
    the cell data of a data set, its point data with points=True, or field
    data itself), replacing arrays of the same names in their places and
    appending the others in the dict's order. Each column gets the array
    class the dBASE and Shapefile writers take for its kind: text (str,
    None missing) a vtkStrArray, dates (datetime64, datetime.date, NaT or
    None missing) a vtkDateArray, logicals (bool, None missing) a
    vtkSignedCharArray marked as a logical field, integers a vtkIntArray or
    vtkLongLongArray, reals (NaN missing; integers with None become reals)
    a vtkDoubleArray. A replaced column keeps its field definition (type,
    length, decimals) while that still fits. VTK arrays are added as they
    are. Every column must hold one value per cell (point, row)."""
    if isinstance(data, vtkAlgorithm):
        raise TypeError("set_columns() writes into a data set or field data, not an algorithm")
    table = table_of(data, points)
    if isinstance(data, vtkDataSet):
        rows = data.GetNumberOfPoints() if points else data.GetNumberOfCells()
    elif table.GetNumberOfArrays():
        rows = table.GetNumberOfTuples()
    else:
        rows = None
    arrays = []
    for name, value in values.items():
        name = str(name)
        if isinstance(value, vtkAbstractArray):
            array = value
            array.SetName(name)
        else:
            kind, value = classify(value)
            array = make_array(kind, value, name)
            keep_definition(array, table.GetAbstractArray(name), kind)
        if rows is not None and array.GetNumberOfTuples() != rows:
            raise ValueError("column %r holds %d values for %d rows"
                             % (name, array.GetNumberOfTuples(), rows))
        rows = array.GetNumberOfTuples()
        arrays.append(array)
    # Nothing changes unless every column fits.
    for array in arrays:
        table.AddArray(array)
    table.Modified()
