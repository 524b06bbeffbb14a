#!/usr/bin/python3
"""A Shapefile through geopandas and back, with vtkKartovex from Python.

    geodataframe.py IN.shp CODE OUT.shp

Reads IN.shp with vtkShapefileReader and makes a geopandas.GeoDataFrame of it
(kartovex.to_geodataframe: one row per record, polygons with their holes, the
.prj as the frame's CRS), reprojects it with geopandas to the EPSG code CODE,
adds the area (polygons, in square units of CODE) or the length (lines) of
each record as a column MEASURE, and writes it as OUT.shp through
kartovex.from_geodataframe and vtkShapefileWriter, with CODE's .prj.

    PYTHONPATH=build/lib/python3.11/dist-packages \\
        examples/geodataframe.py examples/data/parcels.shp 32615 /tmp/parcels_utm.shp
"""

import sys

import kartovex


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    source, code, destination = argv[1:]
    reader = kartovex.vtkShapefileReader()
    reader.SetFileName(source)
    reader.Update()
    if reader.GetErrorCode():
        sys.exit("could not read " + source)
    frame = kartovex.to_geodataframe(reader)
    if frame.crs is None:
        sys.exit(source + " has no coordinate system to reproject from")
    print("%s: %d records, %s, %s" % (source, len(frame), ", ".join(
        sorted(set(frame.geom_type.dropna()))), frame.crs.name))
    frame = frame.to_crs(int(code))
    kinds = set(frame.geom_type.dropna())
    if kinds <= {"Polygon", "MultiPolygon"}:
        frame["MEASURE"] = frame.area
    elif kinds <= {"LineString", "MultiLineString"}:
        frame["MEASURE"] = frame.length
    data, system = kartovex.from_geodataframe(frame)
    writer = kartovex.vtkShapefileWriter()
    writer.SetInputData(data)
    writer.SetCoordinateSystem(system)
    writer.SetFileName(destination)
    if not writer.Write():
        sys.exit("could not write " + destination)
    print("wrote %s in %s" % (destination, frame.crs.name))


if __name__ == "__main__":
    main(sys.argv)
