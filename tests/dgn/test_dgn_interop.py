"""DGN files against GDAL/OGR: what vtkDGNWriter writes reads with ogrinfo
and OGR's DGN driver (features, coordinates, symbology), and what ogr2ogr
writes from the examples' Shapefiles reads with vtkDGNReader."""
import json
import os
import subprocess
import sys

import pytest
import vtk
from osgeo import gdal, ogr

import vtkKartovexPython as k

SEEDS = {"3d": ("/usr/share/gdal/seed_3d.dgn", 0.001), "2d": ("/usr/share/gdal/seed_2d.dgn", 1.0 / 120)}
EXAMPLES = os.path.join(os.environ["KARTOVEX_SOURCE_DIR"], "examples", "data")


def poly_data(verts=(), lines=(), polys=()):
    data = vtk.vtkPolyData()
    points = vtk.vtkPoints()
    points.SetDataTypeToDouble()
    arrays = []
    for cells in (verts, lines, polys):
        array = vtk.vtkCellArray()
        for cell in cells:
            array.InsertNextCell(len(cell))
            for p in cell:
                array.InsertCellPoint(points.InsertNextPoint(*p))
        arrays.append(array)
    data.SetPoints(points)
    data.SetVerts(arrays[0])
    data.SetLines(arrays[1])
    data.SetPolys(arrays[2])
    return data


def write(data, path, seed):
    writer = k.vtkDGNWriter()
    writer.SetInputData(data)
    writer.SetFileName(str(path))
    writer.SetSeedFileName(seed)
    assert writer.Write() == 1
    return path


def read_ours(path, **settings):
    reader = k.vtkDGNReader()
    reader.SetFileName(str(path))
    if settings.get("three_d"):
        reader.SetDimensionTo3D()
    for name in ("ActiveLevel", "ActiveColor", "DefaultZValue"):
        if name in settings:
            getattr(reader, "Set" + name)(settings[name])
    reader.Update()
    assert reader.GetErrorCode() == 0
    out = reader.GetOutput()
    cells = []
    for c in range(out.GetNumberOfCells()):
        cell = out.GetCell(c)
        cells.append([out.GetPoint(cell.GetPointId(i)) for i in range(cell.GetNumberOfPoints())])
    return cells


def flat_points(geometry):
    """The vertices of a geometry in order, of every part and ring."""
    if geometry.GetGeometryCount() > 0:
        return [p for g in range(geometry.GetGeometryCount()) for p in flat_points(geometry.GetGeometryRef(g))]
    return [geometry.GetPoint(i) for i in range(geometry.GetPointCount())]


def squeeze(points):
    """Consecutive repeats removed (chain members share their end points)."""
    kept = []
    for p in points:
        if not kept or any(abs(a - b) > 1e-9 for a, b in zip(p, kept[-1])):
            kept.append(p)
    return kept


def ogr_features(path):
    source = ogr.Open(str(path))
    layer = source.GetLayer(0)
    features = []
    for feature in layer:
        features.append({
            "type": feature.GetField("Type"),
            "level": feature.GetField("Level"),
            "color": feature.GetField("ColorIndex"),
            "weight": feature.GetField("Weight"),
            "style": feature.GetField("Style"),
            "points": flat_points(feature.GetGeometryRef()),
        })
    return features


