"""Targa files no Debian tool writes, each with its PPM reference (top row
first): RLE packets that cross rows, 16-bit pixels and colour-map entries,
an image ID before the colour map, and an extension area whose attributes
type marks the alpha of a 24-bit-looking file. Usage: targa_fixture_tools.py DIR"""
import os
import struct
import sys


def header(image_type, width, height, depth, descriptor=0, map_type=0, map_length=0,
           entry_bits=0, id_length=0):
    return struct.pack("<BBBHHBHHHHBB", id_length, map_type, image_type, 0, map_length,
                       entry_bits, 0, 0, width, height, depth, descriptor)


def footer(extension_offset=0):
    return struct.pack("<II", extension_offset, 0) + b"TRUEVISION-XFILE.\0"


def ppm(path, width, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, len(rows)))
        for row in rows:
            f.write(bytes(c for px in row for c in px))


def widen(v):
    return v * 255 // 31


def write(directory, name, data, width, rows_top_first):
    with open(os.path.join(directory, name + ".tga"), "wb") as f:
        f.write(data)
    ppm(os.path.join(directory, name + ".ppm"), width, rows_top_first)


def main(directory):
    # 3 x 3 true colour, RLE: a run of 5 crosses into row 2, a raw packet of
    # 3 crosses into row 3; bottom-up rows.
    a, b, c, d = (10, 20, 30), (200, 100, 50), (1, 2, 3), (90, 80, 70)
    bgr = lambda p: bytes((p[2], p[1], p[0]))
    data = header(10, 3, 3, 24) + bytes([0x84]) + bgr(a) + bytes([0x02]) + bgr(b) + bgr(c) + bgr(d)
    data += bytes([0x80]) + bgr(b) + footer()
    stored = [[a, a, a], [a, a, b], [c, d, b]]
    write(directory, "own_rle_cross_w3", data, 3, stored[::-1])

    # 16-bit pixels, top-down, with an image ID.
    values = [0x7FFF, 0x0421, 0x7C00, 0x03E0, 0x001F, 0x0000]
    data = header(2, 3, 2, 16, descriptor=0x20, id_length=4) + b"test"
    data += b"".join(struct.pack("<H", v) for v in values) + footer()
    px = lambda v: (widen(v >> 10 & 31), widen(v >> 5 & 31), widen(v & 31))
    write(directory, "own_rgb16_topdown_w3", data, 3, [[px(v) for v in values[:3]],
                                                      [px(v) for v in values[3:]]])

    # A colour map of 16-bit entries, RLE palette pixels crossing rows.
    entries = [0x7FFF, 0x7C00, 0x001F]
    data = header(9, 2, 2, 8, map_type=1, map_length=3, entry_bits=16)
    data += b"".join(struct.pack("<H", v) for v in entries)
    data += bytes([0x82, 1, 0x00, 2]) + footer()
    stored = [[px(0x7C00), px(0x7C00)], [px(0x7C00), px(0x001F)]]
    write(directory, "own_cmap16_rle_w2", data, 2, stored[::-1])

    # 32-bit pixels whose extension area says the alpha is real; the
    # reference holds the colours.
    pixels = [(5, 6, 7, 128), (8, 9, 10, 255)]
    body = header(2, 2, 1, 32) + b"".join(bytes((p[2], p[1], p[0], p[3])) for p in pixels)
    extension = bytearray(495)
    extension[0:2] = struct.pack("<H", 495)
    extension[494] = 4
    data = body + bytes(extension) + footer(len(body))
    write(directory, "own_rgba32_ext_w2", data, 2, [[p[:3] for p in pixels]])


if __name__ == "__main__":
    main(sys.argv[1])
