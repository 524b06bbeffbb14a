"""The Kartovex plugin's Vector Layer Reader against ParaView's own
vtkGDALVectorReader on the same GeoPackages, for the comparison table of
docs/vectorlayers.md: how each keeps missing values, measures, field types,
the coordinate system, and how a parallel run divides the features.

    pvpython compare_layer_readers.py PLUGIN SCRATCH_DIR
    mpirun -n 2 pvbatch compare_layer_readers.py PLUGIN SCRATCH_DIR

Fixtures (made with ogr2ogr / osgeo.ogr): nc (NAD27), storms_xyzm (measures),
and a layer of every field type with a row of missing values. Prints one
JSON document.
"""
import json
import os
import subprocess
import sys

from osgeo import ogr, osr
from paraview import servermanager
from paraview.simple import *  # noqa: F401,F403

plugin, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
LoadPlugin(plugin, remote=False, ns=globals())
ranks = servermanager.vtkProcessModule.GetProcessModule().GetNumberOfLocalPartitions()
SF = "/usr/lib/R/site-library/sf/shape"

nc = os.path.join(scratch, "nc.gpkg")
storms = os.path.join(scratch, "storms.gpkg")
typed = os.path.join(scratch, "typed.gpkg")
for path, source in ((nc, f"{SF}/nc.shp"), (storms, f"{SF}/storms_xyzm.shp")):
    if not os.path.exists(path):
        subprocess.run(["ogr2ogr", "-q", "-nlt", "PROMOTE_TO_MULTI", path, source], check=True)
if not os.path.exists(typed):
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(typed)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32633)
    layer = ds.CreateLayer("typed", srs, ogr.wkbPoint)
    fields = [("count", ogr.OFTInteger, ogr.OFSTNone), ("big", ogr.OFTInteger64, ogr.OFSTNone),
              ("ratio", ogr.OFTReal, ogr.OFSTNone), ("label", ogr.OFTString, ogr.OFSTNone),
              ("day", ogr.OFTDate, ogr.OFSTNone), ("stamp", ogr.OFTDateTime, ogr.OFSTNone),
              ("flag", ogr.OFTInteger, ogr.OFSTBoolean)]
    for name, ftype, sub in fields:
        field = ogr.FieldDefn(name, ftype)
        field.SetSubType(sub)
        layer.CreateField(field)
    rows = [(7, 2**40 + 3, 0.125, "one", (2024, 2, 29), (2024, 3, 1, 12, 30, 5, 100), 1),
            (None,) * 7]
    for i, row in enumerate(rows):
        f = ogr.Feature(layer.GetLayerDefn())
        for k, v in enumerate(row):
            if v is None:
                f.SetFieldNull(k)
            elif isinstance(v, tuple):
                f.SetField(k, *(list(v) + [0] * (7 - len(v))))
            else:
                f.SetField(k, v)
        f.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({i} {i})"))
        layer.CreateFeature(f)
    ds = None


def first_block(data):
    """ParaView's reader gives a multiblock: its first leaf."""
    while data is not None and data.IsA("vtkMultiBlockDataSet"):
        data = data.GetBlock(0)
    return data


def value(array, i):
    if array is None:
        return None
    if array.IsA("vtkStringArray"):
        return array.GetValue(i)
    if array.IsA("vtkCharArray"):
        # A vtkStrArray, fetched to the client as the character array it is.
        text = bytes(int(array.GetComponent(i, c)) & 0xFF for c in range(array.GetNumberOfComponents()))
        return text.split(b"\0")[0].decode("utf-8", "replace")
    return [array.GetComponent(i, c) for c in range(array.GetNumberOfComponents())]


def describe(make):
    reader = make()
    reader.UpdatePipeline()
    data = first_block(servermanager.Fetch(reader))
    cd = data.GetCellData()
    columns = {}
    for a in range(cd.GetNumberOfArrays()):
        array = cd.GetAbstractArray(a)
        columns[array.GetName()] = {"class": array.GetClassName(),
                                    "values": [value(array, i) for i in range(min(2, array.GetNumberOfTuples()))]}
    fd = data.GetFieldData()
    field_data = {fd.GetAbstractArray(a).GetName(): str(value(fd.GetAbstractArray(a), 0))[:60]
                  for a in range(fd.GetNumberOfArrays())}
    ranked = first_block(servermanager.Fetch(ProcessIdScalars(Input=reader)))
    owners = ranked.GetPointData().GetArray("ProcessId")
    per_rank = [0] * ranks
    for c in range(ranked.GetNumberOfCells()):
        per_rank[int(owners.GetValue(ranked.GetCell(c).GetPointId(0)))] += 1
    return {"cells": data.GetNumberOfCells(), "point_arrays": [data.GetPointData().GetArrayName(a) for a in range(data.GetPointData().GetNumberOfArrays())],
            "columns": columns, "field_data": field_data, "cells_per_rank": per_rank,
            "total_cells_fetched": ranked.GetNumberOfCells()}


report = {"ranks": ranks}
for name, path in (("typed", typed), ("storms", storms), ("nc", nc)):
    report[name] = {
        "kartovex": describe(lambda: VectorLayerReaderKartovex(FileName=path)),
        "paraview": describe(lambda: GDALVectorReader(FileName=path, AppendFeatures=1)),
    }
print(json.dumps(report, indent=1, default=str))
