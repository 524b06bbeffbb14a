"""The Kartovex ParaView plugin in pvpython or pvbatch (also under mpirun).

Run as:  pvpython check_plugin.py PLUGIN DATA_DIR SCRATCH_DIR [SUMMARY_JSON [EXPECTED_JSON]]

Opens examples/data's Shapefiles, a GDAL-made GeoTIFF and a GeoPackage made
with ogr2ogr through the plugin's readers, checks cells and arrays against GDAL/OGR reading the same files,
runs the reprojection, spatial and attribute filter proxies, saves a
Shapefile and reads it back with the plugin's reader and with ogrinfo. Writes
what it saw to SUMMARY_JSON; with EXPECTED_JSON (the summary of another run,
e.g. serial against mpirun -n 2) the two must agree. Exits non-zero on the
first mismatch.
"""
import json
import os
import subprocess
import sys

from paraview import servermanager
from paraview.simple import *  # noqa: F401,F403 (pvpython's own style)

from osgeo import gdal, ogr, osr
from vtkmodules.vtkCommonDataModel import vtkDataObject

gdal.UseExceptions()

plugin, data_dir, scratch = sys.argv[1:4]
summary_path = sys.argv[4] if len(sys.argv) > 4 else None
expected_path = sys.argv[5] if len(sys.argv) > 5 else None
os.makedirs(scratch, exist_ok=True)
LoadPlugin(plugin, remote=False, ns=globals())
ranks = servermanager.vtkProcessModule.GetProcessModule().GetNumberOfLocalPartitions()
summary = {}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def ogr_parts(geometry):
    """Cells our reader makes for one OGR geometry: a cell per part or ring."""
    if geometry is None:
        return 0
    name = geometry.GetGeometryName()
    if name in ("POINT", "MULTIPOINT", "LINESTRING"):
        return 1
    if name == "POLYGON":
        return geometry.GetGeometryCount()
    return sum(ogr_parts(geometry.GetGeometryRef(i)) for i in range(geometry.GetGeometryCount()))


def ogr_layer(path):
    source = ogr.Open(path)
    layer = source.GetLayer(0)
    definition = layer.GetLayerDefn()
    fields = [definition.GetFieldDefn(i).GetName() for i in range(definition.GetFieldCount())]
    features = list(layer)
    return source, features, fields


def fetched(proxy):
    """The whole output of a proxy, gathered from every rank."""
    return servermanager.Fetch(proxy)


# Shapefiles: one cell per part (ring), the .dbf columns as cell arrays.
readers = {}
for name in ("roads", "parcels", "wells"):
    path = os.path.join(data_dir, name + ".shp")
    reader = ShapefileReaderKartovex(FileName=path)
    reader.UpdatePipeline()
    readers[name] = reader
    source, features, fields = ogr_layer(path)
    cells = reader.GetDataInformation().GetNumberOfCells()
    expected_cells = sum(ogr_parts(f.GetGeometryRef()) for f in features)
    arrays = sorted(reader.CellData.keys())
    check(cells == expected_cells, f"{name}: {cells} cells, OGR's parts {expected_cells}")
    check(set(fields) <= set(arrays), f"{name}: arrays {arrays} lack some of {fields}")
    check("vtkRecordNumber" in arrays, f"{name}: no vtkRecordNumber array")
    data = fetched(reader)
    records = data.GetCellData().GetArray("vtkRecordNumber")
    check(records is not None and records.GetNumberOfTuples() == cells,
          f"{name}: record numbers do not cover the cells")
    summary[name] = {"cells": cells, "points": reader.GetDataInformation().GetNumberOfPoints(),
                     "arrays": arrays}


def field_text(data, name):
    array = data.GetFieldData().GetAbstractArray(name)
    return array.GetValue(0) if array is not None and array.GetNumberOfValues() == 1 else None


# The coordinate system each reader shows: information properties (known from
# the pipeline information alone) and the output's field data.
def shown_system(reader):
    reader.UpdatePipelineInformation()
    return tuple(reader.GetPropertyValue(p) for p in
                 ("CoordinateSystemCode", "CoordinateSystemName", "CoordinateSystemText"))


