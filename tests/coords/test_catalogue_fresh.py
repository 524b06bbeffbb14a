"""The committed tables under coords/data/ are what the generator writes from
the installed PROJ database today."""
import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.environ.get("KARTOVEX_SOURCE_DIR", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")), "tools"))
import catalogue_tables as data  # noqa: E402

TABLES = ["CatalogueDefinitions.inc", "CatalogueTexts.inc", "StatePlaneIndex.inc",
          "StatePlaneZonesNAD27.inc", "StatePlaneZonesNAD83.inc"]


def first_difference(ours, theirs):
    for number, (a, b) in enumerate(zip(ours, theirs), start=1):
        if a != b:
            return "line %d:\n  committed: %s\n  generated: %s" % (number, a[:300], b[:300])
    return "the files have %d and %d lines" % (len(ours), len(theirs))


def test_committed_tables_match_a_fresh_generator_run(tmp_path):
    proj = data.Proj()
    installed = proj.database_release()
    proj.close()
    committed = data.header(TABLES[0])
    if ("(" + installed + ")") not in committed:
        pytest.skip("coords/data was generated from another PROJ release (%s); this machine "
                    "has %s. Rerun tools/generate_catalogues (tools/README.md) to compare."
                    % (committed.strip(), installed))

    build = tmp_path / "build"
    out = tmp_path / "out"
    out.mkdir()
    tools = os.path.join(data.SOURCE_DIR, "tools")
    for command in (["cmake", "-S", tools, "-B", str(build), "-DCMAKE_BUILD_TYPE=Release"],
                    ["cmake", "--build", str(build)],
                    [str(build / "generate_catalogues"), "--out", str(out)]):
        run = subprocess.run(command, capture_output=True, text=True)
        assert run.returncode == 0, "%s failed:\n%s%s" % (
            " ".join(command), run.stdout[-2000:], run.stderr[-2000:])

    for name in TABLES:
        with open(os.path.join(data.DATA_DIR, name), encoding="ascii") as f:
            ours = f.read().splitlines()
        with open(out / name, encoding="ascii") as f:
            theirs = f.read().splitlines()
        assert ours == theirs, "%s differs from a fresh run, %s" % (
            name, first_difference(ours, theirs))
