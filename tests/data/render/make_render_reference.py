#!/usr/bin/python3
"""Fixtures and expected pixels of whole-pipe renders.

Writes small BMP files beside this script and RenderReference.inc, whose
expected pixels come only from Pillow's decoding of those files (Debian's
python3-pil) and from the nearest-neighbour rule of the scaler:
row r of an output of height out shows input row floor((r + 0.5) * in / out);
column i shows input column trunc(i * in / out + 0.5), or, when the output
is at least twice as wide (out // 2 >= in), input column i repeated up to
output column trunc(out / in * (i + 1) + 0.5). Windows are taken only where
that rule is unambiguous: whole images, and windows fully inside the image
at whole-number zooms and origins on pixel boundaries. A whole-image frame
that shrinks reads only the source pixels from the first target pixel's
position to the last one's (see whole_image_region).

Smooth (quality 1) cases use the resampling reference of
../resample/make_reference.py (Mitchell, not fast).

Each case lists, per output pixel, top row first: format 0 the bit (1 ink),
format 1 the gray level, format 2 the index, format 3 R, G, B, A. Renders
use the pipe's first colours: background opaque white, foreground opaque
black. Run with /usr/bin/python3.
"""
import math
import os
import struct
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "resample"))
import make_reference  # noqa: E402


