"""kartovex on the vector formats of GDAL: info and convert take GeoPackage,
GeoJSON, FlatGeobuf and the like (a layer by name or index with --layer),
between any of them and .shp, .dgn and .vtp; where, filter, join and svg read
them as they read the same data from a Shapefile."""
import json
import os
import subprocess

import pytest
from osgeo import ogr
from shapely import wkt as shapely_wkt

from conftest import SAMPLE_DIR, kartovex

ogr.UseExceptions()


def sample(name):
    return os.path.join(SAMPLE_DIR, name + ".shp")


def features(path, layer=0):
    ds = ogr.Open(str(path))
    lyr = ds.GetLayer(layer) if isinstance(layer, int) else ds.GetLayerByName(layer)
    out = []
    for f in lyr:
        g = f.GetGeometryRef()
        out.append((f.items(), shapely_wkt.loads(g.ExportToWkt()) if g else None))
    return out


def same_features(a, b, tolerance=0.0):
    assert len(a) == len(b)
    for (va, ga), (vb, gb) in zip(a, b):
        assert va == vb
        assert (ga is None) == (gb is None)
        if ga is not None:
            assert ga.equals_exact(gb, tolerance) or ga.equals(gb), (ga.wkt[:80], gb.wkt[:80])


@pytest.fixture
def layers(tmp_path):
    """A GeoPackage of two layers (parcels, wells), roads as GeoJSON."""
    both = tmp_path / "both.gpkg"
    for name, extra in (("parcels", []), ("wells", ["-update"])):
        subprocess.run(["ogr2ogr", "-q", *extra, "-nlt", "PROMOTE_TO_MULTI" if name == "parcels" else "POINT",
                        "-nln", name, str(both), sample(name)], check=True)
    roads = tmp_path / "roads.geojson"
    subprocess.run(["ogr2ogr", "-q", "-f", "GeoJSON", str(roads), sample("roads")], check=True)
    return {"both": both, "roads": roads}


@pytest.mark.parametrize("args, layer", [
    ([], "parcels"),
    (["--layer", "wells"], "wells"),
    (["--layer", "1"], "wells"),
])
def test_info_describes_the_chosen_layer(layers, args, layer):
    result = kartovex("info", layers["both"], "--json", *args)
    assert result.returncode == 0, result.stderr
    info = json.loads(result.stdout)
    ds = ogr.Open(str(layers["both"]))
    lyr = ds.GetLayerByName(layer)
    srs = lyr.GetSpatialRef()
    assert info["format"] == "GPKG" and info["layers"] == ["parcels", "wells"]
    assert info["layer"] == layer and info["features"] == lyr.GetFeatureCount()
    assert info["geometry_type"] == ogr.GeometryTypeToName(lyr.GetGeomType())
    assert info["coordinate_system"]["code"] == f"{srs.GetAuthorityName(None)}:{srs.GetAuthorityCode(None)}"
    defn = lyr.GetLayerDefn()
    assert [(c["name"], c["type"]) for c in info["columns"]] == [
        (defn.GetFieldDefn(i).GetName(), defn.GetFieldDefn(i).GetTypeName()) for i in range(defn.GetFieldCount())]
    text = kartovex("info", layers["both"], *args)
    assert text.returncode == 0 and f"Layer:             {layer}\n" in text.stdout


@pytest.mark.parametrize("args, message", [
    (["{both}", "--layer", "rivers"], "has no layer named rivers (its layers: parcels, wells)"),
    (["{both}", "--layer", "7"], "has no layer 7"),
    ([sample("wells"), "--layer", "wells"], "--layer applies to the vector formats of GDAL"),
])
def test_info_refuses_a_layer_that_is_not_there(layers, args, message):
    result = kartovex("info", *[a.format(both=layers["both"]) for a in args])
    assert result.returncode == 1 and message in result.stderr


def test_convert_carries_a_layer_through_every_format(layers, tmp_path):
    """gpkg (--layer) -> .shp -> .vtp -> .geojson -> .gpkg -> .fgb keeps the
    features in their order, their values and the coordinate system
    (FlatGeobuf holds a date as a date-time at midnight)."""
    chain = [tmp_path / n for n in ("w.shp", "w.vtp", "w.geojson", "w.gpkg", "w.fgb")]
    result = kartovex("convert", "-q", layers["both"], chain[0], "--layer", "wells")
    assert result.returncode == 0, result.stderr
    for a, b in zip(chain, chain[1:]):
        result = kartovex("convert", "-q", a, b)
        assert result.returncode == 0, (a, b, result.stderr)
    expected = features(layers["both"], "wells")
    for path in chain[:1] + chain[2:4]:
        same_features(expected, features(path))
    midnight = [({k: v + " 00:00:00" if k == "DRILLED" and v else v for k, v in a.items()}, g)
                for a, g in expected]
    same_features(midnight, features(chain[-1]))
    source, end = ogr.Open(str(layers["both"])), ogr.Open(str(chain[-1]))
    assert end.GetLayer(0).GetSpatialRef().IsSame(source.GetLayerByName("wells").GetSpatialRef())


def test_convert_reprojects_a_layer_into_a_design_file_and_back(layers, tmp_path):
    """GeoJSON -> .dgn (line work, no attributes) -> .gpkg: the lines come back."""
    dgn = tmp_path / "roads.dgn"
    assert kartovex("convert", "-q", layers["roads"], dgn).returncode == 0
    back = tmp_path / "roads.gpkg"
    result = kartovex("convert", "-q", dgn, back)
    assert result.returncode == 0, result.stderr
    want = [g for _, g in features(layers["roads"])]
    got = [g for _, g in features(back)]
    assert len(got) == sum(len(getattr(g, "geoms", [g])) for g in want)


@pytest.mark.parametrize("command, args", [
    ("where", ["{input}", "{out}", "DEPTH_M > 50"]),
    ("filter", ["{input}", sample("parcels"), "{out}", "--within"]),
    ("join", ["{input}", os.path.join(SAMPLE_DIR, "owners.dbf"), "{out}", "--on", "NAME=OWNER"]),
])
def test_commands_read_a_layer_as_its_shapefile(layers, tmp_path, command, args):
    outputs = []
    for source in (sample("wells"), layers["both"]):
        out = tmp_path / f"{len(outputs)}.shp"
        # The GeoPackage's first layer is parcels: the wells layer comes out of
        # a one-layer copy.
        if str(source).endswith(".gpkg"):
            source = tmp_path / "wells.gpkg"
            subprocess.run(["ogr2ogr", "-q", str(source), str(layers["both"]), "wells"], check=True)
        result = kartovex(command, "-q", *[a.format(input=source, out=out) for a in args])
        assert result.returncode == 0, result.stderr
        outputs.append(features(out))
    same_features(outputs[0], outputs[1])


def test_svg_draws_a_layer_as_its_shapefile(layers, tmp_path):
    drawn = []
    for i, source in enumerate((sample("roads"), layers["roads"])):
        out = tmp_path / f"{i}.svg"
        result = kartovex("svg", source, out)
        assert result.returncode == 0, result.stderr
        drawn.append(out.read_text().count("<path") + out.read_text().count("<polyline"))
    assert drawn[0] == drawn[1] > 0
