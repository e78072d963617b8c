#!/usr/bin/python3
# Makes a small 8-bit gray image and its seven transposes with PIL, as the
# oracle of the oriented reads: orient<k>.pgm is the source read with
# orientation code k.
from PIL import Image

W, H = 40, 30
src = Image.new("L", (W, H))
src.putdata([(x * 37 + y * 11 + (x * y) % 7) & 0xFF for y in range(H) for x in range(W)])
src.save("orient0.pgm")
ops = {
    1: Image.Transpose.FLIP_LEFT_RIGHT,
    2: Image.Transpose.FLIP_TOP_BOTTOM,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.TRANSPOSE,
    5: Image.Transpose.ROTATE_90,
    6: Image.Transpose.ROTATE_270,
    7: Image.Transpose.TRANSVERSE,
}
for code, op in ops.items():
    src.transpose(op).save("orient%d.pgm" % code)
