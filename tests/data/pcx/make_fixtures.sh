#!/usr/bin/env bash
# Makes the PCX reader's fixtures and their references. Run by hand; the
# output is committed. Every fixture NAME.pcx has a reference NAME.ppm, the
# same image, decoded by the tool that wrote it:
#   np_*   netpbm ppmtopcx writes, pcxtoppm reads
#   im_*   ImageMagick 6 (convert-im6.q16) writes and reads
#   pil_*  Pillow (Debian's python3-pil) writes and reads
#   own_*  pcx_fixture_tools.py, which writes both: version 3 without a
#          trailer palette, runs crossing lines and planes, lines shorter
#          than the width, uncompressed data.
# 1-bit references come from Pillow whoever wrote the file: netpbm and
# ImageMagick ignore the header's two palette entries.
# Needs: imagemagick, netpbm, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f ./*.pcx ./*.ppm

$im -size 13x5 gradient:red-blue -depth 8 "$work/rgb.ppm"
$im "$work/rgb.ppm" -colors 12 -depth 8 "$work/few.ppm"
$im -size 13x5 pattern:checkerboard -monochrome "$work/bw.pbm"

pilref() { $py -c "import sys; from PIL import Image; Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])" "$1.pcx" "$1.ppm"; }

ppmtopcx -8bit "$work/few.ppm" > np_8bit_w13.pcx 2>/dev/null
pcxtoppm np_8bit_w13.pcx > np_8bit_w13.ppm 2>/dev/null
ppmtopcx -24bit "$work/rgb.ppm" > np_24bit_w13.pcx 2>/dev/null
pcxtoppm np_24bit_w13.pcx > np_24bit_w13.ppm 2>/dev/null
ppmtopcx -planes 4 "$work/few.ppm" > np_planes4_w13.pcx 2>/dev/null
pcxtoppm np_planes4_w13.pcx > np_planes4_w13.ppm 2>/dev/null
ppmtopcx -packed "$work/few.ppm" > np_packed4_w13.pcx 2>/dev/null
pcxtoppm np_packed4_w13.pcx > np_packed4_w13.ppm 2>/dev/null
pnmtopnm "$work/bw.pbm" | ppmtopcx > np_1bit_w13.pcx 2>/dev/null
pilref np_1bit_w13

$im "$work/rgb.ppm" im_24bit_w13.pcx && $im im_24bit_w13.pcx -depth 8 ppm:im_24bit_w13.ppm
$im "$work/few.ppm" -type Palette im_8bit_w13.pcx && $im im_8bit_w13.pcx -depth 8 ppm:im_8bit_w13.ppm
$im "$work/bw.pbm" im_1bit_w13.pcx && pilref im_1bit_w13

for mode in 1 L P RGB; do
  src="$work/rgb.ppm"
  [ "$mode" = P ] && src="$work/few.ppm"
  [ "$mode" = 1 ] && src="$work/bw.pbm"
  $py -c "import sys; from PIL import Image; Image.open(sys.argv[1]).convert(sys.argv[3]).save(sys.argv[2])" \
    "$src" "pil_${mode}_w13.pcx" "$mode"
  pilref "pil_${mode}_w13"
done

$py pcx_fixture_tools.py .
