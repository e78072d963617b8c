#!/bin/sh
# TIFF images with transparent pixels, written by Pillow (Debian's
# python3-pil, hence /usr/bin/python3): RGBA with one pixel of alpha 0, and
# gray with alpha (16 bits a pixel) with one pixel of alpha 0.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
from PIL import Image

rgba = Image.new("RGBA", (5, 3), (40, 80, 120, 255))
rgba.putpixel((3, 2), (1, 2, 3, 0))
rgba.save("pil_rgba_clear1.tif")

la = Image.new("LA", (5, 3), (90, 255))
la.putpixel((1, 1), (7, 0))
la.save("pil_graya_clear1.tif")
PY