with open(os.path.join(data_dir, "roads.prj")) as stream:
    roads_prj = stream.read().strip()
fresh = ShapefileReaderKartovex(FileName=os.path.join(data_dir, "roads.shp"))
check(shown_system(fresh) == ("EPSG:4326", "WGS 84", roads_prj),
      f"roads' coordinate system before any data: {shown_system(fresh)}")
# The Information panel lists field data with its values (GetRangesAsString).
listed = readers["roads"].GetDataInformation().DataInformation.GetArrayInformation(
    "CoordinateSystemCode", vtkDataObject.FIELD)
check(listed is not None and listed.GetRangesAsString() == "EPSG:4326",
      "the Information panel does not list the roads' coordinate system code")
roads_data = fetched(readers["roads"])
check(shown_system(readers["roads"])[0] == "EPSG:4326"
      and field_text(roads_data, "CoordinateSystemCode") == "EPSG:4326"
      and field_text(roads_data, "CoordinateSystemWKT") == roads_prj,
      "roads' coordinate system in the field data")

# A GeoTIFF made by GDAL: size, placement (pixel centres) and values.
tif = os.path.join(scratch, "grid.tif")
driver = gdal.GetDriverByName("GTiff")
raster = driver.Create(tif, 64, 32, 1, gdal.GDT_Int16)
raster.SetGeoTransform((500000.0, 10.0, 0.0, 4100000.0, 0.0, -10.0))
srs = osr.SpatialReference()
srs.ImportFromEPSG(32633)
raster.SetProjection(srs.ExportToWkt())
band = raster.GetRasterBand(1)
band.WriteRaster(0, 0, 64, 32, bytes(range(256)) * 16, buf_type=gdal.GDT_Byte)
band.FlushCache()
raster = None
image_reader = GeoTIFFReaderKartovex(FileName=tif)
image_reader.UpdatePipeline()
# Data information covers every rank's piece (image data is divided by extent).
image_info = image_reader.GetDataInformation()
# Cells, not points: pieces share their boundary points.
check(image_info.GetNumberOfCells() == 63 * 31, f"GeoTIFF cells {image_info.GetNumberOfCells()}")
check(tuple(image_info.GetExtent()) == (0, 63, 0, 31, 0, 0), f"GeoTIFF extent {image_info.GetExtent()}")
# Points sit at pixel centres: x from 500005, y from the bottom row's centre.
bounds = tuple(image_info.GetBounds())
expected_bounds = (500005.0, 500635.0, 4099685.0, 4099995.0, 0.0, 0.0)
check(all(abs(a - b) < 1e-6 for a, b in zip(bounds, expected_bounds)), f"GeoTIFF bounds {bounds}")
values = image_reader.PointData.keys()
check(len(values) == 1 and image_reader.PointData[values[0]].GetRange() == (0.0, 255.0),
      f"GeoTIFF arrays {values}")
summary["geotiff"] = {"extent": list(image_info.GetExtent()), "bounds": list(bounds)}
code, name, text = shown_system(image_reader)
expected_name = srs.GetAttrValue("PROJCS")
check((code, name) == ("EPSG:32633", expected_name), f"GeoTIFF coordinate system {code} {name}")
shown = osr.SpatialReference()
check(shown.ImportFromWkt(text) == 0 and shown.IsSame(srs), f"GeoTIFF well-known text {text[:80]}")
check(field_text(fetched(image_reader), "CoordinateSystemCode") == "EPSG:32633",
      "GeoTIFF coordinate system in the field data")
# No coordinate system: nothing is shown.
plain = os.path.join(scratch, "plain.tif")
driver.Create(plain, 4, 4, 1, gdal.GDT_Byte).FlushCache()
check(shown_system(GeoTIFFReaderKartovex(FileName=plain)) == ("", "", ""),
      "a TIFF without keys shows a coordinate system")
summary["coordinate_systems"] = [shown_system(readers["roads"])[0], code]

# Reprojection: every point as PROJ (through OSR) puts it.
reproject = ReprojectKartovex(Input=readers["roads"], SourceSystem="EPSG:4326",
                              TargetSystem="EPSG:32615")
