#!/usr/bin/python3
"""Runs the example host render_to_bmp and reads what it wrote with Pillow
(Debian's python3-pil): windows at the image's own scale must hold exactly
the pixels Pillow decodes from the source file; bad requests must fail.

usage: check_render_to_bmp.py PROGRAM FIXTURE_DIR
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.bmp")
        cases = [
            ("rgb24_16x12.bmp", ["16", "12"], (0, 0, 16, 12)),
            ("rgb24_16x12.bmp", ["7", "5", "1", "3", "2"], (3, 2, 10, 7)),
            ("bw_white_first_13x6.bmp", ["13", "6"], (0, 0, 13, 6)),
            ("bw_black_first_13x6.bmp", ["9", "4", "1", "2", "1"], (2, 1, 11, 5)),
        ]
        for name, args, box in cases:
            if os.path.exists(out):
                os.remove(out)
            run = subprocess.run([program, os.path.join(fixtures, name), out] + args,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{name} {args}: exit {run.returncode} {run.stderr.strip()}")
                continue
            want = Image.open(os.path.join(fixtures, name)).convert("RGB").crop(box)
            got = Image.open(out)
            if got.size != want.size:
                failures.append(f"{name} {args}: size {got.size}, want {want.size}")
            elif list(got.convert("RGB").getdata()) != list(want.getdata()):
                failures.append(f"{name} {args}: pixels differ")

        refused = [
            (["no-such-file.bmp", out, "4", "4"], 2),
            ([os.path.join(fixtures, "rgb24_16x12.bmp"), out, "0", "4"], 1),
            ([os.path.join(fixtures, "rgb24_16x12.bmp"), out, "4", "4", "-2"], 1),
            ([os.path.join(fixtures, "rgb24_16x12.bmp"), out], 1),
        ]
        for args, code in refused:
            run = subprocess.run([program] + args, capture_output=True, text=True)
            if run.returncode != code:
                failures.append(f"{args}: exit {run.returncode}, want {code}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
