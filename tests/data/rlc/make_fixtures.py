#!/usr/bin/python3
"""Builds the RLC fixtures (run by hand; the output is committed).

No Debian tool knows RLC, so rasters and trailers are written here from PBM
sources (netpbm `pbmtext`, and a generated page): rows and columns
(big-endian u16), then per row the count of black runs and their (start,
end) pairs counted from the right edge of the row (big-endian), then records
and the 344-byte raster trailer (little-endian).

  text.rlc      the raster of text.pbm alone
  page.rlc      the raster of page.pbm alone (100 x 200), the referenced file
  trailer.rlc   text.pbm's raster with a trailer: a kind-2 header record, a
                kind-4 reference naming "page.rlc" (tests put the real path in
                at the name's offset, given in trailer.txt) and a kind-5 block
                of raster edits
  unresolved.rlc  text.pbm's raster with one kind-2 and one kind-4 entry
                naming "missing.rlc", for the resolver

NAME.txt lists the values written ("key value..." per line).
"""

import os
import random
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURE = bytes(8) + bytes([0x1A, 0x1A, 0x55, 0x64, 0x73, 0x82, 0x43, 0x4A])


def read_pbm(data):
    fields = data.split(maxsplit=3)
    assert fields[0] == b"P4"
    width, height = int(fields[1]), int(fields[2])
    stride = (width + 7) // 8
    start = len(data) - stride * height
    rows = [data[start + y * stride: start + (y + 1) * stride] for y in range(height)]
    return width, height, rows


def raster(width, height, rows):
    out = bytearray(struct.pack(">HH", height, width))
    for row in rows:
        runs, x = [], 0
        while x < width:
            if row[x // 8] & (0x80 >> (x % 8)):
                x0 = x
                while x < width and row[x // 8] & (0x80 >> (x % 8)):
                    x += 1
                runs.append((x0, x))
            else:
                x += 1
        # Pairs from the right edge: the rightmost run first.
        pairs = sorted((width - x1, width - x0) for x0, x1 in runs)
        out += struct.pack(">H", len(pairs))
        for start, end in pairs:
            out += struct.pack(">HH", start, end)
    return out


def georeference(origin, scale, resolution, rotation, quarter_turns, foreground):
    g = bytearray(56)
    struct.pack_into("<5d", g, 0, origin[0], origin[1], scale, resolution, rotation)
    struct.pack_into("<hhhhHHI", g, 40, -1, 0, quarter_turns, 1, foreground, 0, 0)
    return g


def header_record(rows, columns, **kw):
    return struct.pack("<HHHH", 0x4949, 0, rows, columns) + georeference(**kw) + bytes(144)


def reference_record(name, **kw):
    field = name.encode().ljust(144, b"\0")
    return georeference(**kw) + field


def edit_record(shape, mode, values, vertices=0):
    r = bytearray(168)
    struct.pack_into("<BBh", r, 0, shape, mode, vertices)
    for i, v in enumerate(values):
        struct.pack_into("<d", r, 8 + 8 * i, v)
    return bytes(r)


def with_trailer(body, records):
    """records: (kind, bytes, record count); returns the file and offsets."""
    out = bytearray(body)
    entries, offsets = [], []
    for kind, data, count in records:
        offsets.append(len(out))
        entries.append(struct.pack("<HHHHII", kind, 2, 0x4949, count, len(out), len(data)))
        out += data
    trailer = bytearray(344)
    trailer[0:16] = SIGNATURE
    struct.pack_into("<h", trailer, 22, len(entries))
    for i, e in enumerate(entries):
        trailer[24 + 16 * i: 40 + 16 * i] = e
    return out + trailer, offsets


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    text_pbm = subprocess.run(["pbmtext", "-builtin", "bdf", "RLC runs"], capture_output=True,
                              check=True).stdout
    write("text.pbm", text_pbm)
    width, height, rows = read_pbm(text_pbm)
    body = raster(width, height, rows)
    write("text.rlc", body)

    rnd = random.Random(124)
    pw, ph = 200, 100
    page_rows = []
    for y in range(ph):
        row = bytearray(pw // 8)
        for x in range(pw):
            if (x + y) % 17 < 5 or (rnd.random() < 0.05) or x == pw - 1 or (y == 3 and x < 150):
                row[x // 8] |= 0x80 >> (x % 8)
        page_rows.append(bytes(row))
    page_pbm = b"P4\n%d %d\n" % (pw, ph) + b"".join(page_rows)
    write("page.pbm", page_pbm)
    write("page.rlc", raster(pw, ph, page_rows))

    header = header_record(100, 200, origin=(10.0, 20.0), scale=1.0, resolution=1.0, rotation=0.0,
                           quarter_turns=2, foreground=0x0102)
    reference = reference_record("page.rlc", origin=(5.5, 6.5), scale=2.0, resolution=300.0,
                                 rotation=0.0, quarter_turns=0, foreground=3)
    edits = [
        (0, 4, [1.0, 2.0, 3.0, 4.0]),
        (1, 0, [10.0, 11.0, 20.0, 21.0, 30.0, 31.0], 3),
        (2, 0, [5.0, 6.0, 7.0]),
        (3, 4, [8.0, 9.0, 1.5, 2.5]),
        (4, 0, [1.0, 2.0, 3.0, 4.0, 0.5, 1.25]),
        (0, 1, [9.0, 9.0, 9.0, 9.0]),
        (1, 0, [float(i) for i in range(20)], 11),
        (7, 0, [1.0]),
    ]
    block = b"".join(edit_record(*e) for e in edits)
    data, offsets = with_trailer(body, [(2, header, 1), (4, reference, 1), (5, block, len(edits))])
    assert len(data) <= 2 * height * (width + 1), "the identification walk would refuse it"
    write("trailer.rlc", data)
    with open(os.path.join(HERE, "trailer.txt"), "w") as f:
        f.write("reference_name_offset %d\n" % (offsets[1] + 56))
        f.write("header origin 10 20 scale 1 resolution 1 quarter_turns 2 rows 100 columns 200 foreground 2\n")
        f.write("reference origin 5.5 6.5 scale 2 resolution 300 foreground 3\n")

    missing = reference_record("missing.rlc", origin=(0.0, 0.0), scale=1.0, resolution=100.0,
                               rotation=0.0, quarter_turns=0, foreground=1)
    data, offsets = with_trailer(body, [(2, header, 1), (4, missing, 1)])
    write("unresolved.rlc", data)


if __name__ == "__main__":
    sys.exit(main())
