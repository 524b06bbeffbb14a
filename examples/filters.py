#!/usr/bin/python3
"""Filters and joins features with vtkKartovex from Python.

    filters.py WELLS.shp PARCELS.shp OWNERS.dbf OUT_DIR

Keeps the wells that lie within a parcel (vtkSpatialFilter with the parcels
as mask), and of those the ones deeper than 30 m (vtkAttributeFilter on
DEPTH_M); joins the parcels with the owners table on OWNER_ID
(vtkAttributeJoin, inner join: parcels without an owner record drop out).
Writes OUT_DIR/wells_in_parcels.shp, OUT_DIR/deep_wells.shp and
OUT_DIR/parcels_owners.shp, each with the coordinate system of its input.

    PYTHONPATH=build/lib/python3.11/dist-packages examples/filters.py \\
        examples/data/wells.shp examples/data/parcels.shp examples/data/owners.dbf /tmp
"""

import os
import sys

import vtk  # Debian's VTK, for the table's poly data
import vtkKartovexPython as k


def read_shapefile(path):
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + path)
    return reader


def read_table(path):
    """A dBASE table as poly data: one empty vertex cell per record, the
    records as its cell data (the join takes one record per cell)."""
    table = vtk.vtkPolyData()
    if not k.vtkDBaseReader.LoadTable(table.GetCellData(), path):
        sys.exit("could not read " + path)
    records = table.GetCellData().GetArray(0).GetNumberOfTuples()
    cells = vtk.vtkCellArray()
    for _ in range(records):
        cells.InsertNextCell(0)
    table.SetVerts(cells)
    return table


def write_shapefile(source, data, path):
    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(source.GetOutputPort())
    writer.SetFileName(path)
    writer.SetCoordinateSystem(data.GetCoordinateSystem())
    writer.Write()
    if writer.GetErrorCode():
        sys.exit("could not write " + path)
    print("%s: %d records" % (path, writer.GetNumberOfRecords()))


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    wells, parcels = read_shapefile(argv[1]), read_shapefile(argv[2])
    owners, out_dir = read_table(argv[3]), argv[4]

    inside = k.vtkSpatialFilter()
    inside.SetInputConnection(wells.GetOutputPort())
    inside.SetMask(parcels.GetOutput())
    inside.SetFilterTypeToWithin()
    inside.Update()
    write_shapefile(inside, wells, os.path.join(out_dir, "wells_in_parcels.shp"))

    deep = k.vtkAttributeFilter()
    deep.SetInputConnection(inside.GetOutputPort())
    deep.AddQuery("DEPTH_M", k.vtkAttributeFilter.FieldGreater, 30.0)  # DEPTH_M > 30
    deep.Update()
    write_shapefile(deep, wells, os.path.join(out_dir, "deep_wells.shp"))

    join = k.vtkAttributeJoin()
    join.SetPrimaryInput(parcels.GetOutput())
    join.SetSecondaryInput(owners)
    join.SetJoinField("OWNER_ID")
    join.Update()
    write_shapefile(join, parcels, os.path.join(out_dir, "parcels_owners.shp"))


if __name__ == "__main__":
    main(sys.argv)
