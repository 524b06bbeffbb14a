"""Records at the edges of a Shapefile, compared with what pyshp and GDAL/OGR
read: null shapes that carry attribute values, records the .dbf marks
deleted, a main file cut short at a record boundary, and integer fields
whose blanks make their arrays real.

The fixtures are cut from R's sf nc.shp (which has no null shapes and no
deleted records) by small scripts at test time."""
import json
import os
import shutil
import struct
import subprocess

import pytest
import shapefile as pyshp
import vtk
from osgeo import gdal, ogr

import vtkKartovexPython as k

gdal.UseExceptions()

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
KARTOVEX = os.path.join(os.environ.get("KARTOVEX_BIN_DIR", os.path.join(SOURCE_DIR, "build", "bin")),
                        "kartovex")
NC = "/usr/lib/R/site-library/sf/shape/nc"
BOSTON = "/usr/lib/R/site-library/spData/shapes/boston_tracts.shp"


def kartovex(*args):
    # A read that fails in a later piece once made the writer's loop spin.
    return subprocess.run([KARTOVEX, *map(str, args)], capture_output=True, text=True, timeout=120)


def nc_names():
    with pyshp.Reader(NC + ".shp") as r:
        return [rec["NAME"] for rec in r.records()]


def make_nc_with_nulls(path):
    """nc with every tenth shape and Currituck's made null, their rows kept."""
    names = nc_names()
    nulls = set(range(0, 100, 10)) | {names.index("Currituck")}
    with pyshp.Reader(NC + ".shp") as r, pyshp.Writer(path, shapeType=r.shapeType) as w:
        w.fields = r.fields[1:]
        for i, (shape, record) in enumerate(zip(r.shapes(), r.records())):
            if i in nulls:
                w.null()
            else:
                w.shape(shape)
            w.record(*record)
    shutil.copy(NC + ".prj", path[:-4] + ".prj")
    return sorted(nulls)


def make_nc_with_deleted(base, deleted):
    """nc with the given records marked deleted in its .dbf."""
    for ext in ("shp", "shx", "dbf", "prj"):
        shutil.copy(NC + "." + ext, base + "." + ext)
    with open(base + ".dbf", "r+b") as f:
        _, header_length, record_length = struct.unpack("<IHH", f.read(12)[4:12])
        for i in deleted:
            f.seek(header_length + i * record_length)
            f.write(b"*")
    return base + ".shp"


def make_nc_cut(base, keep):
    """nc's .shp cut after `keep` records; .shx, .dbf and header say 100."""
    for ext in ("shx", "dbf", "prj"):
        shutil.copy(NC + "." + ext, base + "." + ext)
    with open(NC + ".shx", "rb") as f:
        index = f.read()
    end = 2 * struct.unpack(">i", index[100 + 8 * keep:104 + 8 * keep])[0]
    with open(NC + ".shp", "rb") as f, open(base + ".shp", "wb") as out:
        out.write(f.read()[:end])
    return base + ".shp"


def pyshp_records(path):
    """(shape type, attribute values) of every record, as pyshp reads them."""
    with pyshp.Reader(path) as r:
        return [(s.shapeType, list(rec)) for s, rec in zip(r.shapes(), r.records())]


def ogr_features(path, where=None):
    """(has geometry, attribute values) of every feature, as OGR reads them."""
    ds = ogr.Open(str(path))
    layer = ds.GetLayer(0)
    if where:
        layer.SetAttributeFilter(where)
    out = []
    for f in layer:
        out.append((f.GetGeometryRef() is not None,
                    [f.GetField(i) for i in range(f.GetFieldCount())]))
    return out


def read(path):
    reader = k.vtkShapefileReader()
    reader.SetFileName(str(path))
    reader.Update()
    return reader


def write(data, path):
    writer = k.vtkShapefileWriter()
    writer.SetInputData(data)
    writer.SetFileName(str(path))
    assert writer.Write() == 1
    return writer


# ------------------------------------------------------------ null shapes

