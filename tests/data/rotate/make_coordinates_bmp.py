#!/usr/bin/python3
# Writes coordinates.bmp: a 52 x 40 24-bit BMP whose pixel (x, y) is
# (red x, green y, blue 128), for the turned-render geometry test.
# Run with Debian's python3 and python3-pil: /usr/bin/python3 make_coordinates_bmp.py
import os
from PIL import Image

W, H = 52, 40
image = Image.new("RGB", (W, H))
image.putdata([(x, y, 128) for y in range(H) for x in range(W)])
image.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "coordinates.bmp"))
