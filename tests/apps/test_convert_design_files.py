"""kartovex convert to and from design files: the working units chosen for
the data (and reported with their units), --seed and --seed-units, z kept
through GDAL's 3D seed, and failures that say why. OGR reads what is written."""

import os
import re

from osgeo import ogr

from conftest import SAMPLE_DIR, kartovex

SF = "/usr/lib/R/site-library/sf/shape"
SEED_2D = "/usr/share/gdal/seed_2d.dgn"


def ok(*args):
    result = kartovex(*args)
    assert result.returncode == 0, result.stderr
    return result


def ogr_lines(path):
    """(points, is 3D) of every feature, complex chain members joined."""
    source = ogr.Open(str(path))
    lines = []
    for feature in source.GetLayer(0):
        g = feature.GetGeometryRef()
        members = [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())] or [g]
        points = []
        for m in members:
            pts = [m.GetPoint(i) for i in range(m.GetPointCount())]
            points += pts[1:] if points and pts and pts[0] == points[-1] else pts
        lines.append((points, g.Is3D()))
    return lines


def resolution(stdout):
    found = re.search(r"resolution (\S+) (.*?) \((\d+) sub units per master unit, (\d+) resolution units",
                      stdout)
    assert found, stdout
    return float(found.group(1)), found.group(2), int(found.group(3)), int(found.group(4))


def test_a_3d_design_file_with_one_z_stays_3d(tmp_path):
    flat_z = tmp_path / "z100.shp"
    # A PolyLineZ Shapefile with every z at 100, then a 3D design file of it.
    driver = ogr.GetDriverByName("ESRI Shapefile")
    source = driver.CreateDataSource(str(flat_z))
    layer = source.CreateLayer("z100", geom_type=ogr.wkbLineString25D)
    for i in range(3):
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetGeometry(ogr.CreateGeometryFromWkt("LINESTRING Z (%d 0 100, %d 5 100, 7 %d 100)" % (i, i, i)))
        layer.CreateFeature(f)
    source = None
    first = tmp_path / "first.dgn"
    ok("convert", flat_z, first, "-q")
    again = tmp_path / "again.dgn"
    ok("convert", first, again)
    for path in (first, again):
        lines = ogr_lines(path)
        assert len(lines) == 3 and all(is3d for _, is3d in lines)
        assert all(abs(p[2] - 100) < 1e-9 for points, _ in lines for p in points)


def test_storm_tracks_keep_z_and_their_coordinates(tmp_path):
    storms = os.path.join(SF, "storms_xyz.shp")
    out = tmp_path / "storms.dgn"
    result = ok("convert", storms, out)
    step, unit, sub, per_sub = resolution(result.stdout)
    # No coordinate system: the data's own units; GDAL's 3D seed (mm per m).
    assert unit == "in the data's own units" and sub == 1000
    assert step == 1.0 / (sub * per_sub)
    source = ogr.Open(storms)
    expected = [[g.GetPoint(i) for i in range(g.GetPointCount())]
                for g in (f.GetGeometryRef() for f in source.GetLayer(0))]
    lines = ogr_lines(out)
    assert [len(points) for points, _ in lines] == [len(e) for e in expected]
    assert all(is3d for _, is3d in lines)
    worst = max(abs(a[i] - b[i]) for (points, _), e in zip(lines, expected)
                for a, b in zip(points, e) for i in range(3))
    assert worst <= step / 2 * (1 + 1e-6)


def test_lon_lat_boundaries_are_kept_far_finer_than_the_seeds_units(tmp_path):
    nc = os.path.join(SF, "nc.shp")
    out = tmp_path / "nc.dgn"
    step, unit, _, _ = resolution(ok("convert", nc, out).stdout)
    assert unit == "Degree" and step <= 1e-8
    # With the seed's own units (seed_2d: 1/120 of a master unit), said so.
    kept = tmp_path / "kept.dgn"
    result = ok("convert", nc, kept, "--seed", SEED_2D, "--seed-units")
    assert "resolution 0.00833333 Degree (10 sub units per master unit, 12 resolution units per " \
           "sub unit, the seed's)" in result.stdout


def test_seed_options_and_their_messages(tmp_path):
    storms = os.path.join(SF, "storms_xyz.shp")
    result = ok("convert", storms, tmp_path / "flat.dgn", "--seed", SEED_2D)
    assert "is a 2D design file, so the z coordinates are not kept" in result.stderr
    assert not any(is3d for _, is3d in ogr_lines(tmp_path / "flat.dgn"))
    for args, message in (
            (["--seed", SEED_2D], "--seed applies to design file (.dgn) output only"),
            (["--seed-units"], "--seed-units applies to design file (.dgn) output only")):
        result = kartovex("convert", storms, tmp_path / "out.shp", *args)
        assert result.returncode == 1 and message in result.stderr
        assert not (tmp_path / "out.shp").exists()
    missing = tmp_path / "missing-seed.dgn"
    result = kartovex("convert", storms, tmp_path / "out.dgn", "--seed", missing)
    assert result.returncode == 1 and "Seed file %s not found" % missing in result.stderr
    assert not (tmp_path / "out.dgn").exists()


def test_a_damaged_design_file_is_told_with_the_element_and_why(tmp_path):
    good = tmp_path / "good.dgn"
    ok("convert", os.path.join(SAMPLE_DIR, "roads.shp"), good, "-q")
    data = good.read_bytes()
    cut = tmp_path / "cut.dgn"
    cut.write_bytes(data[:len(data) - 7])
    for command in (["convert", cut, tmp_path / "cut.shp"], ["info", cut]):
        result = kartovex(*command)
        assert result.returncode == 1
        assert re.search(r"Damaged element \d+ \(byte offset \d+\): it is cut short: its header gives "
                         r"\d+ bytes, the file holds \d+ from there", result.stderr), result.stderr
    text = tmp_path / "text.dgn"
    text.write_text("not a design file\n")
    result = kartovex("convert", text, tmp_path / "text.shp")
    assert result.returncode == 1
    assert "does not have expected DGN header" in result.stderr
