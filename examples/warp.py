#!/usr/bin/python3
"""Reprojects a GeoTIFF to another coordinate system with vtkKartovex from Python.

    warp.py IN.tif CODE OUT.tif [near|bilinear|cubic]

Reads IN.tif with vtkGeoTIFFReader, reprojects it with vtkImageReprojection
to the EPSG system CODE (for example 32615, UTM zone 15N) on the grid gdalwarp
would choose (the image's extent in that system, square pixels that keep the
pixel count of its diagonal), resampling by nearest neighbour (the default),
bilinear or cubic convolution, and writes it with vtkGeoTIFFWriter in that
system, with IN's no-data value for the pixels IN does not cover.

    PYTHONPATH=build/lib/python3.11/dist-packages \\
        examples/warp.py examples/data/elevation.tif 32615 /tmp/elevation_utm.tif bilinear
"""

import sys

import vtkKartovexPython as k

MODES = {"near": 0, "bilinear": 1, "cubic": 2}


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] not in MODES):
        sys.exit(__doc__)
    source, code, destination = argv[1:4]
    mode = argv[4] if len(argv) == 5 else "near"

    reader = k.vtkGeoTIFFReader()
    reader.SetFileName(source)
    reader.UpdateInformation()
    if reader.GetErrorCode() or not reader.GetCoordinateSystem().Build():
        sys.exit("could not read " + source + " with its coordinate system")

    # The target system, from the library's catalogue of codes.
    target = k.vtkESRICoordinateSystem()
    target.SetESRICoordinateSystemId(int(code))
    if not target.Build():
        sys.exit("unknown coordinate system code " + code)

    warp = k.vtkImageReprojection()
    warp.SetInputConnection(reader.GetOutputPort())
    warp.SetSourceCoordinateSystem(reader.GetCoordinateSystem())
    warp.SetTargetCoordinateSystem(target)
    warp.SetResamplingMode(MODES[mode])

    writer = k.vtkGeoTIFFWriter()
    writer.SetInputConnection(warp.GetOutputPort())
    writer.SetCoordinateSystem(warp.GetOutputCoordinateSystem())
    writer.SetFileName(destination)
    writer.SetCompressionToDeflate()
    writer.Write()
    if writer.GetErrorCode() or warp.GetErrorCode():
        sys.exit("could not write " + destination)

    whole = warp.GetOutputInformation(0).Get(warp.GetExecutive().WHOLE_EXTENT())
    x, dx, _, y, _, dy = warp.GetOutputGeoTransform()
    print("%s: %d x %d pixels of %g x %g, upper-left corner (%.2f, %.2f) in %s (%s)"
          % (destination, whole[1] + 1, whole[3] + 1, dx, -dy, x, y,
             target.GetESRICoordinateSystemString().split('"')[1], mode))


if __name__ == "__main__":
    main(sys.argv)
