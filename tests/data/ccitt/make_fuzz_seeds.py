#!/usr/bin/python3
"""Writes fuzz/ccitt_fuzz seeds into the directory given: each strip of
manifest.txt behind the four setup bytes the fuzz target reads."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ALIGNMENT = {0: 0, 0x10: 1, 0x100: 2, 0x110: 3}


def main(target):
    os.makedirs(target, exist_ok=True)
    with open(os.path.join(HERE, "manifest.txt")) as f:
        for line in f:
            name, mode, bit_order, options, width, rows = line.split()[:6]
            mode, bit_order, options = int(mode), int(bit_order), int(options, 16)
            width, rows = int(width), int(rows)
            setup = bytes([mode | bit_order << 2 | ALIGNMENT[options] << 3,
                           (width - 1) & 0xFF, (width - 1) >> 8, (rows - 1) % 64])
            with open(os.path.join(HERE, name), "rb") as strip:
                data = strip.read()
            with open(os.path.join(target, name), "wb") as out:
                out.write(setup + data)


if __name__ == "__main__":
    main(sys.argv[1])
