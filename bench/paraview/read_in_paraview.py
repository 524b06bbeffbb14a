"""Reading in ParaView: the Kartovex plugin's readers against ParaView's own GDAL
readers (vtkGDALVectorReader, vtkGDALRasterReader) on the same files, in one
pvpython run. One line per benchmark in bench/'s format (best of 3 wall times).

    pvpython read_in_paraview.py PLUGIN WORK_DIR

Fixtures (made once in WORK_DIR/paraview with GDAL's own tools): 1,000,000
points and 100,000 polygons (5 and 7 vertices in turn) as Shapefiles with a
4-column .dbf, and a 4096 x 4096 16-bit GeoTIFF. The target is a ratio of at
most 0.5 against the GDAL reader.
"""
import os
import subprocess
import sys

import numpy as np
from osgeo import gdal, osr

from paraview.simple import *  # noqa: F401,F403

plugin, work = sys.argv[1], os.path.join(sys.argv[2], "paraview")
os.makedirs(work, exist_ok=True)
gdal.UseExceptions()


def shapefile_from_csv(name, header, rows, geometry_option):
    shp = os.path.join(work, name + ".shp")
    if os.path.exists(shp):
        return shp
    csv = os.path.join(work, name + ".csv")
    with open(csv, "w") as stream:
        stream.write(header + "\n")
        stream.writelines(rows)
    subprocess.run(["ogr2ogr", "-q", "-f", "ESRI Shapefile", shp, csv, "-a_srs", "EPSG:4326",
                    "-oo", "AUTODETECT_TYPE=YES"] + geometry_option, check=True)
    os.remove(csv)
    return shp


rng = np.random.default_rng(7)
count = 1000000
xs, ys = rng.uniform(-10, 10, count), rng.uniform(40, 50, count)
points = shapefile_from_csv(
    "points", "x,y,id,name,value,code",
    (f"{x:.6f},{y:.6f},{i},n{i % 997},{v:.3f},{i % 100}\n"
     for i, (x, y, v) in enumerate(zip(xs, ys, rng.uniform(0, 1000, count)))),
    ["-oo", "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", "-oo", "KEEP_GEOM_COLUMNS=NO"])


def polygon_rows(n):
    for i in range(n):
        cx, cy = -10 + (i % 400) * 0.05, 40 + (i // 400) * 0.04
        sides = 5 if i % 2 else 7
        angles = np.linspace(0, 2 * np.pi, sides, endpoint=False)
        ring = [(cx + 0.02 * np.cos(a), cy + 0.015 * np.sin(a)) for a in angles[::-1]]
        ring.append(ring[0])
        text = ", ".join(f"{x:.6f} {y:.6f}" for x, y in ring)
        yield f"\"POLYGON (({text}))\",{i},p{i % 991},{i * 0.5:.1f},{i % 10}\n"


polygons = shapefile_from_csv("polygons", "WKT,id,name,value,code", polygon_rows(100000),
                              ["-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"])

tif = os.path.join(work, "grid4096.tif")
if not os.path.exists(tif):
    raster = gdal.GetDriverByName("GTiff").Create(tif, 4096, 4096, 1, gdal.GDT_Int16)
    raster.SetGeoTransform((500000.0, 10.0, 0.0, 4100000.0, 0.0, -10.0))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32633)
    raster.SetProjection(srs.ExportToWkt())
    raster.GetRasterBand(1).WriteArray(
        (np.arange(4096 * 4096, dtype=np.int64).reshape(4096, 4096) % 30011).astype(np.int16))
    raster = None

LoadPlugin(plugin, remote=False, ns=globals())

from paraview_timing import best_of_three  # noqa: E402 (beside this script)


def report(name, ours, peers, notes=""):
    line = f"{name:<34} ours {ours:.4f}s"
    line += "".join(f"  {peer} {seconds:.4f}s" for peer, seconds in peers)
    line += "".join(f"  ratio/{peer} {ours / seconds if seconds > 0 else 0.0:.3f}"
                    for peer, seconds in peers)
    print(line + (f"  | {notes}" if notes else ""), flush=True)


for name, path in (("points_1M", points), ("polygons_100k", polygons)):
    ours, our_cells = best_of_three(lambda: ShapefileReaderKartovex(FileName=path))
    # AppendFeatures: one poly data per layer. Left off (ParaView's default) the
    # reader makes one block per feature, which for 1M points outgrew 16 GB.
    theirs, their_cells = best_of_three(lambda: GDALVectorReader(FileName=path, AppendFeatures=1))
    report(f"paraview_read_shapefile_{name}", ours, [("gdal_vector_reader", theirs)],
           f"cells {our_cells} vs {their_cells}; target ratio <= 0.5")
ours, our_cells = best_of_three(lambda: GeoTIFFReaderKartovex(FileName=tif))
theirs, their_cells = best_of_three(lambda: GDALRasterReader(FileName=tif))
report("paraview_read_geotiff_4096", ours, [("gdal_raster_reader", theirs)],
       f"cells {our_cells} vs {their_cells}; target ratio <= 0.5")
