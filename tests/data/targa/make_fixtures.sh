#!/usr/bin/env bash
# Makes the Targa reader's fixtures and their references. Run by hand; the
# output is committed. Every fixture NAME.tga has a reference NAME.ppm, the
# same image top row first, decoded by the tool that wrote it:
#   im_*   ImageMagick 6 (convert-im6.q16; read back with -auto-orient, since
#          it keeps rows as stored otherwise)
#   np_*   netpbm pamtotga writes, tgatoppm reads
#   pil_*  Pillow (Debian's python3-pil) writes and reads
#   own_*  targa_fixture_tools.py, which writes both: RLE packets crossing
#          rows, 16-bit pixels, 16-bit colour-map entries, an image ID, an
#          extension area marking real alpha.
# Needs: imagemagick, netpbm, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f ./*.tga ./*.ppm

$im -size 13x5 gradient:red-blue -depth 8 "$work/rgb.ppm"
$im "$work/rgb.ppm" -colors 12 -depth 8 "$work/few.ppm"

imref() { $im "$1.tga" -auto-orient -alpha off -depth 8 "ppm:$1.ppm"; }
$im "$work/rgb.ppm" -compress None im_type2_w13.tga && imref im_type2_w13
$im "$work/rgb.ppm" -compress RLE im_type10_w13.tga && imref im_type10_w13
$im "$work/few.ppm" -type Palette -compress None im_type1_w13.tga && imref im_type1_w13
$im "$work/few.ppm" -type Palette -compress RLE im_type9_w13.tga && imref im_type9_w13
$im "$work/rgb.ppm" -colorspace Gray -compress None im_type3_w13.tga && imref im_type3_w13
$im "$work/rgb.ppm" -colorspace Gray -compress RLE im_type11_w13.tga && imref im_type11_w13
$im "$work/rgb.ppm" -alpha set -channel A -evaluate set 50% +channel im_rgba32_w13.tga
imref im_rgba32_w13

pamtotga -rgb "$work/rgb.ppm" > np_rgb_w13.tga 2>/dev/null
tgatoppm np_rgb_w13.tga > np_rgb_w13.ppm 2>/dev/null
pamtotga -cmap "$work/few.ppm" > np_cmap_w13.tga 2>/dev/null
tgatoppm np_cmap_w13.tga > np_cmap_w13.ppm 2>/dev/null
pamtotga -rgb -norle "$work/rgb.ppm" > np_rgb_norle_w13.tga 2>/dev/null
tgatoppm np_rgb_norle_w13.tga > np_rgb_norle_w13.ppm 2>/dev/null

pil() {  # pil SOURCE OUT.tga MODE SAVE-ARGUMENTS
  $py - "$1" "$2" "$3" "$4" <<'PY'
import sys
from PIL import Image
src, out, mode, args = sys.argv[1:5]
Image.open(src).convert(mode).save(out, **eval("dict(" + args + ")"))
Image.open(out).convert("RGB").save(out[:-4] + ".ppm")
PY
}
pil "$work/rgb.ppm" pil_rgb_footer_w13.tga RGB ""
pil "$work/rgb.ppm" pil_rgb_rle_w13.tga RGB "rle=True"
pil "$work/rgb.ppm" pil_rgb_topdown_w13.tga RGB "orientation=1"
pil "$work/few.ppm" pil_pal_rle_w13.tga P "rle=True"
pil "$work/rgb.ppm" pil_gray_w13.tga L ""

$py targa_fixture_tools.py .
