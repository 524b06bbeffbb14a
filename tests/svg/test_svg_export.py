"""vtkSVGExporterX from Python: documents xml.etree parses, hostile text and
URLs that stay text, Chromium drawing what was exported, a German locale that
changes nothing, failed writes, and the class beside VTK's own vtkSVGExporter."""
import math
import os
import shutil
import signal
import subprocess
import sys
import textwrap

import pytest
import vtk

import vtkKartovexPython as k
from conftest import (SVG, Scene, bluish, count_pixels, export, inked, parse, red_tinted,
                      reddish)

HOSTILE = '<script>alert(1)</script> & "q"'
URL = 'a.png?x=1&y="2"'


def labeled_points(scene, points, array):
    data = vtk.vtkPolyData()
    pts = vtk.vtkPoints()
    for x, y in points:
        pts.InsertNextPoint(x, y, 0)
    data.SetPoints(pts)
    data.GetPointData().AddArray(array)
    if array.IsA("vtkDataArray"):
        data.GetPointData().SetScalars(array)
    mapper = vtk.vtkLabeledDataMapper()
    mapper.SetInputData(data)
    actor = vtk.vtkActor2D()
    actor.SetMapper(mapper)
    scene.renderer.AddActor2D(actor)
    return mapper


def test_hostile_text_and_url_stay_text():
    scene = Scene()
    scene.add_text(HOSTILE, 10, 20)
    names = vtk.vtkStringArray()
    names.SetName("names")
    names.InsertNextValue(HOSTILE)
    mapper = labeled_points(scene, [(0, 0)], names)
    mapper.SetLabelModeToLabelFieldData()
    mapper.SetFieldDataName("names")
    exporter = k.vtkSVGExporterX()
    exporter.SetBackgroundImageUrl(URL)
    root = parse(export(scene, exporter))
    assert not [e for e in root.iter() if e.tag.rsplit("}", 1)[-1].lower() == "script"]
    assert [t.text for t in root.iter(SVG + "text")] == [HOSTILE, HOSTILE]
    image = root.find(SVG + "defs/" + SVG + "filter/" + SVG + "feImage")
    assert image.get("{http://www.w3.org/1999/xlink}href") == URL


def test_utf8_declared_and_written():
    scene = Scene()
    scene.add_text(b"Li\xe8ge\x01\x1b \xe2\x82\xac", 10, 20)  # Latin-1, controls, UTF-8
    document = export(scene)
    assert document.startswith('<?xml version="1.0" encoding="UTF-8" standalone="no"?>')
    assert [t.text for t in parse(document).iter(SVG + "text")] == ["Li\u00e8ge \u20ac"]


def test_default_label_mapper_over_int_scalars():
    scene = Scene()
    values = vtk.vtkIntArray()
    for v in (7, 42):
        values.InsertNextValue(v)
    mapper = labeled_points(scene, [(0, 0), (10, 10)], values)
    mapper.SetLabelModeToLabelScalars()
    assert mapper.GetLabelFormat() is None
    assert [t.text for t in parse(export(scene)).iter(SVG + "text")] == ["7", "42"]


def test_vertical_polyline_is_drawn(screenshot):
    scene = Scene(400, 300)
    scene.add_poly([(0, 0), (0, 10)], [("l", [0, 1])], color=(1, 0, 0))
    document = export(scene)
    assert "nan" not in document and "inf" not in document
    lines = list(parse(document).iter(SVG + "polyline"))
    assert len(lines) == 1 and lines[0].get("fill") == "none"
    coords = [tuple(float(v) for v in p.split(",")) for p in lines[0].get("points").split()]
    assert all(math.isfinite(v) for p in coords for v in p)
    image = screenshot(document, 400, 300)
    # The line runs down the middle from top to bottom, and only there.
    assert count_pixels(image, (196, 10, 205, 290), red_tinted) >= 280
    assert count_pixels(image, (0, 0, 190, 300), inked) == 0
    assert count_pixels(image, (210, 0, 400, 300), inked) == 0


