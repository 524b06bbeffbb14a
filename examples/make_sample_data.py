#!/usr/bin/python3
"""Writes the sample data set under examples/data/ (or the folder given as $1).

Three small Shapefiles of an imaginary stretch of land by the Mississippi
(longitude/latitude on WGS 84, inside UTM zone 15):

  parcels.shp  polygons: one with a pond (a hole), one with an island in its
               pond, one of two separate parts, and a plain one
  roads.shp    polylines: three streets, one of them in two parts
  wells.shp    points

Each has attribute columns of every kind the dBASE format offers for them
(text, integer, real, date) and a .prj in ESRI's one-line form. Beside them:

  owners.dbf     a dBASE table of the parcels' owners, keyed by OWNER_ID
  elevation.tif  a GeoTIFF (written by GDAL) of ground heights in metres over
                 the same area, 16-bit integers, WGS 84, Deflate-compressed
  site.dgn       a MicroStation design file (written by GDAL's DGN driver) of
                 the same parcels and roads as a site plan in local metres

The output is the same bytes at every run, so the committed files can be
checked against a fresh run of this script.
"""

import datetime
import os
import struct
import sys

import shapefile  # pyshp (Debian: python3-pyshp)
from osgeo import gdal, ogr, osr  # Debian: python3-gdal

# ESRI's well-known text for WGS 84, as ESRI software writes it into .prj files.
WGS84_ESRI = (
    'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",'
    'SPHEROID["WGS_1984",6378137.0,298.257223563]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]'
)

# The date stored as "last update" in every .dbf header (pyshp would use today's).
HEADER_DATE = datetime.date(2026, 12, 1)

# The lower left corner of the area, and the size of one block in degrees.
LON0, LAT0 = -93.2800, 44.9600
STEP = 0.0020


def box(x0, y0, x1, y1, clockwise):
    """A closed rectangular ring in block units, as longitude/latitude."""
    corners = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]  # clockwise
    if not clockwise:
        corners.reverse()
    ring = [(round(LON0 + x * STEP, 6), round(LAT0 + y * STEP, 6)) for x, y in corners]
    return ring + [ring[0]]


def outer(x0, y0, x1, y1):
    # Shapefile rule: outer rings run clockwise, holes counter-clockwise.
    return box(x0, y0, x1, y1, clockwise=True)


def hole(x0, y0, x1, y1):
    return box(x0, y0, x1, y1, clockwise=False)


def pt(x, y):
    return (round(LON0 + x * STEP, 6), round(LAT0 + y * STEP, 6))


def write_parcels(base):
    w = shapefile.Writer(base, shapeType=shapefile.POLYGON)
    w.field("NAME", "C", size=24)
    w.field("OWNER_ID", "N", size=8, decimal=0)
    w.field("AREA_HA", "N", size=12, decimal=3)
    w.field("SURVEYED", "D")
    w.poly([outer(0, 0, 6, 5), hole(2, 1, 4, 3)])
    w.record("Lakeside", 1201, 11.937, datetime.date(2019, 5, 14))
    w.poly([outer(7, 0, 13, 6), hole(8, 1, 12, 5), outer(9, 2, 11, 4)])
    w.record("Heron Island", 1202, 9.551, datetime.date(2021, 9, 3))
    w.poly([outer(0, 6, 3, 9), outer(4, 6, 6, 9)])
    w.record("Twin Lots", 1340, 7.162, datetime.date(2008, 2, 29))
    w.poly([outer(7, 7, 13, 9)])
    w.record("Orchard", 1411, 5.968, datetime.date(1999, 12, 31))
    w.close()


def write_roads(base):
    w = shapefile.Writer(base, shapeType=shapefile.POLYLINE)
    w.field("NAME", "C", size=20)
    w.field("LANES", "N", size=4, decimal=0)
    w.field("LENGTH_KM", "N", size=10, decimal=3)
    w.field("OPENED", "D")
    w.line([[pt(-1, 5.5), pt(6.5, 5.5), pt(14, 6.5)]])
    w.record("River Road", 2, 2.236, datetime.date(1962, 6, 1))
    w.line([[pt(6.5, -1), pt(6.5, 10)]])
    w.record("Mill Street", 4, 1.223, datetime.date(1975, 10, 20))
    w.line([[pt(3.5, 5.5), pt(3.5, 10)], [pt(13.5, 6.8), pt(13.5, 10)]])
    w.record("Orchard Lane", 1, 0.861, datetime.date(2011, 4, 8))
    w.close()


def write_wells(base):
    w = shapefile.Writer(base, shapeType=shapefile.POINT)
    w.field("NAME", "C", size=16)
    w.field("PERMIT", "N", size=6, decimal=0)
    w.field("DEPTH_M", "N", size=8, decimal=2)
    w.field("DRILLED", "D")
    wells = [
        ("North Well", 50311, 42.5, datetime.date(1988, 7, 4), (1, 8)),
        ("Pond Well", 50312, 18.25, datetime.date(2003, 3, 17), (5, 1)),
        ("Island Well", 50407, 61.0, datetime.date(2016, 11, 30), (10, 3)),
        ("Orchard Well", 50522, 35.75, datetime.date(2024, 1, 15), (12, 8)),
        ("Mill Well", 50601, 27.4, datetime.date(1970, 8, 21), (7, -0.5)),
    ]
    for name, permit, depth, drilled, (x, y) in wells:
        w.point(*pt(x, y))
        w.record(name, permit, depth, drilled)
    w.close()


