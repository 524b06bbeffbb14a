"""Pieces of a Shapefile through the streaming pipeline: vtkShapefileReader's
pieces 0..n-1 one after another hold what the whole read holds, with or
without a sound .shx, and vtkShapefileWriter's NumberOfPieces writes the file
set the one-piece write gives, asking its input for the pieces one by one.

Fixtures: the Shapefiles of R's sf and terra packages (GDAL-made), and small
ones made with pyshp at test time."""
import os
import shutil
import tempfile

import numpy
import pytest
import shapefile as pyshp
from osgeo import ogr
from vtkmodules.util.numpy_support import vtk_to_numpy

import vtkKartovexPython as k

SF = "/usr/lib/R/site-library/sf/shape"
TERRA = "/usr/lib/R/site-library/terra/ex"


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="kartovex-pieces-") as path:
        yield path


def copy_set(source, folder, name):
    """The file set of source (.shp path) copied into folder under name."""
    base = os.path.splitext(source)[0]
    for ext in (".shp", ".shx", ".dbf", ".prj", ".cpg"):
        if os.path.exists(base + ext):
            shutil.copy(base + ext, os.path.join(folder, name + ext))
    return os.path.join(folder, name + ".shp")


def small_set(folder, records):
    """Polylines of two parts, a null record in the middle, and attributes (pyshp)."""
    path = os.path.join(folder, "small")
    with pyshp.Writer(path, shapeType=pyshp.POLYLINE) as w:
        w.field("ID", "N", 9, 0)
        w.field("NAME", "C", 12)
        for i in range(records):
            if i == 1:
                w.null()
            else:
                w.line([[(i, 0), (i, 1)], [(i + 0.5, 0), (i + 0.5, 2), (i + 0.7, 3)]])
            w.record(i, "r%d" % i)
    return path + ".shp"


def feature_count(path):
    source = ogr.Open(path)
    return source.GetLayer(0).GetFeatureCount()


def read(path, piece=0, pieces=1):
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    # A piece request of the streaming pipeline.
    assert reader.UpdatePiece(piece, pieces, 0) == 1
    return reader


def contents(output):
    """Points, cells (point ids counted from the piece's first point), cell
    data columns and skipped records of one output."""
    points = vtk_to_numpy(output.GetPoints().GetData()) if output.GetNumberOfPoints() else \
        numpy.zeros((0, 3))
    cells = []
    ids = [output.GetVerts(), output.GetLines(), output.GetPolys()]
    for array in ids:
        offsets = vtk_to_numpy(array.GetOffsetsArray())
        connectivity = vtk_to_numpy(array.GetConnectivityArray())
        cells += [tuple(connectivity[offsets[i]:offsets[i + 1]]) for i in range(len(offsets) - 1)]
    data = output.GetCellData()
    columns = {}
    for a in range(data.GetNumberOfArrays()):
        array = data.GetAbstractArray(a)
        if array.IsA("vtkStrArray"):
            columns[array.GetName()] = [array.GetString(i) for i in range(array.GetNumberOfTuples())]
        else:
            columns[array.GetName()] = vtk_to_numpy(array).astype(float).tolist()
    numbers = data.GetArray("vtkRecordNumber")
    skipped = numbers.GetInformation().Get(k.vtkShapefileReader.SKIPPED_RECORDS()) if numbers else None
    m = output.GetPointData().GetArray("M")
    return points, cells, columns, list(skipped or ()), None if m is None else vtk_to_numpy(m)


def concatenated(path, pieces):
    """The pieces' contents one after another, point ids shifted to the whole."""
    points, cells, skipped, ms = [], [], [], []
    columns = {}
    base = 0
    records = 0
    for p in range(pieces):
        reader = read(path, p, pieces)
        pts, cls, cols, skp, m = contents(reader.GetOutput())
        points.append(pts)
        cells += [tuple(i + base for i in c) for c in cls]
        for name, values in cols.items():
            columns.setdefault(name, []).extend(values)
        skipped += skp
        if m is not None:
            ms.append(m)
        base += len(pts)
        records += reader.GetNumberOfRecords()
    return (numpy.concatenate(points), cells, columns, skipped,
            numpy.concatenate(ms) if ms else None), records


