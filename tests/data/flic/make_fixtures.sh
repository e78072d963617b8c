#!/usr/bin/env bash
# Makes the FLIC reader's fixtures and their references. Run by hand; the
# output is committed. No Debian tool writes FLIC, so flic_fixture_tools.py
# writes the files; each reference NAME.ppm is ffmpeg's decode of the first
# frame, checked against Pillow's decode (which keeps 6-bit palette values
# shifted by 2, where ffmpeg also fills the two low bits from the top ones;
# and which reads a file with a prefix chunk only once that chunk is taken
# out).
# Needs: ffmpeg, python3-pil.
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
rm -f ./*.fli ./*.flc ./*.ppm
$py flic_fixture_tools.py .
for f in *.fli *.flc; do
  name=${f%.*}
  $py - "$f" "$name.ppm" <<'PY'
import io, subprocess, sys
from PIL import Image
src, dst = sys.argv[1:3]
data = open(src, "rb").read()
if data[128 + 4:128 + 6] == b"\x00\xf1":
    # Pillow reads the prefix chunk as a frame: it checks the file without it.
    size = int.from_bytes(data[128:132], "little")
    data = data[:128] + data[128 + size:]
image = Image.open(io.BytesIO(data))
w, h = image.size
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", src, "-frames:v", "1", "-f", "rawvideo",
                      "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
assert len(raw) == 3 * w * h, (src, len(raw))
pil = image.convert("RGB").tobytes()
six_bit = "c64" in src
for a, b in zip(raw, pil):
    assert (a & 0xFC if six_bit else a) == b, (src, "ffmpeg and Pillow differ")
open(dst, "wb").write(b"P6\n%d %d\n255\n" % (w, h) + raw)
PY
done
ls -l
