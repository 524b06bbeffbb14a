"""`kartovex convert` streams Shapefile output piece by piece: with any
--pieces (and the default chosen from the input's size) it writes the .shp,
.shx and .dbf of the one-piece run, byte for byte, and prints the same
summary; a reprojection that cannot place some points fails as the one-piece
run does, leaving nothing behind.

Fixtures: the Shapefiles of R's sf and terra packages (GDAL-made), and a
larger point file made with pyshp."""
import os
import random

import pytest
import shapefile as pyshp

from conftest import file_set, kartovex

SF = "/usr/lib/R/site-library/sf/shape"
TERRA = "/usr/lib/R/site-library/terra/ex"


CASES = [
    (os.path.join(SF, "nc.shp"), []),
    (os.path.join(SF, "nc.shp"), ["--to", "32617", "--holes"]),
    (os.path.join(SF, "storms_xyzm.shp"), []),
    (os.path.join(SF, "olinda1.shp"), ["--2d"]),
    (os.path.join(TERRA, "lux.shp"), ["--to-proj", "+proj=utm +zone=32 +datum=WGS84"]),
]


@pytest.mark.parametrize("source,options", CASES,
                         ids=["nc", "nc-utm-holes", "storms_xyzm", "olinda1-2d", "lux-utm"])
def test_every_piece_count_writes_the_one_piece_files(source, options, out_dir):
    runs = {}
    for pieces in ("1", "3", "7", None):
        out = out_dir / ("p%s.shp" % (pieces or "default"))
        args = ["convert", source, out] + options + (["--pieces", pieces] if pieces else [])
        result = kartovex(*args)
        assert result.returncode == 0, result.stderr
        assert result.stderr == ""
        runs[pieces] = (file_set(out), result.stdout.replace(str(out), "OUT"))
    for pieces in ("3", "7", None):
        assert runs[pieces][1] == runs["1"][1]
        for ext in (".shp", ".shx", ".dbf"):
            assert runs[pieces][0][ext] == runs["1"][0][ext], (pieces, ext)


def test_a_larger_file_streams_by_default_with_the_same_output(tmp_path, out_dir):
    source = tmp_path / "points"
    rng = random.Random(7)
    with pyshp.Writer(str(source), shapeType=pyshp.POINT) as w:
        w.field("ID", "N", 9, 0)
        w.field("VALUE", "N", 14, 4)
        w.field("TAG", "C", 6)
        for i in range(160000):
            w.point(rng.uniform(-10, 10), rng.uniform(40, 50))
            # A missing value late in the file makes that piece's column reals.
            w.record(i, None if i == 150000 else rng.uniform(0, 1000), "t%d" % (i % 97))
    assert os.path.getsize(str(source) + ".shp") + os.path.getsize(str(source) + ".dbf") > 8 << 20
    one = kartovex("convert", str(source) + ".shp", out_dir / "one.shp", "--pieces", "1")
    default = kartovex("convert", str(source) + ".shp", out_dir / "default.shp")
    assert one.returncode == 0 and default.returncode == 0, one.stderr + default.stderr
    assert file_set(out_dir / "default.shp") == file_set(out_dir / "one.shp")


@pytest.mark.parametrize("proj", ["+proj=ortho +lat_0=-50 +lon_0=-170",
                                  "+proj=merc +lon_0=6 +lat_ts=0 +a=1e306"])
def test_points_that_cannot_be_reprojected_fail_as_in_one_piece(proj, out_dir):
    # Points an orthographic view centred far away cannot show; coordinates
    # too large for doubles.
    errors = {}
    for pieces in ("1", "4"):
        result = kartovex("convert", os.path.join(TERRA, "lux.shp"), out_dir / "o.shp",
                          "--to-proj", proj, "--pieces", pieces)
        assert result.returncode != 0
        assert len(result.stderr.splitlines()) == 1, result.stderr
        errors[pieces] = result.stderr
        assert os.listdir(out_dir) == []
    assert errors["4"] == errors["1"]
