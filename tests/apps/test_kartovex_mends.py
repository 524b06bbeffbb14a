"""`kartovex` on inputs a new user meets: a file converted onto itself, a
missing file and a folder, a lone .dbf, damaged and sparse files, a header
without records, and the JSON of `info`. Peers (GDAL, pyshp) check what is
written."""

import json
import os
import shutil
import struct
import subprocess

import pytest
import shapefile  # pyshp
from osgeo import ogr

from conftest import SAMPLE_DIR, kartovex

SF = "/usr/lib/R/site-library/sf/shape"


def copy_sample(folder, name="parcels"):
    for ext in (".shp", ".shx", ".dbf", ".prj"):
        shutil.copy(os.path.join(SAMPLE_DIR, name + ext), folder / (name + ext))
    return folder / (name + ".shp")


def test_convert_refuses_an_output_that_is_its_input(tmp_path):
    source = copy_sample(tmp_path)
    before = {p: p.read_bytes() for p in tmp_path.iterdir()}
    os.symlink(source, tmp_path / "link.shp")
    for out in (source, tmp_path / "." / "parcels.shp", tmp_path / "link.shp"):
        result = kartovex("convert", source, out)
        assert result.returncode != 0, out
        assert "is the input" in result.stderr
    assert {p: p.read_bytes() for p in before} == before
    # parcels.SHP names its side files in upper case: a file set of its own.
    result = kartovex("convert", source, tmp_path / "parcels.SHP")
    assert result.returncode == 0, result.stderr
    assert {p: p.read_bytes() for p in before} == before
    assert all((tmp_path / ("parcels." + e)).exists() for e in ("SHP", "SHX", "DBF", "PRJ", "CPG"))


@pytest.mark.parametrize("make, expected", [
    (lambda d: d / "missing.shp", "missing.shp: no such file"),
    (lambda d: (d / "folder.shp").mkdir() or d / "folder.shp", "folder.shp is a directory"),
    (lambda d: shutil.copy(os.path.join(SAMPLE_DIR, "parcels.dbf"), d) and d / "parcels.dbf",
     "parcels.dbf is a dBASE table; convert reads a Shapefile (.shp)"),
])
def test_convert_says_what_is_wrong_with_its_input(tmp_path, make, expected):
    source = make(tmp_path)
    result = kartovex("convert", source, tmp_path / "out.shp")
    assert result.returncode != 0
    assert expected in result.stderr
    assert "File Code" not in result.stderr
    assert not (tmp_path / "out.shp").exists()


def test_a_truncated_dbf_names_the_table_and_the_record_where_it_ends(tmp_path):
    table = tmp_path / "cut.dbf"
    data = open(os.path.join(SF, "nc.dbf"), "rb").read()
    table.write_bytes(data[:2000])
    result = kartovex("info", table)
    assert result.returncode != 0
    assert "cut.dbf" in result.stderr
    assert "ends inside record 4 of the 100 records" in result.stderr


def test_sparse_files_give_reader_errors_not_aborts(tmp_path):
    # A point file extended to 200 GB with zeros (4 KB on disk).
    with shapefile.Writer(str(tmp_path / "points"), shapeType=shapefile.POINT) as w:
        w.field("ID", "N", 4)
        for i in range(3):
            w.point(i, i)
            w.record(i)
    os.truncate(tmp_path / "points.shp", 200 * 2**30)
    # A table claiming 0xFFFFFFFF records of 255 bytes, extended the same way.
    header = bytearray(32)
    header[0] = 3
    struct.pack_into("<IHH", header, 4, 0xFFFFFFFF, 65, 256)
    field = bytearray(32)
    field[0:4] = b"NAME"
    field[11] = ord("C")
    field[16] = 255
    (tmp_path / "huge.dbf").write_bytes(bytes(header) + bytes(field) + b"\r" + b" " + b"a" * 255)
    os.truncate(tmp_path / "huge.dbf", 100 * 2**30)
    # The header's file length bounds the records: the three are read.
    result = kartovex("info", tmp_path / "points.shp")
    assert result.returncode == 0, result.stderr
    assert "Records:           3\n" in result.stdout
    # The header claiming 4 GiB too: the zeros after the records are no record.
    with open(tmp_path / "points.shp", "r+b") as f:
        f.seek(24)
        f.write(struct.pack(">i", 0x7FFFFFFF))  # 4 GiB, the most it can say
    result = kartovex("info", tmp_path / "points.shp")
    assert result.returncode == 1, result.stderr  # an error, not an abort
    assert "record 4" in result.stderr and "bad_alloc" not in result.stderr
    result = kartovex("info", tmp_path / "huge.dbf")
    assert result.returncode == 1, result.stderr
    assert "huge.dbf: the records end at record 2" in result.stderr
    assert "bad_alloc" not in result.stderr


def test_a_header_only_shapefile_converts_to_an_empty_file_set(tmp_path):
    with shapefile.Writer(str(tmp_path / "empty"), shapeType=shapefile.POLYGON) as w:
        w.field("NAME", "C", 20)
        w.field("POP", "N", 9)
    result = kartovex("convert", tmp_path / "empty.shp", tmp_path / "out.shp")
    assert result.returncode == 0, result.stderr
    ds = ogr.Open(str(tmp_path / "out.shp"))
    layer = ds.GetLayer(0)
    assert layer.GetFeatureCount() == 0
    assert ogr.GeometryTypeToName(layer.GetGeomType()) == "Polygon"
    definition = layer.GetLayerDefn()
    assert [definition.GetFieldDefn(i).GetName() for i in range(definition.GetFieldCount())] \
        == ["NAME", "POP"]


def test_a_prj_nobody_can_read_is_named_as_such(tmp_path):
    # olinda1's own .prj now builds through PROJ; a text PROJ cannot read
    # either (cut short here) still stops the reprojection, naming the system.
    for ext in (".shp", ".shx", ".dbf"):
        shutil.copy(os.path.join(SF, "olinda1" + ext), tmp_path)
    (tmp_path / "olinda1.prj").write_text(
        'PROJCS["Olinda_Local",GEOGCS["GCS_Local",DATUM["D_Local",SPHEROID["Local",6378137.0,')
    result = kartovex("convert", tmp_path / "olinda1.shp", tmp_path / "out.shp", "--to", 4326)
    assert result.returncode != 0
    assert "Olinda_Local, which is no coordinate system the catalogue or PROJ knows" in result.stderr


def test_info_json_reports_records_parts_and_null_records(tmp_path):
    with shapefile.Writer(str(tmp_path / "lines"), shapeType=shapefile.POLYLINE) as w:
        w.field("NOTE", "C", 10)
        w.line([[(0, 0), (1, 1)], [(2, 2), (3, 3)]])
        w.record("two \u00e9")
        w.null()
        w.record("none")
    result = kartovex("info", tmp_path / "lines.shp", "--json", "--counts")
    assert result.returncode == 0, result.stderr
    info = json.loads(result.stdout)
    assert (info["records"], info["null_records"], info["parts"]) == (2, 1, 2)
    assert info["columns"][0]["name"] == "NOTE"
