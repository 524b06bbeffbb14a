#!/usr/bin/python3
"""Read, reproject and filter a Shapefile on several MPI ranks, one piece each.

    mpirun -n N examples/parallel/pipeline.py IN.shp MASK.shp OUT.pvtp [CODE]

Every rank runs the same pipeline: vtkShapefileReader (IN.shp, its .prj
giving the coordinate system) -> vtkTransformFilter with a
vtkCoordinateSystemTransform to the catalogue system CODE (default 32615,
WGS 84 / UTM zone 15N) -> vtkSpatialFilter keeping the cells that meet a
polygon of MASK.shp (reprojected the same way, read whole on every rank) ->
vtkXMLPPolyDataWriter. The writer asks its input for piece RANK of N
(UPDATE_PIECE_NUMBER / UPDATE_NUMBER_OF_PIECES), so each rank reads, reprojects
and filters only its share of the records and writes it as OUT's piece RANK;
rank 0 writes OUT.pvtp, which names all pieces (ParaView opens it whole).

A reader that answers piece requests gives each rank its records itself;
until then RecordPiece below reads the file whole on every rank and keeps the
rank's records, floor(RANK * R / N) up to floor((RANK + 1) * R / N) of the R
records, so the pieces together hold every record once, in order.

Run it with the build's Python module on the path, for example:
    PYTHONPATH=build/lib/python3.11/dist-packages mpirun -n 4 \\
        examples/parallel/pipeline.py examples/data/roads.shp \\
        examples/data/parcels.shp /tmp/roads/roads.pvtp
"""

import sys

from mpi4py import MPI  # starts MPI; VTK's controller then joins it

import numpy

from vtkmodules.util.numpy_support import numpy_to_vtk, numpy_to_vtkIdTypeArray, vtk_to_numpy
from vtkmodules.util.vtkAlgorithm import VTKPythonAlgorithmBase
from vtkmodules.vtkCommonCore import vtkDataArray, vtkIdList, vtkPoints
from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkPolyData
from vtkmodules.vtkCommonExecutionModel import vtkAlgorithm, vtkStreamingDemandDrivenPipeline
from vtkmodules.vtkFiltersGeneral import vtkTransformFilter
from vtkmodules.vtkIOParallelXML import vtkXMLPPolyDataWriter
from vtkmodules.vtkParallelCore import vtkMultiProcessController
from vtkmodules.vtkParallelMPI import vtkMPIController

import vtkKartovexPython as k

SDDP = vtkStreamingDemandDrivenPipeline


class RecordPiece(VTKPythonAlgorithmBase):
    """Hands on piece p of n of a Shapefile reader's records.

    When the reader answers piece requests (CAN_HANDLE_PIECE_REQUEST), the
    request goes up to it and its output passes through. Otherwise the reader
    is asked for everything and the cells of records [p R / n, (p + 1) R / n)
    are kept, by the reader's record number array.
    """

    def __init__(self, reader):
        VTKPythonAlgorithmBase.__init__(self, nInputPorts=1, inputType="vtkPolyData",
                                        nOutputPorts=1, outputType="vtkPolyData")
        self.reader = reader

    def _reader_splits(self, inInfo):
        info = inInfo[0].GetInformationObject(0)
        return info.Has(vtkAlgorithm.CAN_HANDLE_PIECE_REQUEST()) and \
            info.Get(vtkAlgorithm.CAN_HANDLE_PIECE_REQUEST()) != 0

    def RequestInformation(self, request, inInfo, outInfo):
        outInfo.GetInformationObject(0).Set(vtkAlgorithm.CAN_HANDLE_PIECE_REQUEST(), 1)
        return 1

    def RequestUpdateExtent(self, request, inInfo, outInfo):
        if not self._reader_splits(inInfo):
            info = inInfo[0].GetInformationObject(0)
            info.Set(SDDP.UPDATE_PIECE_NUMBER(), 0)
            info.Set(SDDP.UPDATE_NUMBER_OF_PIECES(), 1)
        return 1

    def RequestData(self, request, inInfo, outInfo):
        data = vtkPolyData.GetData(inInfo[0])
        out = vtkPolyData.GetData(outInfo)
        info = outInfo.GetInformationObject(0)
        piece = info.Get(SDDP.UPDATE_PIECE_NUMBER())
        pieces = max(1, info.Get(SDDP.UPDATE_NUMBER_OF_PIECES()))
        if self._reader_splits(inInfo) or pieces == 1:
            out.ShallowCopy(data)
            return 1
        records = self.reader.GetNumberOfRecords()
        first, last = piece * records // pieces, (piece + 1) * records // pieces
        numbers = data.GetCellData().GetArray(self.reader.GetRecordNumberArrayName())
        # Cells come in record order: the piece's cells are one run of them.
        begin, end = (int(c) for c in numpy.searchsorted(vtk_to_numpy(numbers), [first, last]))
        copy_cells(data, begin, end, out)
        return 1