def test_scene_is_drawn_where_exported(screenshot):
    # A 100 x 100 square filled blue (it fills the 300 px height and is
    # centred: 50..350 of 400 px), a green polyline across it, a red text.
    scene = Scene(400, 300)
    scene.add_poly([(0, 0), (100, 0), (100, 100), (0, 100)], [("p", [0, 1, 2, 3])],
                   color=(0, 0, 1))
    scene.add_poly([(0, 50), (50, 50), (100, 50)], [("l", [0, 1, 2])], color=(0, 0.8, 0))
    text = scene.add_text("Ghent", 5, 5, color=(1, 0, 0))
    text.GetTextProperty().SetJustification(0)
    exporter = k.vtkSVGExporterX()
    titles = []

    def add_title(caller, event):
        caller.WriteToStream("<title>cell %d</title>" % caller.GetCellIndex())
        titles.append(caller.GetCellIndex())

    exporter.AddObserver(vtk.vtkCommand.UserEvent, add_title)
    document = export(scene, exporter)
    root = parse(document)
    assert titles == [0, 0]
    assert [e.find(SVG + "title").text for e in root if e.tag != SVG + "text"] == ["cell 0"] * 2
    assert len(list(root.iter(SVG + "polygon"))) == 1  # none for the text actor
    image = screenshot(document, 400, 300)
    assert count_pixels(image, (60, 10, 340, 140), bluish) > 0.95 * 280 * 130
    assert count_pixels(image, (0, 0, 45, 260), inked) == 0
    assert count_pixels(image, (355, 0, 400, 300), inked) == 0
    # Half on a pixel row each side: green blended with the blue below.
    assert count_pixels(image, (60, 145, 340, 156), lambda r, g, b: g > 80) >= 280
    assert count_pixels(image, (60, 10, 340, 140), lambda r, g, b: g > 80) == 0
    # The text sits at the bottom left, filled red.
    assert count_pixels(image, (0, 270, 60, 300), reddish) > 30


def run_python(code, env=None, **kwargs):
    full_env = dict(os.environ)
    full_env.update(env or {})
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=full_env,
                          capture_output=True, text=True, timeout=120, **kwargs)


LOCALE_SCENE = """
    import locale, sys
    locale.setlocale(locale.LC_ALL, "")
    assert locale.localeconv()["decimal_point"] == sys.argv[1], locale.localeconv()
    import vtk, vtkKartovexPython as k
    w = vtk.vtkRenderWindow(); w.SetSize(1234, 567)
    r = vtk.vtkRenderer(); w.AddRenderer(r)
    d = vtk.vtkPolyData(); p = vtk.vtkPoints()
    for x, y in ((0, 0), (1000.5, 0), (1000.5, 2000.25)):
        p.InsertNextPoint(x, y, 0)
    d.SetPoints(p); c = vtk.vtkCellArray(); c.InsertNextCell(3, [0, 1, 2]); d.SetPolys(c)
    v = vtk.vtkDoubleArray(); v.InsertNextValue(1234.5678); v.InsertNextValue(0.125)
    v.InsertNextValue(7.5); d.GetPointData().SetScalars(v)
    m = vtk.vtkPolyDataMapper(); m.SetInputData(d); a = vtk.vtkActor(); a.SetMapper(m)
    a.GetProperty().SetOpacity(0.25); a.GetProperty().SetColor(0.3, 0.6, 0.9); r.AddActor(a)
    t = vtk.vtkTextActor(); t.SetInput("1234.5"); t.SetPosition(12.75, 100.5); r.AddActor2D(t)
    for fmt in (None, "%.3f"):
        lm = vtk.vtkLabeledDataMapper(); lm.SetInputData(d); lm.SetLabelModeToLabelScalars()
        lm.SetLabelFormat(fmt); la = vtk.vtkActor2D(); la.SetMapper(lm); r.AddActor2D(la)
    e = k.vtkSVGExporterX(); e.SetRenderWindow(w); e.GenerateStringOutputOn(); e.Write()
    sys.stdout.write(e.GetStringOutput())
"""


