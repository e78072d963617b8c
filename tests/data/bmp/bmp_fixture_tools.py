#!/usr/bin/python3
"""Helpers of make_fixtures.sh: source images, and the fixtures no Debian tool
writes (RLE4, top-down rows, a palette shorter than the depth allows, masks
after a 40-byte header), made by rewriting files the tools wrote."""

import struct
import sys


def read_pnm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    magic, w, h, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert maxval == 255, path
    pixels = data[pos + 1:]
    channels = 3 if magic == b"P6" else 1
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            o = (y * w + x) * channels
            row.append(tuple(pixels[o:o + 3]) if channels == 3 else (pixels[o],) * 3)
        rows.append(row)
    return w, h, rows


def write_ppm(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        for y in range(h):
            for x in range(w):
                f.write(bytes(pixel(x, y)))


def source(path, w, h, colours):
    """A test pattern: every colour different (colours 0), or one of a few."""
    table = [(0, 0, 0), (255, 255, 255), (200, 30, 40), (20, 180, 60), (30, 60, 220),
             (250, 210, 0), (120, 0, 140), (0, 150, 150), (90, 90, 90), (255, 128, 0),
             (128, 255, 128), (60, 30, 0), (255, 0, 255), (170, 170, 255), (10, 40, 80),
             (230, 230, 200)]
    if colours:
        write_ppm(path, w, h, lambda x, y: table[(x // 2 + 3 * y + x * y) % colours])
    else:
        write_ppm(path, w, h, lambda x, y: ((x * 37 + y * 11) & 255, (x * 7 + y * 53) & 255,
                                           (x * y * 13 + 40) & 255))


def parse_bmp(data):
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size = struct.unpack_from("<I", data, 14)[0]
    w, h, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    return offset, header_size, w, h, bits, compression


def top_down(src, dst):
    """The same image with its rows stored top row first (negative height)."""
    data = bytearray(open(src, "rb").read())
    offset, header_size, w, h, bits, compression = parse_bmp(data)
    assert header_size >= 40 and compression == 0 and h > 0
    stride = (w * bits + 31) // 32 * 4
    rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(h)]
    struct.pack_into("<i", data, 22, -h)
    data[offset:offset + h * stride] = b"".join(reversed(rows))
    open(dst, "wb").write(data)


def short_palette(src, dst):
    """Keeps only the palette entries the pixels use; colours-used says how many."""
    data = open(src, "rb").read()
    offset, header_size, w, h, bits, compression = parse_bmp(data)
    assert header_size == 40 and bits in (4, 8) and compression == 0
    stride = (w * bits + 31) // 32 * 4
    used = 0
    for r in range(h):
        for x in range(w):
            byte = data[offset + r * stride + (x * bits) // 8]
            index = byte if bits == 8 else (byte >> 4 if x % 2 == 0 else byte & 15)
            used = max(used, index + 1)
    palette_start = 14 + header_size
    header = bytearray(data[:palette_start])
    struct.pack_into("<I", header, 10, palette_start + 4 * used)
    struct.pack_into("<I", header, 46, used)
    out = header + data[palette_start:palette_start + 4 * used] + data[offset:]
    struct.pack_into("<I", out, 2, len(out))
    open(dst, "wb").write(out)


def masks_after_info_header(src, dst):
    """A bit-fields file with a longer header rewritten to a 40-byte header
    followed by its three colour masks."""
    data = open(src, "rb").read()
    offset, header_size, w, h, bits, compression = parse_bmp(data)
    assert header_size >= 52 and compression == 3
    info = bytearray(data[14:54])
    struct.pack_into("<I", info, 0, 40)
    masks = data[54:66]
    out = bytearray(data[:14]) + info + masks + data[offset:]
    struct.pack_into("<I", out, 10, 66)
    struct.pack_into("<I", out, 2, len(out))
    open(dst, "wb").write(out)


def rle4(src_bmp, dst):
    """RLE4 encoding of an uncompressed 4-bit file: encoded runs of one or two
    alternating colours, absolute runs (with their pad bytes) for the rest, an
    end of line after each row and an end of bitmap."""
    data = open(src_bmp, "rb").read()
    offset, header_size, w, h, bits, compression = parse_bmp(data)
    assert header_size == 40 and bits == 4 and compression == 0
    stride = (w * 4 + 31) // 32 * 4
    out = bytearray()
    for r in range(h):
        row = data[offset + r * stride: offset + (r + 1) * stride]
        px = [(row[x // 2] >> 4) if x % 2 == 0 else row[x // 2] & 15 for x in range(w)]
        x = 0
        while x < w:
            # Longest run of the pattern px[x], px[x + 1], px[x], ...
            n = 1
            while x + n < w and n < 255 and px[x + n] == px[x + (n % 2)]:
                n += 1
            if n >= 4 or w - x < 3:
                out += bytes([n, px[x] << 4 | px[x + 1 if n > 1 else x]])
                x += n
                continue
            # Absolute run up to the next long encoded run.
            m = 3
            while x + m < w and m < 255:
                k = 1
                while x + m + k < w and k < 4 and px[x + m + k] == px[x + m + (k % 2)]:
                    k += 1
                if k >= 4:
                    break
                m += 1
            nibbles = px[x:x + m]
            if len(nibbles) % 2:
                nibbles.append(0)
            payload = bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))
            out += bytes([0, m]) + payload
            if m % 4 in (1, 2):
                out.append(0)
            x += m
        out += b"\x00\x00" if r < h - 1 else b"\x00\x01"
    header = bytearray(data[:offset])
    struct.pack_into("<I", header, 30, 2)  # compression: RLE4
    struct.pack_into("<I", header, 34, len(out))
    result = header + out
    struct.pack_into("<I", result, 2, len(result))
    open(dst, "wb").write(result)


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "source":
        source(args[0], int(args[1]), int(args[2]), int(args[3]))
    else:
        {"top_down": top_down, "short_palette": short_palette,
         "masks_after_info_header": masks_after_info_header, "rle4": rle4}[command](*args)
