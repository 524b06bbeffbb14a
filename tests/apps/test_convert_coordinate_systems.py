"""kartovex convert against ogr2ogr: a .prj the catalogue does not name (sf's
olinda1, a custom grid written by ogr2ogr), targets without catalogue rows
(2163, 32725) and PROJ texts written to Shapefiles with a .prj GDAL reads."""
import os
import shutil

import pytest
from osgeo import ogr, osr

from conftest import SAMPLE_DIR, kartovex, run

ogr.UseExceptions()
osr.UseExceptions()

OLINDA = "/usr/lib/R/site-library/sf/shape/olinda1.shp"


def vertices(path):
    """Every vertex of every feature, in file order."""
    ds = ogr.Open(str(path))
    result = []
    for feature in ds.GetLayer():
        geometry = feature.GetGeometryRef()
        stack = [geometry]
        while stack:
            g = stack.pop(0)
            if g.GetGeometryCount():
                stack[:0] = [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())]
            else:
                result += [g.GetPoint_2D(i) for i in range(g.GetPointCount())]
    return result


def agree(ours, theirs, tolerance):
    a, b = vertices(ours), vertices(theirs)
    assert len(a) == len(b) and a
    return max(max(abs(p[0] - q[0]), abs(p[1] - q[1])) for p, q in zip(a, b)) < tolerance


def ogr2ogr(source, target, t_srs):
    result = run(["ogr2ogr", "-t_srs", t_srs, str(target), str(source)])
    assert result.returncode == 0, result.stderr


def prj_system(shp):
    srs = osr.SpatialReference()
    with open(str(shp)[:-4] + ".prj") as prj:
        srs.ImportFromWkt(prj.read())
    return srs


def copy_shapefile(source, folder, name):
    base = str(source)[:-4]
    for ext in (".shp", ".shx", ".dbf", ".prj"):
        if os.path.exists(base + ext):
            shutil.copy(base + ext, folder / (name + ext))
    return folder / (name + ".shp")


@pytest.mark.skipif(not os.path.exists(OLINDA), reason="sf's sample data (r-cran-sf) is not installed")
def test_olinda_reprojects_as_ogr2ogr_does(tmp_path):
    source = copy_shapefile(OLINDA, tmp_path, "olinda1")
    ogr2ogr(source, tmp_path / "gdal.shp", "EPSG:4326")
    result = kartovex("convert", source, tmp_path / "ours.shp", "--to", "4326")
    assert result.returncode == 0, result.stderr
    assert agree(tmp_path / "ours.shp", tmp_path / "gdal.shp", 1e-9)


def test_a_prj_written_by_ogr2ogr_with_an_unknown_name_reprojects(tmp_path):
    # A custom grid with a datum shift: no catalogue row has its name.
    grid = "+proj=tmerc +lat_0=50 +lon_0=10 +k=1 +x_0=5000 +y_0=7000 +ellps=intl " \
           "+towgs84=-87,-98,-121,0,0,0,0 +units=m"
    wells = os.path.join(SAMPLE_DIR, "wells.shp")
    ogr2ogr(wells, tmp_path / "grid.shp", "EPSG:25832")
    ogr2ogr(tmp_path / "grid.shp", tmp_path / "custom.shp", grid)
    ogr2ogr(tmp_path / "custom.shp", tmp_path / "gdal.shp", "EPSG:4326")
    result = kartovex("convert", tmp_path / "custom.shp", tmp_path / "ours.shp", "--to", "4326")
    assert result.returncode == 0, result.stderr
    assert agree(tmp_path / "ours.shp", tmp_path / "gdal.shp", 1e-9)


@pytest.mark.parametrize("target, projection", [
    (["--to", "2163"], "Lambert_Azimuthal_Equal_Area"),
    (["--to", "32725"], "Transverse_Mercator"),
    (["--to-proj", "+proj=laea +lat_0=45 +lon_0=-100"], "Lambert_Azimuthal_Equal_Area"),
])
def test_every_buildable_target_gets_a_prj_gdal_reads(target, projection, tmp_path):
    wells = os.path.join(SAMPLE_DIR, "wells.shp")
    out = tmp_path / "out.shp"
    result = kartovex("convert", wells, out, *target)
    assert result.returncode == 0, result.stderr
    assert "warning" not in result.stderr
    srs = prj_system(out)
    assert srs.IsProjected()
    assert srs.GetAttrValue("PROJECTION") == projection
    if target[0] == "--to-proj":
        assert srs.GetProjParm(osr.SRS_PP_LATITUDE_OF_CENTER) == 45
        assert srs.GetProjParm(osr.SRS_PP_LONGITUDE_OF_CENTER) == -100
        info = run(["ogrinfo", "-so", "-al", str(out)])
        assert info.returncode == 0 and "Lambert Azimuthal Equal Area" in info.stdout
    # GDAL takes our .prj back to the wells' own system and finds them in place.
    ogr2ogr(out, tmp_path / "back.shp", prj_system(wells).ExportToWkt())
    assert agree(tmp_path / "back.shp", wells, 1e-7)
