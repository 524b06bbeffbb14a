#!/usr/bin/env bash
# The main job: the bundled sample data (examples/data/) through kartovex.
#
#   examples/main_job.sh BUILD_DIR [OUT_DIR]
#
# Shows each sample Shapefile with `kartovex info`, reprojects the three of
# them from WGS 84 longitude/latitude to UTM zone 15N (metres) as Shapefiles,
# and writes the parcels as VTK XML poly data (.vtp) for ParaView. Then, with
# the library's Python module (the examples raster.py, filters.py, svg.py):
# clips the elevation GeoTIFF to the parcels, keeps the wells within the
# parcels, joins the owners table to the parcels, and draws an SVG map of the
# parcels and roads. Everything goes into OUT_DIR (default
# BUILD_DIR/main-job). BUILD_DIR is a configured and built tree of this
# project.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2
  exit 2
fi
build=$1
out=${2:-$build/main-job}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data=$here/data
kartovex=$build/bin/kartovex
utm=32615 # WGS 84 / UTM zone 15N: the zone of the sample area (93.3 degrees west)

if [ ! -x "$kartovex" ]; then
  echo "main_job: $kartovex not found: build the project in $build first" >&2
  exit 1
fi
pydir=$(echo "$build"/lib/python3*/dist-packages)
if [ ! -f "$pydir/vtkKartovexPython.py" ]; then
  echo "main_job: the Python module is not in $pydir: build the project with Python in $build" >&2
  exit 1
fi
mkdir -p "$out"

step() { printf '\n==> %s\n' "$*"; }
run() { printf '$ %s\n' "$*"; "$@"; }

step "The sample data: three Shapefiles in $data"
for name in parcels roads wells; do
  run "$kartovex" info "$data/$name.shp"
  echo
done

step "Reprojecting them to UTM zone 15N (code $utm) as Shapefiles in $out"
# --holes groups the polygon rings again, so ponds stay holes of their parcel.
run "$kartovex" convert "$data/parcels.shp" "$out/parcels_utm15n.shp" --to "$utm" --holes
run "$kartovex" convert "$data/roads.shp" "$out/roads_utm15n.shp" --to "$utm"
run "$kartovex" convert "$data/wells.shp" "$out/wells_utm15n.shp" --to "$utm"

step "The reprojected parcels, as the library reads them back"
run "$kartovex" info "$out/parcels_utm15n.shp"

step "The parcels as VTK XML poly data for ParaView, also in UTM zone 15N"
run "$kartovex" convert "$data/parcels.shp" "$out/parcels_utm15n.vtp" --to "$utm"

py() {
  printf '$ PYTHONPATH=%s python3 %s\n' "$pydir" "$*"
  PYTHONPATH="$pydir${PYTHONPATH:+:$PYTHONPATH}" /usr/bin/python3 "$@"
}

step "The elevation GeoTIFF, clipped to the parcels (both WGS 84)"
py "$here/raster.py" "$data/elevation.tif" "$data/parcels.shp" "$out/elevation_parcels.tif"

step "The wells within the parcels, the deep ones among them, the parcels with their owners"
py "$here/filters.py" "$out/wells_utm15n.shp" "$out/parcels_utm15n.shp" "$data/owners.dbf" "$out"

step "An SVG map of the parcels and roads"
py "$here/svg.py" "$out/parcels_utm15n.shp" "$out/roads_utm15n.shp" "$out/map.svg"

step "Done. Files written to $out:"
(cd "$out" && ls -l -- *_utm15n.* elevation_parcels.* wells_in_parcels.* deep_wells.* \
  parcels_owners.* map.svg)
