"""Commands on inputs a careless or hostile user gives: each ends within
seconds with a clear exit status, writes nothing it should not and leaves an
earlier output as it was.

Fixtures: terra's elev.tif and images and Shapefiles made here with GDAL."""
import os
import subprocess

import pytest

from conftest import KARTOVEX

TERRA = "/usr/lib/R/site-library/terra/ex"
ELEV = os.path.join(TERRA, "elev.tif")


def run(*args):
    return subprocess.run([KARTOVEX] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=60)


@pytest.mark.parametrize("bounds", [["6.2", "5.8", "49.6", "49.9"], ["5.8", "6.2", "49.9", "49.6"]],
                         ids=["x-reversed", "y-reversed"])
def test_clip_refuses_a_reversed_box(bounds, out_dir):
    out = out_dir / "clip.tif"
    out.write_text("earlier output")
    result = run("clip", ELEV, out, "--bounds", *bounds)
    assert result.returncode == 2, result.stderr
    assert "XMIN <= XMAX and YMIN <= YMAX" in result.stderr
    assert sorted(os.listdir(out_dir)) == ["clip.tif"]
    assert out.read_text() == "earlier output"
