"""The Debian package: built by scripts/package, unpacked into a scratch root
with dpkg -x, it holds a working kartovex and Python module, and declares the
Debian packages it needs."""
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(os.environ["KARTOVEX_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["KARTOVEX_BINARY_DIR"]) / "package-deb"


@pytest.fixture(scope="module")
def deb():
    env = dict(os.environ, KARTOVEX_PACKAGE_BUILD_DIR=str(BUILD))
    done = subprocess.run([str(ROOT / "scripts" / "package")], env=env,
                          capture_output=True, text=True, timeout=3000)
    assert done.returncode == 0, done.stdout + done.stderr
    path = pathlib.Path(done.stdout.strip().splitlines()[-1])
    assert path.suffix == ".deb" and path.exists()
    return path


def test_declares_what_it_links_and_loads(deb):
    depends = subprocess.run(["dpkg-deb", "-f", str(deb), "Depends"],
                             capture_output=True, text=True, check=True).stdout
    for needed in ("libvtk9.1", "libproj25", "python3-vtk9", "proj-data"):
        assert needed in depends, depends


def test_apt_accepts_it(deb):
    # What `apt-get install ./that.deb` would do, without changing the machine.
    done = subprocess.run(["apt-get", "install", "-s", "-q", str(deb)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "Inst vtkkartovex" in done.stdout


def test_unpacked_tool_and_module_work(deb, tmp_path):
    subprocess.run(["dpkg", "-x", str(deb), str(tmp_path)], check=True)
    libdir = next((tmp_path / "usr" / "lib").glob("*-linux-gnu"))
    env = dict(os.environ,
               LD_LIBRARY_PATH=str(libdir),
               PYTHONPATH=str(tmp_path / "usr" / "lib" / "python3" / "dist-packages"))
    version = subprocess.run([str(tmp_path / "usr" / "bin" / "kartovex"), "--version"],
                             env=env, capture_output=True, text=True, timeout=60)
    assert version.returncode == 0, version.stderr
    assert "0.8.0" in version.stdout
    probe = ("import vtkKartovexPython as k, kartovex, vtk;"
             "print(k.__file__); print(k.vtkKartovexVersion.GetVersion());"
             "print(kartovex.vtkShapefileReader().GetClassName())")
    shown = subprocess.run(["/usr/bin/python3", "-c", probe], env=env, cwd=str(tmp_path),
                           capture_output=True, text=True, timeout=120)
    assert shown.returncode == 0, shown.stderr
    lines = shown.stdout.split()
    assert lines[0].startswith(str(tmp_path)), lines
    assert lines[1:] == ["0.8.0", "vtkShapefileReader"]