def equal_contents(a, b):
    assert numpy.array_equal(a[0], b[0])
    assert a[1] == b[1]
    assert a[2].keys() == b[2].keys()
    for name in a[2]:
        numpy.testing.assert_array_equal(numpy.array(a[2][name], dtype=object),
                                         numpy.array(b[2][name], dtype=object), err_msg=name)
    assert a[3] == b[3]
    assert (a[4] is None) == (b[4] is None)
    if a[4] is not None:
        assert numpy.array_equal(a[4], b[4])


def damage_index(shp):
    """Replaces the .shx by one whose offsets point nowhere sensible."""
    shx = os.path.splitext(shp)[0] + ".shx"
    with open(shx, "r+b") as f:
        data = bytearray(f.read())
        for at in range(100, len(data), 8):
            data[at:at + 4] = (0x10000).to_bytes(4, "big")
        f.seek(0)
        f.write(data)


SOURCES = [os.path.join(SF, "nc.shp"), os.path.join(SF, "storms_xyzm.shp"),
           os.path.join(TERRA, "lux.shp")]


@pytest.mark.parametrize("index", ["sound", "missing", "disagreeing"])
@pytest.mark.parametrize("source", SOURCES + ["small"], ids=os.path.basename)
def test_pieces_one_after_another_are_the_whole_read(source, index, folder):
    path = small_set(folder, 5) if source == "small" else copy_set(source, folder, "set")
    if index == "missing":
        os.remove(os.path.splitext(path)[0] + ".shx")
    elif index == "disagreeing":
        damage_index(path)
    whole_reader = read(path)
    whole = contents(whole_reader.GetOutput())
    records = whole_reader.GetNumberOfRecords()
    ogr_count = feature_count(path) if index == "sound" else records
    assert records == ogr_count
    # 7 pieces of the 5-record file leave some pieces empty.
    for pieces in (1, 2, 3, 7):
        joined, piece_records = concatenated(path, pieces)
        equal_contents(joined, whole)
        assert piece_records == records