def test_null_shapes_keep_their_rows_through_reader_and_writer(tmp_path):
    source = str(tmp_path / "nulls.shp")
    nulls = make_nc_with_nulls(source)
    reader = read(source)
    assert reader.GetErrorCode() == 0
    assert reader.GetNumberOfSkippedRecords() == len(nulls)
    # The rows travel in the field data, keyed by record number.
    fields = reader.GetOutput().GetFieldData()
    numbers = fields.GetArray("vtkNullRecordNumber")
    assert [numbers.GetValue(i) for i in range(numbers.GetNumberOfTuples())] == nulls
    names = fields.GetAbstractArray("vtkNullRecord:NAME")
    assert [names.GetString(i) for i in range(len(nulls))] == [nc_names()[i] for i in nulls]

    out = tmp_path / "out.shp"
    assert write(reader.GetOutput(), out).GetNumberOfRecords() == 100
    assert pyshp_records(out) == pyshp_records(source)
    assert ogr_features(out) == ogr_features(source)


@pytest.mark.parametrize("via", [None, ".vtp"])
def test_convert_writes_null_records_back_with_their_values(tmp_path, via):
    source = str(tmp_path / "nulls.shp")
    make_nc_with_nulls(source)
    target = tmp_path / "converted.shp"
    if via:
        middle = tmp_path / ("middle" + via)
        assert kartovex("convert", "-q", source, middle).returncode == 0
        # Plain VTK sees the null records' rows as field data.
        vtp = vtk.vtkXMLPolyDataReader()
        vtp.SetFileName(str(middle))
        vtp.Update()
        text = vtp.GetOutput().GetFieldData().GetAbstractArray("vtkNullRecord:NAME")
        assert text.GetValue(1) == "Currituck"
        source_of_target = middle
    else:
        source_of_target = source
    result = kartovex("convert", "-q", source_of_target, target)
    assert result.returncode == 0, result.stderr
    assert pyshp_records(target) == pyshp_records(source)


def test_pieces_holding_only_null_records_write_the_one_piece_file_set(tmp_path):
    # Null records first, in the middle and last, the widest NAME in one of
    # them: every piece count gives the bytes of the whole write.
    source = str(tmp_path / "lead.shp")
    with pyshp.Reader(NC + ".shp") as r, pyshp.Writer(source, shapeType=r.shapeType) as w:
        w.fields = r.fields[1:]
        for i, (shape, record) in enumerate(zip(r.shapes(), r.records())):
            if i < 7 or i > 95 or i in (40, 41, 42):
                w.null()
            else:
                w.shape(shape)
            record = list(record)
            if i == 2:
                record[4] = "A much longer county name"
            w.record(*record)
    # And a file of null records only, in more pieces than it has records.
    only_nulls = str(tmp_path / "nulls_only.shp")
    with pyshp.Writer(only_nulls, shapeType=pyshp.POLYGON) as w:
        w.field("NAME", "C", 10)
        w.field("N", "N", 5, 0)
        for i in range(5):
            w.null()
            w.record("r%d" % i, i)
    for path, counts in ((source, (1, 5, 40, 100)), (only_nulls, (1, 3, 7))):
        files = {}
        for pieces in counts:
            out = str(tmp_path / ("out%d.shp" % pieces))
            result = kartovex("convert", "-q", "--pieces", pieces, path, out)
            assert result.returncode == 0, result.stderr
            files[pieces] = []
            for ext in (".shp", ".shx", ".dbf"):
                with open(out[:-4] + ext, "rb") as f:
                    files[pieces].append(f.read())
        assert all(files[p] == files[1] for p in files)
        assert pyshp_records(out) == pyshp_records(path)


# Conditions as kartovex where takes them and as OGR's -where says them.
WHERE = [
    ("NAME = Currituck", "NAME = 'Currituck'"),
    ("AREA > 0.1", "AREA > 0.1"),
    ("BIR74 < 1000", "BIR74 < 1000"),
]


@pytest.mark.parametrize("ours,theirs", WHERE)
def test_where_keeps_null_records_whose_attributes_match_as_ogr_does(tmp_path, ours, theirs):
    source = str(tmp_path / "nulls.shp")
    make_nc_with_nulls(source)
    out = tmp_path / "where.shp"
    result = kartovex("where", source, out, ours, "--json")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    want = ogr_features(source, theirs)
    assert report["records_in"] == 100
    assert report["records_out"] == len(want)
    assert ogr_features(out) == want
    assert any(not geometry for geometry, _ in want)  # the cases reach null records