def copy_cells(data, begin, end, out):
    """Cells begin..end-1 of data into out, in order, each with points of its
    own, with their point and cell data (and the arrays' information, such as
    the dBASE field layout)."""
    out.Initialize()
    point_ids = []
    first = 0  # id of the first cell of the current cell array
    for kind in ("Verts", "Lines", "Polys", "Strips"):
        cells = getattr(data, "Get" + kind)()
        count = cells.GetNumberOfCells()
        lo, hi = max(begin, first) - first, min(end, first + count) - first
        first += count
        if lo >= hi:
            continue
        offsets = vtk_to_numpy(cells.GetOffsetsArray()).astype(numpy.int64)
        connectivity = vtk_to_numpy(cells.GetConnectivityArray())
        start = sum(len(ids) for ids in point_ids)
        point_ids.append(connectivity[offsets[lo]:offsets[hi]].astype(numpy.int64))
        made = vtkCellArray()
        made.SetData(numpy_to_vtkIdTypeArray(offsets[lo:hi + 1] - offsets[lo], deep=1),
                     numpy_to_vtkIdTypeArray(numpy.arange(start, start + len(point_ids[-1]),
                                                          dtype=numpy.int64), deep=1))
        getattr(out, "Set" + kind)(made)
    ids = numpy.concatenate(point_ids) if point_ids else numpy.zeros(0, numpy.int64)
    points = vtkPoints()
    points.SetData(numpy_to_vtk(vtk_to_numpy(data.GetPoints().GetData())[ids], deep=1))
    out.SetPoints(points)
    id_list = None
    for i in range(data.GetPointData().GetNumberOfArrays()):
        given = data.GetPointData().GetAbstractArray(i)
        if isinstance(given, vtkDataArray):
            made = numpy_to_vtk(vtk_to_numpy(given)[ids], deep=1, array_type=given.GetDataType())
        else:
            if id_list is None:
                id_list = vtkIdList()
                for pid in ids.tolist():
                    id_list.InsertNextId(pid)
            made = given.NewInstance()
            made.SetNumberOfComponents(given.GetNumberOfComponents())
            made.SetNumberOfTuples(len(ids))
            given.GetTuples(id_list, made)
        made.SetName(given.GetName())
        made.CopyInformation(given.GetInformation())
        out.GetPointData().AddArray(made)
    for i in range(data.GetCellData().GetNumberOfArrays()):
        given = data.GetCellData().GetAbstractArray(i)
        made = given.NewInstance()
        made.SetNumberOfComponents(given.GetNumberOfComponents())
        made.SetName(given.GetName())
        made.CopyInformation(given.GetInformation())
        made.SetNumberOfTuples(end - begin)
        if end > begin:
            given.GetTuples(begin, end - 1, made)
        out.GetCellData().AddArray(made)


def reprojected(port, source, target):
    transform = k.vtkCoordinateSystemTransform()
    transform.SetReferenceCoordinateSystem(source)
    transform.SetTargetCoordinateSystem(target)
    reproject = vtkTransformFilter()
    reproject.SetTransform(transform)
    reproject.SetInputConnection(port)
    return reproject, transform


def main(argv):
    if len(argv) not in (4, 5):
        sys.exit(__doc__)
    source, mask_file, destination = argv[1], argv[2], argv[3]
    code = int(argv[4]) if len(argv) == 5 else 32615

    controller = vtkMPIController()
    controller.Initialize()  # MPI is already running (mpi4py)
    vtkMultiProcessController.SetGlobalController(controller)
    rank, size = controller.GetLocalProcessId(), controller.GetNumberOfProcesses()

    target = k.vtkESRICoordinateSystem()
    target.SetESRICoordinateSystemId(code)
    if not target.Build():
        sys.exit("unknown coordinate system code %d: %s" % (code, target.GetErrorStatus()))

    # The coordinate systems come from the .prj files, known once the
    # readers' information step ran.
    reader = k.vtkShapefileReader()
    reader.SetFileName(source)
    reader.UpdateInformation()
    mask_reader = k.vtkShapefileReader()
    mask_reader.SetFileName(mask_file)
    mask_reader.UpdateInformation()

    piece = RecordPiece(reader)
    piece.SetInputConnection(reader.GetOutputPort())
    reproject, _ = reprojected(piece.GetOutputPort(), reader.GetCoordinateSystem(), target)
    mask, _ = reprojected(mask_reader.GetOutputPort(), mask_reader.GetCoordinateSystem(), target)

    spatial = k.vtkSpatialFilter()
    spatial.SetInputConnection(0, reproject.GetOutputPort())
    spatial.SetInputConnection(1, mask.GetOutputPort())
    spatial.SetFilterTypeToIntersects()

    writer = vtkXMLPPolyDataWriter()
    writer.SetInputConnection(spatial.GetOutputPort())
    writer.SetFileName(destination)
    writer.SetController(controller)
    writer.SetNumberOfPieces(size)
    writer.SetStartPiece(rank)
    writer.SetEndPiece(rank)
    ok = writer.Write() == 1 and not reader.GetErrorCode() and not mask_reader.GetErrorCode()

    kept = spatial.GetOutput().GetNumberOfCells()
    print("rank %d of %d: %d cells kept" % (rank, size, kept), flush=True)
    everyone = MPI.COMM_WORLD.allreduce(0 if ok else 1)
    if everyone:
        sys.exit("%s: %d rank(s) failed" % (destination, everyone))


if __name__ == "__main__":
    main(sys.argv)
