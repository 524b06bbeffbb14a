"""Shared pieces of the SVG exporter's Python tests: scenes built without
rendering, exports parsed with xml.etree, and screenshots by headless Chromium."""
import os
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest
import vtk

import vtkKartovexPython as k

SVG = "{http://www.w3.org/2000/svg}"


class Scene:
    def __init__(self, width=400, height=300):
        self.window = vtk.vtkRenderWindow()
        self.window.SetSize(width, height)
        self.renderer = vtk.vtkRenderer()
        self.window.AddRenderer(self.renderer)

    def add_poly(self, points, cells, color=(0, 0, 1), opacity=1.0):
        """cells: (kind, [point indices]) with kind 'v', 'l' or 'p'."""
        data = vtk.vtkPolyData()
        pts = vtk.vtkPoints()
        for x, y in points:
            pts.InsertNextPoint(x, y, 0.0)
        data.SetPoints(pts)
        arrays = {kind: vtk.vtkCellArray() for kind in "vlp"}
        for kind, ids in cells:
            arrays[kind].InsertNextCell(len(ids), ids)
        data.SetVerts(arrays["v"])
        data.SetLines(arrays["l"])
        data.SetPolys(arrays["p"])
        mapper = vtk.vtkPolyDataMapper()
        mapper.SetInputData(data)
        actor = vtk.vtkActor()
        actor.SetMapper(mapper)
        actor.GetProperty().SetColor(*color)
        actor.GetProperty().SetOpacity(opacity)
        self.renderer.AddActor(actor)
        return actor

    def add_text(self, text, x, y, color=(1, 0, 0)):
        actor = vtk.vtkTextActor()
        actor.SetInput(text)
        actor.SetPosition(x, y)
        actor.GetTextProperty().SetColor(*color)
        actor.GetTextProperty().SetFontSize(24)
        self.renderer.AddActor2D(actor)
        return actor


def export(scene, exporter=None):
    """The document as text, after checking that xml.etree parses it."""
    exporter = exporter or k.vtkSVGExporterX()
    exporter.SetRenderWindow(scene.window)
    exporter.GenerateStringOutputOn()
    exporter.Write()
    document = exporter.GetStringOutput()
    assert document is not None
    parse(document)
    return document


def parse(document):
    if isinstance(document, str):
        document = document.encode("utf-8")
    return ET.fromstring(document)


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


@pytest.fixture
def screenshot(tmp_path):
    """Renders a document in headless Chromium; returns a function giving the
    RGB pixels (PIL image) of a width x height screenshot."""
    chromium = find_chromium()
    if not chromium:
        pytest.skip("chromium not found: install it with 'apt-get install chromium' "
                    "(scripts/setup does)")
    from PIL import Image

    def shoot(document, width, height, name="doc"):
        svg = tmp_path / (name + ".svg")
        png = tmp_path / (name + ".png")
        svg.write_text(document, encoding="utf-8")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                        "--hide-scrollbars", "--user-data-dir=" + str(tmp_path / "profile"),
                        "--screenshot=" + str(png), "--window-size=%d,%d" % (width, height),
                        svg.as_uri()],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120, check=True)
        return Image.open(png).convert("RGB")

    return shoot


def count_pixels(image, box, predicate):
    """Pixels inside box (x0, y0, x1, y1), ends excluded, for which predicate(r, g, b)."""
    x0, y0, x1, y1 = box
    pixels = image.load()
    return sum(1 for x in range(x0, x1) for y in range(y0, y1) if predicate(*pixels[x, y]))


def reddish(r, g, b):
    return r > 150 and g < 110 and b < 110


def bluish(r, g, b):
    return b > 150 and r < 110 and g < 110


def red_tinted(r, g, b):
    """Red, or red blended half with white (a 1 px line on a pixel edge)."""
    return r - g > 60 and r - b > 60


def inked(r, g, b):
    return r < 200 or g < 200 or b < 200
