"""Reading GDAL vector layers in ParaView: the Kartovex plugin's Vector Layer
Reader against ParaView's own vtkGDALVectorReader (AppendFeatures on, one poly
data) on the same GeoPackage of 1,000,000 points with 4 columns, in one
pvpython run. One line in bench/'s format (best of 3 wall times).

    pvpython read_layers_in_paraview.py PLUGIN WORK_DIR

The fixture is made once in WORK_DIR/paraview with ogr2ogr. The target is a
ratio of at most 0.5 against ParaView's reader.
"""
import os
import subprocess
import sys

import numpy as np

from paraview.simple import *  # noqa: F401,F403

plugin, work = sys.argv[1], os.path.join(sys.argv[2], "paraview")
os.makedirs(work, exist_ok=True)

gpkg = os.path.join(work, "points_1M.gpkg")
if not os.path.exists(gpkg):
    rng = np.random.default_rng(7)
    count = 1000000
    xs, ys, vs = rng.uniform(-10, 10, count), rng.uniform(40, 50, count), rng.uniform(0, 1000, count)
    csv = os.path.join(work, "points_1M.csv")
    with open(csv, "w") as stream:
        stream.write("x,y,id,name,value,code\n")
        stream.writelines(f"{x:.6f},{y:.6f},{i},n{i % 997},{v:.3f},{'' if i % 7 == 0 else i % 100}\n"
                          for i, (x, y, v) in enumerate(zip(xs, ys, vs)))
    subprocess.run(["ogr2ogr", "-q", "-f", "GPKG", gpkg, csv, "-nln", "points", "-a_srs", "EPSG:4326",
                    "-oo", "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y",
                    "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES"], check=True)
    os.remove(csv)

LoadPlugin(plugin, remote=False, ns=globals())

from paraview_timing import best_of_three  # noqa: E402 (beside this script)


ours, our_cells = best_of_three(lambda: VectorLayerReaderKartovex(FileName=gpkg))
theirs, their_cells = best_of_three(lambda: GDALVectorReader(FileName=gpkg, AppendFeatures=1))
line = f"{'paraview_read_gpkg_points_1M':<34} ours {ours:.4f}s  gdal_vector_reader {theirs:.4f}s"
line += f"  ratio/gdal_vector_reader {ours / theirs if theirs > 0 else 0.0:.3f}"
print(line + f"  | cells {our_cells} vs {their_cells}; target ratio <= 0.5", flush=True)
