#!/usr/bin/python3
"""Writes the sample data set under examples/data/ (or the folder given as $1).

Three small Shapefiles of an imaginary stretch of land by the Mississippi
(longitude/latitude on WGS 84, inside UTM zone 15):

  parcels.shp  polygons: one with a pond (a hole), one with an island in its
               pond, one of two separate parts, and a plain one
  roads.shp    polylines: three streets, one of them in two parts
  wells.shp    points

Each has attribute columns of every kind the dBASE format offers for them
(text, integer, real, date) and a .prj in ESRI's one-line form. The output is
the same bytes at every run, so the committed files can be checked against a
fresh run of this script.
"""

import datetime
import os
import struct
import sys

import shapefile  # pyshp (Debian: python3-pyshp)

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


if __name__ == "__main__":
    main()