def write_owners(path):
    with open(path, "wb") as dbf:
        w = shapefile.Writer(dbf=dbf)
        w.field("OWNER_ID", "N", size=8, decimal=0)
        w.field("OWNER", "C", size=28)
        w.field("SINCE", "D")
        w.record(1201, "Anna Lindqvist", datetime.date(2015, 3, 2))
        w.record(1202, "Mississippi Land Trust", datetime.date(1994, 6, 30))
        w.record(1340, "Tomas Berg", datetime.date(2008, 2, 29))
        w.record(1411, "Orchard Co-op", datetime.date(1999, 12, 31))
        w.record(1502, "Dale Ferris", datetime.date(2020, 8, 12))  # owns no parcel here
        w.close()


# The GeoTIFF: 4 pixels per block, from block (-1, -1) to block (14, 10).
PIXELS_PER_BLOCK = 4


def write_elevation(path):
    width, height = 15 * PIXELS_PER_BLOCK, 11 * PIXELS_PER_BLOCK
    size = STEP / PIXELS_PER_BLOCK
    rows = []
    for row in range(height):
        y = 10 - (row + 0.5) / PIXELS_PER_BLOCK  # block units, top row first
        values = []
        for col in range(width):
            x = -1 + (col + 0.5) / PIXELS_PER_BLOCK
            # A terrace rising to the east from the river, a ridge in the
            # north, and hollows where the ponds lie.
            height_m = 252.0 + 1.5 * x + 4.0 * max(0.0, y - 6.0)
            for cx, cy in ((3.0, 2.0), (10.0, 3.0)):
                height_m -= 3.0 * max(0.0, 1.0 - ((x - cx) ** 2 + (y - cy) ** 2) / 2.0)
            values.append(int(round(height_m * 10)) / 10.0)
        rows.append(values)
    driver = gdal.GetDriverByName("GTiff")
    ds = driver.Create(path, width, height, 1, gdal.GDT_Int16, ["COMPRESS=DEFLATE"])
    ds.SetGeoTransform((LON0 - STEP, size, 0.0, LAT0 + 10 * STEP, 0.0, -size))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    ds.SetProjection(srs.ExportToWkt())
    band = ds.GetRasterBand(1)
    for row, values in enumerate(rows):
        band.WriteRaster(0, row, width, 1, struct.pack("<%dh" % width, *(round(v) for v in values)))
    ds = None


# The site plan: 100 m per block, origin at the south-west corner of block (0, 0).
def site(x, y):
    return (round(x * 100.0, 3), round(y * 100.0, 3))


def write_site(path):
    ds = ogr.GetDriverByName("DGN").CreateDataSource(path, [
        "SEED=/usr/share/gdal/seed_2d.dgn", "MASTER_UNIT_NAME=m", "SUB_UNIT_NAME=mm",
        "SUB_UNITS_PER_MASTER_UNIT=1000", "UOR_PER_SUB_UNIT=1"])
    layer = ds.CreateLayer("elements")

    def add(level, color, points, closed):
        geometry = ogr.Geometry(ogr.wkbPolygon if closed else ogr.wkbLineString)
        line = ogr.Geometry(ogr.wkbLinearRing) if closed else geometry
        for x, y in points + (points[:1] if closed else []):
            line.AddPoint_2D(*site(x, y))
        if closed:
            geometry.AddGeometry(line)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("Level", level)
        feature.SetField("ColorIndex", color)
        feature.SetGeometry(geometry)
        layer.CreateFeature(feature)

    def rect(x0, y0, x1, y1):
        return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]

    # Level 1, color 3: parcel outlines (shapes); level 2, color 5: ponds and
    # the island; level 3, color 1: road centre lines (line strings).
    for outline in (rect(0, 0, 6, 5), rect(7, 0, 13, 6), rect(0, 6, 3, 9), rect(4, 6, 6, 9),
                    rect(7, 7, 13, 9)):
        add(1, 3, outline, closed=True)
    for water in (rect(2, 1, 4, 3), rect(8, 1, 12, 5), rect(9, 2, 11, 4)):
        add(2, 5, water, closed=True)
    for road in ([(-1, 5.5), (6.5, 5.5), (14, 6.5)], [(6.5, -1), (6.5, 10)],
                 [(3.5, 5.5), (3.5, 10)], [(13.5, 6.8), (13.5, 10)]):
        add(3, 1, road, closed=False)
    ds = None


def fix_header_date(dbf_path):
    """Stores HEADER_DATE as the table's last update (bytes 1 to 3)."""
    with open(dbf_path, "r+b") as f:
        f.seek(1)
        f.write(struct.pack("<BBB", HEADER_DATE.year - 1900, HEADER_DATE.month, HEADER_DATE.day))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "data")
    os.makedirs(out_dir, exist_ok=True)
    for name, write in (("parcels", write_parcels), ("roads", write_roads), ("wells", write_wells)):
        base = os.path.join(out_dir, name)
        write(base)
        fix_header_date(base + ".dbf")
        with open(base + ".prj", "w") as prj:
            prj.write(WGS84_ESRI)
        print("wrote " + base + ".shp (.shx .dbf .prj)")
    for name, write in (("owners.dbf", write_owners), ("elevation.tif", write_elevation),
                        ("site.dgn", write_site)):
        path = os.path.join(out_dir, name)
        write(path)
        if name.endswith(".dbf"):
            fix_header_date(path)
        print("wrote " + path)


if __name__ == "__main__":
    main()