def ogrinfo_clean(path):
    run = subprocess.run(["ogrinfo", "-al", str(path)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "ERROR" not in run.stdout + run.stderr, run.stdout + run.stderr
    return run.stdout


def close(points, expected, tolerance, with_z=True):
    assert len(points) == len(expected)
    dims = 3 if with_z else 2
    for p, e in zip(points, expected):
        for a, b in zip(p[:dims], e[:dims]):
            assert abs(a - b) <= tolerance, (p, e)


def test_vertex_and_short_lines_are_three_features_and_cells_of_2_2_5(tmp_path):
    data = poly_data(verts=[[(500000.123, 2000000.456, 4.0)]],
                     lines=[[(1, 2, 3), (4, 5, 6)], [(i, 2.0 * i, 1.0) for i in range(5)]])
    path = write(data, tmp_path / "three.dgn", SEEDS["3d"][0])
    ogrinfo_clean(path)
    features = ogr_features(path)
    assert len(features) == 3
    assert [len(f["points"]) for f in features] == [2, 2, 5]
    cells = read_ours(path, three_d=True)
    assert [len(c) for c in cells] == [2, 2, 5]
    close(cells[0], [(500000.123, 2000000.456, 4.0)] * 2, 0.001)


@pytest.mark.parametrize("seed", sorted(SEEDS))
def test_ogr_reads_what_we_write(tmp_path, seed):
    seed_path, resolution = SEEDS[seed]
    long_line = [(100.0 + i, 200.0 + 0.25 * i, 0.5 * i) for i in range(100)]
    square = [(0, 0, 1), (10, 0, 1), (10, 10, 1), (0, 10, 1)]
    data = poly_data(verts=[[(7.5, 8.25, 2)]],
                     lines=[[(0, 0, 0), (3, 4, 5)], [(500000.123, 2000000.456, 9), (500010.5, 2000001.5, 9)],
                            long_line],
                     polys=[square])
    path = write(data, tmp_path / ("ours_%s.dgn" % seed), seed_path)
    ogrinfo_clean(path)
    features = ogr_features(path)
    expected = [[(7.5, 8.25, 2)] * 2, [(0, 0, 0), (3, 4, 5)],
                [(500000.123, 2000000.456, 9), (500010.5, 2000001.5, 9)], long_line, square + [square[0]]]
    assert len(features) == len(expected)
    for feature, points in zip(features, expected):
        assert (feature["level"], feature["color"], feature["weight"], feature["style"]) == (15, 0, 1, 0)
        got = feature["points"] if len(points) == 2 else squeeze(feature["points"])
        # dgnlib truncates to the seed's resolution; a 2D seed keeps no z.
        close(got, points, resolution + 1e-9, with_z=seed == "3d")
    # The 100-point line is one complex chain (type 12), not three lines.
    assert features[3]["type"] == 12


@pytest.mark.parametrize("seed", sorted(SEEDS))
@pytest.mark.parametrize("name", ["roads", "parcels", "wells"])
def test_we_read_what_ogr_writes(tmp_path, seed, name):
    seed_path, resolution = SEEDS[seed]
    path = tmp_path / ("%s_%s.dgn" % (name, seed))
    sql = ("SELECT *, CAST(FID + 3 AS integer) AS Level, CAST(2 * FID + 1 AS integer) AS ColorIndex "
           "FROM %s" % name)
    run = subprocess.run(["ogr2ogr", "-f", "DGN", "-dsco", "SEED=" + seed_path, str(path),
                          os.path.join(EXAMPLES, name + ".shp"), "-sql", sql], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    features = ogr_features(path)
    assert features
    shapefile = ogr.Open(os.path.join(EXAMPLES, name + ".shp"))
    # OGR writes a point as a zero-length line: the point twice.
    source = [p for f in shapefile.GetLayer(0) for p in flat_points(f.GetGeometryRef())
              for _ in range(2 if f.GetGeometryRef().GetPointCount() == 1 else 1)]

    # Every coordinate as OGR reads it, and within resolution of the source.
    cells = read_ours(path, three_d=True, DefaultZValue=-5.0)
    ours = [p for c in cells for p in c]
    close(ours, [p for f in features for p in f["points"]], 1e-9, with_z=False)
    close(ours, source, resolution + 1e-9, with_z=False)
    # z: the file's own in a 3D file, DefaultZValue for a 2D one (whatever
    # placeholder dgnlib gives there).
    assert all(p[2] == (0.0 if seed == "3d" else -5.0) for p in ours)

    # The level and color filters select what OGR reports on those levels and colors.
    for field, setting in (("level", "ActiveLevel"), ("color", "ActiveColor")):
        for value in sorted({f[field] for f in features}):
            picked = read_ours(path, **{setting: value})
            wanted = [p for f in features if f[field] == value for p in f["points"]]
            close(squeeze([p for c in picked for p in c]), squeeze(wanted), 1e-9, with_z=False)


def test_gdal_messages_are_errors_of_the_reader_not_stderr(tmp_path):
    script = r"""
import sys, vtk, vtkKartovexPython as k
reader = k.vtkDGNReader()
reader.SetFileName(sys.argv[1])
errors = []
@vtk.calldata_type(vtk.VTK_STRING)
def keep(obj, event, text):
    errors.append(text)
reader.AddObserver("ErrorEvent", keep)
reader.Update()
print(reader.GetErrorCode())
print("".join(errors))
"""
    path = tmp_path / "text.dgn"
    path.write_text("not a design file\n")
    run = subprocess.run([sys.executable, "-c", script, str(path)], capture_output=True, text=True)
    assert run.stdout.startswith("20002"), run.stdout + run.stderr
    assert "Could not reader header information." in run.stdout
    # dgnlib's own complaint, naming the file we were given.
    assert "GDAL: File `%s' does not have expected DGN header." % path in run.stdout, run.stdout
    # GDAL's own handler would have printed "ERROR 1: File ..." on stderr.
    assert "DGN header" not in run.stderr, run.stderr


def test_text_elements_written_by_ogr_are_not_read(tmp_path):
    path = str(tmp_path / "text.dgn")
    source = ogr.GetDriverByName("DGN").CreateDataSource(path, options=["SEED=" + SEEDS["3d"][0]])
    layer = source.CreateLayer("elements")
    for wkt, style in (("LINESTRING (0 0, 1 1)", None), ("POINT (5 5)", 'LABEL(t:"hello")'),
                       ("POLYGON ((0 0, 4 0, 4 4, 0 0))", None)):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
        if style:
            feature.SetStyleString(style)
        layer.CreateFeature(feature)
    source = None
    assert [f["type"] for f in ogr_features(path)] == [4, 17, 6]
    cells = read_ours(path)
    assert [len(c) for c in cells] == [2, 4]
    close(cells[1], [(0, 0, 0), (4, 0, 0), (4, 4, 0), (0, 0, 0)], 1e-9)


# ------------------------------------------------ real line data, against ogr2ogr

SF = "/usr/lib/R/site-library/sf/shape"


@pytest.fixture(scope="module")
def real_data(tmp_path_factory):
    """Storm tracks (lon/lat with z), the nc county boundaries (lon/lat) and
    the same boundaries in NC State Plane metres (x to 9.3e5, made here)."""
    folder = tmp_path_factory.mktemp("real")
    projected = str(folder / "nc_32119.shp")
    run = subprocess.run(["ogr2ogr", "-t_srs", "EPSG:32119", projected, os.path.join(SF, "nc.shp")],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return {"storms": os.path.join(SF, "storms_xyz.shp"), "nc": os.path.join(SF, "nc.shp"),
            "nc_projected": projected}


def source_parts(path):
    """Every line part and polygon ring of a Shapefile, as OGR reads it."""
    source = ogr.Open(path)
    parts = []

    def walk(geometry):
        if geometry.GetGeometryCount() > 0:
            for g in range(geometry.GetGeometryCount()):
                walk(geometry.GetGeometryRef(g))
        else:
            parts.append([geometry.GetPoint(i) for i in range(geometry.GetPointCount())])

    for feature in source.GetLayer(0):
        walk(feature.GetGeometryRef())
    return parts


def feature_parts(path):
    """One point list per feature OGR reads from a design file: a complex
    chain's members (a multi line string) joined at their shared joints."""
    source = ogr.Open(str(path))
    parts = []
    for feature in source.GetLayer(0):
        geometry = feature.GetGeometryRef()
        if geometry.GetGeometryName() == "MULTILINESTRING":
            joined = []
            for g in range(geometry.GetGeometryCount()):
                member = flat_points(geometry.GetGeometryRef(g))
                joined += member[1:] if joined and member and member[0] == joined[-1] else member
            parts.append(joined)
        else:
            parts.append(flat_points(geometry))
    return parts


def largest_error(got, expected, dims):
    assert [len(p) for p in got] == [len(p) for p in expected]
    return max(abs(a[i] - b[i]) for g, e in zip(got, expected) for a, b in zip(g, e) for i in range(dims))


@pytest.mark.parametrize("name, seed", [("storms", "3d"), ("storms", "2d"), ("nc", "2d"), ("nc", "3d"),
                                        ("nc_projected", "2d"), ("nc_projected", "3d")])
def test_real_line_data_keeps_half_a_resolution_unit_and_beats_ogr2ogr(tmp_path, real_data, name, seed):
    seed_path = SEEDS[seed][0]
    parts = source_parts(real_data[name])
    data = poly_data(lines=parts)
    writer = k.vtkDGNWriter()
    writer.SetInputData(data)
    writer.SetFileName(str(tmp_path / "ours.dgn"))
    writer.SetSeedFileName(seed_path)
    assert writer.Write() == 1
    resolution = writer.GetResolution()
    assert 0 < resolution <= 1e-3
    half = 0.5 * resolution * (1 + 1e-6)
    dims = 3 if seed == "3d" else 2

    # OGR: one feature per written cell, every coordinate within half a unit
    # (z too, with the 3D seed).
    ogrinfo_clean(tmp_path / "ours.dgn")
    read_by_ogr = feature_parts(tmp_path / "ours.dgn")
    ours = largest_error(read_by_ogr, parts, dims)
    assert ours <= half
    # Our reader: one cell per written cell (long ones are complex chains), z kept.
    cells = read_ours(tmp_path / "ours.dgn", three_d=True)
    assert largest_error(cells, parts, dims) <= half

    # ogr2ogr with the same seed, on the same data, read the same way.
    theirs_path = tmp_path / "theirs.dgn"
    run = subprocess.run(["ogr2ogr", "-f", "DGN", "-dsco", "SEED=" + seed_path, str(theirs_path),
                          real_data[name]], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    theirs = largest_error(feature_parts(theirs_path), parts, dims)
    assert ours <= theirs, (ours, theirs)


def test_seed_units_on_request_round_to_the_nearest_unit(tmp_path, real_data):
    """With the seed's own units (seed_2d: 1/120) the error is at most half of
    that, where dgnlib alone (and ogr2ogr) truncates to a whole unit."""
    parts = source_parts(real_data["nc"])
    writer = k.vtkDGNWriter()
    writer.SetInputData(poly_data(lines=parts))
    writer.SetFileName(str(tmp_path / "seed_units.dgn"))
    writer.SetSeedFileName(SEEDS["2d"][0])
    writer.UseSeedWorkingUnitsOn()
    assert writer.Write() == 1
    assert writer.GetResolution() == pytest.approx(1.0 / 120)
    assert (writer.GetMasterUnitName(), writer.GetSubUnitName()) == ("ft", "tf")
    error = largest_error(feature_parts(tmp_path / "seed_units.dgn"), parts, 2)
    assert 0.5 / 120 * 0.9 < error <= 0.5 / 120 * (1 + 1e-6)


@pytest.mark.parametrize("selection", [{}, {"ActiveLevel": 3, "ActiveColor": 2}, {"piece": (1, 2)}])
def test_a_read_counts_the_files_elements_as_ogr_finds_them(tmp_path, selection):
    """Element types, levels and colors of the whole file, whatever the read
    selects: lines and line strings ogr2ogr writes on levels 3, 3, 7, 12 with
    colors 1, 2, 5, 2."""
    features = [{"type": "Feature", "properties": {"Level": level, "ColorIndex": color},
                 "geometry": {"type": "LineString", "coordinates": [[i, 0], [i + 1, 10]] +
                              ([[i + 3, 20]] if i % 2 else [])}}
                for i, (level, color) in enumerate([(3, 1), (3, 2), (7, 5), (12, 2)])]
    source_path = tmp_path / "levels.geojson"
    source_path.write_text(json.dumps({"type": "FeatureCollection", "features": features}))
    path = str(tmp_path / "levels.dgn")
    gdal.VectorTranslate(path, str(source_path), format="DGN")
    source = ogr.Open(path)
    ogr_features = list(source.GetLayer(0))
    reader = k.vtkDGNReader()
    assert (reader.GetFileDimension(), reader.GetNumberOfElements()) == (0, 0)
    reader.SetFileName(path)
    for name, value in selection.items():
        if name != "piece":
            getattr(reader, "Set" + name)(value)
    if "piece" in selection:
        reader.UpdatePiece(*selection["piece"], 0)
    else:
        reader.Update()
    assert reader.GetErrorCode() == 0
    assert reader.GetFileDimension() == 2
    # Lines (type 3) and line strings (type 4) as OGR gives them, and the one TCB (type 9).
    assert [reader.GetNumberOfElementsOfType(t) for t in (3, 4, 9)] == [
        sum(1 for f in ogr_features if f.GetField("Type") == t) for t in (3, 4)] + [1]
    types = sum(reader.GetNumberOfElementsOfType(t) for t in range(128))
    assert reader.GetNumberOfElements() == types + reader.GetNumberOfDeletedElements()
    for getter, field, keys in ((reader.GetNumberOfElementsOnLevel, "Level", range(64)),
                                (reader.GetNumberOfElementsOfColor, "ColorIndex", range(256))):
        want = {}
        for f in ogr_features:
            want[f.GetField(field)] = want.get(f.GetField(field), 0) + 1
        assert {key: getter(key) for key in keys if getter(key)} == want
