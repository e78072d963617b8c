"""PCX files no Debian tool writes, each with its PPM reference: version 3
8-bit data without a trailer palette (16 header entries, the rest a gray
ramp), runs that cross lines and planes, lines shorter than the width, and
uncompressed data. Usage: pcx_fixture_tools.py DIR"""
import os
import struct
import sys


def header(version, encoding, bits, planes, width, height, bytes_per_line, color_map=b"",
           palette_info=1):
    h = struct.pack("<BBBBHHHHHH", 10, version, encoding, bits, 0, 0, width - 1, height - 1, 0, 0)
    h += color_map.ljust(48, b"\0") + b"\0" + bytes([planes])
    h += struct.pack("<HH", bytes_per_line, palette_info)
    return h.ljust(128, b"\0")


def ppm(path, width, pixels):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, len(pixels) // width))
        f.write(bytes(c for px in pixels for c in px))


def write(directory, name, data, width, pixels):
    with open(os.path.join(directory, name + ".pcx"), "wb") as f:
        f.write(data)
    ppm(os.path.join(directory, name + ".ppm"), width, pixels)


def main(directory):
    # Version 3, 8 bits, no trailer: indexes 2 and 20 (header entry, ramp entry).
    cmap = bytes([9, 8, 7] * 16)
    data = header(3, 1, 8, 1, 2, 1, 2, cmap) + bytes([2, 20])
    write(directory, "own_v3_8bit_w2", data, 2, [(9, 8, 7), (20, 20, 20)])

    # Four planes of 1 bit, 4 x 2 pixels, one byte per line: a run of 5 0xF0
    # bytes covers row 0's four planes and row 1's first plane.
    cmap = b"".join(bytes([i * 16, 255 - i * 16, i]) for i in range(16))
    data = header(5, 1, 1, 4, 4, 2, 1, cmap) + bytes([0xC5, 0xF0, 0x00, 0x00, 0x80])
    row0 = [15, 15, 15, 15]
    row1 = [1 | 8, 1, 1, 1]
    pixels = [tuple(cmap[3 * v:3 * v + 3]) for v in row0 + row1]
    write(directory, "own_planes4_runs_w4", data, 4, pixels)

    # 8 bits with a trailer palette, lines of 2 bytes for 3 pixels: the third
    # pixel reads as index 0.
    trailer = bytes([12]) + b"".join(bytes([i, 0, 255 - i]) for i in range(256))
    data = header(5, 1, 8, 1, 3, 2, 2) + bytes([5, 6, 0xC2, 7]) + trailer
    entry = lambda i: (i, 0, 255 - i)
    write(directory, "own_short_lines_w3", data, 3,
          [entry(5), entry(6), entry(0), entry(7), entry(7), entry(0)])

    # Uncompressed 24 bits in three planes, 2 x 1.
    data = header(5, 0, 8, 3, 2, 1, 2) + bytes([0xC1, 0xC2, 10, 20, 30, 40])
    write(directory, "own_raw_24bit_w2", data, 2, [(0xC1, 10, 30), (0xC2, 20, 40)])


if __name__ == "__main__":
    main(sys.argv[1])
