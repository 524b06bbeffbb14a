"""A streamed Shapefile write always ends: a piece that fails to read ends
the write with the reader's message (exit 1), nothing is left beside the
output and an earlier output stays as it was; a write stopped by SIGINT or
SIGTERM removes its temporary files; a piece count above the record count
writes what one piece writes.

Fixtures: terra's lux and spData's boston_tracts, damaged in private copies,
and a large point file made with pyshp."""
import glob
import os
import random
import shutil
import signal
import struct
import subprocess
import time

import pytest
import shapefile as pyshp

from conftest import KARTOVEX, kartovex

TERRA = "/usr/lib/R/site-library/terra/ex"
SPDATA = "/usr/lib/R/site-library/spData/shapes"

# Long enough for a hang to show; a sound run takes well under a second.
HANG = 30


def run(args):
    return subprocess.run(args, capture_output=True, text=True, timeout=HANG)


def copy_set(source, folder, name):
    base = os.path.splitext(source)[0]
    for ext in (".shp", ".shx", ".dbf", ".prj"):
        if os.path.exists(base + ext):
            shutil.copy(base + ext, os.path.join(folder, name + ext))
    return os.path.join(folder, name + ".shp")


def short_record_content(path, record):
    # Record `record` (from 1) claims a content of 2 words, less than its
    # shape type's layout needs.
    with open(os.path.splitext(path)[0] + ".shx", "rb") as f:
        f.seek(100 + 8 * (record - 1))
        offset = struct.unpack(">i", f.read(4))[0]
    with open(path, "r+b") as f:
        f.seek(2 * offset + 4)
        f.write(struct.pack(">i", 2))


def cut_table(path, size):
    with open(os.path.splitext(path)[0] + ".dbf", "r+b") as f:
        f.truncate(size)


def lux_short_record(folder):
    path = copy_set(os.path.join(TERRA, "lux.shp"), folder, "lux")
    short_record_content(path, 6)
    return path, ["--pieces", "3"], "Damaged record 6"


def boston_cut_table(folder):
    path = copy_set(os.path.join(SPDATA, "boston_tracts.shp"), folder, "boston")
    cut_table(path, 400000)
    return path, [], "fewer rows"


def leftovers(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(str(folder), "*"))
                  if ".partial" in p or ".previous-" in p or p.endswith(".tmp"))


@pytest.mark.parametrize("damage", [lux_short_record, boston_cut_table],
                         ids=["lux-short-record-3-pieces", "boston-cut-dbf-default-pieces"])
def test_a_failing_later_piece_ends_the_write(damage, tmp_path, out_dir):
    source, options, message = damage(str(tmp_path))
    out = out_dir / "out.shp"
    with open(out, "w") as f:
        f.write("earlier output")
    result = run([KARTOVEX, "convert", source, str(out)] + options)
    assert result.returncode == 1, result.stderr
    assert message in result.stderr
    assert leftovers(out_dir) == []
    assert sorted(os.listdir(out_dir)) == ["out.shp"]
    with open(out) as f:
        assert f.read() == "earlier output"


def test_more_pieces_than_records_write_the_one_piece_files(out_dir):
    # 12 records in a million pieces: as many pipeline passes would take minutes.
    source = os.path.join(TERRA, "lux.shp")
    one = kartovex("convert", source, out_dir / "one.shp", "--pieces", "1", "-q")
    many = run([KARTOVEX, "convert", source, str(out_dir / "many.shp"), "--pieces", "1048576",
                "-q"])
    assert one.returncode == 0 and many.returncode == 0, one.stderr + many.stderr
    for ext in (".shp", ".shx", ".dbf"):
        with open(out_dir / ("one" + ext), "rb") as a, open(out_dir / ("many" + ext), "rb") as b:
            assert a.read() == b.read(), ext


@pytest.fixture(scope="module")
def large_points(tmp_path_factory):
    folder = tmp_path_factory.mktemp("large")
    source = str(folder / "points")
    rng = random.Random(3)
    with pyshp.Writer(source, shapeType=pyshp.POINT) as w:
        w.field("ID", "N", 9, 0)
        w.field("VALUE", "N", 14, 4)
        for i in range(400000):
            w.point(rng.uniform(-10, 10), rng.uniform(40, 50))
            w.record(i, rng.uniform(0, 1000))
    return source + ".shp"


@pytest.mark.parametrize("stop", [signal.SIGTERM, signal.SIGINT], ids=["TERM", "INT"])
def test_a_write_stopped_by_a_signal_leaves_no_temporary_files(stop, large_points, out_dir):
    out = out_dir / "points.shp"
    with open(out, "w") as f:
        f.write("earlier output")
    process = subprocess.Popen([KARTOVEX, "convert", large_points, str(out), "-q"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Stop it once its temporary files are there, in the middle of the write.
        while not leftovers(out_dir) and process.poll() is None:
            time.sleep(0.002)
        assert process.poll() is None, "the write ended before it could be stopped"
        process.send_signal(stop)
        assert process.wait(timeout=HANG) == -stop
    finally:
        if process.poll() is None:
            process.kill()
    assert leftovers(out_dir) == []
    assert sorted(os.listdir(out_dir)) == ["points.shp"]
    with open(out) as f:
        assert f.read() == "earlier output"