def write_bitonal_bmp(path, ink, white_first):
    """A 1-bit BMP (40-byte header) of the ink grid (1 = black), with palette
    white then black, or black then white."""
    h, w = len(ink), len(ink[0])
    stride = ((w + 31) // 32) * 4
    palette = [(255, 255, 255), (0, 0, 0)] if white_first else [(0, 0, 0), (255, 255, 255)]
    rows = b""
    for y in reversed(range(h)):
        row = bytearray(stride)
        for x in range(w):
            value = ink[y][x] if white_first else 1 - ink[y][x]
            if value:
                row[x // 8] |= 0x80 >> (x % 8)
        rows += bytes(row)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(rows), 2835, 2835, 2, 2)
    with open(path, "wb") as f:
        f.write(header + info + table + rows)


def decoded(name):
    image = Image.open(os.path.join(HERE, name))
    image.load()
    return image


def nearest(grid, tw, th):
    return make_reference.nearest(whole_image_region(grid, tw, th), tw, th)


def smooth(grid, tw, th):
    return make_reference.gray_chain(6, whole_image_region(grid, tw, th), tw, th, False)


def whole_image_region(grid, tw, th):
    """The source pixels a whole-image frame of tw x th at (0, 0) reads: from
    the first target pixel's position to the last one's, rounded, that is
    columns 0 to round((tw - 1) * (W / tw)) and rows 0 to
    round((th - 1) * (H / th)) (the whole image when enlarging). They are
    resized to exactly tw x th."""
    h, w = len(grid), len(grid[0])
    rw = min(w, math.floor((tw - 1) * (w / tw) + 0.5) + 1)
    rh = min(h, math.floor((th - 1) * (h / th) + 0.5) + 1)
    assert -(-rw * tw // w) == tw and -(-rh * th // h) == th
    return [row[:rw] for row in grid[:rh]]


def zoomed_window(grid, k, ox, oy, w, h):
    """Output pixel (x, y) of an integral zoom k with the image's corner at
    (ox, oy) (multiples of k, window inside the image)."""
    return [[grid[(y - oy) // k][(x - ox) // k] for x in range(w)] for y in range(h)]


def flat_rgba(grid):
    return [v for row in grid for (r, g, b) in row for v in (r, g, b, 255)]


def flat(grid):
    return [v for row in grid for v in row]


def main():
    # Sources.
    rgb_w, rgb_h = 16, 12
    rgb = Image.new("RGB", (rgb_w, rgb_h))
    rgb.putdata([((x * 16 + 5) % 256, (y * 21 + 3) % 256, (x * 7 + y * 11) % 256)
                 for y in range(rgb_h) for x in range(rgb_w)])
    rgb.save(os.path.join(HERE, "rgb24_16x12.bmp"))
    for w, h in ((64, 48), (20, 15)):
        gray = Image.new("L", (w, h))
        gray.putdata([v for row in make_reference.pattern(w, h) for v in row])
        gray.save(os.path.join(HERE, f"gray8_{w}x{h}.bmp"))
    ink = [[1 if (x + 2 * y) % 5 == 0 or x == y else 0 for x in range(13)] for y in range(6)]
    write_bitonal_bmp(os.path.join(HERE, "bw_white_first_13x6.bmp"), ink, True)
    write_bitonal_bmp(os.path.join(HERE, "bw_black_first_13x6.bmp"), ink, False)

    # What Pillow reads back.
    im = decoded("rgb24_16x12.bmp").convert("RGB")
    pix = list(im.getdata())
    rgb_grid = [pix[y * rgb_w:(y + 1) * rgb_w] for y in range(rgb_h)]
    grays = {}
    for w, h in ((64, 48), (20, 15)):
        g = list(decoded(f"gray8_{w}x{h}.bmp").convert("L").getdata())
        grays[(w, h)] = [g[y * w:(y + 1) * w] for y in range(h)]
    inks = {}
    for name in ("bw_white_first_13x6.bmp", "bw_black_first_13x6.bmp"):
        g = list(decoded(name).convert("L").getdata())
        inks[name] = [[1 if g[y * 13 + x] == 0 else 0 for x in range(13)] for y in range(6)]

    cases = []  # file, frame w, frame h, origin x, origin y, width, height, quality, format, pixels

    def add(name, fw, fh, ox, oy, w, h, quality, fmt, pixels):
        assert len(pixels) == w * h * (4 if fmt == 3 else 1), name
        cases.append((name, fw, fh, ox, oy, w, h, quality, fmt, pixels))

    name = "rgb24_16x12.bmp"
    add(name, 16, 12, 0, 0, 16, 12, 0, 3, flat_rgba(rgb_grid))
    for tw, th in ((32, 24), (8, 6), (4, 3), (12, 9), (40, 30)):
        add(name, tw, th, 0, 0, tw, th, 0, 3, flat_rgba(nearest(rgb_grid, tw, th)))
    add(name, 16, 12, -3, -2, 7, 5, 0, 3, flat_rgba(zoomed_window(rgb_grid, 1, -3, -2, 7, 5)))
    add(name, 32, 24, -6, -4, 10, 8, 0, 3, flat_rgba(zoomed_window(rgb_grid, 2, -6, -4, 10, 8)))
    add(name, 48, 36, -9, -6, 12, 9, 0, 3, flat_rgba(zoomed_window(rgb_grid, 3, -9, -6, 12, 9)))
    # The raster has the image's size but the frame zooms: not a plain copy.
    add(name, 32, 24, 0, 0, 16, 12, 0, 3, flat_rgba(zoomed_window(rgb_grid, 2, 0, 0, 16, 12)))
    mirrored = [list(reversed(row)) for row in rgb_grid]
    add(name, -16, 12, 16, 0, 16, 12, 0, 3, flat_rgba(mirrored))

    g = grays[(64, 48)]
    add("gray8_64x48.bmp", 32, 24, 0, 0, 32, 24, 0, 1, flat(nearest(g, 32, 24)))
    add("gray8_64x48.bmp", 64, 48, -10, -7, 20, 9, 0, 1, flat(zoomed_window(g, 1, -10, -7, 20, 9)))
    add("gray8_64x48.bmp", 64, 48, 0, 0, 64, 48, 1, 1, flat(g))
    add("gray8_64x48.bmp", 29, 21, 0, 0, 29, 21, 1, 1,
        flat(smooth(g, 29, 21)))
    add("gray8_20x15.bmp", 50, 40, 0, 0, 50, 40, 1, 1,
        flat(smooth(grays[(20, 15)], 50, 40)))

    for name, grid in inks.items():
        paper_ink = [[(0, 0, 0) if v else (255, 255, 255) for v in row] for row in grid]
        add(name, 13, 6, 0, 0, 13, 6, 0, 3, flat_rgba(paper_ink))
        add(name, 13, 6, 0, 0, 13, 6, 0, 0, flat(grid))
        add(name, 13, 6, 0, 0, 13, 6, 0, 1, [0 if v else 255 for v in flat(grid)])
        add(name, 13, 6, 0, 0, 13, 6, 0, 2, flat(grid))
        big = nearest(grid, 26, 12)
        add(name, 26, 12, 0, 0, 26, 12, 0, 2, flat(big))
        add(name, 26, 12, 0, 0, 26, 12, 1, 2, flat(big))

    lines = ["// Made by make_render_reference.py from Pillow's decoding; do not edit.",
             "#pragma once",
             "#include <vector>",
             "namespace RenderReference {",
             "struct Case {",
             "  const char* file;",
             "  int frameWidth, frameHeight, originX, originY, width, height, quality, format;",
             "  std::vector<int> pixels;",
             "};",
             "inline const std::vector<Case> kCases = {"]
    for c in cases:
        values = ", ".join(str(v) for v in c[9])
        lines.append('    {"%s", %d, %d, %d, %d, %d, %d, %d, %d, {%s}},' % (c[:9] + (values,)))
    lines.append("};")
    lines.append("}  // namespace RenderReference")
    with open(os.path.join(HERE, "RenderReference.inc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
