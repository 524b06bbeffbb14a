"""The guides in docs/: each one's C++ example (built from the guide as
bin/guide_<name>) and Python examples run in a folder that holds the sample
data as examples/data, and print what the guide shows after them. In a
shown output, a line "..." stands for any number of lines."""

import glob
import os
import re
import shutil
import tempfile

import pytest

from conftest import BIN_DIR, SOURCE_DIR, run

DOCS = os.path.join(SOURCE_DIR, "docs")
GUIDES = sorted(os.path.basename(p)[:-3] for p in glob.glob(os.path.join(DOCS, "*.md"))
                if os.path.basename(p) != "README.md")
FENCE = re.compile(r"^```(\w*)\n(.*?)^```$", re.S | re.M)


def examples(name):
    """(language, code, shown output) of each code block of a guide; the
    output shown for a block is the next text block after it."""
    with open(os.path.join(DOCS, name + ".md"), encoding="utf-8") as f:
        blocks = FENCE.findall(f.read())
    found = []
    for i, (language, code) in enumerate(blocks):
        if language in ("cpp", "python"):
            shown = next((c for lang, c in blocks[i + 1:] if lang == "text"), None)
            found.append((language, code, shown))
    return found


def matches(shown, printed):
    """Whether printed fits shown line by line, "..." matching any lines
    (blank lines at the end aside)."""
    def fit(s, p):
        if not s:
            return not p
        if s[0] == "...":
            return any(fit(s[1:], p[k:]) for k in range(len(p) + 1))
        return bool(p) and s[0] == p[0] and fit(s[1:], p[1:])
    return fit(shown.rstrip("\n").splitlines(), printed.rstrip("\n").splitlines())


@pytest.fixture
def workdir():
    """A folder with the sample data at examples/data, where the examples
    write what they write."""
    folder = tempfile.mkdtemp(prefix="kartovex-docs-")
    os.makedirs(os.path.join(folder, "examples"))
    shutil.copytree(os.path.join(SOURCE_DIR, "examples", "data"),
                    os.path.join(folder, "examples", "data"))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def test_there_is_a_guide_per_subsystem():
    assert GUIDES == sorted(["frame", "dbase", "shapefile", "coordinates", "raster", "filters",
                             "dgn", "svg", "python", "vectorlayers"])
    with open(os.path.join(DOCS, "README.md"), encoding="utf-8") as f:
        index = f.read()
    for name in GUIDES:
        assert "(" + name + ".md)" in index, name


@pytest.mark.parametrize("name", GUIDES)
def test_guide_examples_print_what_the_guide_shows(name, workdir):
    found = examples(name)
    languages = [language for language, _, _ in found]
    assert languages.count("cpp") == 1 and "python" in languages, languages
    for language, code, shown in found:
        assert shown is not None, (name, language)
        if language == "cpp":
            result = run([os.path.join(BIN_DIR, "guide_" + name)], cwd=workdir)
        else:
            result = run(["/usr/bin/python3", "-c", code], cwd=workdir)
        assert result.returncode == 0, (name, language, result.stdout + result.stderr)
        assert result.stderr == "", (name, language, result.stderr)
        assert matches(shown, result.stdout), (name, language, result.stdout)
