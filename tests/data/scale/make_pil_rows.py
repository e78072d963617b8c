#!/usr/bin/python3
"""Row choice of nearest-neighbour resizing as Pillow makes it.

A one-column 8-bit image whose row r holds the value r is resized in height
only with Image.NEAREST; each output row's value is the input row it shows.
Writes PilNearestRows.inc beside this script. Run with /usr/bin/python3
(Debian's python3-pil).
"""
import os

from PIL import Image

CASES = [(10, 4), (7, 3), (5, 13), (3, 7), (100, 9), (9, 100), (250, 40), (17, 16), (16, 17),
         (1, 5), (6, 1), (255, 254)]


def rows(height_in, height_out):
    image = Image.new("L", (1, height_in))
    image.putdata(list(range(height_in)))
    out = image.resize((1, height_out), Image.NEAREST)
    return list(out.getdata())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ["// Made by make_pil_rows.py: input rows Pillow's NEAREST resize shows.",
             "struct PilNearestRowsCase {",
             "  int in;",
             "  int out;",
             "  std::vector<int> rows;",
             "};",
             "inline const std::vector<PilNearestRowsCase> kPilNearestRows = {"]
    for height_in, height_out in CASES:
        values = ", ".join(str(v) for v in rows(height_in, height_out))
        lines.append("    {%d, %d, {%s}}," % (height_in, height_out, values))
    lines.append("};")
    with open(os.path.join(here, "PilNearestRows.inc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
