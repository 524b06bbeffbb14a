"""The examples: the sample data script, the main job, and the Python and C++
reprojection examples, each run as the README shows them."""

import filecmp
import os

from osgeo import ogr

from conftest import BIN_DIR, SAMPLE_DIR, SOURCE_DIR, run

EXAMPLES = os.path.join(SOURCE_DIR, "examples")


def layer_crs_name(path):
    ds = ogr.Open(str(path))
    assert ds is not None, path
    return ds.GetLayer(0).GetSpatialRef().GetName(), ds.GetLayer(0).GetFeatureCount()


def test_sample_data_script_reproduces_the_committed_files(tmp_path):
    result = run(["/usr/bin/python3", os.path.join(EXAMPLES, "make_sample_data.py"), str(tmp_path)])
    assert result.returncode == 0, result.stderr
    committed = sorted(os.listdir(SAMPLE_DIR))
    assert sorted(os.listdir(tmp_path)) == committed
    match, mismatch, errors = filecmp.cmpfiles(SAMPLE_DIR, tmp_path, committed, shallow=False)
    assert mismatch == [] and errors == []


def test_main_job_prints_what_it_did_and_writes_utm_files(tmp_path):
    build_dir = os.path.dirname(BIN_DIR)
    result = run([os.path.join(EXAMPLES, "main_job.sh"), build_dir, str(tmp_path)])
    assert result.returncode == 0, result.stdout + result.stderr
    assert result.stderr == ""
    out = result.stdout
    assert out.count("Coordinate system: GCS_WGS_1984 (code 4326)") == 3
    assert "Coordinate system: WGS_1984_UTM_Zone_15N (code 32615)" in out
    assert "Wrote " + str(tmp_path / "parcels_utm15n.vtp") in out
    for name in ("parcels", "roads", "wells"):
        crs, count = layer_crs_name(tmp_path / (name + "_utm15n.shp"))
        assert crs == "WGS 84 / UTM zone 15N"
        assert count > 0
    assert os.path.getsize(tmp_path / "parcels_utm15n.vtp") > 0


def test_python_and_cxx_examples_write_the_same_reprojected_file(tmp_path):
    source = os.path.join(SAMPLE_DIR, "parcels.shp")
    python_out = tmp_path / "py.shp"
    cxx_out = tmp_path / "cxx.shp"
    result = run(["/usr/bin/python3", os.path.join(EXAMPLES, "reproject.py"), source, str(python_out)])
    assert result.returncode == 0, result.stderr
    result = run([os.path.join(BIN_DIR, "example_reproject"), source, str(cxx_out)])
    assert result.returncode == 0, result.stderr
    assert layer_crs_name(python_out) == layer_crs_name(cxx_out)
    assert layer_crs_name(python_out)[0] == "WGS 84 / UTM zone 15N"
    for ext, start in ((".shp", 0), (".shx", 0), (".prj", 0), (".dbf", 4)):
        # Byte for byte, but for the date of last update in the .dbf header.
        with open(python_out.with_suffix(ext), "rb") as a, open(cxx_out.with_suffix(ext), "rb") as b:
            assert a.read()[start:] == b.read()[start:], ext


def test_python_example_refuses_to_label_coordinates_it_could_not_reproject(tmp_path):
    # Without its .prj the source's system cannot be built: the transform
    # would copy the points unchanged, so nothing may be written.
    for ext in (".shp", ".shx", ".dbf"):
        with open(os.path.join(SAMPLE_DIR, "parcels" + ext), "rb") as src:
            (tmp_path / ("parcels" + ext)).write_bytes(src.read())
    out = tmp_path / "out.shp"
    result = run(["/usr/bin/python3", os.path.join(EXAMPLES, "reproject.py"),
                  str(tmp_path / "parcels.shp"), str(out)])
    assert result.returncode != 0
    assert "cannot reproject" in result.stderr
    assert not out.exists() and not out.with_suffix(".prj").exists()
