"""Images and arrays with their placement: (bands, rows, columns) in GDAL's
row order (top row first) with GDAL's geotransform, the CRS and the no-data
value, to and from the vtkImageData the GeoTIFF reader and writer use."""
import math

import numpy as np
from vtkmodules.util import numpy_support
from vtkmodules.util.vtkConstants import VTK_SIGNED_CHAR
from vtkmodules.vtkCommonCore import vtkDoubleArray
from vtkmodules.vtkCommonDataModel import vtkImageData
from vtkmodules.vtkCommonExecutionModel import vtkAlgorithm

from ._systems import from_pyproj, to_pyproj


def _placement(image, rows):
    """World-file terms (A, D, B, E, C, F) of the image's geometry: pixel
    (column i, row j from the top) has its centre at x = C + A i + B j,
    y = F + D i + E j. The image's first VTK row is the bottom one."""
    extent = image.GetExtent()
    corner = [0.0, 0.0, 0.0]
    image.TransformIndexToPhysicalPoint(extent[0], extent[2], extent[4], corner)
    sx, sy = image.GetSpacing()[:2]
    m = image.GetDirectionMatrix()
    a, d = m.GetElement(0, 0) * sx, m.GetElement(1, 0) * sx
    b, e = -m.GetElement(0, 1) * sy, -m.GetElement(1, 1) * sy
    last = rows - 1 if rows > 0 else 0
    return a, d, b, e, corner[0] - b * last, corner[1] - e * last


def _fits(transform, placement, columns, rows):
    """Whether a geotransform read with the image still places it as its
    geometry does, within the rounding of the first pixel's centre (the
    corner plus half a pixel) and of the steps: then its corner is the exact
    one. An image moved by any part of a pixel, or rescaled, does not fit."""
    a, d, b, e, c, f = placement
    if not all(math.isfinite(t) for t in transform):
        return False
    epsilon = np.finfo(float).eps
    steps = abs(a) + abs(b) + abs(d) + abs(e)
    reach = abs(c) + abs(f) + (abs(a) + abs(d)) * columns + (abs(b) + abs(e)) * rows
    slack = min(16 * epsilon * reach, 0.25 * min(math.hypot(a, d), math.hypot(b, e)))
    step_slack = 16 * epsilon * steps
    same_steps = all(abs(t - p) <= step_slack for t, p in
                     ((transform[1], a), (transform[2], b), (transform[4], d), (transform[5], e)))
    return same_steps and abs(transform[0] + 0.5 * (transform[1] + transform[2]) - c) <= slack \
        and abs(transform[3] + 0.5 * (transform[4] + transform[5]) - f) <= slack


def _unplaced(image):
    m = image.GetDirectionMatrix()
    return tuple(image.GetOrigin()[:2]) == (0, 0) and tuple(image.GetSpacing()[:2]) == (1, 1) \
        and all(m.GetElement(i, j) == (i == j) for i in range(2) for j in range(2))