reproject.UpdatePipeline()
projected = fetched(reproject)
source_points = fetched(readers["roads"]).GetPoints()
wgs84 = osr.SpatialReference()
wgs84.ImportFromEPSG(4326)
wgs84.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
utm = osr.SpatialReference()
utm.ImportFromEPSG(32615)
to_utm = osr.CoordinateTransformation(wgs84, utm)
worst = 0.0
for i in range(source_points.GetNumberOfPoints()):
    x, y, _ = source_points.GetPoint(i)
    ex, ey, _ = to_utm.TransformPoint(x, y)
    px, py, _ = projected.GetPoints().GetPoint(i)
    worst = max(worst, abs(px - ex), abs(py - ey))
check(projected.GetNumberOfPoints() == source_points.GetNumberOfPoints() and worst < 1e-3,
      f"reprojection differs from OSR by {worst} m")
check(projected.GetNumberOfCells() == summary["roads"]["cells"], "reprojection lost cells")
bad = ReprojectKartovex(Input=readers["roads"], TargetSystem="EPSG:999999")
bad.UpdatePipeline()
check(bad.GetDataInformation().GetNumberOfCells() == 0, "an unknown target system gave data")
summary["reprojected_x_min"] = round(reproject.GetDataInformation().GetBounds()[0], 3)

# Spatial filter: the road parts that intersect some parcel ring.
spatial = SpatialFilterKartovex(Input=readers["roads"], Mask=readers["parcels"])
spatial.Relation = "Intersects"
spatial.UpdatePipeline()
_, road_features, _ = ogr_layer(os.path.join(data_dir, "roads.shp"))
_, parcel_features, _ = ogr_layer(os.path.join(data_dir, "parcels.shp"))


def parts(geometry):
    name = geometry.GetGeometryName()
    if name in ("LINESTRING", "POINT"):
        return [geometry]
    if name == "POLYGON":
        return [ogr.ForceToPolygon(geometry.GetGeometryRef(i)) for i in range(geometry.GetGeometryCount())]
    return [p for i in range(geometry.GetGeometryCount()) for p in parts(geometry.GetGeometryRef(i))]


rings = [r for f in parcel_features for r in parts(f.GetGeometryRef())]
expected_kept = sum(1 for f in road_features for p in parts(f.GetGeometryRef())
                    if any(p.Intersects(r) for r in rings))
kept = spatial.GetDataInformation().GetNumberOfCells()
check(kept == expected_kept, f"spatial filter kept {kept}, OGR's Intersects {expected_kept}")
check(0 < kept, "the spatial filter kept nothing; the check says nothing")
summary["spatial_kept"] = kept

# Attribute filter: as OGR's attribute filter selects.
attribute = AttributeFilterKartovex(Input=readers["roads"], FieldName="LANES",
                                    Operator="Field greater than or equal to value", Value="2")
attribute.UpdatePipeline()
roads_source = ogr.Open(os.path.join(data_dir, "roads.shp"))
roads_layer = roads_source.GetLayer(0)
roads_layer.SetAttributeFilter("LANES >= 2")
expected_selected = sum(ogr_parts(f.GetGeometryRef()) for f in roads_layer)
selected = attribute.GetDataInformation().GetNumberOfCells()
check(selected == expected_selected, f"attribute filter kept {selected}, OGR {expected_selected}")
summary["attribute_kept"] = selected

# Save the spatial filter's output; our reader and ogrinfo read it back.
out = os.path.join(scratch, "kept_roads.shp")
for suffix in (".shp", ".shx", ".dbf", ".prj"):
    if os.path.exists(out[:-4] + suffix):
        os.remove(out[:-4] + suffix)
writer = ShapefileWriterKartovex(Input=spatial, FileName=out, CoordinateSystem="EPSG:4326")
writer.UpdatePipeline()
check(os.path.exists(out), "the Shapefile writer wrote no file")
back = ShapefileReaderKartovex(FileName=out)
back.UpdatePipeline()
check(back.GetDataInformation().GetNumberOfCells() == kept,
      f"read back {back.GetDataInformation().GetNumberOfCells()} cells, wrote {kept}")
