#!/usr/bin/env bash
# Makes the TIFF reader's fixtures. Run by hand; the output is committed.
#   pil_*  Pillow (Debian's python3-pil)
#   cp_*   tiffcp from a Pillow file (compressions, tiles, byte order)
#   set_*  tiffset on a copy of a Pillow file (single tags)
#   im_*   ImageMagick 6
#   raw_*  raw2tiff from raw bytes
#   np_*   netpbm's pamtotiff
#   own_*, bad_*  tiff_fixture_tools.py, tag by tag, for what no tool writes
#          (old JPEG, absent RowsPerStrip, strip claims over 512 MiB, band
#          lists, QVR records, big-endian copies, damaged directories)
# Needs: libtiff-tools, imagemagick, netpbm, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=/usr/bin/convert-im6.q16
tools="$py tiff_fixture_tools.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f ./*.tif

$tools source "$work/rgb.png" 20 10 RGB
$tools source "$work/rgb300.png" 256 300 RGB
$tools source "$work/gray.png" 20 10 L

# Pillow.
$py - "$work" <<'PY'
import sys
from PIL import Image
work = sys.argv[1]
rgb = Image.open(work + '/rgb.png')
rgb.save('pil_rgb.tif')
rgb.convert('L').save('pil_gray8.tif')
rgb.convert('P', palette=Image.ADAPTIVE, colors=16).save('pil_palette8.tif')
rgb.convert('1').save('pil_bw1.tif')
rgb.convert('F').save('pil_float32.tif')
rgba = rgb.convert('RGBA')
rgba.putalpha(128)
rgba.save('pil_rgba.tif')
PY

# tiffcp: compressions, byte order, tiles.
tiffcp -c lzw pil_rgb.tif cp_rgb_lzw.tif
tiffcp -c packbits pil_gray8.tif cp_gray8_packbits.tif
tiffcp -c zip pil_gray8.tif cp_gray8_zip.tif
tiffcp -B pil_gray8.tif cp_gray8_be.tif
tiffcp -c g4 pil_bw1.tif cp_bw1_g4.tif
$py -c "from PIL import Image; Image.open('$work/rgb300.png').save('$work/rgb300.tif')"
tiffcp -c jpeg:r -t -w 256 -l 256 "$work/rgb300.tif" cp_rgb300_jpeg_tiled.tif

# tiffset: single tags on copies.
cp pil_gray8.tif set_orientation6.tif
tiffset -s 274 6 set_orientation6.tif
cp pil_gray8.tif set_density300.tif
tiffset -s 282 300 set_density300.tif
tiffset -s 283 300 set_density300.tif
tiffset -s 296 2 set_density300.tif

# ImageMagick: 4-bit grey. netpbm: min-is-white grey.
$im "$work/gray.png" -depth 4 -compress none im_gray4.tif
$py -c "from PIL import Image; Image.open('$work/gray.png').save('$work/gray.pgm')"
pamtotiff -miniswhite "$work/gray.pgm" > np_gray8_miniswhite.tif

# raw2tiff: 16-bit grey from raw bytes.
$py -c "import sys; sys.stdout.buffer.write(bytes(range(0, 256, 2)) * 1)" > "$work/raw16"
raw2tiff -c none -w 8 -l 8 -d short -p minisblack "$work/raw16" raw_gray16.tif

# Tag by tag.
$tools handmade
tiffcp -B own_gray3.tif own_gray3_be.tif
