"""`kartovex filter` compares the coordinate systems of IN and MASK by what
they mean, not by their text: .prj files that write one system differently
(numbers, names, ESRI or OGC well-known text) are the same system, and only
different systems get the "are in different coordinate systems" warning."""

import os
import shutil

import pytest
from osgeo import osr

from conftest import kartovex

SF = "/usr/lib/R/site-library/sf/shape"
WARNING = "are in different coordinate systems"


def wkt(code, esri=False):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(code)
    if esri:
        srs.MorphToESRI()
    return srs.ExportToWkt()


NC_PRJ = ('GEOGCS["GCS_North_American_1927",DATUM["D_North_American_1927",'
          'SPHEROID["Clarke_1866",6378206.4,294.9786982]],PRIMEM["Greenwich",0],'
          'UNIT["Degree",0.017453292519943295]]')

MASKS = [
    # The same NAD27, written otherwise.
    ('GEOGCS["GCS_North_American_1927",DATUM["D_North_American_1927",'
     'SPHEROID["Clarke_1866",6378206.400,294.97869820000]],PRIMEM["Greenwich",0.0],'
     'UNIT["Degree",0.0174532925199433]]', False),
    ('GEOGCS["NAD27 by hand",DATUM["North_American_Datum_1927",'
     'SPHEROID["Clarke 1866",6378206.4,294.978698213898]],PRIMEM["Greenwich",0],'
     'UNIT["degree",0.0174532925199433]]', False),
    (lambda: wkt(4267), False),
    (lambda: wkt(4267, esri=True), False),
    # Other systems.
    (lambda: wkt(4269), True),
    (lambda: wkt(26717), True),
    (lambda: open(os.path.join(SF, "olinda1.prj")).read(), True),
]


@pytest.mark.skipif(not os.path.exists(os.path.join(SF, "nc.shp")), reason="nc.shp is not installed")
@pytest.mark.parametrize("mask_prj, differ", MASKS)
def test_systems_are_compared_by_meaning(mask_prj, differ, tmp_path):
    text = mask_prj() if callable(mask_prj) else mask_prj
    for base, prj in (("in", NC_PRJ), ("mask", text)):
        for ext in (".shp", ".shx", ".dbf"):
            shutil.copy(os.path.join(SF, "nc" + ext), tmp_path / (base + ext))
        (tmp_path / (base + ".prj")).write_text(prj)
    result = kartovex("filter", "-q", tmp_path / "in.shp", tmp_path / "mask.shp",
                      tmp_path / "out.shp", "--intersects")
    assert result.returncode == 0, result.stderr
    assert (WARNING in result.stderr) == differ, (text, result.stderr)