check({"LANES", "NAME"} <= set(back.CellData.keys()), f"read back arrays {back.CellData.keys()}")
info = subprocess.run(["ogrinfo", "-ro", "-al", "-so", out], capture_output=True, text=True)
check(info.returncode == 0 and f"Feature Count: {kept}" in info.stdout,
      f"ogrinfo on the saved file: {info.returncode} {info.stdout[-400:]} {info.stderr[-400:]}")
check("Line String" in info.stdout, "ogrinfo does not see line strings")
check("WGS 84" in info.stdout or "WGS_1984" in info.stdout, "ogrinfo finds no WGS 84 in the .prj")
with open(out[:-4] + ".prj") as stream:
    prj = stream.read()
check(prj.startswith('GEOGCS["GCS_WGS_1984"'), f"the .prj is not the catalogue's WGS 84 text: {prj[:60]}")
summary["saved_cells"] = back.GetDataInformation().GetNumberOfCells()

# A projected system written by the plugin's writer reads back with its code;
# a Shapefile without .prj shows none.
utm_out = os.path.join(scratch, "roads_utm.shp")
ShapefileWriterKartovex(Input=reproject, FileName=utm_out, CoordinateSystem="EPSG:32615").UpdatePipeline()
utm_shown = shown_system(ShapefileReaderKartovex(FileName=utm_out))
check(utm_shown[:2] == ("EPSG:32615", "WGS 84 / UTM zone 15N")
      and utm_shown[2].startswith('PROJCS["WGS_1984_UTM_Zone_15N"'), f"UTM .prj shown as {utm_shown[:2]}")
os.remove(utm_out[:-4] + ".prj")
check(shown_system(ShapefileReaderKartovex(FileName=utm_out)) == ("", "", ""),
      "a Shapefile without .prj shows a coordinate system")
# The .prj of NAME.SHP is NAME.PRJ (the side files take the .shp's letter case).
upper_out = os.path.join(scratch, "ROADS_UTM.SHP")
ShapefileWriterKartovex(Input=reproject, FileName=upper_out, CoordinateSystem="EPSG:32615").UpdatePipeline()
check(os.path.exists(upper_out[:-4] + ".PRJ"), "the writer named no ROADS_UTM.PRJ")
check(shown_system(ShapefileReaderKartovex(FileName=upper_out))[:2] == ("EPSG:32615", "WGS 84 / UTM zone 15N"),
      "the system of ROADS_UTM.SHP's .PRJ is not shown")

# The other filter proxies, each on an input whose answer is known.
square = FeatureEdges(Input=Plane(), BoundaryEdges=1, FeatureEdges=0, NonManifoldEdges=0,
                      ManifoldEdges=0)
parcel_points = sum(p.GetPointCount() for f in parcel_features for p in parts(f.GetGeometryRef())
                    if p.GetGeometryName() == "POLYGON" for p in [p.GetGeometryRef(0)])
road_parts = summary["roads"]["cells"]
cases = [
    # (what, proxy, expected cells)
    ("hull of the parcels", Hull2DKartovex(Input=readers["parcels"]), 1),
    ("vertices of the wells", ExtractVerticesKartovex(Input=readers["wells"]),
     summary["wells"]["points"]),
    ("duplicates of roads twice", RemoveDuplicateCellsKartovex(
        Input=AppendGeometry(Input=[readers["roads"], readers["roads"]])), road_parts),
    ("rings from a square's edges", TopologyReconstructionKartovex(Input=square), 1),
    # Every cell meets every cell of its name: a two-part road's parts match twice each.
    ("roads joined to roads by NAME", AttributeJoinKartovex(
        Input=readers["roads"], Secondary=readers["roads"], JoinField="NAME"),
     sum(ogr_parts(f.GetGeometryRef()) ** 2 for f in road_features)),
]
# The image reader has had its own consumer already: the clip's pieces must
# still divide the clipped extent (31 x 31 cells), on one rank or several.
cases.append(("image clipped to its left half", ImageSpatialClipKartovex(
    Input=image_reader, OutputBounds=[500000, 500320, 4099600, 4100100, -1, 1], ClipData=1),
    31 * 31))