def test_where_select_cuts_the_null_records_columns_too(tmp_path):
    source = str(tmp_path / "nulls.shp")
    make_nc_with_nulls(source)
    out = tmp_path / "where.shp"
    result = kartovex("where", source, out, "NAME = Currituck", "--select", "NAME,FIPS")
    assert result.returncode == 0, result.stderr
    assert pyshp_records(out) == [(pyshp.NULL, ["Currituck", "37053"])]


def test_join_treats_null_records_as_features(tmp_path):
    source = str(tmp_path / "nulls.shp")
    nulls = make_nc_with_nulls(source)
    out = tmp_path / "joined.shp"
    result = kartovex("join", source, NC + ".dbf", out, "--on", "FIPS", "--json")
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["records_out"] == 100
    records = pyshp_records(out)
    with pyshp.Reader(str(out)) as r:
        fields = [f[0] for f in r.fields[1:]]
    assert [i for i, (shape, _) in enumerate(records) if shape == pyshp.NULL] == nulls
    for shape, values in records:
        row = dict(zip(fields, values))
        assert row["NAME_2"] == row["NAME"]
    # An inner join keeps the null records whose key has a row, in their
    # places, and drops the others, as it does cells.
    table = tmp_path / "one.dbf"
    with open(table, "wb") as dbf, pyshp.Writer(dbf=dbf) as w:
        w.field("FIPS", "C", 5)
        w.field("TAG", "C", 4)
        w.record("37053", "null")  # Currituck, a null record
        w.record("37005", "cell")  # Alleghany, a polygon
    result = kartovex("join", source, table, tmp_path / "two.shp", "--on", "FIPS")
    assert result.returncode == 0, result.stderr
    assert [(shape, values[-1]) for shape, values in pyshp_records(tmp_path / "two.shp")] == \
        [(pyshp.POLYGON, "cell"), (pyshp.NULL, "null")]


def test_filter_drops_null_records_and_says_how_many(tmp_path):
    source = str(tmp_path / "nulls.shp")
    nulls = make_nc_with_nulls(source)
    out = tmp_path / "filtered.shp"
    result = kartovex("filter", source, NC + ".shp", out, "--intersects")
    assert result.returncode == 0, result.stderr
    assert "%d records have no geometry" % len(nulls) in result.stderr
    assert [shape for shape, _ in pyshp_records(out)] == [pyshp.POLYGON] * (100 - len(nulls))


# ----------------------------------------------------- types from kept rows

def make_integer_columns(path):
    """Integer columns whose only blank and only 64-bit value sit in null records."""
    with pyshp.Writer(path, shapeType=pyshp.POINT) as w:
        w.field("POP", "N", 9, 0)
        w.field("BIG", "N", 12, 0)
        rows = [(10, 5), None, (30, 7), (40, 99999999999), None]
        nulls = [(None, 8), (50, 99999999999)]
        for i, row in enumerate(rows):
            if row is None:
                w.null()
                w.record(*nulls.pop(0))
            else:
                w.point(i, i)
                w.record(*row)


def test_round_trip_keeps_integer_columns_and_null_records_values(tmp_path):
    source = str(tmp_path / "ints.shp")
    make_integer_columns(source)
    out = tmp_path / "out.shp"
    write(read(source).GetOutput(), out)
    with pyshp.Reader(str(out)) as got, pyshp.Reader(source) as want:
        assert got.fields == want.fields
    assert pyshp_records(out) == pyshp_records(source)
    ds = ogr.Open(str(out))
    defn = ds.GetLayer(0).GetLayerDefn()
    assert [defn.GetFieldDefn(i).GetTypeName() for i in range(2)] == ["Integer", "Integer64"]
    assert ogr_features(out) == ogr_features(source)


def test_deleted_rows_decide_no_column_type(tmp_path):
    # A deleted record's 2.5, blank or 64-bit value leaves the columns integer.
    base = str(tmp_path / "t")
    with pyshp.Writer(base, shapeType=pyshp.POINT) as w:
        w.field("A", "N", 12, 0)
        w.field("B", "N", 12, 0)
        w.field("C", "N", 12, 0)
        for i, row in enumerate([(1, 2, 3), (4, 5, 6), (7, 8, 9)]):
            w.point(i, i)
            w.record(*row)
    with open(base + ".dbf", "r+b") as f:
        _, header_length, record_length = struct.unpack("<IHH", f.read(12)[4:12])
        f.seek(header_length + record_length)
        f.write(b"*" + b"2.5".ljust(12) + b" " * 12 + b"99999999999".ljust(12))
    for table in (read(base + ".shp").GetOutput().GetCellData(), None):
        if table is None:
            table = vtk.vtkFieldData()
            assert k.vtkDBaseReader.LoadTable(table, base + ".dbf") == 1
        assert [table.GetArray(n).GetClassName() for n in "ABC"] == ["vtkIntArray"] * 3
        assert [table.GetArray("A").GetValue(i) for i in range(2)] == [1, 7]


