#!/usr/bin/python3
"""Attribute columns of a Shapefile as numpy arrays, with vtkKartovex from Python.

    columns.py IN.shp OUT.shp

Reads IN.shp with vtkShapefileReader, takes its attribute columns as numpy
arrays (kartovex.columns: numbers with NaN for missing values, text with None,
dates as datetime64 with NaT), prints one line per column (its dtype, how many
values are missing, its smallest and largest value), ranks the records by the
first numeric column into a new integer column RANK (1 for the largest) and
writes the records with it as OUT.shp (kartovex.set_columns, then
vtkShapefileWriter with the input's coordinate system).

    PYTHONPATH=build/lib/python3.11/dist-packages \\
        examples/columns.py examples/data/wells.shp /tmp/wells_ranked.shp
"""

import sys

import numpy as np

import kartovex


def missing(values):
    if values.dtype.kind == "f":
        return np.isnan(values)
    if values.dtype.kind == "M":
        return np.isnat(values)
    if values.dtype == object:
        return np.array([v is None for v in values], dtype=bool)
    return np.zeros(len(values), dtype=bool)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    source, destination = argv[1:]
    reader = kartovex.vtkShapefileReader()
    reader.SetFileName(source)
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + source)
    columns = kartovex.columns(reader)
    columns.pop(reader.GetRecordNumberArrayName(), None)
    ranked = None
    for name, values in columns.items():
        gaps = missing(values)
        present = sorted(v for v in values[~gaps])
        span = "%s to %s" % (present[0], present[-1]) if present else "no values"
        print("%-10s %-14s %d missing, %s" % (name, values.dtype, gaps.sum(), span))
        if ranked is None and values.dtype.kind in "iuf":
            ranked = name
    if ranked is None:
        sys.exit("no numeric column to rank by in " + source)

    # One value per cell: the cells of one record carry its row.
    data = reader.GetOutput()
    values = kartovex.columns(data)[ranked]
    order = np.argsort(-np.nan_to_num(values, nan=-np.inf), kind="stable")
    rank = np.empty(len(values), dtype=np.int32)
    rank[order] = np.arange(1, len(values) + 1)
    kartovex.set_columns(data, {"RANK": rank})
    writer = kartovex.vtkShapefileWriter()
    writer.SetInputData(data)
    writer.SetCoordinateSystem(reader.GetCoordinateSystem())
    writer.SetFileName(destination)
    if not writer.Write():
        sys.exit("could not write " + destination)
    print("wrote %s, ranked by %s" % (destination, ranked))


if __name__ == "__main__":
    main(sys.argv)
