#!/usr/bin/env bash
# Makes the PNG reader's fixtures and their references. Run by hand; the
# output is committed. Every decodable fixture NAME.png has a reference
# NAME.pam: the image as netpbm's pngtopam -alphapam decodes it (an
# independent decoder), top row first, with an alpha plane; for RGB with a
# tRNS key, Pillow's decode or the chunk writer's own pixels (below).
#   np_*   netpbm pnmtopng writes (-interlace, -transparent, -background,
#          -gamma, -hist, -text, -ztxt, -force)
#   im_*   ImageMagick 6 (convert-im6.q16) writes
#   pil_*  Pillow (Debian's python3-pil) writes
#   own_*  png_chunks.py writes, chunk by chunk, what no tool writes:
#          filter method 1, a damaged IHDR CRC, a 7-byte file, sCAL, oFFs,
#          sBIT, iTXt, low-depth grey with tRNS and bKGD, 16-bit tRNS keys
# Needs: imagemagick, netpbm, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
chunks="$py png_chunks.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f ./*.png ./*.pam

src() {  # src NAME WIDTH HEIGHT gray|rgb MAXVAL
  $chunks source "$work/$1.pnm" "$2" "$3" "$4" "$5"
}

src g1 11 5 gray 1
src g2 9 5 gray 3
src g4 9 5 gray 15
src g8 7 5 gray 255
src g16 7 5 gray 65535
src c8 7 5 rgb 255
src c16 7 5 rgb 65535
src big 33 17 rgb 255
src bigg 33 17 gray 255
src bigg1 33 17 gray 1
# 12 colours: a 4-bit palette.
$py - "$work/c12.ppm" <<'PY'
import sys
w, h = 9, 6
cols = [(i * 20, 255 - i * 17, (i * 53) % 256) for i in range(12)]
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        for x in range(w):
            f.write(bytes(cols[(x + 2 * y) % 12]))
PY

# netpbm
pnmtopng "$work/g1.pnm" > np_gray1.png
pnmtopng "$work/g2.pnm" > np_gray2.png
pnmtopng "$work/g4.pnm" > np_gray4.png
pnmtopng "$work/g8.pnm" > np_gray8.png
pnmtopng "$work/g16.pnm" > np_gray16.png
pnmtopng -force "$work/c8.pnm" > np_rgb8.png
pnmtopng -force "$work/c16.pnm" > np_rgb16.png
key=$($py -c "
d=open('$work/c8.pnm','rb').read().split(b'\n',3)[3]; print('rgb:%02x/%02x/%02x' % tuple(d[3*9:3*9+3]))")
pnmtopng -force -transparent "$key" "$work/c8.pnm" > np_rgb8_trns.png
gkey=$($py -c "
d=open('$work/g8.pnm','rb').read().split(b'\n',3)[3]; v=d[4]; print('rgb:%02x/%02x/%02x' % (v, v, v))")
pnmtopng -transparent "$gkey" "$work/g8.pnm" > np_gray8_trns.png
pnmtopng -hist -background rgb:50/78/d6 -gamma 0.5 "$work/c12.ppm" > np_pal4_hist.png
pnmtopng -interlace "$work/bigg.pnm" > np_gray8_adam7.png
pnmtopng -interlace -force "$work/big.pnm" > np_rgb8_adam7.png
pnmtopng -interlace "$work/bigg1.pnm" > np_gray1_adam7.png
pnmtopng -interlace "$work/c12.ppm" > np_pal4_adam7.png
printf 'Title Dwarf star\nAuthor A. N. Other\nCustom key words\n' > "$work/text"
printf 'Comment squeezed\n' > "$work/ztext"
pnmtopng -text "$work/text" -ztxt "$work/ztext" "$work/g8.pnm" > np_gray8_text.png

# ImageMagick
$im "$work/c8.pnm" "$work/g8.pnm" -compose CopyOpacity -composite PNG32:im_rgba8.png
$im "$work/c16.pnm" "$work/g16.pnm" -compose CopyOpacity -composite PNG64:im_rgba16.png
$im "$work/g8.pnm" "$work/g8.pnm" -compose CopyOpacity -composite -define png:color-type=4 \
    -define png:bit-depth=8 im_graya8.png
$im "$work/g16.pnm" "$work/g16.pnm" -compose CopyOpacity -composite -define png:color-type=4 \
    -define png:bit-depth=16 im_graya16.png
$im "$work/big.pnm" -colors 200 PNG8:im_pal8.png
$im "$work/c12.ppm" -interlace PNG PNG8:im_pal8_adam7.png

# Pillow
$py - "$work" <<'PY'
import sys
from PIL import Image, PngImagePlugin
work = sys.argv[1]
Image.open(work + "/g1.pnm").convert("1").save("pil_bw1.png")
p = Image.open(work + "/c12.ppm").convert("P", palette=Image.ADAPTIVE, colors=4)
p.save("pil_pal2.png", bits=2)
p8 = Image.open(work + "/big.pnm").convert("P", palette=Image.ADAPTIVE, colors=40)
p8.save("pil_pal8_trns.png", transparency=bytes([0, 128, 255, 7] + [255] * 36))
Image.open(work + "/g16.pnm").save("pil_gray16.png")
la = Image.merge("LA", [Image.open(work + "/g8.pnm"), Image.open(work + "/g8.pnm").point(lambda v: 255 - v)])
la.save("pil_graya8.png")
info = PngImagePlugin.PngInfo()
info.add_text("Copyright", "Pillow 2026")
info.add_text("Description", "squeezed words", zip=True)
Image.open(work + "/c8.pnm").save("pil_rgb8_dpi_text.png", dpi=(96, 96), pnginfo=info)
PY

# Chunk by chunk
for name in $($chunks list); do
  $chunks make "$name"
done

for f in *.png; do
  pngtopam -alphapam "$f" > "${f%.png}.pam" 2>/dev/null || rm -f "${f%.png}.pam"
done
# pngtopam leaves RGB tRNS keys opaque: Pillow decodes the 8-bit key, the
# chunk writer gives the 16-bit one (no Debian decoder applies it).
$py - <<'PY'
from PIL import Image
im = Image.open("np_rgb8_trns.png").convert("RGBA")
with open("np_rgb8_trns.pam", "wb") as f:
    f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % im.size)
    f.write(im.tobytes())
PY
$chunks reference16 own_rgb16_trns.pam
