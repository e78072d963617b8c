#!/usr/bin/env bash
# Makes the sources of the host-bitmap, thumbnail and reorientation tests and
# their expected pixels. Run by hand; the output is committed.
#   NAME.bmp / NAME.png  a source, written by Pillow or ImageMagick
#   NAME.pam             Pillow's decoding of it (RGBA, top row first)
#   rot_N.pam            the coordinate-coded source reoriented by numpy
#   own_*.png            written chunk by chunk (Python zlib): what no tool writes
# Needs: python3-pil, python3-numpy, imagemagick.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
im=convert-im6.q16
rm -f ./*.bmp ./*.png ./*.pam

$py - <<'PY'
import numpy as np
from PIL import Image

def pam(name, img):
    rgba = img.convert('RGBA')
    w, h = rgba.size
    with open(name, 'wb') as f:
        f.write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' % (w, h))
        f.write(rgba.tobytes())

def expect(name):
    pam(name.rsplit('.', 1)[0] + '.pam', Image.open(name))

def pattern(w, h, f):
    return [f(x, y) for y in range(h) for x in range(w)]

# 24-bit RGB, width 3: every byte different.
rgb = Image.new('RGB', (3, 4))
rgb.putdata(pattern(3, 4, lambda x, y: (10 + 40 * x + y, 200 - 30 * y, 7 * x + 50 * y)))
rgb.save('pil_rgb24_w3.bmp')
expect('pil_rgb24_w3.bmp')

# 8-bit gray of widths 1, 3 and 5.
for w in (1, 3, 5):
    g = Image.new('L', (w, 3))
    g.putdata(pattern(w, 3, lambda x, y: (17 * x + 90 * y + 5) % 256))
    g.save('pil_gray_w%d.png' % w)
    expect('pil_gray_w%d.png' % w)

# 8-bit palette of width 6 with five colours.
p = Image.new('P', (6, 3))
p.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 240, 10, 30, 20, 10])
p.putdata(pattern(6, 3, lambda x, y: (x + y) % 5))
p.save('pil_pal_w6.bmp')
expect('pil_pal_w6.bmp')

# 1-bit of widths 1, 9 and 13: Pillow writes black as entry 0 (b0); the
# same images with the palette and every bit exchanged (w0).
for w in (1, 9, 13):
    b = Image.new('1', (w, 5))
    b.putdata(pattern(w, 5, lambda x, y: 255 if (x * 3 + y * 5) % 7 < 3 else 0))
    b.save('pil_bw_b0_w%d.bmp' % w)
    expect('pil_bw_b0_w%d.bmp' % w)
    data = bytearray(open('pil_bw_b0_w%d.bmp' % w, 'rb').read())
    offset = int.from_bytes(data[10:14], 'little')
    assert data[54:57] == b'\x00\x00\x00' and data[58:61] == b'\xff\xff\xff'
    data[54:62] = b'\xff\xff\xff\x00\x00\x00\x00\x00'
    for i in range(offset, len(data)):
        data[i] ^= 0xFF
    open('pil_bw_w0_w%d.bmp' % w, 'wb').write(bytes(data))
    expect('pil_bw_w0_w%d.bmp' % w)

# RGBA, width 3, with several alphas.
a = Image.new('RGBA', (3, 2))
a.putdata(pattern(3, 2, lambda x, y: (60 * x, 100 + 50 * y, 30, (255, 128, 0)[x])))
a.save('pil_rgba_w3.png')
expect('pil_rgba_w3.png')

# Thumbnail sources: flat gray ramps of the sizes the fit rule treats apart.
for w, h in ((1000, 500), (2000, 100), (1, 1000), (1000, 1)):
    r = Image.new('L', (w, h))
    r.putdata(pattern(w, h, lambda x, y: (x * 255 // max(1, w - 1) + y * 255 // max(1, h - 1)) // 2))
    r.save('pil_ramp_%dx%d.png' % (w, h))
# A 300 x 170 RGB source with every pixel distinct enough to spot a resample.
s = Image.new('RGB', (300, 170))
s.putdata(pattern(300, 170, lambda x, y: (x % 256, (x * 7 + y * 3) % 256, y)))
s.save('pil_rgb_300x170.png')
# Four flat quadrants.
q = Image.new('RGB', (1000, 500))
q.putdata(pattern(1000, 500, lambda x, y: [(200, 30, 30), (30, 200, 30), (30, 30, 200), (230, 230, 40)][(x >= 500) + 2 * (y >= 250)]))
q.save('pil_quadrants_1000x500.png')
# Bitonal sources: black bars on white.
for w, h in ((300, 170), (1000, 500), (2000, 1000)):
    b = Image.new('1', (w, h), 1)
    b.putdata(pattern(w, h, lambda x, y: 0 if (x // 50) % 2 == 0 else 255))
    b.save('pil_bw_%dx%d.png' % (w, h))

# A gray PNG that claims 50000 x 50000 pixels (its bitmap would pass 2 GiB)
# and holds one compressed row.
import struct, zlib
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
with open('own_gray_huge.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n')
    f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', 50000, 50000, 8, 0, 0, 0, 0)))
    f.write(chunk(b'IDAT', zlib.compress(b'\x00' * 50001)))
    f.write(chunk(b'IEND', b''))

# Reorientation: gray value x + 16 y on 5 x 3, and numpy's view of each
# rotation code: 1 mirror, 2 anti-transpose, 3 rows reversed, other transpose.
src = np.array([[x + 16 * y for x in range(5)] for y in range(3)], dtype=np.uint8)
Image.fromarray(src, 'L').save('pil_coords_5x3.png')
for code, out in ((0, src), (1, np.fliplr(src)), (2, np.rot90(src, 2).T),
                  (3, np.flipud(src)), (7, src.T)):
    pam('rot_%d.pam' % code, Image.fromarray(np.ascontiguousarray(out), 'L'))
PY

# 16-bit RGB with 5-bit channels, by ImageMagick; Pillow's decoding.
$py -c "
from PIL import Image
i = Image.new('RGB', (7, 3))
i.putdata([(x * 36, y * 100, 255 - x * 30) for y in range(3) for x in range(7)])
i.save('/dev/stdout', 'PPM')" > rgb7.ppm
$im rgb7.ppm -define bmp:subtype=RGB555 im_rgb555_w7.bmp
rm -f rgb7.ppm
$py -c "
from PIL import Image
i = Image.open('im_rgb555_w7.bmp').convert('RGBA')
w, h = i.size
open('im_rgb555_w7.pam', 'wb').write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' % (w, h) + i.tobytes())"
