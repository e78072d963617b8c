#!/usr/bin/env bash
# Makes the GIF reader's fixtures and their references. Run by hand; the
# output is committed. Every fixture NAME.gif whose data is whole has a
# reference NAME.ppm (the image's colours, top row first) decoded by another
# tool; transparent fixtures also have NAME.alpha.pgm (0 where the pixel is
# the transparent colour, 255 elsewhere):
#   im_*   ImageMagick 6 (convert-im6.q16) writes; giftopnm reads
#   np_*   netpbm pamtogif writes; giftopnm reads
#   pil_*  Pillow (Debian's python3-pil) writes and reads
#   own_*  gif_fixture_tools.py rewrites a tool-made file with its own writer;
#          giftopnm reads. The damaged ones (cut, endcode) and the one
#          without any colour table have no reference: the tests compare them
#          with the file they were made from.
# Needs: imagemagick, netpbm, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
tools="$py gif_fixture_tools.py"
rm -f ./*.gif ./*.ppm ./*.pgm

ref() {  # ref NAME: the colours (and alpha) giftopnm decodes
  if [ "${2:-}" = alpha ]; then
    giftopnm -alphaout="$1.alpha.pbm" "$1.gif" > "$1.ppm" 2>/dev/null
    pgmtopgm < "$1.alpha.pbm" > "$1.alpha.pgm"
    rm "$1.alpha.pbm"
  else
    giftopnm "$1.gif" > "$1.ppm" 2>/dev/null
  fi
}

# ImageMagick: 16 colours, interlaced (10 rows), a transparent colour, and a
# noisy 256-colour image large enough to fill the code table.
$im -size 13x7 gradient:red-blue -colors 16 +dither im_pal16_w13.gif
ref im_pal16_w13
$im -seed 7 -size 13x10 plasma:fractal -colors 30 -interlace GIF im_interlace_w13.gif
ref im_interlace_w13
$im -size 13x7 gradient:white-green -colors 8 +dither -transparent white im_transparent_w13.gif
ref im_transparent_w13 alpha
$im -seed 3 -size 97x61 xc: +noise Random -colors 256 +dither im_noise_w97.gif
ref im_noise_w97

# netpbm: interlaced and transparent.
$im -size 7x11 gradient:yellow-navy -colors 12 +dither ppm:- | pamtogif -interlace > np_interlace_w7.gif 2>/dev/null
ref np_interlace_w7
giftopnm im_pal16_w13.gif 2>/dev/null | pamtogif -transparent=rgb:ff/00/00 > np_transparent_w13.gif 2>/dev/null
ref np_transparent_w13 alpha

# Pillow: a transparent index, and an interlaced image (Pillow interlaces
# images of 16 rows or more).
$py - <<'PY'
from PIL import Image
im = Image.open("im_noise_w97.gif").convert("RGB").resize((21, 17))
p = im.quantize(colors=40)
p.save("pil_transparent_w21.gif", transparency=5, interlace=False)
p.save("pil_interlace_w21.gif", interlace=True)
for name in ("pil_transparent_w21", "pil_interlace_w21"):
    image = Image.open(name + ".gif")
    image.convert("RGB").save(name + ".ppm")
    if "transparency" in image.info:
        t = image.info["transparency"]
        alpha = Image.new("L", image.size)
        alpha.putdata([0 if v == t else 255 for v in image.getdata()])
        alpha.save(name + ".alpha.pgm")
PY

# This project's rewrites.
$tools local16 im_pal16_w13.gif own_local16_w13.gif
ref own_local16_w13
$tools subblock1 im_pal16_w13.gif own_subblock1_w13.gif
ref own_subblock1_w13
$tools noclear im_noise_w97.gif own_noclear_w97.gif
ref own_noclear_w97
$tools cut im_noise_w97.gif own_cut_w97.gif 3000
$tools endcode im_noise_w97.gif own_endcode_w97.gif 1000
$tools notable im_pal16_w13.gif own_notable_w13.gif
ls -l
