"""Kartovex in ParaView: open a Shapefile, reproject it, keep what meets a mask,
select by attribute and save the result as a Shapefile.

    pvpython reproject_and_filter.py --plugin .../Kartovex.so [--data DIR] [--out DIR]
    mpirun -n 2 pvbatch reproject_and_filter.py --plugin .../Kartovex.so

The plugin path may also come from KARTOVEX_PARAVIEW_PLUGIN. The data folder
defaults to examples/data beside this script.
"""
import argparse
import os

from paraview.simple import *  # noqa: F401,F403 (the plugin adds its proxies here)

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--plugin", default=os.environ.get("KARTOVEX_PARAVIEW_PLUGIN"))
parser.add_argument("--data", default=os.path.join(here, "..", "data"))
parser.add_argument("--out", default=".")
args = parser.parse_args()
if not args.plugin:
    parser.error("give --plugin or set KARTOVEX_PARAVIEW_PLUGIN")
os.makedirs(args.out, exist_ok=True)

# remote=False: the plugin loads into this process (pvpython, pvbatch).
LoadPlugin(args.plugin, remote=False, ns=globals())

roads = ShapefileReaderKartovex(FileName=os.path.join(args.data, "roads.shp"))
parcels = ShapefileReaderKartovex(FileName=os.path.join(args.data, "parcels.shp"))

# The sample data is WGS 84 longitude/latitude; UTM zone 15 north covers it.
utm = "EPSG:32615"
roads_utm = ReprojectKartovex(Input=roads, SourceSystem="EPSG:4326", TargetSystem=utm)
parcels_utm = ReprojectKartovex(Input=parcels, SourceSystem="EPSG:4326", TargetSystem=utm)

# The road parts that cross some parcel, then those with two lanes or more.
touching = SpatialFilterKartovex(Input=roads_utm, Mask=parcels_utm, Relation="Intersects")
wide = AttributeFilterKartovex(Input=touching, FieldName="LANES",
                               Operator="Field greater than or equal to value", Value="2")

out = os.path.join(args.out, "roads_utm_on_parcels.shp")
writer = ShapefileWriterKartovex(Input=wide, FileName=out, CoordinateSystem=utm)
writer.UpdatePipeline()

info = wide.GetDataInformation()
print(f"{roads.GetDataInformation().GetNumberOfCells()} road parts, "
      f"{touching.GetDataInformation().GetNumberOfCells()} on a parcel, "
      f"{info.GetNumberOfCells()} of them with 2+ lanes -> {out}")
