"""No `kartovex` command writes over a file it reads: every command, against
every role of input (IN, MASK, TABLE, IMAGE, SEED, GDAL's design-file seeds) as its
output, by the same name, a name of the same file set, a symbolic link and a
hard link. Each is refused with exit status 1 before anything is read or
written: every file in the folder is byte-identical afterwards and nothing
new is there. An output that is a symbolic link to another file is written
through the link."""

import os
import shutil

import pytest

from conftest import SAMPLE_DIR, kartovex

SEEDS = ["/usr/share/gdal/seed_2d.dgn", "/usr/share/gdal/seed_3d.dgn"]

# Each command: its arguments with {IN}, {MASK}, {TABLE}, {IMAGE} and {OUT}
# in place, the extension of OUT, and which input of it plays which role.
COMMANDS = {
    "convert-shp": (["convert", "{IN}", "{OUT}"], ".shp", {"IN": "parcels.shp"}),
    "convert-reproject": (["convert", "{IN}", "{OUT}", "--to", "4326"], ".shp",
                          {"IN": "parcels.shp"}),
    "convert-vtp": (["convert", "{IN}", "{OUT}"], ".vtp", {"IN": "parcels.shp"}),
    "convert-dgn": (["convert", "{IN}", "{OUT}"], ".shp", {"IN": "site.dgn"}),
    "convert-to-dgn": (["convert", "{IN}", "{OUT}"], ".dgn", {"IN": "roads.shp"}),
    "convert-to-dgn-seed": (["convert", "{IN}", "{OUT}", "--seed", "{SEED}"], ".dgn",
                            {"IN": "roads.shp", "SEED": "myseed.dgn"}),
    "convert-image": (["convert", "{IN}", "{OUT}"], ".tif", {"IN": "placed.tif"}),
    "filter": (["filter", "{IN}", "{MASK}", "{OUT}", "--within"], ".shp",
               {"IN": "wells.shp", "MASK": "parcels.shp"}),
    "where": (["where", "{IN}", "{OUT}", "AREA_HA > 1"], ".shp", {"IN": "parcels.shp"}),
    "join-dbf": (["join", "{IN}", "{TABLE}", "{OUT}", "--on", "OWNER_ID"], ".shp",
                 {"IN": "parcels.shp", "TABLE": "owners.dbf"}),
    "join-shp": (["join", "{IN}", "{TABLE}", "{OUT}", "--on", "OWNER_ID"], ".shp",
                 {"IN": "wells.shp", "TABLE": "parcels.shp"}),
    "hull": (["hull", "{IN}", "{OUT}"], ".shp", {"IN": "wells.shp"}),
    "vertices": (["vertices", "{IN}", "{OUT}"], ".shp", {"IN": "roads.shp"}),
    "dedup": (["dedup", "{IN}", "{OUT}"], ".shp", {"IN": "roads.shp"}),
    "polygonize": (["polygonize", "{IN}", "{OUT}"], ".shp", {"IN": "roads.shp"}),
    "clip": (["clip", "{IMAGE}", "{OUT}", "--bounds", "-93.28", "-93.26", "44.97",
              "44.98"], ".tif", {"IMAGE": "placed.tif"}),
    "svg": (["svg", "{IN}", "{OUT}"], ".svg", {"IN": "parcels.shp"}),
}

SET_EXTENSIONS = {
    ".shp": [".shp", ".shx", ".dbf", ".prj", ".cpg"],
    ".dbf": [".dbf", ".cpg"],
    ".tif": [".tif", ".tfw"],
}
WRITTEN = {
    ".shp": [".shp", ".shx", ".dbf", ".prj", ".cpg"],
    ".tif": [".tif", ".tfw"],
}


def files_of(name):
    """The files reading name opens, in the sample folder's spelling."""
    stem, ext = os.path.splitext(name)
    return [stem + e for e in SET_EXTENSIONS.get(ext, [ext])]


