#!/usr/bin/python3
"""A small PNG chunk writer (struct and zlib only, independent of libpng) for
the headers and chunks no Debian tool writes, and the sources of the other
fixtures.

  png_chunks.py source OUT.pnm WIDTH HEIGHT KIND MAXVAL   a test pattern
      KIND: gray, rgb; MAXVAL 1-65535
  png_chunks.py make NAME                                  one of SPECIAL below
"""
import struct
import sys
import zlib


def chunk(kind, data, bad_crc=False):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    if bad_crc:
        crc ^= 0x5A5A5A5A
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def ihdr(width, height, depth, colour, compression=0, filt=0, interlace=0):
    return struct.pack(">IIBBBBB", width, height, depth, colour, compression, filt, interlace)


def pack_row(samples, depth):
    """Samples of one row into bytes (big-endian, MSB first)."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per = 8 // depth
    for i in range(0, len(samples), per):
        byte = 0
        group = samples[i:i + per]
        for j, s in enumerate(group):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def idat(rows, depth):
    raw = b"".join(b"\x00" + pack_row(r, depth) for r in rows)
    return zlib.compress(raw, 9)


def png(header, chunks_before, data, chunks_after=(), bad_ihdr_crc=False):
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header, bad_ihdr_crc)
    for kind, payload in chunks_before:
        out += chunk(kind, payload)
    out += chunk(b"IDAT", data)
    for kind, payload in chunks_after:
        out += chunk(kind, payload)
    return out + chunk(b"IEND", b"")


def pattern(width, height, channels, maxval):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            for c in range(channels):
                row.append(((x * 7 + y * 13 + c * 5) * 37 + x * y) % (maxval + 1))
        rows.append(row)
    return rows


def write_pnm(path, width, height, kind, maxval):
    channels = 3 if kind == "rgb" else 1
    rows = pattern(width, height, channels, maxval)
    magic = b"P6" if channels == 3 else b"P5"
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n%d\n" % (magic, width, height, maxval))
        for r in rows:
            f.write(b"".join(struct.pack(">H", s) for s in r) if maxval > 255 else bytes(r))


def gray8(width=7, height=5):
    return pattern(width, height, 1, 255)


SPECIAL = {}


def special(fn):
    SPECIAL[fn.__name__] = fn
    return fn


@special
def own_filter1():
    # Filter method 1 (unknown to the PNG standard).
    return png(ihdr(7, 5, 8, 0, filt=1), [], idat(gray8(), 8))


@special
def own_badcrc_ihdr():
    return png(ihdr(7, 5, 8, 0), [], idat(gray8(), 8), bad_ihdr_crc=True)


@special
def own_seven_bytes():
    return b"\x89PNG\r\n\x1a"


@special
def own_gray8_chunks():
    # sCAL (metre, 0.5 x 0.25), oFFs (10, 20 micrometres), sBIT grey 5,
    # gAMA 0.5, a tEXt of a known and of an unknown keyword, a zTXt and an
    # iTXt (which the reader skips).
    before = [
        (b"gAMA", struct.pack(">I", 50000)),
        (b"sBIT", bytes([5])),
        (b"sCAL", b"\x01" + b"0.5\x00" + b"0.25"),
        (b"oFFs", struct.pack(">iiB", 10, 20, 1)),
        (b"pHYs", struct.pack(">IIB", 3780, 3780, 1)),
        (b"tEXt", b"Warning\x00caf\xe9 hot"),
        (b"tEXt", b"Flavour\x00vanilla"),
        (b"zTXt", b"Comment\x00\x00" + zlib.compress(b"zipped words")),
        (b"iTXt", b"Author\x00\x00\x00en\x00\x00Nobody"),
    ]
    return png(ihdr(7, 5, 8, 0), before, idat(gray8(), 8))


@special
def own_gray2_trns_bkgd():
    rows = pattern(9, 4, 1, 3)
    before = [(b"tRNS", struct.pack(">H", 1)), (b"bKGD", struct.pack(">H", 2))]
    return png(ihdr(9, 4, 2, 0), before, idat(rows, 2))


@special
def own_gray4_trns():
    rows = pattern(9, 4, 1, 15)
    return png(ihdr(9, 4, 4, 0), [(b"tRNS", struct.pack(">H", 5))], idat(rows, 4))


@special
def own_gray1_trns_bkgd():
    # Grey sample 0 (black) transparent, background sample 1 (white).
    rows = pattern(11, 3, 1, 1)
    before = [(b"tRNS", struct.pack(">H", 0)), (b"bKGD", struct.pack(">H", 1))]
    return png(ihdr(11, 3, 1, 0), before, idat(rows, 1))


@special
def own_rgb16_trns():
    rows = pattern(5, 4, 3, 65535)
    key = rows[1][3:6]
    before = [(b"tRNS", struct.pack(">HHH", *key)), (b"bKGD", struct.pack(">HHH", 0x1234, 0x5678, 0x9ABC))]
    return png(ihdr(5, 4, 16, 2), before, idat(rows, 16))


@special
def own_srgb_only():
    return png(ihdr(7, 5, 8, 0), [(b"sRGB", bytes([2]))], idat(gray8(), 8))


def write_rgba_pam(path, width, rows16, key):
    """The reference of a 16-bit RGB image with a tRNS key: high bytes, alpha
    0 where a pixel equals the key (no Debian decoder applies 16-bit keys)."""
    with open(path, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, len(rows16)))
        for r in rows16:
            for x in range(width):
                px = r[3 * x:3 * x + 3]
                f.write(bytes([v >> 8 for v in px] + [0 if px == key else 255]))


def main():
    if sys.argv[1] == "source":
        _, _, out, w, h, kind, maxval = sys.argv
        write_pnm(out, int(w), int(h), kind, int(maxval))
    elif sys.argv[1] == "make":
        name = sys.argv[2]
        with open(name + ".png", "wb") as f:
            f.write(SPECIAL[name]())
    elif sys.argv[1] == "reference16":
        rows = pattern(5, 4, 3, 65535)
        write_rgba_pam(sys.argv[2], 5, rows, rows[1][3:6])
    elif sys.argv[1] == "list":
        print(" ".join(sorted(SPECIAL)))


if __name__ == "__main__":
    main()
