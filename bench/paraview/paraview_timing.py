"""Timing shared by the ParaView benchmarks (run in pvpython)."""
import time

from paraview.simple import Delete


def best_of_three(make_reader):
    """The best of three updates of fresh readers, and the cells read."""
    best = 1e300
    cells = None
    for _ in range(3):
        reader = make_reader()
        start = time.perf_counter()
        reader.UpdatePipeline()
        best = min(best, time.perf_counter() - start)
        cells = reader.GetDataInformation().GetNumberOfCells()
        Delete(reader)
    return best, cells