for what, proxy, expected in cases:
    proxy.UpdatePipeline()
    got = proxy.GetDataInformation().GetNumberOfCells()
    check(got == expected, f"{what}: {got} cells, expected {expected}")
    summary[what] = got

# A join whose multi-part road (Orchard Lane, two parts) meets two table
# rows, saved: one record per (road, row) pair with the road's parts, as
# `kartovex join` writes it (the tool named by KARTOVEX_TOOL, when given).
owners_path = os.path.join(scratch, "owners.shp")
owner_rows = [("Orchard Lane", "first"), ("River Road", "second"), ("Orchard Lane", "third")]
owners_source = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(owners_path)
owners_layer = owners_source.CreateLayer("owners", geom_type=ogr.wkbPoint)
for name, width in (("NAME", 20), ("OWNER", 10)):
    field = ogr.FieldDefn(name, ogr.OFTString)
    field.SetWidth(width)
    owners_layer.CreateField(field)
for name, owner in owner_rows:
    feature = ogr.Feature(owners_layer.GetLayerDefn())
    feature.SetField("NAME", name)
    feature.SetField("OWNER", owner)
    feature.SetGeometry(ogr.CreateGeometryFromWkt("POINT (0 0)"))
    owners_layer.CreateFeature(feature)
owners_source = None
with open(owners_path[:-4] + ".prj", "w") as stream:
    stream.write(prj)


def saved_records(path):
    """(NAME, OWNER, geometry as WKT) of each record OGR reads from path."""
    source = ogr.Open(path)
    return [(f.GetField("NAME"), f.GetField("OWNER"), f.GetGeometryRef().ExportToWkt())
            for f in source.GetLayer(0)]


joined_out = os.path.join(scratch, "joined_roads.shp")
ShapefileWriterKartovex(Input=AttributeJoinKartovex(
    Input=readers["roads"], Secondary=ShapefileReaderKartovex(FileName=owners_path),
    JoinField="NAME"), FileName=joined_out, CoordinateSystem="EPSG:4326").UpdatePipeline()
joined = saved_records(joined_out)
roads_by_name = {f.GetField("NAME"): f.GetGeometryRef().ExportToWkt() for f in road_features}
expected_joined = [(name, owner, roads_by_name[name])
                   for name in [f.GetField("NAME") for f in road_features]
                   for row_name, owner in owner_rows if row_name == name]
check(joined == expected_joined, f"the plugin's join saved {joined}, expected {expected_joined}")
summary["joined_records"] = len(joined)
tool = os.environ.get("KARTOVEX_TOOL")
if tool:
    cli_out = os.path.join(scratch, "joined_by_tool.shp")
    run = subprocess.run([tool, "join", "-q", os.path.join(data_dir, "roads.shp"), owners_path,
                          cli_out, "--on", "NAME"], capture_output=True, text=True)
    check(run.returncode == 0, f"kartovex join: {run.stderr}")
    check(saved_records(cli_out) == joined, "kartovex join and the plugin's join save other records")

# An attribute query on points with a null shape the query leaves out,
# saved: just the records it keeps, as `kartovex where` writes them (no blank
# null record where the reader skipped one).
points_path = os.path.join(scratch, "points_with_null.shp")
points_source = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(points_path)
points_layer = points_source.CreateLayer("points", geom_type=ogr.wkbPoint)
points_layer.CreateField(ogr.FieldDefn("ID", ogr.OFTInteger))
for i in range(4):
    feature = ogr.Feature(points_layer.GetLayerDefn())
    feature.SetField("ID", i)
    if i != 1:
        feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({i} {i})"))
    points_layer.CreateFeature(feature)
points_source = None
queried_out = os.path.join(scratch, "queried_points.shp")
ShapefileWriterKartovex(Input=AttributeFilterKartovex(
    Input=ShapefileReaderKartovex(FileName=points_path), FieldName="ID",
    Operator="Field greater than or equal to value", Value="2"), FileName=queried_out).UpdatePipeline()


def saved_ids(path):
    source = ogr.Open(path)
    return [(f.GetField("ID"), f.GetGeometryRef() is not None) for f in source.GetLayer(0)]


