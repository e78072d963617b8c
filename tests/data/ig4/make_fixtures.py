#!/usr/bin/python3
"""Builds the IG4 fixtures (run by hand; the output is committed).

No Debian tool writes IG4, so the files are put together here: the sizes
(big-endian height and width), T.6 strips, a georeference header record, the
strip table, raster-edit records and the raster trailer. The strips come from
libtiff: the PBM source (netpbm) goes to TIFF with `pnmtotiff`, is coded with
`tiffcp -c g4 -f lsb2msb -r <rows per strip>` (first pixel in the least
significant bit, as IG4 stores it) and its strips are copied out. libtiff's
own decode of that TIFF (`tiffcp -c none`) must equal the source.

Each NAME.ig4 comes with NAME.pbm (the pixels) and NAME.txt (the values
written into its records, one "key value..." per line).

Needs netpbm and libtiff-tools; run with Debian's /usr/bin/python3.
"""

import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ccitt"))
from make_fixtures import read_tiff  # noqa: E402  (the fax fixtures' TIFF reader)

SIGNATURE = bytes(8) + bytes([0x1A, 0x1A, 0x55, 0x64, 0x73, 0x82, 0x43, 0x4A])


def read_pbm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=3)
    assert fields[0] == b"P4"
    width, height = int(fields[1]), int(fields[2])
    start = len(data) - ((width + 7) // 8) * height
    return width, height, data[start:]


def t6_strips(pbm, rows_per_strip, tmp):
    width, height, bits = read_pbm(pbm)
    tif = os.path.join(tmp, "source.tif")
    with open(tif, "wb") as f:
        subprocess.run(["pnmtotiff", "-none", "-miniswhite", pbm], stdout=f, check=True, stderr=subprocess.DEVNULL)
    g4 = os.path.join(tmp, "g4.tif")
    subprocess.run(["tiffcp", "-c", "g4", "-f", "lsb2msb", "-r", str(rows_per_strip), tif, g4], check=True)
    plain = os.path.join(tmp, "plain.tif")
    subprocess.run(["tiffcp", "-c", "none", "-f", "msb2lsb", "-r", str(height), g4, plain], check=True)
    tags, strips = read_tiff(plain)
    # MinIsWhite: the stored bits are the PBM's.
    assert tags[262][0] == 0 and b"".join(strips) == bits, pbm
    tags, strips = read_tiff(g4)
    assert tags[259][0] == 4 and tags[266][0] == 2 and tags[278][0] == rows_per_strip
    return width, height, strips


def header_record(rows, columns, origin, scale, resolution, foreground):
    r = bytearray(208)
    struct.pack_into("<HHHH", r, 0, 0x4949, 0, rows, columns)
    struct.pack_into("<5d", r, 8, origin[0], origin[1], scale, resolution, 0.0)
    struct.pack_into("<H", r, 56, foreground)
    return bytes(r)


def edit_record(shape, mode, values, vertices=0):
    r = bytearray(168)
    struct.pack_into("<BBh", r, 0, shape, mode, vertices)
    for i, v in enumerate(values):
        struct.pack_into("<d", r, 8 + 8 * i, v)
    return bytes(r)


def entry(kind, offset, size, count=1):
    return struct.pack("<HHHHII", kind, 5, 0x4949, count, offset, size)


def build(name, pbm, rows_per_strip, resolution, foreground, edits, tmp):
    width, height, strips = t6_strips(pbm, rows_per_strip, tmp)
    out = bytearray(struct.pack(">HH", height, width))
    offsets = []
    for s in strips:
        offsets.append(len(out))
        out += s
    end_of_data = len(out)
    origin, scale = (1000.5, 2000.25), 2.0
    header_at = len(out)
    out += header_record(height, width, origin, scale, resolution, foreground)
    table_at = len(out)
    table = bytearray(1032)
    struct.pack_into("<hh", table, 0, len(strips), rows_per_strip)
    for i, o in enumerate(offsets):
        struct.pack_into("<I", table, 8 + 4 * i, o)
    out += table
    edits_at = len(out)
    block = b"".join(edit_record(*e) for e in edits)
    out += block
    entries = [entry(1, 0, end_of_data), entry(2, header_at, 208), entry(3, table_at, 1032),
               entry(5, edits_at, len(block), len(edits))]
    trailer = bytearray(344)
    trailer[0:16] = SIGNATURE
    struct.pack_into("<h", trailer, 22, len(entries))
    for i, e in enumerate(entries):
        trailer[24 + 16 * i: 40 + 16 * i] = e
    out += trailer
    with open(os.path.join(HERE, name + ".ig4"), "wb") as f:
        f.write(out)
    with open(pbm, "rb") as src, open(os.path.join(HERE, name + ".pbm"), "wb") as dst:
        dst.write(src.read())
    with open(os.path.join(HERE, name + ".txt"), "w") as f:
        f.write("size %d %d\n" % (height, width))
        f.write("strips %d %d\n" % (len(strips), rows_per_strip))
        f.write("origin %r %r\nscale %r\nresolution %r\nforeground %d\n" % (
            origin[0], origin[1], scale, resolution, foreground & 0xFF))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, "text.pbm")
        with open(text, "wb") as f:
            subprocess.run(["pbmtext", "-builtin", "bdf", "IG4 fax strips"], stdout=f, check=True)
        # Edits: rectangle (mode 4), polygon of 3 vertices, circle, donut,
        # arc, then a record of mode 1 and a polygon of 11 vertices, both
        # left out by the reader.
        edits = [
            (0, 4, [1.0, 2.0, 3.0, 4.0]),
            (1, 0, [10.0, 11.0, 20.0, 21.0, 30.0, 31.0], 3),
            (2, 0, [5.0, 6.0, 7.0]),
            (3, 4, [8.0, 9.0, 1.5, 2.5]),
            (4, 0, [1.0, 2.0, 3.0, 4.0, 0.5, 1.25]),
            (0, 1, [9.0, 9.0, 9.0, 9.0]),
            (1, 0, [float(i) for i in range(20)], 11),
        ]
        build("text_r5", text, 5, 200.0, 0x0101, edits, tmp)

        # A wide noisy page in strips of 16 rows, the last one short.
        rnd = random.Random(106)
        width, height = 1728, 40
        rows = bytearray()
        for y in range(height):
            row = bytearray((width + 7) // 8)
            for x in range(width):
                if (y // 8) % 2 == 0 and rnd.random() < 0.3 or (x // 100 + y // 5) % 7 == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            rows += row
        page = os.path.join(tmp, "page.pbm")
        with open(page, "wb") as f:
            f.write(b"P4\n%d %d\n" % (width, height) + bytes(rows))
        build("page_r16", page, 16, 300.0, 0, edits[:1], tmp)


if __name__ == "__main__":
    sys.exit(main())
