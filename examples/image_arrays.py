#!/usr/bin/python3
"""A GeoTIFF as a numpy array with its placement, with vtkKartovex from Python.

    image_arrays.py IN.tif OUT.tif

Reads IN.tif with vtkGeoTIFFReader as an array of (bands, rows, columns),
top row first, with GDAL's geotransform, the CRS and the no-data value
(kartovex.image_to_array), shades the first band as hills lit from the
north-west (0 dark to 255 bright, from numpy's gradient of the heights with
the pixel size of the geotransform; no-data pixels stay no-data, 0) and
writes the shading as OUT.tif in the same place and coordinate system
(kartovex.array_to_image, then vtkGeoTIFFWriter, Deflate-compressed).

    PYTHONPATH=build/lib/python3.11/dist-packages \\
        examples/image_arrays.py examples/data/elevation.tif /tmp/shade.tif
"""

import math
import sys

import numpy as np

import kartovex


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    source, destination = argv[1:]
    reader = kartovex.vtkGeoTIFFReader()
    reader.SetFileName(source)
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + source)
    bands, transform, crs, nodata = kartovex.image_to_array(reader)
    if transform is None:
        sys.exit(source + " has no placement")
    heights = bands[0].astype(np.float64)
    gaps = np.isnan(heights) if nodata is None else (heights == nodata) | np.isnan(heights)
    heights[gaps] = np.nanmean(np.where(gaps, np.nan, heights)) if (~gaps).any() else 0
    # Rows run southwards (the geotransform's negative pixel height).
    dy, dx = np.gradient(heights, abs(transform[5]), transform[1])
    if crs is not None and crs.is_geographic:
        # Degrees to metres at the image's middle latitude.
        middle = transform[3] + transform[5] * heights.shape[0] / 2
        dx /= 111320 * math.cos(math.radians(middle))
        dy /= 110540
    slope = np.arctan(np.hypot(dx, dy))
    aspect = np.arctan2(-dy, dx)  # direction of the steepest rise, east = 0
    sun, height = math.radians(135), math.radians(45)  # from the north-west, 45 degrees up
    light = np.sin(height) * np.cos(slope) - np.cos(height) * np.sin(slope) * np.cos(aspect - sun)
    shade = np.clip(np.round(1 + 254 * light), 1, 255).astype(np.uint8)
    shade[gaps] = 0
    image, system = kartovex.array_to_image(shade, transform, crs, nodata=0)
    writer = kartovex.vtkGeoTIFFWriter()
    writer.SetInputData(image)
    writer.SetCoordinateSystem(system)
    writer.SetCompressionToDeflate()
    writer.SetFileName(destination)
    writer.Write()
    if writer.GetErrorCode():
        sys.exit("could not write " + destination)
    print("%s: %d x %d pixels, shaded %d to %d, written to %s"
          % (source, shade.shape[1], shade.shape[0], shade[~gaps].min() if (~gaps).any() else 0,
             shade.max(), destination))


if __name__ == "__main__":
    main(sys.argv)
