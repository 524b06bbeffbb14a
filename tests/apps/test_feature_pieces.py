"""`kartovex where`, `filter`, `join`, `vertices` and `dedup` stream a
Shapefile written as a Shapefile piece by piece: with any --pieces (and the
default) they write the .shp, .shx and .dbf of the one-piece run, byte for
byte, and report the same counts.

Fixture (made here with pyshp): polygon records of one ring, of a ring with
a hole and of two rings, a run of null records long enough to fill pieces
of its own, records that repeat the geometry of records in earlier pieces,
records straddling the mask's edge, and a table whose keys join some records
to two rows and others to none. With one record per piece every record
boundary is a piece boundary."""
import json

import pytest
import shapefile as pyshp

from conftest import file_set, kartovex


def square(x, y, size, clockwise=True):
    ring = [(x, y), (x, y + size), (x + size, y + size), (x + size, y), (x, y)]
    return ring if clockwise else ring[::-1]


def make_fixture(folder):
    source = str(folder / "parcels")
    with pyshp.Writer(source, shapeType=pyshp.POLYGON) as w:
        w.field("ID", "N", 6, 0)
        w.field("KEY", "N", 6, 0)
        w.field("NAME", "C", 10)
        shapes = []
        for i in range(40):
            x, y = (i % 8) * 2.0, (i // 8) * 2.0
            if 12 <= i < 18:
                w.null()  # a run of records without geometry
                w.record(i, i % 5, "null%d" % i)
                continue
            if i >= 32:
                rings = shapes[i - 30]  # the geometry of a record pieces before
            elif i % 3 == 0:
                rings = [square(x, y, 1.5), square(x + 0.5, y + 0.5, 0.5, clockwise=False)]
            elif i % 3 == 1:
                rings = [square(x, y, 0.6), square(x + 0.9, y + 0.9, 0.6)]
            else:
                rings = [square(x, y, 1.2)]
            shapes.append(rings)
            w.poly(rings)
            w.record(i, i % 5, "p%d" % i)
    mask = str(folder / "mask")
    with pyshp.Writer(mask, shapeType=pyshp.POLYGON) as w:
        w.field("M", "N", 2, 0)
        # Cuts through the two-ring records of the second and third rows.
        w.poly([square(-0.5, 1.8, 8.4)])
        w.record(1)
    table = str(folder / "owners")
    with pyshp.Writer(table, shapeType=pyshp.NULL) as w:
        w.field("KEY", "N", 6, 0)
        w.field("OWNER", "C", 8)
        for key, owner in ((1, "ann"), (3, "bo"), (1, "cy"), (4, "di"), (3, "ed")):
            w.null()
            w.record(key, owner)
    return source + ".shp", mask + ".shp", table + ".dbf"


# name: (arguments with IN, MASK, TABLE and OUT as placeholders, check of the
# one-piece report that shows the fixture exercises the command)
COMMANDS = {
    "where": (["where", "IN", "OUT", "ID < 35", "NAME != 'p20'"],
              lambda r: 0 < r["records_out"] < r["records_in"]),
    "where-select": (["where", "IN", "OUT", "KEY >= 1", "--select", "NAME"],
                     lambda r: 0 < r["records_out"] < r["records_in"]),
    "filter-intersects": (["filter", "IN", "MASK", "OUT", "--intersects"],
                          lambda r: 0 < r["records_out"] < r["records_in"]),
    "filter-within-inside-out": (["filter", "IN", "MASK", "OUT", "--within", "--inside-out"],
                                 lambda r: 0 < r["records_out"] < r["records_in"]),
    "join": (["join", "IN", "TABLE", "OUT", "--on", "KEY"],
             lambda r: r["records_out"] > 0 and r["cells_out"] > r["records_out"]),
    "join-outer": (["join", "IN", "TABLE", "OUT", "--on", "KEY", "--outer"],
                   lambda r: r["records_out"] > r["records_in"]),
    "vertices": (["vertices", "IN", "OUT"], lambda r: r["records_out"] == r["points_out"]),
    "dedup": (["dedup", "IN", "OUT"], lambda r: r["cells_out"] < r["cells_in"]),
}


@pytest.fixture
def fixture_files(tmp_path):
    return make_fixture(tmp_path)


@pytest.mark.parametrize("name", sorted(COMMANDS))
def test_every_piece_count_writes_the_one_piece_files(name, fixture_files, out_dir):
    source, mask, table = fixture_files
    template, exercised = COMMANDS[name]
    runs = {}
    # 1000: capped at the file's records, one record a piece.
    for pieces in ("1", "2", "3", "7", "1000", None):
        out = out_dir / ("p%s.shp" % (pieces or "default"))
        places = {"IN": source, "MASK": mask, "TABLE": table, "OUT": str(out)}
        args = [places.get(a, a) for a in template] + ["--json"]
        result = kartovex(*(args + (["--pieces", pieces] if pieces else [])))
        assert result.returncode == 0, (pieces, result.stderr)
        report = json.loads(result.stdout)
        report.pop("output")
        runs[pieces] = (file_set(out), report, result.stderr)
    one = runs["1"]
    assert exercised(one[1]), one[1]
    for pieces, run in runs.items():
        assert run[1] == one[1], pieces
        assert run[2] == one[2], pieces
        for ext in (".shp", ".shx", ".dbf"):
            assert run[0][ext] == one[0][ext], (pieces, ext)
