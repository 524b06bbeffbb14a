#!/usr/bin/env bash
# Regenerates the GDAL-made seeds of the TIFF corpora (gdal_translate and
# gdal_create from a 16 x 12 grid): one per compression and sample layout,
# a GeoTIFF with its world file, a sparse tiled file that claims 16 M pixels
# in 2 KiB, and an uncompressed file just over 64 KiB.
#   fuzz/make_corpus.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
w, h = 16, 12
with open("src.asc", "w") as f:
    f.write(f"ncols {w}\nnrows {h}\nxllcorner 500000\nyllcorner 4000000\ncellsize 30\n")
    for j in range(h):
        f.write(" ".join(str((i * 7 + j * 13) % 251) for i in range(w)) + "\n")
PY
t() { gdal_translate -q "$@" 2>/dev/null; }
t -ot Byte -a_srs EPSG:32631 src.asc none.tif
for c in LZW DEFLATE PACKBITS JPEG ZSTD LERC; do t -ot Byte -co COMPRESS=$c src.asc c_$c.tif; done
t -ot UInt16 -co COMPRESS=LZW -co PREDICTOR=2 -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16 \
  src.asc u16_tiled_pred.tif
t -ot Float32 -co COMPRESS=DEFLATE -co PREDICTOR=3 src.asc f32_pred3.tif
t -ot Int16 -a_srs EPSG:4326 -a_ullr 4 51 5 50 src.asc i16_4326.tif
t -ot Byte -b 1 -b 1 -b 1 -co INTERLEAVE=BAND -co PHOTOMETRIC=RGB src.asc rgb_planar.tif
t -ot Byte -b 1 -b 1 -b 1 -co PHOTOMETRIC=YCBCR -co COMPRESS=JPEG src.asc ycbcr_jpeg.tif
t -ot Byte -co NBITS=1 src.asc bits1.tif
t -ot Byte -scale 0 250 0 15 -co NBITS=4 -co COMPRESS=PACKBITS src.asc bits4.tif
t -ot Byte -co BIGTIFF=YES src.asc bigtiff.tif
t -ot Byte -co TFW=YES -co PROFILE=BASELINE src.asc withtfw.tif
gdal_create -q -of GTiff -outsize 4000 4000 -ot Byte -co SPARSE_OK=TRUE -co TILED=YES sparse.tif
gdal_create -q -of GTiff -outsize 260 260 -ot Byte -burn 7 big_uncompressed.tif
# A file cut short: its strips lie past its end.
head -c 300 none.tif >cut.tif

for dir in tiff_codec tiff; do
  mkdir -p "$here/corpus/$dir"
  for f in none c_LZW c_DEFLATE c_PACKBITS c_JPEG c_ZSTD c_LERC u16_tiled_pred f32_pred3 i16_4326 \
    rgb_planar ycbcr_jpeg bits1 bits4 bigtiff sparse big_uncompressed cut; do
    cp "$f.tif" "$here/corpus/$dir/gdal_$f.tif"
  done
done
# GeoTIFF sets: image, marker line, world file.
mkdir -p "$here/corpus/geotiff_set"
marker="KVX-NEXT-FILE"
{ cat withtfw.tif; printf '%s\n' "$marker"; cat withtfw.tfw; } >"$here/corpus/geotiff_set/baseline_tfw"
{ cat none.tif; printf '%s\n' "$marker"; cat withtfw.tfw; } >"$here/corpus/geotiff_set/keys_and_tfw"
cp i16_4326.tif "$here/corpus/geotiff_set/keys_4326"
{ cat c_DEFLATE.tif; printf '%s\n' "$marker"; head -c 40 withtfw.tfw; } >"$here/corpus/geotiff_set/cut_tfw"
mkdir -p "$here/corpus/world_file"
cp withtfw.tfw "$here/corpus/world_file/gdal.tfw"