def image_to_array(image, crs=None):
    """(array, transform, crs, nodata) of an image or of a GeoTIFF reader's
    output: array (bands, rows, columns) with the top row first, as GDAL's
    ReadAsArray gives it (a copy); transform GDAL's geotransform (x and y of
    the upper-left corner, pixel width, row rotation, column rotation, pixel
    height), the exact corner the file states while the image is placed as
    it was read, None for an image without placement; crs a pyproj CRS (of
    crs, by default the reader's GetCoordinateSystem()) or None; nodata the
    image's no-data value (field data NoDataValue) or None."""
    reader = None
    if isinstance(image, vtkAlgorithm):
        reader = image
        reader.Update()
        image = reader.GetOutputDataObject(0)
    if not isinstance(image, vtkImageData):
        raise TypeError("image_to_array needs image data or a reader of it, not %s"
                        % type(image).__name__)
    if crs is None and reader is not None and hasattr(reader, "GetCoordinateSystem"):
        crs = reader.GetCoordinateSystem()
    crs = to_pyproj(crs, "image_to_array")
    scalars = image.GetPointData().GetScalars()
    if scalars is None:
        raise ValueError("the image has no pixel values (point-data scalars)")
    extent = image.GetExtent()
    columns, rows, slices = (extent[1] - extent[0] + 1, extent[3] - extent[2] + 1,
                             extent[5] - extent[4] + 1)
    if slices != 1:
        raise ValueError("image_to_array takes one slice, not %d" % slices)
    bands = scalars.GetNumberOfComponents()
    values = numpy_support.vtk_to_numpy(scalars).reshape(rows, columns, bands)
    array = np.ascontiguousarray(values[::-1].transpose(2, 0, 1))

    fields = image.GetFieldData()
    placement = _placement(image, rows)
    a, d, b, e, c, f = placement
    transform = (c - 0.5 * (a + b), a, b, f - 0.5 * (d + e), d, e)
    stated = fields.GetArray("GeoTransform")
    if stated is not None and stated.GetNumberOfComponents() == 6 and \
            stated.GetNumberOfTuples() == 1:
        if _fits(stated.GetTuple(0), placement, columns, rows):
            transform = tuple(stated.GetTuple(0))
    elif crs is None and _unplaced(image):
        transform = None
    nodata = fields.GetArray("NoDataValue")
    nodata = nodata.GetComponent(0, 0) if nodata is not None and \
        nodata.GetNumberOfValues() == 1 else None
    return array, transform, crs, nodata


def array_to_image(array, transform, crs, nodata=None):
    """(image, coordinate system) for vtkGeoTIFFWriter from an array of
    (bands, rows, columns) (or (rows, columns), one band) with the top row
    first, GDAL's geotransform (six numbers, or an affine.Affine as rasterio
    gives it; None for no placement), a CRS (anything pyproj reads, a
    vtkCoordinateSystem, or None) and the no-data value. The image keeps the
    geotransform in its field data (GeoTransform), so that the writer
    stores its corner exactly, and the no-data value as NoDataValue."""
    array = np.asarray(array)
    if array.ndim == 2:
        array = array[np.newaxis]
    if array.ndim != 3:
        raise ValueError("expected (bands, rows, columns), not an array of shape %s"
                         % (array.shape,))
    if array.dtype == np.bool_:
        array = array.astype(np.uint8)
    bands, rows, columns = array.shape
    image = vtkImageData()
    image.SetDimensions(columns, rows, 1)
    pixels = np.ascontiguousarray(array.transpose(1, 2, 0)[::-1]).reshape(rows * columns, bands)
    scalars = numpy_support.numpy_to_vtk(
        pixels, deep=1, array_type=VTK_SIGNED_CHAR if array.dtype == np.int8 else None)
    scalars.SetName("Scalars")
    image.GetPointData().SetScalars(scalars)

    if transform is not None:
        if hasattr(transform, "to_gdal"):
            transform = transform.to_gdal()
        transform = tuple(float(t) for t in transform)
        if len(transform) != 6:
            raise ValueError("a geotransform has six terms, not %d" % len(transform))
        x0, a, b, y0, d, e = transform
        c, f = x0 + 0.5 * (a + b), y0 + 0.5 * (d + e)
        last = rows - 1
        sx, sy = math.hypot(a, d), math.hypot(b, e)
        if not (sx > 0 and sy > 0 and math.isfinite(sx) and math.isfinite(sy)):
            raise ValueError("the geotransform %s has no pixel size" % (transform,))
        image.SetOrigin(c + b * last, f + e * last, 0.0)
        image.SetSpacing(sx, sy, 1.0)
        direction = (a / sx, -b / sy, 0.0, d / sx, -e / sy, 0.0, 0.0, 0.0, 1.0)
        if direction != (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0):
            image.SetDirectionMatrix(direction)
        stated = vtkDoubleArray()
        stated.SetName("GeoTransform")
        stated.SetNumberOfComponents(6)
        stated.InsertNextTuple(transform)
        image.GetFieldData().AddArray(stated)
    if nodata is not None:
        value = vtkDoubleArray()
        value.SetName("NoDataValue")
        value.InsertNextValue(float(nodata))
        image.GetFieldData().AddArray(value)
    return image, from_pyproj(crs, "array_to_image")