def test_german_locale_gives_the_same_document(tmp_path):
    localedef = shutil.which("localedef")
    if not localedef:
        pytest.skip("localedef not found: install the Debian package 'locales'")
    made = subprocess.run([localedef, "-i", "de_DE", "-f", "UTF-8",
                           str(tmp_path / "de_DE.UTF-8")], capture_output=True)
    if not (tmp_path / "de_DE.UTF-8").exists():
        pytest.skip("cannot generate a de_DE locale: " + made.stderr.decode(errors="replace"))
    classic = subprocess.run([sys.executable, "-c", textwrap.dedent(LOCALE_SCENE), "."],
                             env=dict(os.environ, LC_ALL="C"), capture_output=True, timeout=120)
    german = subprocess.run([sys.executable, "-c", textwrap.dedent(LOCALE_SCENE), ","],
                            env=dict(os.environ, LC_ALL="de_DE.UTF-8", LOCPATH=str(tmp_path)),
                            capture_output=True, timeout=120)
    assert classic.returncode == 0, classic.stderr
    assert german.returncode == 0, german.stderr
    assert b"1234.57" in classic.stdout and b"1234.568" in classic.stdout
    assert b'opacity="0.25"' in classic.stdout
    assert german.stdout == classic.stdout
    parse(classic.stdout)


@pytest.mark.parametrize("order", ["ours first", "vtk first"])
def test_both_exporters_usable_in_either_import_order(order):
    imports = ("import vtkKartovexPython as k\nimport vtk\n" if order == "ours first"
               else "import vtk\nimport vtkKartovexPython as k\n")
    result = run_python(imports + textwrap.dedent("""
        import vtkmodules.vtkIOExport as io
        theirs = vtk.vtkSVGExporter()
        assert theirs.GetClassName() == "vtkSVGExporter", theirs.GetClassName()
        assert io.vtkSVGExporter is vtk.vtkSVGExporter
        assert not hasattr(k, "vtkSVGExporter")
        ours = k.vtkSVGExporterX()
        assert ours.GetClassName() == "vtkSVGExporterX"
        assert isinstance(ours, vtk.vtkExporter) and not isinstance(ours, vtk.vtkSVGExporter)
        w = vtk.vtkRenderWindow(); w.SetSize(10, 10)
        ours.SetRenderWindow(w); ours.GenerateStringOutputOn(); ours.Write()
        print(ours.GetStringOutput().endswith("</svg>"))
    """))
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "True"


def test_failed_write_is_reported_and_keeps_the_old_file(tmp_path):
    target = tmp_path / "out.svg"
    target.write_text("old document")

    def limit_file_size():
        import resource
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

    code = """
        import sys, vtk, vtkKartovexPython as k
        w = vtk.vtkRenderWindow(); w.SetSize(400, 300)
        r = vtk.vtkRenderer(); w.AddRenderer(r)
        d = vtk.vtkPolyData(); p = vtk.vtkPoints(); c = vtk.vtkCellArray()
        for i in range(2000):
            p.InsertNextPoint(i, i % 7, 0)
        for i in range(0, 1998, 2):
            c.InsertNextCell(3, [i, i + 1, i + 2])
        d.SetPoints(p); d.SetLines(c)
        m = vtk.vtkPolyDataMapper(); m.SetInputData(d); a = vtk.vtkActor(); a.SetMapper(m)
        r.AddActor(a)
        e = k.vtkSVGExporterX(); e.SetRenderWindow(w); e.SetFileName(sys.argv[1])
        errors = []
        @vtk.calldata_type(vtk.VTK_STRING)
        def on_error(obj, event, message):
            errors.append(message)
        e.AddObserver("ErrorEvent", on_error)
        e.Write()
        print(len(errors))
        print(errors[0].replace("\\n", " ") if errors else "")
    """
    # SIGXFSZ ignored (inherited across exec): the write fails with EFBIG.
    previous = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    try:
        result = subprocess.run([sys.executable, "-c", textwrap.dedent(code), str(target)],
                                capture_output=True, text=True, timeout=120,
                                preexec_fn=limit_file_size)
    finally:
        signal.signal(signal.SIGXFSZ, previous)
    assert result.returncode == 0, result.stderr
    count, message = result.stdout.splitlines()[:2]
    assert count == "1"
    assert message.rstrip().endswith(")") and "Could not write file : " + str(target) in message
    assert target.read_text() == "old document"
    assert sorted(os.listdir(tmp_path)) == ["out.svg"]
