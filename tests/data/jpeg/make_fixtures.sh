#!/usr/bin/env bash
# Makes the JPEG codec's fixtures and their references. Run by hand; the
# output is committed. References are decoded by djpeg with the fast integer
# inverse DCT, as the codec reads, so that gray and RGB rows match exactly;
# CMYK references are ImageMagick's RGB of the file.
#   rgb_w13.jpg        13 x 10 RGB, cjpeg -quality 90      rgb_w13.ppm
#   gray_w7.jpg        7 x 5 gray, cjpeg -grayscale         gray_w7.pgm
#   progressive_w13    cjpeg -progressive                   progressive_w13.ppm
#   arithmetic_w13     cjpeg -arithmetic (identified as an unsupported variant)
#   comments_w7.jpg    gray_w7.jpg plus two comments by wrjpgcom
#   cmyk_w5.jpg        5 x 3 Adobe CMYK by ImageMagick      cmyk_w5.ppm (djpeg),
#                                                           cmyk_w5_im.ppm (ImageMagick)
#   dpi300_w7.jpg      ImageMagick -density 300 -units PixelsPerInch
#   pil_dpi_w7.jpg     Pillow, 72 x 96 dots per inch
#   truncated_w13.jpg  rgb_w13.jpg cut inside its scan data truncated_w13.ppm
#   bad_length.jpg     SOI then a quantisation table of length 1
# Needs: libjpeg-turbo-progs, imagemagick, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f ./*.jpg ./*.ppm ./*.pgm

# source W H FILE: a binary PPM of smooth gradients with a few sharp edges.
source() {
  $py - "$1" "$2" "$3" <<'PY'
import sys
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
pixels = bytearray()
for y in range(h):
    for x in range(w):
        edge = 200 if (x // 4 + y // 3) % 2 else 0
        pixels += bytes(((x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), (edge + 3 * x * y) % 256))
open(path, "wb").write(b"P6\n%d %d\n255\n" % (w, h) + bytes(pixels))
PY
}

source 13 10 "$work/rgb13.ppm"
source 7 5 "$work/rgb7.ppm"
source 5 3 "$work/rgb5.ppm"

cjpeg -quality 90 "$work/rgb13.ppm" > rgb_w13.jpg
djpeg -dct fast -pnm rgb_w13.jpg > rgb_w13.ppm

cjpeg -grayscale -quality 85 "$work/rgb7.ppm" > gray_w7.jpg
djpeg -dct fast -pnm gray_w7.jpg > gray_w7.pgm

cjpeg -progressive -quality 80 "$work/rgb13.ppm" > progressive_w13.jpg
djpeg -dct fast -pnm progressive_w13.jpg > progressive_w13.ppm

cjpeg -arithmetic "$work/rgb13.ppm" > arithmetic_w13.jpg

wrjpgcom -comment "first comment" gray_w7.jpg > "$work/one.jpg"
printf 'second\001\377 bytes' > "$work/second.txt"
wrjpgcom -cfile "$work/second.txt" "$work/one.jpg" > comments_w7.jpg

$im "$work/rgb5.ppm" -colorspace CMYK -quality 95 cmyk_w5.jpg
djpeg -dct fast -pnm cmyk_w5.jpg > cmyk_w5.ppm
$im cmyk_w5.jpg -colorspace sRGB -depth 8 ppm:cmyk_w5_im.ppm

$im "$work/rgb7.ppm" -density 300 -units PixelsPerInch dpi300_w7.jpg

$py - "$work/rgb7.ppm" pil_dpi_w7.jpg <<'PY'
import sys
from PIL import Image
Image.open(sys.argv[1]).save(sys.argv[2], quality=90, dpi=(72, 96))
PY

# Cut halfway between the start of the scan and the end of the file.
$py - <<'PY'
data = open("rgb_w13.jpg", "rb").read()
scan = data.index(b"\xff\xda")
open("truncated_w13.jpg", "wb").write(data[: scan + (len(data) - scan) // 2])
PY
# djpeg warns of the early end (exit status 2) and decodes what is there.
djpeg -dct fast -pnm truncated_w13.jpg > truncated_w13.ppm 2>/dev/null || true

printf '\377\330\377\333\000\001\000\000\000\000\000\000\000\000' > bad_length.jpg
