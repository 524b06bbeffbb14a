"""Reads the tables that generate_catalogues writes (coords/data/*.inc) and asks
PROJ about their rows through its C API (ctypes over libproj). Used by the
catalogue tests."""
import ctypes
import ctypes.util
import os
import re

SOURCE_DIR = os.environ.get(
    "KARTOVEX_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))
DATA_DIR = os.path.join(SOURCE_DIR, "coords", "data")

_ROW = re.compile(r'^\{ (-?\d+), "((?:[^"\\]|\\.)*)" \},$')
_INDEX_ROW = re.compile(r'^\{ (\d+), (\d+), (\d+), (\d+) \}, // (.*)$')


def _unquote(text):
    return re.sub(r'\\([0-7]{3}|.)',
                  lambda m: chr(int(m[1], 8)) if len(m[1]) == 3 else m[1], text)


def header(name):
    with open(os.path.join(DATA_DIR, name), encoding="ascii") as f:
        return f.readline()


def code_rows(name):
    """[(code, text)] of a generated table, in file order."""
    rows = []
    with open(os.path.join(DATA_DIR, name), encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("//"):
                continue
            m = _ROW.match(line)
            assert m, "unreadable row in %s: %r" % (name, line[:80])
            rows.append((int(m[1]), _unquote(m[2])))
    return rows


def index_rows():
    """[(text_row, zone, datum, feet)] of the State Plane index."""
    rows = []
    with open(os.path.join(DATA_DIR, "StatePlaneIndex.inc"), encoding="ascii") as f:
        for line in f:
            if line.startswith("//"):
                continue
            m = _INDEX_ROW.match(line.rstrip("\n"))
            assert m, "unreadable index row: %r" % line
            rows.append(tuple(int(m[i]) for i in range(1, 5)))
    return rows


def name_of_text(text):
    key = text.find("PROJCS")
    if key < 0:
        key = text.find("GEOGCS")
    if key < 0:
        return ""
    open_ = text.find('"', key)
    if open_ < 0:
        return ""
    close = text.find('"', open_ + 1)
    return "" if close < 0 else text[open_ + 1:close]


class Proj:
    """The few calls of PROJ's C API (proj.h) that the checks need."""
    EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS = 2

    def __init__(self):
        lib = ctypes.CDLL(ctypes.util.find_library("proj") or "libproj.so")
        lib.proj_context_create.restype = ctypes.c_void_p
        lib.proj_context_destroy.argtypes = [ctypes.c_void_p]
        lib.proj_log_level.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.proj_create.restype = ctypes.c_void_p
        lib.proj_create.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        lib.proj_destroy.argtypes = [ctypes.c_void_p]
        lib.proj_is_crs.argtypes = [ctypes.c_void_p]
        lib.proj_is_equivalent_to_with_ctx.argtypes = [
            ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        lib.proj_as_proj_string.restype = ctypes.c_char_p
        lib.proj_as_proj_string.argtypes = [
            ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
        lib.proj_context_get_database_metadata.restype = ctypes.c_char_p
        lib.proj_context_get_database_metadata.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.lib = lib
        self.ctx = lib.proj_context_create()
        lib.proj_log_level(self.ctx, 0)

    def close(self):
        self.lib.proj_context_destroy(self.ctx)

    def create(self, text):
        """A CRS handle, or None when PROJ does not take the text as a CRS."""
        pj = self.lib.proj_create(self.ctx, text.encode())
        if pj and not self.lib.proj_is_crs(pj):
            self.lib.proj_destroy(pj)
            pj = None
        return pj or None

    def destroy(self, pj):
        if pj:
            self.lib.proj_destroy(pj)

    def equivalent(self, a, b):
        return bool(self.lib.proj_is_equivalent_to_with_ctx(
            self.ctx, a, b, self.EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))

    def proj_string(self, pj):
        s = self.lib.proj_as_proj_string(self.ctx, pj, 0, None)
        return s.decode() if s else None

    def database_release(self):
        def meta(key):
            v = self.lib.proj_context_get_database_metadata(self.ctx, key.encode())
            return v.decode() if v else "?"
        return "PROJ %s, EPSG %s, ESRI %s" % (
            meta("PROJ.VERSION"), meta("EPSG.VERSION"), meta("ESRI.VERSION"))
