#!/usr/bin/python3
"""Reads and writes MicroStation DGN line work with vtkKartovex from Python.

    dgn.py IN.dgn LEVEL OUT.dgn

Reads IN.dgn with vtkDGNReader (lines, line strings and shapes become line
cells), counts its cells per level, reads it again keeping only the
elements on LEVEL (ActiveLevel), and writes those with vtkDGNWriter into
OUT.dgn, made from GDAL's 2D seed file.

    PYTHONPATH=build/lib/python3.11/dist-packages \\
        examples/dgn.py examples/data/site.dgn 3 /tmp/roads.dgn
"""

import sys

import vtkKartovexPython as k

SEED = "/usr/share/gdal/seed_2d.dgn"  # Debian: gdal-data


def read(path, level=-1):
    reader = k.vtkDGNReader()
    reader.SetFileName(path)
    reader.SetActiveLevel(level)  # -1: every level
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + path)
    return reader


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    source, level, destination = argv[1], int(argv[2]), argv[3]

    everything = read(source).GetOutput()
    xmin, xmax, ymin, ymax = everything.GetBounds()[:4]
    print("%s: %d cells, %d points, x %g to %g, y %g to %g"
          % (source, everything.GetNumberOfCells(), everything.GetNumberOfPoints(),
             xmin, xmax, ymin, ymax))
    for each in range(64):
        cells = read(source, each).GetOutput().GetNumberOfCells()
        if cells:
            print("  level %d: %d cells" % (each, cells))

    selected = read(source, level)
    writer = k.vtkDGNWriter()
    writer.SetInputConnection(selected.GetOutputPort())
    writer.SetFileName(destination)
    writer.SetSeedFileName(SEED)
    if not writer.Write():
        sys.exit("could not write " + destination)
    print("%s: the %d cells of level %d" % (destination, selected.GetOutput().GetNumberOfCells(), level))


if __name__ == "__main__":
    main(sys.argv)
