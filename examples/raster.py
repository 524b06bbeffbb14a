#!/usr/bin/python3
"""Clips a GeoTIFF to the bounds of a Shapefile with vtkKartovex from Python.

    raster.py IN.tif MASK.shp OUT.tif

Reads IN.tif with vtkGeoTIFFReader (its placement and coordinate system come
from the GeoTIFF tags, or from a .tfw world file), cuts it with
vtkImageSpatialClip to the x-y bounds of MASK.shp (read with
vtkShapefileReader; both must be in the same coordinate system), and writes
the cut image with vtkGeoTIFFWriter, Deflate-compressed, with the input's
coordinate system, no-data value and a .tfw world file beside it. The range of
values it reports leaves out pixels holding the file's no-data value.

    PYTHONPATH=build/lib/python3.11/dist-packages \\
        examples/raster.py examples/data/elevation.tif examples/data/parcels.shp /tmp/cut.tif
"""

import sys

import numpy as np
from vtkmodules.util.numpy_support import vtk_to_numpy

import vtkKartovexPython as k


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    source, mask_path, destination = argv[1:]

    reader = k.vtkGeoTIFFReader()
    reader.SetFileName(source)
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + source)
    image = reader.GetOutput()
    x0, x1, y0, y1 = reader.GetBounds()[:4]
    print("%s: %d x %d pixels of %s, pixel centres from (%g, %g) to (%g, %g)"
          % (source, *image.GetDimensions()[:2], image.GetScalarTypeAsString(), x0, y0, x1, y1))

    mask = k.vtkShapefileReader()
    mask.SetFileName(mask_path)
    mask.Update()
    if mask.GetErrorCode():
        sys.exit("could not read " + mask_path)
    xmin, xmax, ymin, ymax = mask.GetOutput().GetBounds()[:4]

    clip = k.vtkImageSpatialClip()
    clip.SetInputConnection(reader.GetOutputPort())
    clip.SetOutputBounds(xmin, xmax, ymin, ymax, 0, 0)
    clip.ClipDataOn()  # crop the pixels, not only the extent

    writer = k.vtkGeoTIFFWriter()
    writer.SetInputConnection(clip.GetOutputPort())
    writer.SetFileName(destination)
    writer.SetCoordinateSystem(reader.GetCoordinateSystem())
    writer.SetCompressionToDeflate()
    writer.Write()
    if writer.GetErrorCode():
        sys.exit("could not write " + destination)

    cut = clip.GetOutput()
    scalars = cut.GetPointData().GetScalars()
    values = vtk_to_numpy(scalars) if scalars else np.zeros(0)
    note = ""
    if reader.GetHasNoDataValue():
        # Pixels holding the file's no-data value have no value to report.
        no_data = reader.GetNoDataValue()
        values = values[~np.isnan(values)] if np.isnan(no_data) else values[values != no_data]
        note = " (no-data value %g left out)" % no_data
    low, high = (values.min(), values.max()) if values.size else (float("nan"), float("nan"))
    print("%s: %d x %d pixels inside the bounds of %s, values %g to %g%s"
          % (destination, *cut.GetDimensions()[:2], mask_path, low, high, note))


if __name__ == "__main__":
    main(sys.argv)