def cases():
    for command, (_, out_ext, roles) in COMMANDS.items():
        for role, name in roles.items():
            for source in files_of(name):
                # By name only where OUT's own file set can hold the file.
                by_name = os.path.splitext(source)[1] in WRITTEN.get(out_ext, [out_ext])
                for how in (("name",) if by_name else ()) + ("symlink", "hardlink"):
                    yield pytest.param(command, role, source, how,
                                       id=f"{command}-{role}-{source}-{how}")
        if out_ext == ".dgn":
            for seed in SEEDS:
                for how in ("symlink", "hardlink"):
                    yield pytest.param(command, "seed file", seed, how,
                                       id=f"{command}-{os.path.basename(seed)}-{how}")


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """The sample data with a .cpg beside every Shapefile, and a GeoTIFF
    with its world file."""
    folder = tmp_path_factory.mktemp("inputs")
    for name in os.listdir(SAMPLE_DIR):
        shutil.copy(os.path.join(SAMPLE_DIR, name), folder / name)
    for stem in ("parcels", "wells", "roads", "owners"):
        (folder / (stem + ".cpg")).write_text("UTF-8")
    shutil.copy(SEEDS[0], folder / "myseed.dgn")
    result = kartovex("convert", folder / "elevation.tif", folder / "placed.tif", "-q")
    assert result.returncode == 0, result.stderr
    assert (folder / "placed.tfw").exists()
    return folder


def snapshot(folder):
    return {name: (os.path.islink(folder / name), (folder / name).read_bytes())
            for name in sorted(os.listdir(folder))}


@pytest.mark.parametrize("command, role, source, how", cases())
def test_no_command_writes_over_an_input(inputs, tmp_path, command, role, source, how):
    folder = tmp_path / "work"
    shutil.copytree(inputs, folder)
    args, out_ext, roles = COMMANDS[command]
    source_path = source if os.path.isabs(source) else str(folder / source)
    source_ext = os.path.splitext(source)[1]
    if how == "name":
        # OUT is the file itself when it can be, else the name whose file
        # set holds it (x.shp for TABLE x.dbf, MASK parcels.shp for its .shx).
        stem = os.path.splitext(source_path)[0]
        out = source_path if source_ext == out_ext else stem + out_ext
    else:
        out = str(folder / ("out" + out_ext))
        written = WRITTEN.get(out_ext, [out_ext])
        target = "out" + (source_ext if source_ext in written else out_ext)
        if how == "symlink":
            os.symlink(source_path, folder / target)
        else:
            try:
                os.link(source_path, folder / target)
            except OSError:
                pytest.skip("no hard link across file systems: " + source_path)
    before = snapshot(folder)
    seeds_before = [open(seed, "rb").read() for seed in SEEDS]
    values = {"OUT": out}
    values.update({r: str(folder / n) for r, n in roles.items()})
    result = kartovex(*[a.format(**values) for a in args])
    assert result.returncode == 1, result.stdout + result.stderr
    assert "is the input " + role in result.stderr, result.stderr
    assert "write to another file" in result.stderr
    assert result.stdout == ""
    assert snapshot(folder) == before
    assert [open(seed, "rb").read() for seed in SEEDS] == seeds_before


def test_outputs_beside_the_inputs_are_still_written(inputs, tmp_path):
    # A file set next to the inputs, sharing only the folder, is no input.
    folder = tmp_path / "work"
    shutil.copytree(inputs, folder)
    result = kartovex("join", folder / "parcels.shp", folder / "owners.dbf",
                      folder / "parcels_owners.shp", "--on", "OWNER_ID", "-q")
    assert result.returncode == 0, result.stderr
    result = kartovex("clip", folder / "placed.tif", folder / "placed_part.tif", "--bounds",
                      "-93.28", "-93.26", "44.97", "44.98", "-q")
    assert result.returncode == 0, result.stderr
    assert (folder / "placed_part.tfw").exists()


@pytest.mark.parametrize("source, extension", [("parcels.shp", ".vtp"), ("placed.tif", ".vti")])
def test_a_linked_output_is_replaced_through_the_link(inputs, tmp_path, source, extension):
    # The file linked to gets the new contents and keeps its permission bits;
    # the link stays, and no temporary file is left beside either.
    kept = tmp_path / "kept"
    kept.mkdir()
    target = kept / ("out" + extension)
    target.write_text("earlier")
    os.chmod(target, 0o640)
    link = tmp_path / ("out" + extension)
    os.symlink(target, link)
    result = kartovex("convert", inputs / source, link, "-q")
    assert result.returncode == 0, result.stderr
    assert os.path.islink(link)
    assert target.read_bytes().startswith(b"<?xml")
    assert os.stat(target).st_mode & 0o7777 == 0o640
    assert sorted(os.listdir(kept)) == [target.name]
    assert sorted(os.listdir(tmp_path)) == ["kept", link.name]
