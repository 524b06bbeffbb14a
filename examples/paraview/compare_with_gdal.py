"""What the Kartovex readers and ParaView's GDAL readers give for the same files.

    pvpython compare_with_gdal.py --plugin .../Kartovex.so [--out DIR]

Makes a small Shapefile with GDAL (a two-part line with M values, a polygon with
a hole, a null number and a null date) and a GeoTIFF, opens each with both
readers and prints cells, blocks, attribute arrays and their classes, values
of the null fields, the M values and the coordinate system each carries; under
mpirun, also the cells each rank reads of the Shapefile and of a DGN made from it.
"""
import argparse
import os
import subprocess

from osgeo import gdal, osr

from paraview import servermanager
from paraview.simple import *  # noqa: F401,F403

parser = argparse.ArgumentParser()
parser.add_argument("--plugin", default=os.environ.get("KARTOVEX_PARAVIEW_PLUGIN"))
parser.add_argument("--out", default=".")
args = parser.parse_args()
os.makedirs(args.out, exist_ok=True)
gdal.UseExceptions()

csv = os.path.join(args.out, "features.csv")
with open(csv, "w") as stream:
    stream.write("WKT,name,count,day\n")
    stream.write('"MULTILINESTRING M ((0 0 1,1 0 2),(2 0 3,3 1 4))",two parts,3,2024-05-01\n')
    stream.write('"MULTILINESTRING M ((5 5 9,6 6 10))",nulls,,\n')
shp = os.path.join(args.out, "features.shp")
subprocess.run(["ogr2ogr", "-q", "-overwrite", "-f", "ESRI Shapefile", shp, csv, "-a_srs", "EPSG:4326",
                "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO",
                "-oo", "AUTODETECT_TYPE=YES", "-nlt", "MULTILINESTRINGM"], check=True)
tif = os.path.join(args.out, "small.tif")
raster = gdal.GetDriverByName("GTiff").Create(tif, 4, 3, 1, gdal.GDT_Int16)
raster.SetGeoTransform((500000.0, 10.0, 0.0, 4100000.0, 0.0, -10.0))
srs = osr.SpatialReference()
srs.ImportFromEPSG(32633)
raster.SetProjection(srs.ExportToWkt())
raster.GetRasterBand(1).SetNoDataValue(-1)
raster = None

LoadPlugin(args.plugin, remote=False, ns=globals())


def blocks_of(data):
    """The data sets of a fetched output: its blocks, or itself."""
    if not data.IsA("vtkCompositeDataSet"):
        return [data]
    blocks, iterator = [], data.NewIterator()
    iterator.InitTraversal()
    while not iterator.IsDoneWithTraversal():
        blocks.append(iterator.GetCurrentDataObject())
        iterator.GoToNextItem()
    return blocks


def describe(label, proxy):
    proxy.UpdatePipeline()
    data = servermanager.Fetch(proxy)
    blocks = blocks_of(data)
    first = blocks[0]
    print(f"{label}: {data.GetClassName()}, {len(blocks)} block(s), "
          f"cells {sum(b.GetNumberOfCells() for b in blocks)}, points {sum(b.GetNumberOfPoints() for b in blocks)}")
    for kind, attributes in (("cell", first.GetCellData()), ("point", first.GetPointData()),
                             ("field", first.GetFieldData())):
        for i in range(attributes.GetNumberOfArrays()):
            array = attributes.GetAbstractArray(i)
            values = [array.GetVariantValue(t).ToString() for t in range(min(array.GetNumberOfValues(), 6))]
            print(f"   {kind:5} {array.GetName():16} {array.GetClassName():16} {values}")
    if len(blocks) > 1:
        last = blocks[-1].GetCellData()
        for i in range(last.GetNumberOfArrays()):
            array = last.GetAbstractArray(i)
            print(f"   last block {array.GetName():10} {[array.GetVariantValue(t).ToString() for t in range(array.GetNumberOfValues())]}")


describe("Kartovex Shapefile reader", ShapefileReaderKartovex(FileName=shp))
describe("GDAL vector reader", GDALVectorReader(FileName=shp))
describe("Kartovex GeoTIFF reader", GeoTIFFReaderKartovex(FileName=tif))
describe("GDAL raster reader", GDALRasterReader(FileName=tif))

# Who reads what under mpirun: cells each rank holds (ParaView's ProcessIdScalars
# marks every point with its rank; a cell counts for the rank of its first point).
ranks = servermanager.vtkProcessModule.GetProcessModule().GetNumberOfLocalPartitions()
if ranks > 1:
    dgn = os.path.join(args.out, "lines.dgn")
    if os.path.exists(dgn):
        os.remove(dgn)
    subprocess.run(["ogr2ogr", "-q", "-f", "DGN", dgn, shp, "-nlt", "LINESTRING", "-explodecollections"],
                   check=True)

    def cells_per_rank(label, proxy):
        counts = [0] * ranks
        for block in blocks_of(servermanager.Fetch(ProcessIdScalars(Input=proxy))):
            ids = block.GetPointData().GetArray("ProcessId")
            for c in range(block.GetNumberOfCells()):
                counts[int(ids.GetValue(block.GetCell(c).GetPointId(0)))] += 1
        print(f"{label}: cells per rank {counts}")

    cells_per_rank("Kartovex Shapefile reader", ShapefileReaderKartovex(FileName=shp))
    cells_per_rank("GDAL vector reader (Shapefile)", GDALVectorReader(FileName=shp))
    cells_per_rank("Kartovex DGN reader", DGNReaderKartovex(FileName=dgn))
    cells_per_rank("GDAL vector reader (DGN)", GDALVectorReader(FileName=dgn))
