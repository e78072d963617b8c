#!/usr/bin/python3
"""Makes the CALS fixtures: PBM images of our own making (noise and
alternating columns, widths 1, 7, 8, 33 and 2000), each written as a CALS
raster by ImageMagick (convert x.pbm CALS:x.cal), and variants whose header
records were rewritten here for what ImageMagick never writes (record 1 not
"srcdocid:" but record 2 "dstdocid:", raster type 2, every "rorient:" row
of the orientation table, the "000, 270" style, a density of 0400).

Run by hand with Debian's python3 and ImageMagick; the output is committed.
    /usr/bin/python3 tests/data/cals/make_fixtures.py
"""
import os
import random
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "convert-im6.q16"


def write_pbm(path, width, height, pixel):
    """A binary (P4) PBM: rows of packed bits, first pixel in the high bit, 1 black."""
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height))
        for y in range(height):
            row = bytearray((width + 7) // 8)
            for x in range(width):
                if pixel(x, y):
                    row[x // 8] |= 0x80 >> (x % 8)
            f.write(bytes(row))


def make(stem, width, height, pixel):
    pbm = os.path.join(HERE, stem + ".pbm")
    write_pbm(pbm, width, height, pixel)
    subprocess.run([CONVERT, pbm, "CALS:" + os.path.join(HERE, stem + ".cal")], check=True)


def record(text):
    data = text.encode("ascii")
    assert len(data) <= 128
    return data + b" " * (128 - len(data))


def variant(source, stem, records):
    """A copy of source.cal with the given records (1-based) replaced."""
    with open(os.path.join(HERE, source + ".cal"), "rb") as f:
        data = bytearray(f.read())
    for number, text in records.items():
        data[(number - 1) * 128:number * 128] = record(text)
    with open(os.path.join(HERE, stem + ".cal"), "wb") as f:
        f.write(data)
    # The pixels are those of the source image.
    with open(os.path.join(HERE, source + ".pbm"), "rb") as s, \
            open(os.path.join(HERE, stem + ".pbm"), "wb") as d:
        d.write(s.read())


def main():
    rng = random.Random(1105)

    def noisy(w, h):
        cells = [[rng.randrange(2) for _ in range(w)] for _ in range(h)]
        return lambda x, y: cells[y][x]

    make("im_noise_w1", 1, 9, noisy(1, 9))
    make("im_noise_w7", 7, 5, noisy(7, 5))
    make("im_noise_w8", 8, 6, noisy(8, 6))
    make("im_noise_w33", 33, 10, noisy(33, 10))
    make("im_noise_w2000", 2000, 3, noisy(2000, 3))
    # Alternating columns: every pixel a change, close to width bytes a row.
    make("im_columns_w33", 33, 4, lambda x, y: x % 2)
    make("im_columns_w2000", 2000, 3, lambda x, y: (x + y) % 2)

    variant("im_noise_w33", "own_dstdocid_w33",
            {1: "srcgph: NONE", 2: "dstdocid: NONE"})
    variant("im_noise_w7", "own_spaced_w7",
            {8: "rorient: 000, 270", 9: "rpelcnt: 000007, 000005", 10: "rdensty: 0400"})
    variant("im_noise_w7", "own_rtype2_w7", {7: "rtype: 2"})
    for pel in (0, 90, 180, 270):
        for line in (90, 270):
            variant("im_noise_w8", "own_rorient_%03d_%03d" % (pel, line),
                    {8: "rorient: %03d,%03d" % (pel, line)})
    variant("im_noise_w8", "own_rorient_045_090", {8: "rorient: 045,090"})


if __name__ == "__main__":
    main()
