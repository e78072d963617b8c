#!/usr/bin/env bash
# Makes the PICT reader's fixtures and their references. Run by hand; the
# output is committed. Every NAME.pict with a NAME.ppm reference:
#   im_*   ImageMagick 6 (convert-im6.q16) writes version 2 pictures (0x98
#          with a colour table, 0x9A 32-bit with pack type 4) from sources of
#          this project's making; ImageMagick's decode is the reference
#   np_*   netpbm ppmtopict writes an 8-bit 0x98 picture; the reference is
#          its source, checked against ImageMagick's decode
#   own_*  pict_fixture_tools.py writes what no tool writes, with the rows
#          each should show; ImageMagick's decode is compared with them
#          where ImageMagick reads the picture the same way
# Widths avoid ImageMagick's packed-length choice (8-bit rows of 8 to 200
# bytes, 32-bit rows of 67 pixels or more). Needs: imagemagick, netpbm.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
rm -f ./*.pict ./*.ppm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

$im -size 40x9 gradient:red-blue -colors 16 +dither -depth 8 "$work/pal.ppm"
$im "$work/pal.ppm" -type Palette PICT:im_pal16_w40.pict
$im im_pal16_w40.pict -depth 8 ppm:im_pal16_w40.ppm
$im -seed 3 -size 70x5 plasma:fractal -depth 8 "$work/rgb.ppm"
$im "$work/rgb.ppm" PICT:im_rgb32_w70.pict
$im im_rgb32_w70.pict -depth 8 ppm:im_rgb32_w70.ppm
$im -size 37x6 gradient:yellow-navy -colors 9 +dither -depth 8 "$work/np.ppm"
ppmtopict "$work/np.ppm" > np_pal9_w37.pict 2>/dev/null
cp "$work/np.ppm" np_pal9_w37.ppm
$im np_pal9_w37.pict -depth 8 ppm:- | cmp - np_pal9_w37.ppm

$py pict_fixture_tools.py .
for f in own_*.ppm; do
  name=${f%.ppm}
  if $im "$name.pict" -depth 8 ppm:"$work/im.ppm" 2>/dev/null; then
    if cmp -s "$work/im.ppm" "$f"; then echo "$name: ImageMagick agrees"; else echo "$name: ImageMagick differs"; fi
  else
    echo "$name: ImageMagick does not read it"
  fi
done
ls -l