queried = saved_ids(queried_out)
check(queried == [(2, True), (3, True)], f"the plugin's attribute query saved {queried}")
summary["queried_records"] = len(queried)
if tool:
    cli_out = os.path.join(scratch, "queried_by_tool.shp")
    run = subprocess.run([tool, "where", "-q", points_path, cli_out, "ID >= 2"],
                         capture_output=True, text=True)
    check(run.returncode == 0, f"kartovex where: {run.stderr}")
    check(saved_ids(cli_out) == queried, "kartovex where and the plugin's query save other records")

# The image reprojected to WGS 84 as gdalwarp reprojects it (same grid, same
# bilinear values), the target system in the field data, on one rank or several.
warped_proxy = ImageReprojectionKartovex(Input=image_reader, TargetSystem="EPSG:4326",
                                         ResamplingMode=1)
warped_proxy.UpdatePipeline()
gdal_warped = gdal.Warp(os.path.join(scratch, "gdalwarp.tif"), tif, dstSRS="EPSG:4326",
                        resampleAlg="bilinear")
expected_values = gdal_warped.ReadAsArray()
warped_info = warped_proxy.GetDataInformation()
extent = tuple(warped_info.GetExtent())
check(extent == (0, gdal_warped.RasterXSize - 1, 0, gdal_warped.RasterYSize - 1, 0, 0),
      f"reprojected image extent {extent}")
# Every rank's piece counts (pieces share their boundary points).
check(warped_info.GetNumberOfCells() == (gdal_warped.RasterXSize - 1) * (gdal_warped.RasterYSize - 1),
      f"reprojected image cells {warped_info.GetNumberOfCells()}")
value_range = warped_proxy.PointData[warped_proxy.PointData.keys()[0]].GetRange()
check(value_range == (float(expected_values.min()), float(expected_values.max())),
      f"reprojected image values {value_range}")
if ranks == 1:
    from vtkmodules.util.numpy_support import vtk_to_numpy  # noqa: E402
    warped = fetched(warped_proxy)
    dims = warped.GetDimensions()
    ours_values = vtk_to_numpy(warped.GetPointData().GetScalars()).reshape(dims[1], dims[0])[::-1]
    check((ours_values == expected_values).all(), "reprojected image values")
    check(field_text(warped, "CoordinateSystemCode") == "EPSG:4326",
          "reprojected image's coordinate system in the field data")
summary["image reprojection"] = [list(extent), list(value_range)]
gdal_warped = None

# The GeoTIFF writer writes the whole image from rank 0, the DGN writer the
# gathered pieces. GDAL reads both.
tif_out = os.path.join(scratch, "written.tif")
GeoTIFFWriterKartovex(Input=image_reader, FileName=tif_out).UpdatePipeline()
written = gdal.Open(tif_out)
check((written.RasterXSize, written.RasterYSize) == (64, 32), "written GeoTIFF size")
check(all(abs(a - b) < 1e-6 for a, b in zip(written.GetGeoTransform(),
                                               (500000.0, 10.0, 0.0, 4100000.0, 0.0, -10.0))),
      f"written GeoTIFF placement {written.GetGeoTransform()}")
check(os.path.exists(tif_out[:-4] + ".tfw"), "no world file beside the written GeoTIFF")
written = None

dgn_out = os.path.join(scratch, "roads.dgn")
if os.path.exists(dgn_out):
    os.remove(dgn_out)
DGNWriterKartovex(Input=readers["roads"], FileName=dgn_out).UpdatePipeline()
dgn_source = ogr.Open(dgn_out)
check(dgn_source is not None and dgn_source.GetLayer(0).GetFeatureCount() == road_parts,
      "OGR does not find one DGN element per road part")
dgn_source = None
dgn_back = DGNReaderKartovex(FileName=dgn_out, Dimension="3D")
dgn_back.UpdatePipeline()
check(dgn_back.GetDataInformation().GetNumberOfCells() == road_parts, "DGN read back")
summary["dgn_cells"] = dgn_back.GetDataInformation().GetNumberOfCells()
# One piece per rank: rank r holds the elements [floor(r E / n), floor((r + 1) E / n)).
ranked = fetched(ProcessIdScalars(Input=dgn_back))
owners = ranked.GetPointData().GetArray("ProcessId")
per_rank = [0] * ranks
for c in range(ranked.GetNumberOfCells()):
    per_rank[int(owners.GetValue(ranked.GetCell(c).GetPointId(0)))] += 1
