#!/usr/bin/python3
"""Draws a map of parcels and roads as an SVG document with vtkKartovex from
Python, without a display.

    svg.py PARCELS.shp ROADS.shp OUT.svg [WIDTH HEIGHT]

Reads both Shapefiles with vtkShapefileReader, puts them into a VTK renderer
(parcels as filled polygons, ponds and islands included as rings of their
own, roads as lines) with one label per parcel (its NAME) through VTK's
vtkLabeledDataMapper, and writes the window with vtkSVGExporterX (default
800 x 600). Nothing is rendered: the exporter reads the scene itself.

    PYTHONPATH=build/lib/python3.11/dist-packages examples/svg.py \\
        examples/data/parcels.shp examples/data/roads.shp /tmp/map.svg
"""

import sys

import vtk  # Debian's VTK: renderer, actors, mappers
import vtkKartovexPython as k


def read(path):
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + path)
    return reader.GetOutput()


def add_actor(renderer, data, color):
    mapper = vtk.vtkPolyDataMapper()
    mapper.SetInputData(data)
    actor = vtk.vtkActor()
    actor.SetMapper(mapper)
    actor.GetProperty().SetColor(*color)
    renderer.AddActor(actor)


def parcel_labels(parcels):
    """One point per parcel record (the centre of its first ring's box) with
    the record's NAME, for the label mapper."""
    names = parcels.GetCellData().GetAbstractArray("NAME")
    records = parcels.GetCellData().GetArray("vtkRecordNumber")  # the reader's
    points, labels = vtk.vtkPoints(), k.vtkStrArray()
    labels.SetName("NAME")
    seen = set()
    for cell in range(parcels.GetNumberOfCells()):
        record = records.GetValue(cell) if records else cell
        if record in seen:
            continue
        seen.add(record)
        xmin, xmax, ymin, ymax = parcels.GetCell(cell).GetBounds()[:4]
        points.InsertNextPoint((xmin + xmax) / 2, (ymin + ymax) / 2, 0)
        labels.InsertNextStringValue(names.GetString(cell))
    data = vtk.vtkPolyData()
    data.SetPoints(points)
    data.GetPointData().AddArray(labels)
    return data


def main(argv):
    if len(argv) not in (4, 6):
        sys.exit(__doc__)
    parcels, roads = read(argv[1]), read(argv[2])
    width, height = (int(argv[4]), int(argv[5])) if len(argv) == 6 else (800, 600)

    window = vtk.vtkRenderWindow()
    window.SetSize(width, height)
    renderer = vtk.vtkRenderer()
    window.AddRenderer(renderer)
    add_actor(renderer, parcels, (0.75, 0.87, 0.6))
    add_actor(renderer, roads, (0.35, 0.2, 0.1))

    labels = vtk.vtkLabeledDataMapper()
    labels.SetInputData(parcel_labels(parcels))
    labels.SetLabelModeToLabelFieldData()
    labels.SetFieldDataName("NAME")
    labels.GetLabelTextProperty().SetColor(0, 0, 0)
    label_actor = vtk.vtkActor2D()
    label_actor.SetMapper(labels)
    renderer.AddActor2D(label_actor)

    exporter = k.vtkSVGExporterX()
    exporter.SetRenderWindow(window)
    exporter.SetFileName(argv[3])
    failed = []
    exporter.AddObserver("ErrorEvent", lambda caller, event: failed.append(event))
    exporter.Write()
    if failed:
        sys.exit("could not write " + argv[3])
    print("%s: %d x %d, %d parcel cells, %d road cells"
          % (argv[3], width, height, parcels.GetNumberOfCells(), roads.GetNumberOfCells()))


if __name__ == "__main__":
    main(sys.argv)