# ------------------------------------------------------------ deleted records

def test_deleted_records_are_left_out_with_their_shapes(tmp_path):
    path = make_nc_with_deleted(str(tmp_path / "del"), [1, 50])
    want = ogr_features(path)
    assert len(want) == 98  # GDAL leaves them out
    with pyshp.Reader(path) as r:
        assert len(r.records()) == 98  # pyshp too
    reader = read(path)
    assert reader.GetErrorCode() == 0
    assert reader.GetNumberOfRecords() == 100
    assert reader.GetNumberOfDeletedRecords() == 2
    numbers = reader.GetOutput().GetCellData().GetArray("vtkRecordNumber")
    kept = sorted({numbers.GetValue(c) for c in range(numbers.GetNumberOfTuples())})
    assert kept == [i for i in range(100) if i not in (1, 50)]  # the file's numbering
    out = tmp_path / "out.shp"
    assert write(reader.GetOutput(), out).GetNumberOfRecords() == 98
    assert ogr_features(out) == want
    ds, written = ogr.Open(path), ogr.Open(str(out))  # a layer needs its data set alive
    areas = [f.GetGeometryRef().GetArea() for f in ds.GetLayer(0)]
    assert [f.GetGeometryRef().GetArea() for f in written.GetLayer(0)] == \
        pytest.approx(areas, rel=1e-12)
    table = vtk.vtkFieldData()
    assert k.vtkDBaseReader.LoadTable(table, path[:-4] + ".dbf") == 1
    assert table.GetNumberOfTuples() == 98


def test_deleted_records_among_multipart_and_one_point_parts(tmp_path):
    # Records of several parts, parts of one point (a cell naming its point
    # twice) and a null shape, some of them deleted: the rest as GDAL reads it.
    base = str(tmp_path / "lines")
    with pyshp.Writer(base, shapeType=pyshp.POLYLINE) as w:
        w.field("ID", "N", 4, 0)
        parts = [[[(0, 0), (1, 1)], [(2, 2), (3, 3), (4, 4)]], [[(5, 5)], [(6, 6), (7, 7)]],
                 None, [[(8, 8), (9, 9)]], [[(10, 10)]], [[(11, 11), (12, 12)], [(13, 13)]]]
        for i, record in enumerate(parts):
            if record is None:
                w.null()
            else:
                w.line(record)
            w.record(i)
    with open(base + ".dbf", "r+b") as f:
        _, header_length, record_length = struct.unpack("<IHH", f.read(12)[4:12])
        for i in (0, 2, 4):
            f.seek(header_length + i * record_length)
            f.write(b"*")

    def features(path):
        ds = ogr.Open(path)
        return [(f.GetField("ID"), f.GetGeometryRef().ExportToIsoWkt() if f.GetGeometryRef() else None)
                for f in ds.GetLayer(0)]

    want = features(base + ".shp")
    assert [i for i, _ in want] == [1, 3, 5]
    reader = read(base + ".shp")
    assert reader.GetErrorCode() == 0
    assert reader.GetNumberOfDeletedRecords() == 3
    out = str(tmp_path / "out.shp")
    write(reader.GetOutput(), out)
    assert features(out) == want


def test_a_deleted_null_record_leaves_no_null_record(tmp_path):
    source = str(tmp_path / "nulls.shp")
    nulls = make_nc_with_nulls(source)
    with open(source[:-4] + ".dbf", "r+b") as f:
        _, header_length, record_length = struct.unpack("<IHH", f.read(12)[4:12])
        f.seek(header_length + nulls[1] * record_length)  # Currituck
        f.write(b"*")
    reader = read(source)
    assert reader.GetNumberOfSkippedRecords() == len(nulls) - 1
    out = tmp_path / "out.shp"
    write(reader.GetOutput(), out)
    assert ogr_features(out) == ogr_features(source)


