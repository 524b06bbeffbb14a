#!/usr/bin/python3
"""Reprojects a Shapefile with vtkKartovex from Python.

    reproject.py IN.shp OUT.shp [CODE]

Reads IN.shp with vtkShapefileReader (its .prj gives the coordinate system),
reprojects the points with vtkCoordinateSystemTransform through VTK's
vtkTransformFilter to the catalogue coordinate system CODE (default 32615,
WGS 84 / UTM zone 15N), and writes OUT.shp with vtkShapefileWriter, whose
.prj then names the new system. Polygon rings are grouped again on writing,
so holes stay holes.

Run it with the build's Python module on the path, for example:
    PYTHONPATH=build/lib/python3.11/dist-packages \\
        examples/reproject.py examples/data/parcels.shp /tmp/parcels_utm.shp
"""

import sys

import vtk  # Debian's VTK, for vtkTransformFilter
import vtkKartovexPython as k


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    source, destination = argv[1], argv[2]
    code = int(argv[3]) if len(argv) == 4 else 32615

    reader = k.vtkShapefileReader()
    reader.SetFileName(source)
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + source)

    target = k.vtkESRICoordinateSystem()
    target.SetESRICoordinateSystemId(code)
    if not target.Build():
        sys.exit("unknown coordinate system code %d: %s" % (code, target.GetErrorStatus()))

    transform = k.vtkCoordinateSystemTransform()
    transform.SetReferenceCoordinateSystem(reader.GetCoordinateSystem())
    transform.SetTargetCoordinateSystem(target)

    # The transform copies the points unchanged (with a warning) when it
    # cannot be built, for instance from a missing or unknown .prj: writing
    # the target's .prj beside untouched coordinates would mislabel them.
    skipped = []
    transform.AddObserver("WarningEvent", lambda caller, event: skipped.append(event))

    reproject = vtk.vtkTransformFilter()
    reproject.SetTransform(transform)
    reproject.SetInputConnection(reader.GetOutputPort())
    reproject.Update()
    if skipped:
        sys.exit("cannot reproject %s: its coordinate system (from its .prj) cannot be built; "
                 "nothing written" % source)

    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(reproject.GetOutputPort())
    writer.SetFileName(destination)
    writer.SetCoordinateSystem(target)
    writer.RemoveHolesOn()
    writer.Write()
    if writer.GetErrorCode():
        sys.exit("could not write " + destination)

    data = reproject.GetOutput()
    print("%s -> %s: %d points, %d cells, now in %s"
          % (source, destination, data.GetNumberOfPoints(), data.GetNumberOfCells(),
             target.GetESRICoordinateSystemString().split('"')[1]))


if __name__ == "__main__":
    main(sys.argv)
