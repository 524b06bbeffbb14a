"""Shared fixtures of the kartovex tool tests: where the built programs and the
sample data are, and running a program with its output captured."""

import os
import pathlib
import pty
import shutil
import subprocess
import tempfile

import pytest

SOURCE_DIR = os.environ.get(
    "KARTOVEX_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BIN_DIR = os.environ.get("KARTOVEX_BIN_DIR", os.path.join(SOURCE_DIR, "build", "bin"))
SAMPLE_DIR = os.path.join(SOURCE_DIR, "examples", "data")
KARTOVEX = os.path.join(BIN_DIR, "kartovex")


def file_set(path):
    """The bytes of the .shp, .shx and .dbf of the Shapefile at path."""
    base = os.path.splitext(str(path))[0]
    out = {}
    for ext in (".shp", ".shx", ".dbf"):
        with open(base + ext, "rb") as f:
            out[ext] = f.read()
    return out


def run(args, **kwargs):
    """Runs a program; returns the completed process with text stdout/stderr."""
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def kartovex(*args, **kwargs):
    return run([KARTOVEX] + [str(a) for a in args], **kwargs)


def run_on_terminal(*args):
    """Runs kartovex with standard output on a pseudo-terminal; returns the
    exit status, what reached the terminal and standard error."""
    leader, follower = pty.openpty()
    proc = subprocess.Popen([KARTOVEX] + [str(a) for a in args], stdout=follower,
                            stderr=subprocess.PIPE)
    os.close(follower)
    output = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    errors = proc.stderr.read()
    proc.wait(timeout=60)
    os.close(leader)
    return proc.returncode, output.decode(errors="replace"), errors.decode(errors="replace")


@pytest.fixture
def tmp_path():
    """A fresh folder of this test's own. pytest's numbered folders are pruned
    by other pytest sessions of the same user, which may run meanwhile."""
    with tempfile.TemporaryDirectory(prefix="kartovex-cli-") as folder:
        yield pathlib.Path(folder)


@pytest.fixture
def sample(tmp_path):
    """A private copy of the sample data (tests may damage it)."""
    target = tmp_path / "sample"
    shutil.copytree(SAMPLE_DIR, target)
    return target


@pytest.fixture
def out_dir(tmp_path):
    target = tmp_path / "out"
    target.mkdir()
    return target