def test_info_says_how_many_records_are_deleted(tmp_path):
    path = make_nc_with_deleted(str(tmp_path / "del"), [1, 50, 99])
    result = kartovex("info", path)
    assert result.returncode == 0, result.stderr
    assert "Deleted records:   3\n" in result.stdout
    assert "Records:           100\n" in result.stdout
    assert json.loads(kartovex("info", path, "--json").stdout)["deleted_records"] == 3


def test_convert_reports_the_same_records_and_system_for_every_output(tmp_path):
    # The records written (GDAL's features, the deleted ones left out) and the
    # source's system, named alike whichever format is written.
    path = make_nc_with_deleted(str(tmp_path / "del"), [1, 50, 99])
    want = len(ogr_features(path))
    assert want == 97
    summaries = {}
    for ext in ("shp", "dgn", "vtp"):
        result = kartovex("convert", path, tmp_path / ("out." + ext))
        assert result.returncode == 0, result.stderr
        summary = result.stdout.split(": ", 1)[1]
        assert summary.startswith("%d records, " % want), summary
        summaries[ext] = summary.split(" points, ")[1].split(", resolution")[0].strip()
        report = json.loads(kartovex("convert", "--json", path, tmp_path / ("again." + ext)).stdout)
        assert report["records"] == want
    assert set(summaries.values()) == {"coordinate system GCS_North_American_1927 (code 4267)"}


def mark_deleted(dbf, records):
    with open(dbf, "r+b") as f:
        _, header_length, record_length = struct.unpack("<IHH", f.read(12)[4:12])
        for i in records:
            f.seek(header_length + i * record_length)
            f.write(b"*")


@pytest.mark.parametrize("case", ["nulls", "nulls_one_deleted", "deleted", "no_index", "cut"])
def test_the_headers_tell_what_a_read_counts(tmp_path, case):
    # DescribeFromHeaders counts from the .shx and the .dbf's deletion flags
    # what a read counts from the records; what only a read can tell (no
    # index, a main file shorter than its header and index say) gives 0.
    if case == "deleted":
        path = make_nc_with_deleted(str(tmp_path / "del"), [1, 50, 99])
    elif case == "cut":
        path = make_nc_cut(str(tmp_path / "cut"), 50)
    else:
        path = str(tmp_path / "nulls.shp")
        nulls = make_nc_with_nulls(path)
        if case == "nulls_one_deleted":
            mark_deleted(path[:-4] + ".dbf", [nulls[1], 5])
        if case == "no_index":
            os.remove(path[:-4] + ".shx")
    described = k.vtkShapefileReader()
    described.SetFileName(path)
    told = described.DescribeFromHeaders()
    if case in ("no_index", "cut"):
        assert told == 0
        assert described.GetNumberOfRecords() == 0
        return
    assert told == 1
    whole = read(path)
    assert whole.GetErrorCode() == 0
    got = [described.GetShapeType(), described.GetNumberOfRecords(),
           described.GetNumberOfSkippedRecords(), described.GetNumberOfDeletedRecords()]
    assert got == [whole.GetShapeType(), whole.GetNumberOfRecords(),
                   whole.GetNumberOfSkippedRecords(), whole.GetNumberOfDeletedRecords()]
    with pyshp.Reader(path) as r:
        box = list(r.bbox)
    bounds = described.GetHeaderBounds()
    assert [bounds[0], bounds[2], bounds[1], bounds[3]] == box
    assert described.GetCoordinateSystem().GetESRICoordinateSystemId() == \
        whole.GetCoordinateSystem().GetESRICoordinateSystemId() == 4267


# ------------------------------------------------------------ a cut .shp