def test_each_piece_holds_its_share_of_the_records(folder):
    path = small_set(folder, 5)
    sizes = []
    for p in range(7):
        reader = read(path, p, 7)
        out = reader.GetOutput()
        sizes.append(reader.GetNumberOfRecords())
        numbers = out.GetCellData().GetArray("vtkRecordNumber")
        first = p * 5 // 7
        # Record numbers count in the whole file; the rows are those records'.
        for c in range(out.GetNumberOfCells()):
            record = int(numbers.GetValue(c))
            assert first <= record < (p + 1) * 5 // 7
            assert out.GetCellData().GetArray("ID").GetValue(c) == record
    assert sizes == [(p + 1) * 5 // 7 - p * 5 // 7 for p in range(7)]
    assert read(path, 9, 7).GetOutput().GetNumberOfCells() == 0  # no such piece: empty


def files(base):
    out = {}
    for ext in (".shp", ".shx", ".dbf", ".prj", ".cpg"):
        with open(base + ext, "rb") as f:
            out[ext] = f.read()
    return out


def records(output_reader):
    return output_reader.GetNumberOfRecords()


def write_in_pieces(path, out, pieces, observe, measures=False):
    """Writes the Shapefile at path to out through reader -> writer in pieces;
    observe(reader) is noted each time the reader has made a piece. Returns
    the file set written and the notes."""
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    notes = []
    reader.AddObserver("EndEvent", lambda o, e: notes.append(observe(o)))
    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(reader.GetOutputPort())
    writer.SetCoordinateSystem(reader.GetCoordinateSystem())
    if measures:
        writer.SetMArrayName("M")
    writer.SetNumberOfPieces(pieces)
    writer.SetFileName(out)
    assert writer.Write() == 1
    return files(os.path.splitext(out)[0]), notes


@pytest.mark.parametrize("source", SOURCES + ["small"], ids=os.path.basename)
def test_writer_pieces_write_the_one_piece_file_set(source, folder):
    # The 5 records of the small file in 7 pieces: some pieces are empty.
    path = small_set(folder, 5) if source == "small" else copy_set(source, folder, "in")
    results = {}
    for pieces in (1, 2, 3, 7):
        out = os.path.join(folder, "out%d.shp" % pieces)
        results[pieces], requests = write_in_pieces(path, out, pieces, records, measures=True)
        # The input was asked for the pieces one by one, each once.
        assert len(requests) == pieces
        assert feature_count(out) == feature_count(path)
    for pieces in (2, 3, 7):
        for ext in (".shp", ".shx", ".dbf"):
            assert results[pieces][ext] == results[1][ext], (pieces, ext)


def test_writer_streams_without_reading_the_input_whole(folder):
    path = copy_set(os.path.join(SF, "nc.shp"), folder, "nc")
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    largest = []
    reader.AddObserver("EndEvent", lambda o, e: largest.append(o.GetOutput().GetNumberOfPoints()))
    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(reader.GetOutputPort())
    writer.SetNumberOfPieces(4)
    writer.SetFileName(os.path.join(folder, "out.shp"))
    assert writer.Write() == 1
    whole = read(path).GetOutput().GetNumberOfPoints()
    assert len(largest) == 4 and sum(largest) == whole and max(largest) < whole


def test_ring_grouping_of_unnumbered_rings_reads_the_input_whole(folder):
    path = copy_set(os.path.join(SF, "nc.shp"), folder, "nc")
    written = {}
    for pieces in (1, 3):
        reader = k.vtkShapefileReader()
        reader.SetFileName(path)
        reader.SetRecordNumberArrayName("")  # rings without record numbers
        requests = []
        reader.AddObserver("EndEvent", lambda o, e: requests.append(o.GetNumberOfRecords()))
        writer = k.vtkShapefileWriter()
        writer.SetInputConnection(reader.GetOutputPort())
        writer.SetRemoveHoles(1)
        writer.SetNumberOfPieces(pieces)
        out = os.path.join(folder, "holes%d.shp" % pieces)
        writer.SetFileName(out)
        assert writer.Write() == 1
        assert requests[-1] == 100  # the last request was for all the records
        written[pieces] = files(os.path.splitext(out)[0])
    for ext in (".shp", ".shx", ".dbf"):
        assert written[3][ext] == written[1][ext]


def test_a_data_set_given_as_input_is_written_once(folder):
    # A data set set as input comes whole for any piece: it is read whole.
    path = copy_set(os.path.join(SF, "nc.shp"), folder, "nc")
    data = read(path).GetOutput()
    written = {}
    for pieces in (1, 3):
        writer = k.vtkShapefileWriter()
        writer.SetInputData(data)
        writer.SetNumberOfPieces(pieces)
        out = os.path.join(folder, "data%d.shp" % pieces)
        writer.SetFileName(out)
        assert writer.Write() == 1
        assert writer.GetNumberOfRecords() == 100
        written[pieces] = files(os.path.splitext(out)[0])
    for ext in (".shp", ".shx", ".dbf"):
        assert written[3][ext] == written[1][ext]


def measured_set(folder, kind):
    """Records whose M values grow with the record, so that every later piece
    widens the M range of the pieces before it (pyshp)."""
    path = os.path.join(folder, kind)
    shape_type = {"polygonm": pyshp.POLYGONM, "polylinez": pyshp.POLYLINEZ}[kind]
    with pyshp.Writer(path, shapeType=shape_type) as w:
        w.field("ID", "N", 9, 0)
        for i in range(12):
            if i == 5:
                w.null()
            elif kind == "polygonm":
                w.polym([[(i, 0, -i), (i, 1, 2 * i), (i + 1, 1, i), (i, 0, -i)]])
            else:
                w.linez([[(i, 0, 1, i * 10.0), (i, 1, 2, i * 10.5)], [(i + 1, 0, 3, -i)]])
            w.record(i)
    return path + ".shp"


@pytest.mark.parametrize("source", [os.path.join(SF, "storms_xyzm.shp"), "polygonm", "polylinez"],
                         ids=os.path.basename)
def test_measured_input_streams_with_the_one_piece_output(source, folder):
    path = source if os.path.isabs(source) else measured_set(folder, source)
    written = {}
    for pieces in (1, 2, 3, 7):
        out = os.path.join(folder, "m%d.shp" % pieces)
        written[pieces], ranges = write_in_pieces(
            path, out, pieces, lambda o: o.GetOutput().GetPointData().GetArray("M").GetRange(),
            measures=True)
        # Each piece was read once, and none was read whole again although
        # later pieces widen the M range of the first.
        assert len(ranges) == pieces
        if pieces > 1:
            assert max(r[1] for r in ranges) > ranges[0][1]
    for pieces in (2, 3, 7):
        for ext in (".shp", ".shx", ".dbf"):
            assert written[pieces][ext] == written[1][ext], (pieces, ext)
    # GDAL reads the measures of the input back from the streamed file.
    def measures(name):
        source = ogr.Open(name)  # the layer lives as long as its source
        values = []
        for feature in source.GetLayer(0):
            geometry = feature.GetGeometryRef()
            values.append(None if geometry is None else geometry.ExportToIsoWkt())
        return values
    assert measures(os.path.join(folder, "m7.shp")) == measures(os.path.join(folder, "m1.shp"))
    assert len(measures(os.path.join(folder, "m7.shp"))) == feature_count(path)


def test_a_piece_goes_once_written_when_its_producer_releases_data(folder):
    # Between reader and writer a filter holding the piece: with its release
    # flag on, the piece it holds is gone before the reader makes the next.
    from vtkmodules.vtkFiltersCore import vtkPassThrough
    path = copy_set(os.path.join(SF, "nc.shp"), folder, "nc")
    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    middle = vtkPassThrough()
    middle.SetInputConnection(reader.GetOutputPort())
    middle.ReleaseDataFlagOn()
    held = []
    reader.AddObserver("StartEvent", lambda o, e: held.append(
        middle.GetOutputDataObject(0).GetNumberOfPoints()))
    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(middle.GetOutputPort())
    writer.SetNumberOfPieces(4)
    writer.SetFileName(os.path.join(folder, "released.shp"))
    assert writer.Write() == 1
    assert held == [0, 0, 0, 0]
    assert feature_count(os.path.join(folder, "released.shp")) == 100


def changing_set(folder, kind):
    """Records whose last ones need another shape type than the first ones:
    multipoints of one point, then of three; lines at z = 0, then rising."""
    path = os.path.join(folder, kind)
    with pyshp.Writer(path, shapeType={"multipoint": pyshp.MULTIPOINT,
                                       "rising": pyshp.POLYLINEZ}[kind]) as w:
        w.field("ID", "N", 9, 0)
        for i in range(12):
            if kind == "multipoint":
                w.multipoint([[i, 0]] if i < 8 else [[i, 0], [i, 1], [i, 2]])
            else:
                w.linez([[(i, 0, 0 if i < 8 else i), (i, 1, 0 if i < 8 else 2 * i)]])
            w.record(i)
    return path + ".shp"


@pytest.mark.parametrize("kind,shape_type", [("multipoint", 8), ("rising", 13)])
def test_pieces_needing_another_shape_type_are_surveyed_not_read_whole(kind, shape_type, folder):
    path = changing_set(folder, kind)
    written = {}
    for pieces in (1, 2, 3, 7):
        out = os.path.join(folder, "t%d.shp" % pieces)
        written[pieces], requests = write_in_pieces(path, out, pieces, records)
        assert int.from_bytes(written[pieces][".shp"][32:36], "little") == shape_type
        if pieces > 1:
            # Piece by piece: a first pass up to the piece that disagrees, a
            # survey and the write, none of them of the whole input.
            assert max(requests) < 12 and len(requests) <= 3 * pieces
    for pieces in (2, 3, 7):
        for ext in (".shp", ".shx", ".dbf"):
            assert written[pieces][ext] == written[1][ext], (pieces, ext)
    assert feature_count(os.path.join(folder, "t7.shp")) == 12