expected_per_rank = [(r + 1) * road_parts // ranks - r * road_parts // ranks for r in range(ranks)]
check(per_rank == expected_per_rank, f"DGN cells per rank {per_rank}, expected {expected_per_rank}")
whole_dgn = fetched(dgn_back)
first_points = [round(whole_dgn.GetPoint(whole_dgn.GetCell(c).GetPointId(0))[0], 6)
                for c in range(whole_dgn.GetNumberOfCells())]
summary["dgn_first_points"] = first_points

# GDAL's vector formats: a GeoPackage of two layers, by name and by index;
# the layer's system shown; each rank reads its own range of features.
layers_gpkg = os.path.join(scratch, "layers.gpkg")
if os.path.exists(layers_gpkg):
    os.remove(layers_gpkg)
for layer_name, extra in (("parcels", []), ("wells", ["-update"])):
    subprocess.run(["ogr2ogr", "-q", *extra, "-nln", layer_name, layers_gpkg,
                    os.path.join(data_dir, layer_name + ".shp")], check=True)
for layer_name, choice in (("wells", {"LayerName": "wells"}), ("parcels", {"LayerIndex": 0})):
    layer_reader = VectorLayerReaderKartovex(FileName=layers_gpkg, **choice)
    layer_reader.UpdatePipeline()
    layer_source = ogr.Open(layers_gpkg)
    layer = layer_source.GetLayerByName(layer_name)
    layer_features = list(layer)
    cells = layer_reader.GetDataInformation().GetNumberOfCells()
    check(cells == sum(ogr_parts(f.GetGeometryRef()) for f in layer_features),
          f"{layer_name} in a GeoPackage: {cells} cells")
    definition = layer.GetLayerDefn()
    fields = {definition.GetFieldDefn(i).GetName() for i in range(definition.GetFieldCount())}
    check(fields <= set(layer_reader.CellData.keys()), f"{layer_name}: arrays lack some of {fields}")
    srs = layer.GetSpatialRef()
    shown = shown_system(layer_reader)
    check(shown[0] == f"{srs.GetAuthorityName(None)}:{srs.GetAuthorityCode(None)}",
          f"{layer_name}: coordinate system shown as {shown[0]}")
    check(list(layer_reader.GetProperty("LayerNames")) == ["parcels", "wells"],
          f"layers listed as {list(layer_reader.GetProperty('LayerNames'))}")
    # Rank r holds the features [floor(r F / n), floor((r + 1) F / n)).
    ranked = fetched(ProcessIdScalars(Input=layer_reader))
    owners = ranked.GetPointData().GetArray("ProcessId")
    numbers = ranked.GetCellData().GetArray("vtkRecordNumber")
    held = [set() for _ in range(ranks)]
    for c in range(ranked.GetNumberOfCells()):
        held[int(owners.GetValue(ranked.GetCell(c).GetPointId(0)))].add(int(numbers.GetValue(c)))
    total = len(layer_features)
    check(held == [set(range(r * total // ranks, (r + 1) * total // ranks)) for r in range(ranks)],
          f"{layer_name}: features per rank {[sorted(h) for h in held]}")
    summary["gpkg_" + layer_name] = {"cells": cells, "code": shown[0],
                                     "points": layer_reader.GetDataInformation().GetNumberOfPoints()}
    layer_source = None

if summary_path:
    with open(summary_path, "w") as stream:
        json.dump(summary, stream, indent=1, sort_keys=True)
if expected_path:
    with open(expected_path) as stream:
        expected = json.load(stream)
    check(expected == summary, f"{ranks} rank(s) differ from the serial run: {summary} vs {expected}")
print(f"check_plugin: {ranks} rank(s), {len(failures)} failure(s)", flush=True)
# A passing run ends normally: pvbatch then releases its other ranks, which an
# explicit exit on rank 0 would leave waiting (and mpirun would kill them).
if failures:
    sys.exit(1)