def test_a_main_file_cut_at_a_record_boundary_is_an_error_naming_the_counts(tmp_path):
    path = make_nc_cut(str(tmp_path / "cut"), 50)
    with pytest.raises(Exception):
        with pyshp.Reader(path) as r:  # pyshp refuses the file
            r.shapes()
    gdal.PushErrorHandler("CPLQuietErrorHandler")
    try:
        gdal.ErrorReset()
        ds = ogr.Open(path)
        list(ds.GetLayer(0))
        assert gdal.GetLastErrorType() != gdal.CE_None  # GDAL reports missing shapes
    finally:
        gdal.PopErrorHandler()

    reader = k.vtkShapefileReader()
    reader.SetFileName(path)
    errors = vtk.vtkStringOutputWindow()
    vtk.vtkOutputWindow.SetInstance(errors)
    try:
        reader.Update()
    finally:
        vtk.vtkOutputWindow.SetInstance(None)
    assert reader.GetErrorCode() == vtk.vtkErrorCode.FileFormatError
    text = errors.GetOutput()
    assert "it holds 50 records" in text
    assert "lists 100" in text and "holds 100" in text
    assert "bytes before the length its header gives" in text
    # The sound records stay in the output.
    numbers = reader.GetOutput().GetCellData().GetArray("vtkRecordNumber")
    assert numbers.GetValue(numbers.GetNumberOfTuples() - 1) == 49

    # Read whole or piece by piece: exit status 1, nothing written.
    for pieces in ([], ["--pieces", "3"]):
        out = tmp_path / "out.shp"
        result = kartovex("convert", *pieces, path, out)
        assert result.returncode == 1
        assert "it holds 50 records" in result.stderr
        assert not any(p.name.startswith("out.") for p in tmp_path.iterdir())

    result = kartovex("info", path)
    assert result.returncode == 1
    assert "it holds 50 records" in result.stderr and "lists 100" in result.stderr


def test_a_damaged_record_in_a_later_piece_ends_the_write(tmp_path):
    # Read and written piece by piece: the piece that fails ends the write.
    base = str(tmp_path / "damaged")
    for ext in ("shp", "shx", "dbf", "prj"):
        shutil.copy(NC + "." + ext, base + "." + ext)
    with open(NC + ".shx", "rb") as f:
        index = f.read()
    at = 2 * struct.unpack(">i", index[100 + 8 * 80:104 + 8 * 80])[0]
    with open(base + ".shp", "r+b") as f:
        f.seek(at + 8 + 36)
        f.write(struct.pack("<i", -5))  # record 81: a negative number of parts
    out = tmp_path / "out.shp"
    result = kartovex("convert", "--pieces", "3", base + ".shp", out)
    assert result.returncode == 1
    assert result.stderr.count("Damaged record 81") == 1
    assert not any(p.name.startswith("out.") for p in tmp_path.iterdir())

    reader = k.vtkShapefileReader()
    reader.SetFileName(base + ".shp")
    writer = k.vtkShapefileWriter()
    writer.SetInputConnection(reader.GetOutputPort())
    writer.SetFileName(str(out))
    writer.SetNumberOfPieces(3)
    vtk.vtkObject.GlobalWarningDisplayOff()
    try:
        assert writer.Write() == 0
    finally:
        vtk.vtkObject.GlobalWarningDisplayOn()
    assert not any(p.name.startswith("out.") for p in tmp_path.iterdir())


# --------------------------------------------- integer fields with blanks

def test_info_and_the_written_field_keep_an_integer_definition(tmp_path):
    info = json.loads(kartovex("info", BOSTON, "--json").stdout)
    median = next(c for c in info["columns"] if c["name"] == "median")
    ds = ogr.Open(BOSTON)
    defn = ds.GetLayer(0).GetLayerDefn()
    ogr_type = defn.GetFieldDefn(defn.GetFieldIndex("median")).GetTypeName()
    assert ogr_type == "Integer"
    assert (median["type"], median["field_type"], median["width"], median["decimals"]) == \
        ("integer", "N", 9, 0)
    # The array is real (blanks are NaN); the written field is the file's.
    reader = read(BOSTON)
    assert reader.GetOutput().GetCellData().GetArray("median").GetClassName() == "vtkDoubleArray"
    out = tmp_path / "boston.shp"
    write(reader.GetOutput(), out)
    written = ogr.Open(str(out))
    out_defn = written.GetLayer(0).GetLayerDefn()
    field = out_defn.GetFieldDefn(out_defn.GetFieldIndex("median"))
    assert (field.GetTypeName(), field.GetWidth(), field.GetPrecision()) == ("Integer", 9, 0)
    got = [f.GetField("median") for f in written.GetLayer(0)]
    assert got == [f.GetField("median") for f in ds.GetLayer(0)]
    assert None in got
