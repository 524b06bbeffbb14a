"""The MPI examples: examples/parallel/pipeline.py and example_parallel_pipeline
under mpirun with 1 and 4 ranks write one piece per rank, each with the records
of its rank's range, and the pieces together equal the serial pipeline's
result cell for cell."""

import os
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

import numpy
import pytest
import shapefile  # pyshp

from vtkmodules.util.numpy_support import vtk_to_numpy
from vtkmodules.vtkFiltersGeneral import vtkTransformFilter
from vtkmodules.vtkIOXML import vtkXMLPPolyDataReader, vtkXMLPolyDataReader, vtkXMLPolyDataWriter

import vtkKartovexPython as k

SOURCE_DIR = os.environ.get(
    "KARTOVEX_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BIN_DIR = os.environ.get("KARTOVEX_BIN_DIR", os.path.join(SOURCE_DIR, "build", "bin"))
PYTHON_EXAMPLE = os.path.join(SOURCE_DIR, "examples", "parallel", "pipeline.py")
CXX_EXAMPLE = os.path.join(BIN_DIR, "example_parallel_pipeline")
WGS84 = ('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
         'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
RECORDS = 97
MPIRUN = shutil.which("mpirun")

pytestmark = pytest.mark.skipif(MPIRUN is None, reason="mpirun (openmpi-bin) is not installed")


@pytest.fixture(scope="module")
def data():
    """Polylines (some in two parts, one null record) and mask squares in
    WGS 84 longitude/latitude near -93, 45."""
    with tempfile.TemporaryDirectory(prefix="kartovex-mpi-") as folder:
        lines = shapefile.Writer(os.path.join(folder, "lines"), shapeType=shapefile.POLYLINE)
        lines.field("NAME", "C", 12)
        lines.field("VALUE", "N", 10, 0)
        for i in range(RECORDS):
            x, y = -93.5 + (i % 10) * 0.1, 44.5 + (i // 10) * 0.1
            if i == 41:
                lines.null()
            elif i % 7 == 3:
                lines.line([[(x, y), (x + 0.05, y + 0.02)], [(x + 0.06, y), (x + 0.08, y + 0.07)]])
            else:
                lines.line([[(x, y), (x + 0.03, y + 0.04), (x + 0.07, y + 0.01)]])
            lines.record("line %d" % i, i * 3)
        lines.close()
        mask = shapefile.Writer(os.path.join(folder, "mask"), shapeType=shapefile.POLYGON)
        mask.field("ID", "N", 5, 0)
        for j, (x, y) in enumerate([(-93.45, 44.55), (-93.1, 44.8), (-92.75, 45.2), (-93.3, 45.3)]):
            mask.poly([[(x, y), (x, y + 0.2), (x + 0.2, y + 0.2), (x + 0.2, y), (x, y)]])
            mask.record(j)
        mask.close()
        for name in ("lines", "mask"):
            with open(os.path.join(folder, name + ".prj"), "w") as prj:
                prj.write(WGS84)
        yield folder


def serial(folder, work):
    """The same pipeline in this process, without pieces, written as one VTK
    XML file and read back (as the pieces are)."""
    def reprojected(name, target):
        reader = k.vtkShapefileReader()
        reader.SetFileName(os.path.join(folder, name + ".shp"))
        reader.UpdateInformation()
        transform = k.vtkCoordinateSystemTransform()
        transform.SetReferenceCoordinateSystem(reader.GetCoordinateSystem())
        transform.SetTargetCoordinateSystem(target)
        reproject = vtkTransformFilter()
        reproject.SetTransform(transform)
        reproject.SetInputConnection(reader.GetOutputPort())
        return reproject, reader, transform
    target = k.vtkESRICoordinateSystem()
    target.SetESRICoordinateSystemId(32615)
    keep = [target]
    lines = reprojected("lines", target)
    mask = reprojected("mask", target)
    keep += [lines, mask]
    spatial = k.vtkSpatialFilter()
    spatial.SetInputConnection(0, lines[0].GetOutputPort())
    spatial.SetInputConnection(1, mask[0].GetOutputPort())
    spatial.SetFilterTypeToIntersects()
    writer = vtkXMLPolyDataWriter()
    writer.SetInputConnection(spatial.GetOutputPort())
    writer.SetFileName(os.path.join(work, "serial.vtp"))
    assert writer.Write() == 1
    reader = vtkXMLPolyDataReader()
    reader.SetFileName(os.path.join(work, "serial.vtp"))
    reader.Update()
    return reader.GetOutput()


def cells(poly):
    """Each cell as (type, its points' coordinates, its cell data values)."""
    arrays = [poly.GetCellData().GetAbstractArray(i) for i in range(poly.GetCellData().GetNumberOfArrays())]
    out = []
    for c in range(poly.GetNumberOfCells()):
        cell = poly.GetCell(c)
        ids = cell.GetPointIds()
        xyz = tuple(poly.GetPoint(ids.GetId(i)) for i in range(ids.GetNumberOfIds()))
        values = tuple(
            (a.GetName(), tuple(a.GetVariantValue(c * a.GetNumberOfComponents() + j).ToString()
                                for j in range(a.GetNumberOfComponents())))
            for a in arrays)
        out.append((cell.GetCellType(), xyz, values))
    return out


def mpirun(ranks, program, folder, out):
    command = [MPIRUN, "-n", str(ranks), "--oversubscribe", "--bind-to", "none"]
    if os.geteuid() == 0:
        command.append("--allow-run-as-root")
    command += program + [os.path.join(folder, "lines.shp"), os.path.join(folder, "mask.shp"), out]
    env = dict(os.environ, OMPI_MCA_btl_vader_single_copy_mechanism="none")
    return subprocess.run(command, capture_output=True, text=True, timeout=180, env=env)


PROGRAMS = {
    "python": ["/usr/bin/python3", PYTHON_EXAMPLE],
    "c++": [CXX_EXAMPLE],
}


@pytest.mark.parametrize("ranks", [1, 4])
@pytest.mark.parametrize("language", sorted(PROGRAMS))
def test_pieces_together_equal_the_serial_result(data, language, ranks):
    if language == "c++" and not os.path.exists(CXX_EXAMPLE):
        pytest.skip("example_parallel_pipeline was not built (no MPI or VTK::ParallelMPI)")
    with tempfile.TemporaryDirectory(prefix="kartovex-mpi-out-") as work:
        expected = cells(serial(data, work))
        assert 20 < len(expected) < RECORDS - 10, "the mask keeps some cells and drops others"
        out = os.path.join(work, "out", "lines.pvtp")
        result = mpirun(ranks, PROGRAMS[language], data, out)
        assert result.returncode == 0, result.stdout + result.stderr
        for rank in range(ranks):
            assert "rank %d of %d:" % (rank, ranks) in result.stdout

        # One piece per rank, rank r's piece holding records of r's range.
        sources = [p.get("Source") for p in ElementTree.parse(out).getroot().iter("Piece")]
        assert len(sources) == ranks
        whole = []
        for rank, source in enumerate(sources):
            piece = vtkXMLPolyDataReader()
            piece.SetFileName(os.path.join(os.path.dirname(out), source))
            piece.Update()
            poly = piece.GetOutput()
            if poly.GetNumberOfCells():
                numbers = vtk_to_numpy(poly.GetCellData().GetArray("vtkRecordNumber"))
                assert numpy.all(numbers >= rank * RECORDS // ranks)
                assert numpy.all(numbers < (rank + 1) * RECORDS // ranks)
            whole += cells(poly)
        assert whole == expected

        # VTK's own reader of the summary file sees the same.
        reader = vtkXMLPPolyDataReader()
        reader.SetFileName(out)
        reader.Update()
        assert reader.GetNumberOfPieces() == ranks
        assert reader.GetOutput().GetNumberOfCells() == len(expected)
