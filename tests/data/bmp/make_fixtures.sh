#!/usr/bin/env bash
# Makes the BMP reader's fixtures and their references. Run by hand; the
# output is committed. Every fixture NAME.bmp has a reference NAME.ppm (or
# NAME.pgm) holding the same image, top row first, decoded by the tool that
# wrote the file:
#   np_*   netpbm: ppmtobmp / pbmtobmp writes, bmptopnm reads
#   im_*   ImageMagick 6 (convert-im6.q16) writes and reads
#   pil_*  Pillow (Debian's python3-pil) writes and reads
#   own_*  this project's bmp_fixture_tools.py, from a file one of the tools
#          wrote, whose reference it shares: RLE4 data (no Debian tool writes
#          RLE4), top-down rows, a palette shorter than the depth allows and
#          colour masks after a 40-byte header.
# Needs: imagemagick, netpbm, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
tools="$py bmp_fixture_tools.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f ./*.bmp ./*.ppm ./*.pgm

src() {  # src NAME WIDTH HEIGHT COLOURS (0: every pixel its own colour)
  $tools source "$work/$1.ppm" "$2" "$3" "$4"
}

# netpbm: 24 bits at odd widths, palettes of 1, 4 and 8 bits, core headers.
for w in 1 3 7 13 33; do
  src rgb$w $w 5 0
  ppmtobmp -bpp 24 "$work/rgb$w.ppm" > np_rgb24_w$w.bmp 2>/dev/null
  bmptopnm np_rgb24_w$w.bmp > np_rgb24_w$w.ppm 2>/dev/null
done
src pal16 13 6 16
ppmtobmp -bpp 4 "$work/pal16.ppm" > np_pal4_w13.bmp 2>/dev/null
bmptopnm np_pal4_w13.bmp > np_pal4_w13.ppm 2>/dev/null
src pal5 7 4 5
ppmtobmp -bpp 8 "$work/pal5.ppm" > np_pal8_w7.bmp 2>/dev/null
bmptopnm np_pal8_w7.bmp > np_pal8_w7.ppm 2>/dev/null
$im "$work/pal16.ppm" -monochrome "$work/bw.pbm"
ppmtobmp -bpp 1 "$work/bw.pbm" > np_bw1_w13.bmp 2>/dev/null
bmptopnm np_bw1_w13.bmp 2>/dev/null | pgmtopgm > np_bw1_w13.pgm
ppmtobmp -os2 -bpp 24 "$work/rgb7.ppm" > np_os2_rgb24_w7.bmp 2>/dev/null
bmptopnm np_os2_rgb24_w7.bmp > np_os2_rgb24_w7.ppm 2>/dev/null
ppmtobmp -os2 -bpp 4 "$work/pal5.ppm" > np_os2_pal4_w7.bmp 2>/dev/null
bmptopnm np_os2_pal4_w7.bmp > np_os2_pal4_w7.ppm 2>/dev/null

# ImageMagick: 16 bits (5-6-5 and 5-5-5 masks), 32 bits with an alpha mask,
# RLE8, 1 bit; version 5 headers unless BMP3 asks for 40 bytes.
src rgb13x4 13 4 0
$im "$work/rgb13x4.ppm" -define bmp:subtype=RGB565 im_rgb565_w13.bmp
$im im_rgb565_w13.bmp -depth 8 im_rgb565_w13.ppm
$im "$work/rgb7.ppm" -define bmp:subtype=RGB555 im_rgb555_w7.bmp
$im im_rgb555_w7.bmp -depth 8 im_rgb555_w7.ppm
$im "$work/rgb3.ppm" -alpha set -channel A -evaluate set 50% +channel -type TrueColorAlpha \
  im_rgba32_w3.bmp
$im im_rgba32_w3.bmp -alpha off -depth 8 im_rgba32_w3.ppm
$im "$work/pal16.ppm" -type Palette -compress RLE BMP3:im_rle8_w13.bmp
$im im_rle8_w13.bmp -depth 8 im_rle8_w13.ppm
src rgb33x3 33 3 0
$im "$work/rgb33x3.ppm" -colors 200 -type Palette -compress RLE BMP3:im_rle8_w33.bmp
$im im_rle8_w33.bmp -depth 8 im_rle8_w33.ppm
$im "$work/pal16.ppm" -monochrome BMP3:im_bw1_w13.bmp
$im im_bw1_w13.bmp -depth 8 pgm:im_bw1_w13.pgm
$im "$work/pal16.ppm" -type Palette BMP3:im_pal4_w13.bmp
$im im_pal4_w13.bmp -depth 8 im_pal4_w13.ppm

# Pillow: gray (a palette of i, i, i), an 8-bit palette, 1 bit, 32 bits.
$py - "$work" <<'PY'
import sys
from PIL import Image
work = sys.argv[1]
rgb = Image.open(work + "/rgb13.ppm")
rgb.convert("L").save("pil_gray8_w13.bmp")
rgb.convert("P", palette=Image.ADAPTIVE, colors=12).save("pil_pal8_w13.bmp")
Image.open(work + "/rgb7.ppm").convert("1").save("pil_bw1_w7.bmp")
Image.open(work + "/rgb33.ppm").convert("RGBA").save("pil_rgba32_w33.bmp")
for name, mode in (("pil_gray8_w13", "L"), ("pil_pal8_w13", "RGB"), ("pil_bw1_w7", "L"),
                   ("pil_rgba32_w33", "RGB")):
    image = Image.open(name + ".bmp").convert(mode)
    image.save(name + (".pgm" if mode == "L" else ".ppm"))
PY

# This project's rewrites of tool-made files, sharing their references.
$tools rle4 im_pal4_w13.bmp own_rle4_w13.bmp
cp im_pal4_w13.ppm own_rle4_w13.ppm
$im "$work/pal5.ppm" -type Palette BMP3:"$work/pal5_4bit.bmp"
$im "$work/pal5_4bit.bmp" -depth 8 own_rle4_w7.ppm
$tools rle4 "$work/pal5_4bit.bmp" own_rle4_w7.bmp
$tools top_down np_rgb24_w7.bmp own_topdown_rgb24_w7.bmp
cp np_rgb24_w7.ppm own_topdown_rgb24_w7.ppm
$tools top_down np_pal4_w13.bmp own_topdown_pal4_w13.bmp
cp np_pal4_w13.ppm own_topdown_pal4_w13.ppm
$tools short_palette np_pal8_w7.bmp own_shortpal8_w7.bmp
cp np_pal8_w7.ppm own_shortpal8_w7.ppm
$tools masks_after_info_header im_rgb565_w13.bmp own_masks565_w13.bmp
cp im_rgb565_w13.ppm own_masks565_w13.ppm
$tools masks_after_info_header im_rgb555_w7.bmp own_masks555_w7.bmp
cp im_rgb555_w7.ppm own_masks555_w7.ppm
ls -l
